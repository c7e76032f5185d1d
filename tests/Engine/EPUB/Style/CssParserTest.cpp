/*
 * Follows style sheets from bytes to stored rules: decoding, grammar, rule numbering, result
 * codes, @import, and the reuse of sheets that occur in several copies. Most expectations are text
 * descriptions of the rule store, in which "7/4" means sheet 7, rule index 4. Loading works from a
 * pending list that LoadSheet extends when a sheet imports another, so callers walk it by index
 * until it stops growing. The reuse tests reach the same result by two or three routes, such as
 * parsing a copy or filing it from a recording, and require equal text. Package state matters
 * throughout: an opened package already holds the default sheet under id 0, while one from
 * NewPackage starts empty.
 */
#include "Engine/EPUB/Style/CssParser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "../Chapter/ChapterFixture.h"
#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using CssParser = StyleTest;

// One row gives a whole sheet and the whole store it must leave; the name only labels a failure.
// The store text runs in order of tag id and not of appearance, so an h2 rule (38) stands before a
// p rule (64) that came first in the sheet.
struct SheetCase {
    const wchar_t* name;
    const wchar_t* css;
    const char* store;
};

// Sheets against the rules they leave in the store. Tag ids: 14 body, 27
// div, 37 h1, 38 h2, 64 p.
const SheetCase kSheets[] = {
    {L"no white space", L"p{color:red;margin-left:1px}", "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"spaces around every delimiter", L"  p  {  color  :  red  ;  margin-left  :  1px  ;  }  ",
     "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"tabs and line breaks", L"\tp\r\n{\n\tcolor:\tred;\r\n\tmargin-left:\n1px\f}\n",
     "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"importance mark", L"p{color:red !important; margin-left:1px!IMPORTANT}",
     "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"comments everywhere", L"/*a*/p/*b*/{/*c*/color/*d*/:/*e*/red/*f*/;/*g*/margin-left:1px}/*h*/",
     "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"comment between selector and brace", L"p /* note */ {color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"comment inside a value", L"p{margin:1px/**/2px}", "tag64: Margin{top=1px right=2px bottom=1px left=2px}\n"},
    {L"comment between declarations", L"p{color:red; /* x: y; */ margin-left:1px}",
     "tag64: Font{color=#ff0000} Margin{left=1px}\n"},
    {L"slash star slash opens a comment", L"/*/ p{color:red} */ h1{color:blue}", "tag37: Font{color=#0000ff}\n"},
    {L"unclosed comment ends the sheet", L"p{color:red} /* h1{color:blue}", "tag64: Font{color=#ff0000}\n"},
    {L"@charset", L"@charset \"utf-8\";\np{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@namespace", L"@namespace svg url(http://www.w3.org/2000/svg);\np{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@import in a style element", L"@import url(a.css);\np{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@import in single quotes", L"@import 'a.css';p{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@import in capitals", L"@IMPORT \"a.css\";p{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@font-face without a space", L"@font-face{font-family:x;src:url(a.ttf)}p{color:red}",
     "tag64: Font{color=#ff0000}\n"},
    {L"@page", L"@page{margin:1px}", "tag1: Margin{top=1px right=1px bottom=1px left=1px}\n"},
    {L"stray semicolon after a rule", L"p{color:red};h1{color:blue}h2{color:green}",
     "tag38: Font{color=#008000}\ntag64: Font{color=#ff0000}\n"},
    {L"declaration without value", L"p{color;margin-left:1px}", "tag64: Font{} Margin{left=1px}\n"},
    {L"declaration without name", L"p{:red;margin-left:1px}", "tag64: Margin{left=1px}\n"},
    {L"unknown property only", L"p{foo:bar}", ""},
    {L"src only", L"p{src:url(a.ttf)}", ""},
    {L"block inside declarations", L"p{color:red{x:y}margin-left:1px}h1{color:blue}", "tag37: Font{color=#0000ff}\n"},
    {L"deep braces inside declarations", L"p{color:red{{{}}}margin:1px}h1{color:blue}", "tag37: Font{color=#0000ff}\n"},
    {L"empty selector", L"{color:red} p{color:blue}", "tag64: Font{color=#0000ff}\n"},
    {L"white-space selector", L" \t {color:red}", ""},
    {L"text after the last rule", L"p{color:red} h1", "tag64: Font{color=#ff0000}\n"},
    {L"stray closing braces", L"}}}p{color:red}", "tag64: Font{color=#ff0000}\n"},
    {L"@media keeps every inner rule", L"@media print{h1{color:red}h2{color:blue}}p{color:green}",
     "tag37: Font{color=#ff0000}\ntag38: Font{color=#0000ff}\ntag64: Font{color=#008000}\n"},
    {L"@media nested", L"@media a{@media b{h1{color:red}}h2{color:blue}}p{color:green}",
     "tag37: Font{color=#ff0000}\ntag38: Font{color=#0000ff}\ntag64: Font{color=#008000}\n"},
    {L"@media left open", L"@media print{h1{color:red}", "tag37: Font{color=#ff0000}\n"},
    {L"unknown at-rule block skipped whole", L"@supports (display:grid){h1{color:red}h2{x:y}}p{color:green}",
     "tag64: Font{color=#008000}\n"},
    {L"unknown at-rule in @media", L"@media x{@foo{h1{color:red}}h2{color:blue}}", "tag38: Font{color=#0000ff}\n"},
    {L"unknown at-rule statement", L"@custom-media --x (max-width:30em);p{color:green}",
     "tag64: Font{color=#008000}\n"},
    {L"stray semicolon in @media", L"@media x{;h1{color:red}h2{color:blue}}p{color:green}",
     "tag38: Font{color=#0000ff}\ntag64: Font{color=#008000}\n"},
    {L"later rule wins field by field", L"p{color:red;margin-left:1px}p{color:blue}",
     "tag64: Font{color=#0000ff} Margin{left=1px}\n"},
    {L"selector list", L"h1, h2 ,p{color:red}",
     "tag37: Font{color=#ff0000}\ntag38: Font{color=#ff0000}\ntag64: Font{color=#ff0000}\n"},
    {L"lone at sign", L"@ p{color:red}h1{color:blue}", "tag37: Font{color=#0000ff}\n"},
};

// The rows pin down how far an error reaches. A stray semicolon between rules becomes part of the
// next selector, so "p{color:red};h1{color:blue}h2{color:green}" loses h1 and keeps h2. A block
// inside declarations costs the whole rule around it, yet the rule after it is read. An unknown
// at-rule is skipped with its nested blocks, while @media lets its inner rules through, even when
// it is never closed.
TEST_F(CssParser, SheetsGiveTheirRules)
{
    for (const SheetCase& sheet : kSheets) {
        SCOPED_TRACE(StyleText::Narrow(sheet.name));
        // Equality with the full store text also catches rules that should not exist. For
        // "p{color;margin-left:1px}" the expected text holds an empty "Font{}", because a known
        // property without a value still creates its record.
        EXPECT_EQ(ParseSheet(sheet.css), sheet.store);
    }
}

// Counting goes p 0, h1 1, the p inside @media 2, h2 3, div 4. Index 2 is used up by the rule that
// folds into the first p, so no line shows it, and the @media block itself takes no number.
TEST_F(CssParser, RulesKeepTheirSheetAndFirstIndex)
{
    // The p rules fold into the entry of the first, which keeps index 0; the
    // rule counter goes on over the folded rule and the @media block.
    EXPECT_EQ(ParseSheet(L"p{color:red}h1{color:blue}@media x{p{margin-left:0}h2{color:red}}div{float:left}", true),
              "tag27 7/4: Box{float=7}\ntag37 7/1: Font{color=#0000ff}\n"
              "tag38 7/3: Font{color=#ff0000}\ntag64 7/0: Font{color=#ff0000} Margin{left=0}\n");
}

TEST_F(CssParser, DefaultSheetIsParsedWhenThePackageOpens)
{
    // The status starts at -1, so an Open that never writes it fails the check for 0.
    int status = -1;
    auto package = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    // Forty rules take the indices 0 to 39; the check for "0/39" below therefore looks at the
    // sheet's last rule.
    EXPECT_EQ(package->CssParser()->LastRuleCount(), 40);
    const std::string store = StyleText::DescribeStore(package->RuleStore(), true);
    // The store text is long, so single lines are searched for, each with its line break to make
    // sure that no further field follows. The store is printed when a line is missing.
    EXPECT_NE(store.find("tag37 0/13: Font{weight=700 size=2em} Margin{top=0.67em right=0 bottom=0.67em left=0}\n"),
              std::string::npos)
        << store;
    EXPECT_NE(store.find("tag2 0/37: Font{color=#0000ff} Text{decoration=1}\n"), std::string::npos) << store;
    EXPECT_NE(store.find("tag61<90 > 0/34: Margin{top=0 bottom=0}\n"), std::string::npos) << store;
    EXPECT_NE(store.find("tag79 0/1: Table{x=2px y=2px} Box{display=9}\n"), std::string::npos) << store;
    EXPECT_NE(store.find("tag72 0/39: Font{size=0.833333em}\n"), std::string::npos) << store;
    // Ids are handed out from 1 on.
    EXPECT_EQ(package->RuleStore().StyleStore.begin()->first, 1);
}

// The default sheet is filed when the style system is first asked for, so
// whichever question comes first, the sheet's styles take the first ids and
// its font family is known.
TEST_F(CssParser, DefaultSheetComesBeforeAnyIdWhateverIsAskedFirst)
{
    // Three packages are needed because the first question put to a package is what files the
    // sheet. Asking one package all three questions would test only the first.
    int status = -1;
    auto byStore = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    auto byId = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    auto byFamilies = Open(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    const size_t styles = byStore->RuleStore().StyleCount();
    // A lower bound shows that the default sheet was really filed; without it, two empty stores
    // would satisfy the comparisons that follow.
    EXPECT_GT(styles, 30u);
    const int nextId = byId->NextSequenceId();
    EXPECT_EQ(nextId, byStore->NextSequenceId());
    // The styles take distinct ids from 1 up, so after N styles the next id must be larger than N.
    // A smaller one would mean that an id was given out before the sheet was filed.
    EXPECT_GT(nextId, static_cast<int>(styles));
    EXPECT_EQ(byId->RuleStore().StyleCount(), styles);
    EXPECT_FALSE(byFamilies->FontFamilies().empty());
    EXPECT_EQ(byFamilies->NextSequenceId(), nextId);
    // A package that never opened has no default rules.
    EXPECT_EQ(NewPackage()->RuleStore().StyleCount(), 0u);
}

// A sheet recorded once and filed into several stores leaves in each what
// parsing it there leaves: entries, records, ids and the rule count. The
// default sheet of every open after the process's first comes this way.
TEST_F(CssParser, RecordedSheetFilesAsItsParse)
{
    // Each byte is widened to one wchar_t, which is right only while the sheet stays ASCII; a
    // multi-byte character would be split into several.
    const std::string builtIn = EPKDefaultStyleSheet; // ASCII
    const std::wstring defaultSheet(builtIn.begin(), builtIn.end());
    // The second sheet mixes the forms a recording must keep: two p rules that fold together, a
    // selector list, child and sibling combinators, an @media block and the empty rule q{}.
    const wchar_t* const sheets[] = {
        defaultSheet.c_str(),
        L"p{color:red} div.note > p.first, #top em {margin:1px 2px} h1{color:blue} p{margin-left:3px} "
        L"@media print{h2{color:green}} q{} ul li + li ~ li{font-size:2em}",
    };
    for (const wchar_t* css : sheets) {
        const CWideString text(css);
        const CWideString name(L"OEBPS/style.css");
        auto parsed = NewPackage();
        // This package is the reference. Sheet id 5 is used again for the filed copies, since the
        // id is part of the compared text.
        ASSERT_EQ(parsed->CssParser()->ParseText(text, &name, 5, parsed.get()), 0);

        EPKRecordedSheet recorded;
        CEPKCssParser recorder;
        // Recording is given neither a package nor a sheet id. Both arrive with FileRecordedSheet,
        // which is what lets one recording serve several packages.
        ASSERT_EQ(recorder.RecordText(text, &name, recorded), 0);
        // The second round files the same recording into another new package, so it fails if the
        // first filing changed or used up the recording.
        for (int round = 0; round < 2; ++round) {
            auto filed = NewPackage();
            ASSERT_EQ(filed->CssParser()->FileRecordedSheet(recorded, 5, filed.get()), 0);
            EXPECT_EQ(StyleText::DescribeStore(filed->RuleStore(), true),
                      StyleText::DescribeStore(parsed->RuleStore(), true));
            EXPECT_EQ(filed->CssParser()->LastRuleCount(), parsed->CssParser()->LastRuleCount());
            // The description does not show the ids of the styles, so they are compared on their
            // own. Equal text with different ids would still change what the package hands out
            // next.
            std::vector<int> filedIds, parsedIds;
            for (const auto& entry : filed->RuleStore().StyleStore)
                filedIds.push_back(entry.first);
            for (const auto& entry : parsed->RuleStore().StyleStore)
                parsedIds.push_back(entry.first);
            EXPECT_EQ(filedIds, parsedIds);
            // NextSequenceId must return what the parsing package's counter stands at, which means
            // that filing has drawn exactly as many ids as parsing did.
            EXPECT_EQ(filed->NextSequenceId(), parsed->RuleStore().SequenceCounter);
        }
    }
    EXPECT_EQ(CEPKCssParser().FileRecordedSheet(EPKRecordedSheet(), 5, nullptr), EPKResult::kStyleArguments);
}

TEST_F(CssParser, ResultCodes)
{
    auto package = NewPackage();
    CEPKCssParser& parser = *package->CssParser();
    const CWideString name(L"a.css");
    // A null package gives the argument code, even though the text is valid.
    EXPECT_EQ(parser.ParseText(CWideString(L"p{color:red}"), &name, 3, nullptr), EPKResult::kStyleArguments);
    EXPECT_EQ(parser.ParseText(CWideString(), &name, 3, package.get()), 51022343);
    // Parse works on the Text, Host and SheetName members that ParseText fills in. Called without
    // them it returns an error code, and setting Text alone by hand does not change that.
    EXPECT_EQ(parser.Parse(), 51023718);
    parser.Text = L"";
    EXPECT_EQ(parser.Parse(), 51023718);
    // Drops the Text that was set by hand, so that the following call shows the ordinary path from
    // a clear context.
    parser.ClearContext();
    EXPECT_EQ(parser.ParseText(CWideString(L"p{color:red}"), &name, 3, package.get()), 0);
    // The context is cleared after every parse.
    EXPECT_EQ(parser.Host, nullptr);
    EXPECT_EQ(parser.Text, nullptr);
    EXPECT_EQ(parser.SheetName, nullptr);

    // The new sheet has no Id yet, and that alone makes the first LoadSheet call fail. Giving it
    // Id 5 afterwards leaves the null archive and the null sheet as the sole reasons for the two
    // later failures.
    EPKStyleSheet sheet;
    sheet.Path = L"a.css";
    std::vector<EPKStyleSheet*> pending;
    EXPECT_EQ(parser.LoadSheet(package->Archive(), &sheet, package.get(), &pending), EPKResult::kStyleArguments);
    sheet.Id = 5;
    EXPECT_EQ(parser.LoadSheet(nullptr, &sheet, package.get(), &pending), EPKResult::kStyleArguments);
    EXPECT_EQ(parser.LoadSheet(package->Archive(), nullptr, package.get(), &pending), EPKResult::kStyleArguments);
}

// The expected text counts for failing rows too: it is empty there, so a failed decode must not
// leave characters behind.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    std::wstring text;
};

// Writes the low byte of each unit first, so 'p' becomes 70 00. It works on units and not on
// characters: U+1F600 goes out as D83D DE00, that is the bytes 3D D8 00 DE, and a lone surrogate
// passes through unchanged, which the decoding test needs.
std::vector<uint8_t> Utf16LE(const std::u16string& text, bool bom = true)
{
    std::vector<uint8_t> bytes;
    if (bom)
        bytes = {0xFF, 0xFE};
    for (char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// Bad input is replaced and not refused. In {'a', 0xFF, 'b', 0xC3} the 0xFF can start no character
// and the 0xC3 lacks its second byte, so each becomes U+FFFD and the result is still 0. A zero
// byte is replaced in the same way, and half a UTF-16 unit at the end is dropped. The failing rows
// are those with no text at all once a byte-order mark is taken off.
TEST(DecodeStyleSheet, BytesToText)
{
    const DecodeCase cases[] = {
        {"one byte", {'p'}, 0, L"p"},
        {"three bytes", {'p', '{', '}'}, 0, L"p{}"},
        {"UTF-8", {'p', 0xC3, 0xA9}, 0, L"p\u00E9"},
        {"UTF-8 byte-order mark", {0xEF, 0xBB, 0xBF, 'p'}, 0, L"p"},
        {"bytes that are not UTF-8", {'a', 0xFF, 'b', 0xC3}, 0, L"a\uFFFDb\uFFFD"},
        {"zero byte", {'a', 0, 'b'}, 0, L"a\uFFFDb"},
        {"UTF-16LE starting with ASCII", Utf16LE(u"p{}"), 0, L"p{}"},
        {"UTF-16LE surrogate pair", Utf16LE(u"a\U0001F600b"), 0, L"a\U0001F600b"},
        {"UTF-16LE lone surrogate", Utf16LE(u"a\xD800"), 0, L"a\uFFFD"},
        {"UTF-16LE odd last byte", {0xFF, 0xFE, 'p', 0, 'x'}, 0, L"p"},
        {"byte-order mark alone", {0xFF, 0xFE}, EPKResult::kSheetDecode, L""},
        {"nothing", {}, EPKResult::kSheetDecode, L""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CWideString text;
        // For the row without bytes, data() may be null and the size is 0, so the decoder has to
        // look at the size before it reads.
        EXPECT_EQ(DecodeStyleSheet(c.bytes.data(), c.bytes.size(), text), c.result);
        // Building the wstring from a pointer stops at the first zero. A zero character left in
        // the text would cut the result short and show up as a mismatch.
        EXPECT_EQ(std::wstring(text.GetString()), c.text);
    }
}

// Supplies the two steps of the loading tests: OpenAndLink brings a sheet and its imports into an
// opened book, and SheetRules picks one sheet's lines out of the store, which is needed because
// the default sheet is already in it.
class LoadSheet : public StyleTest {
protected:
    // Opens the book and loads the sheet at path the way a linked sheet is
    // loaded: the pending list grows while @import adds sheets to it.
    std::unique_ptr<CEPKPackage> OpenAndLink(const CEpubBookBuilder& book, const wchar_t* path,
                                             std::vector<EPKStyleSheet*>& pending, std::vector<int>& results)
    {
        int status = -1;
        auto package = Open(book, &status);
        EXPECT_EQ(status, 0);
        // ASSERT macros need a void function, so a failed open is reported by EXPECT and left by
        // hand. The package is returned as it is and the list stays empty.
        if (status != 0)
            return package;
        bool made = false;
        EPKStyleSheet* sheet = package->FindOrAddStyleSheet(CWideString(path), &made);
        // The path must be new to the package, or the test would be looking at a sheet that
        // something else had already added.
        EXPECT_TRUE(made);
        pending.assign(1, sheet);
        // An index and a fresh size() are needed on each turn: LoadSheet appends imported sheets
        // to this same vector, which may reallocate it and would invalidate iterators.
        for (size_t i = 0; i < pending.size(); ++i)
            results.push_back(package->CssParser()->LoadSheet(package->Archive(), pending[i], package.get(), &pending));
        return package;
    }
    // The entries of one sheet.
    static std::string SheetRules(const CEPKPackage& package, int sheetId)
    {
        std::string out;
        const std::string store = StyleText::DescribeStore(package.RuleStore(), true);
        // The space in front and the slash behind keep the number whole: " 5/" is found in "tag64
        // 5/0" but not in "tag64 15/0".
        const std::string mark = " " + std::to_string(sheetId) + "/";
        size_t start = 0;
        // The loop relies on the text ending with a line break. With none left, find would return
        // npos, and npos + 1 wraps to 0 and starts the scan again.
        while (start < store.size()) {
            const size_t end = store.find('\n', start);
            const std::string line = store.substr(start, end - start + 1);
            if (line.find(mark) != std::string::npos)
                out += line;
            start = end + 1;
        }
        return out;
    }
};

TEST_F(LoadSheet, ImportsLoadOnceEachAndNameEachOther)
{
    auto book = CEpubBookBuilder::SmallBook()
                    .Set("OEBPS/css/main.css", "@charset \"utf-8\";\n@import url(a.css);\n@import 'b.css';\n"
                                               "@import \"main.css\";\np{color:red}")
                    .Set("OEBPS/css/a.css", "@import url(\"main.css\");h1{color:blue}")
                    .Set("OEBPS/css/b.css", "h2{color:green}");
    std::vector<EPKStyleSheet*> pending;
    std::vector<int> results;
    auto package = OpenAndLink(book, L"OEBPS/css/main.css", pending, results);
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0}));
    EXPECT_STREQ(pending[1]->Path.GetString(), L"OEBPS/css/a.css");
    EXPECT_STREQ(pending[2]->Path.GetString(), L"OEBPS/css/b.css");
    // A sheet that is already known is not queued again, but it is still entered in Imports, in
    // the order of the @import lines. That is why main.css stands in its own list.
    EXPECT_EQ(pending[0]->Imports, (std::vector<EPKStyleSheet*>{pending[1], pending[2], pending[0]}));
    EXPECT_EQ(pending[1]->Imports, (std::vector<EPKStyleSheet*>{pending[0]}));
    for (EPKStyleSheet* sheet : pending)
        EXPECT_TRUE(sheet->Loaded);
    EXPECT_EQ(package->StyleSheetCount(), 3u);
    // The p rule has index 0 although an @charset and three @import lines come before it, so those
    // statements take no rule number.
    EXPECT_EQ(SheetRules(*package, pending[0]->Id),
              "tag64 " + std::to_string(pending[0]->Id) + "/0: Font{color=#ff0000}\n");
    EXPECT_EQ(SheetRules(*package, pending[1]->Id),
              "tag37 " + std::to_string(pending[1]->Id) + "/0: Font{color=#0000ff}\n");
    EXPECT_EQ(SheetRules(*package, pending[2]->Id),
              "tag38 " + std::to_string(pending[2]->Id) + "/0: Font{color=#008000}\n");
}

// Text that is merely unfinished, such as "p{", loads with result 0 and no rules. Only a sheet
// without any text gives the decode error.
TEST_F(LoadSheet, SheetsThatFailOrHoldNothing)
{
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"one byte", "p", 0},
        {"two bytes", "p{", 0},
        {"three bytes", "}}}", 0},
        {"byte-order mark alone", "\xFF\xFE", EPKResult::kSheetDecode},
        {"empty", "", EPKResult::kSheetDecode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EPKStyleSheet*> pending;
        std::vector<int> results;
        auto package =
            OpenAndLink(CEpubBookBuilder::SmallBook().Set("OEBPS/s.css", c.bytes), L"OEBPS/s.css", pending, results);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], c.result);
        // Loaded is set on failure as well; it records that the sheet has been dealt with, and not
        // that it holds rules.
        EXPECT_TRUE(pending[0]->Loaded);
        EXPECT_EQ(SheetRules(*package, pending[0]->Id), "");
    }
    // A path with no member behind it gives the read error instead of the decode error, and its
    // sheet too ends up marked as loaded.
    std::vector<EPKStyleSheet*> pending;
    std::vector<int> results;
    auto package = OpenAndLink(CEpubBookBuilder::SmallBook(), L"OEBPS/missing.css", pending, results);
    EXPECT_EQ(results, (std::vector<int>{EPKResult::kSheetRead}));
    EXPECT_TRUE(pending[0]->Loaded);
}

TEST_F(LoadSheet, Utf16SheetsAreRead)
{
    const std::vector<uint8_t> bytes = Utf16LE(u"p{font-family:\"\U0001F600x\", serif}");
    std::vector<EPKStyleSheet*> pending;
    std::vector<int> results;
    // The string is built from a pair of iterators because UTF-16 text is full of zero bytes, at
    // which a conversion from a char pointer would stop.
    auto package =
        OpenAndLink(CEpubBookBuilder::SmallBook().Set("OEBPS/u.css", std::string(bytes.begin(), bytes.end())),
                    L"OEBPS/u.css", pending, results);
    EXPECT_EQ(results, (std::vector<int>{0}));
    EXPECT_EQ(SheetRules(*package, pending[0]->Id),
              "tag64 " + std::to_string(pending[0]->Id) + "/0: Font{families=\\u1F600x,serif}\n");
}

// A book whose sheets come in several copies: each copy with bytes an earlier
// load parsed is filed from that parse, resolved against its own folder.
class ReusedSheets : public LoadSheet {
protected:
    using Members = std::vector<std::pair<std::string, std::string>>; // path, content
    // These are the eight signature bytes that begin a PNG file, with no image data after them.
    // The length is given because they are raw bytes and not text.
    static std::string Png() { return std::string("\x89PNG\r\n\x1A\n", 8); }
    // The small book with the members set; their paths go to paths.
    static CEpubBookBuilder BookWith(const Members& members, std::vector<std::string>& paths)
    {
        CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
        // The list is cleared first so that it ends up holding this book's paths alone; LinkAll
        // later looks up an item for each of them.
        paths.clear();
        for (const auto& [path, content] : members) {
            book.Set(path, content);
            paths.push_back(path);
        }
        return book;
    }
    // Reads the book's chapters in order with sheet sharing off, then on,
    // and expects the same items of each (ids aside: they are handed out
    // differently where entries are shared). The style counts of the two
    // readings go to styles.
    void ExpectChaptersReadAlike(const CEpubBookBuilder& book, int chapters, size_t styles[2])
    {
        // The first index is the sharing setting, 0 or 1, and the second is the chapter. Both
        // readings are collected in full before any comparison, each from a package of its own.
        std::vector<std::vector<std::vector<std::string>>> lines(2);
        for (int sharing = 0; sharing < 2; ++sharing) {
            int status = -1;
            auto package = Open(book, &status);
            ASSERT_EQ(status, 0);
            package->RuleStore().SetSheetSharing(sharing != 0);
            // Sharing is set before this loop because parsing a chapter is what brings in its
            // sheets; a later change would miss the entries already filed.
            for (int chapter = 1; chapter <= chapters; ++chapter) {
                ASSERT_EQ(package->EnsureChapterParsed(chapter), 0);
                lines[sharing].push_back(ChapterText::WithoutIds(ChapterText::ItemLines(*package, chapter)));
            }
            styles[sharing] = package->RuleStore().StyleCount();
        }
        for (int chapter = 0; chapter < chapters; ++chapter) {
            // Two empty readings would compare as equal, so the unshared one has to hold
            // something.
            EXPECT_FALSE(lines[0][chapter].empty());
            ChapterText::ExpectSameItems(lines[0][chapter], lines[1][chapter], "chapter " + std::to_string(chapter + 1));
        }
    }
    // The result of one run of LinkAll: text to compare between two runs, and two counters that
    // show whether reuse and sharing took place at all, which equal text cannot tell.
    struct Loaded {
        std::string text; // everything the loads left in the package
        // Counts distinct contents and not sheets: three copies with the same bytes give 1, sheets
        // that fail to load give 0, and so does a run with reuse switched off.
        size_t recorded = 0;
        size_t entries = 0; // in the whole store, with sharing
    };
    // Links the sheets in order into a package of the book; with reuse off
    // every copy is parsed, with sharing off every copy files entries of its
    // own. The text names the results, the rule store with sheet ids and
    // indices (or, viewed, what matching sees of each sheet), each
    // sheet's imports, the items the book has for its members and the font
    // registry.
    Loaded LinkAll(const CEpubBookBuilder& book, const std::vector<std::string>& members,
                   const std::vector<std::wstring>& sheets, bool reuse, bool sharing = false, bool viewed = false)
    {
        // Both switches are set after the package opens and before the first sheet is linked.
        // Results go into the text and not into assertions, so a sheet that fails must fail in the
        // same way in both runs.
        Loaded out;
        int status = -1;
        auto package = Open(book, &status);
        EXPECT_EQ(status, 0);
        if (status != 0)
            return out;
        CEPKCssParser& parser = *package->CssParser();
        if (!reuse)
            parser.SetSheetReuseLimit(0);
        package->RuleStore().SetSheetSharing(sharing);
        std::string& text = out.text;
        std::vector<EPKStyleSheet*> all;
        for (const std::wstring& path : sheets) {
            std::vector<EPKStyleSheet*> pending{package->FindOrAddStyleSheet(CWideString(path.c_str()), nullptr)};
            for (size_t i = 0; i < pending.size(); ++i) {
                // A sheet in the list may have been loaded already as an import of an earlier one.
                // Loading it again would file its rules twice and list it twice.
                if (pending[i]->Loaded)
                    continue;
                const int result = parser.LoadSheet(package->Archive(), pending[i], package.get(), &pending);
                // LastRuleCount has to be read before the next load, which replaces it. A typical
                // line is "load OEBPS/a/t.css 0 rules 5".
                text += "load " + StyleText::Narrow(pending[i]->Path) + " " + std::to_string(result) + " rules " +
                        std::to_string(parser.LastRuleCount()) + "\n";
                all.push_back(pending[i]);
            }
        }
        if (viewed) {
            // Ids differ where entries are shared: each sheet is named by
            // its path, its entries by what matching sees of them.
            for (const EPKStyleSheet* sheet : all)
                text += "sheet " + StyleText::Narrow(sheet->Path) + "\n" + SheetView(package->RuleStore(), sheet->Id);
            out.entries = EntryCount(package->RuleStore());
        } else {
            // The default sheet's rules are the same in every package.
            const std::string store = StyleText::DescribeStore(package->RuleStore(), true);
            for (size_t start = 0, end = 0; start < store.size(); start = end + 1) {
                end = store.find('\n', start);
                const std::string line = store.substr(start, end - start + 1);
                // Sheet id 0 is the default sheet, so lines with " 0/" are left out and the
                // compared text keeps to the book's own sheets.
                if (line.find(" 0/") == std::string::npos)
                    text += line;
            }
        }
        for (const EPKStyleSheet* sheet : all) {
            if (!viewed)
                text += "sheet " + std::to_string(sheet->Id) + " ";
            text += StyleText::Narrow(sheet->Path) + " imports";
            for (const EPKStyleSheet* imported : sheet->Imports)
                text += " " + StyleText::Narrow(imported->Path);
            text += "\n";
        }
        // The item count, and the media kinds below, would show a reused copy that resolved its
        // urls to the right paths but left the package's items different from what a parse leaves.
        text += "items " + std::to_string(package->ManifestCount()) + "\n";
        for (const std::string& member : members) {
            const std::wstring wide(member.begin(), member.end());
            const EPKManifestItem* item = package->FindItemByHref(wide);
            if (item != nullptr)
                text += "item " + member + " kind " + std::to_string(item->mediaKind) + "\n";
        }
        // The faces are listed with their sources in order, because a copy's font urls resolve
        // against its own folder and the order of the alternatives must survive reuse.
        for (const auto& [name, family] : package->FontFamilies()) {
            for (const auto& face : family->Faces) {
                text += "face " + StyleText::Narrow(name) + " ";
                if (!viewed)
                    text += std::to_string(face->Id) + " ";
                text += std::to_string(face->FontStyle) + "/" + std::to_string(face->Weight);
                for (const EPKManifestItem* source : face->Sources)
                    text += " " + StyleText::Narrow(source->href);
                text += "\n";
            }
        }
        // Sharing hands out fewer ids, so the next id is comparable only in runs that do not use
        // the viewed form.
        if (!viewed)
            text += "next id " + std::to_string(package->NextSequenceId()) + "\n";
        out.recorded = parser.RecordedSheetCount();
        return out;
    }

    // Calls fn(bucket name, entries) for every bucket of the store.
    template <class Fn>
    static void ForEachBucket(const CEPKRuleStore& store, Fn fn)
    {
        // Entries lie in three places: under a key, either directly or in a list per tag, under a
        // tag alone, and in the universal list. All of them must be visited here, since both
        // SheetView and EntryCount see the store through this function.
        for (const auto& [key, bucket] : store.KeyBuckets) {
            fn(StyleText::Narrow(key), bucket.Entries);
            for (const auto& [tag, list] : bucket.ByTag)
                fn(StyleText::Narrow(key) + "@" + std::to_string(tag), list);
        }
        for (const auto& [tag, list] : store.TagBuckets)
            fn("tag" + std::to_string(tag), list);
        fn("*", store.UniversalEntries);
    }
    // What matching sees of one sheet: the entries of its run in each
    // bucket, in the run's order, with their rule indices and records.
    static std::string SheetView(const CEPKRuleStore& store, int sheetId)
    {
        std::string out;
        ForEachBucket(store, [&](const std::string& name, const CEPKRuleEntries& list) {
            // A bucket that holds nothing of this sheet gives a null run, which the loop condition
            // tests before it looks at the size.
            const CEPKRuleEntries::SheetRun* run = list.FindRun(sheetId);
            for (size_t i = 0; run != nullptr && i < run->Positions.size(); ++i) {
                // A run holds positions in the bucket's list and not entries, so the runs of two
                // sheets can name the same entry. Printing through the run shows what each sheet
                // offers, whoever filed it.
                const EPKRuleEntry& entry = list.Entries()[run->Positions[i]];
                out += "  " + name + StyleText::Steps(entry.Steps) + " /" + std::to_string(entry.RuleIndex) + ": " +
                       StyleText::Describe(entry.Style) + "\n";
            }
        });
        return out;
    }
    static size_t EntryCount(const CEPKRuleStore& store)
    {
        // Entries are counted once in their list, however many runs point at them. Sharing
        // therefore lowers this number while SheetView stays the same.
        size_t count = 0;
        ForEachBucket(store, [&](const std::string&, const CEPKRuleEntries& list) { count += list.Entries().size(); });
        return count;
    }
};

// Each case links its sheets twice, once with reuse and once with a parse for every copy, and
// requires identical text including all ids. The copies lie in different folders, so a url carried
// over from the first copy already resolved would show the wrong path.
TEST_F(ReusedSheets, CopiesFileWhatTheirOwnParseWould)
{
    const std::string png = Png();
    struct Case {
        const char* name;
        Members members;
        std::vector<std::wstring> sheets; // linked in order
        // The number of recordings expected with reuse. The imports case links four sheets of two
        // contents and gives 2; in the case of different bytes, one trailing space is enough to
        // make a third recording.
        size_t recorded;
        std::vector<std::string> expected; // lines the result holds
    };
    // The urls appear bare and in both kinds of quotes, alone and inside shorthands. The h2 rule
    // has none, so one sheet holds rules that depend on the folder and one that does not.
    const std::string images = "p{background-image:url(img/x.png)} h1{background:#fff url('img/y.png') no-repeat} "
                               "ul{list-style:square url(img/x.png)} ol{list-style-image:url(\"img/y.png\")} "
                               "h2{color:red}";
    // This counts as seven rules: the selector list is one rule, the h2 inside @media counts, and
    // so does the empty q{}.
    const std::string plain = "p{color:red} div.note > p, #top em{margin:1px 2px} h1{color:blue} p{margin-left:3px} "
                              "@media print{h2{color:green}} q{} ul li + li{font-size:2em}";
    // The bold face names two sources. Folder b holds both files and must list bb.ttf before
    // b.ttf; folder a lacks bb.ttf.
    const std::string faces = "@font-face{font-family:Body;src:url(fonts/b.ttf) format('truetype')}"
                              "@font-face{font-family:Body;font-weight:bold;src:url(fonts/bb.ttf),url(fonts/b.ttf)}"
                              "p{font-family:Body}";
    const Case cases[] = {
        {"image urls resolve per folder",
         {{"OEBPS/a/s.css", images},
          {"OEBPS/b/s.css", images},
          {"OEBPS/a/img/x.png", png},
          {"OEBPS/a/img/y.png", png},
          {"OEBPS/b/img/x.png", png}},
         {L"OEBPS/a/s.css", L"OEBPS/b/s.css"},
         1,
         {"Background{image=OEBPS/b/img/x.png item}", "Background{color=#ffffff image=OEBPS/b/img/y.png repeat=",
          "List{type=", "List{image=OEBPS/b/img/y.png}", "item OEBPS/b/img/x.png kind"}},
        {"imports resolve per folder",
         {{"OEBPS/a/n.css", "@import url(\"basic.css\");\np{color:red}"},
          {"OEBPS/b/n.css", "@import url(\"basic.css\");\np{color:red}"},
          {"OEBPS/a/basic.css", "h1{background:url(bg.png) no-repeat}"},
          {"OEBPS/b/basic.css", "h1{background:url(bg.png) no-repeat}"},
          {"OEBPS/a/bg.png", png},
          {"OEBPS/b/bg.png", png}},
         {L"OEBPS/a/n.css", L"OEBPS/b/n.css"},
         2,
         {" OEBPS/b/n.css imports OEBPS/b/basic.css\n", "load OEBPS/b/basic.css 0 rules 1",
          "image=OEBPS/b/bg.png item"}},
        {"font sources resolve per folder",
         {{"OEBPS/a/f.css", faces},
          {"OEBPS/b/f.css", faces},
          {"OEBPS/a/fonts/b.ttf", "font"},
          {"OEBPS/b/fonts/b.ttf", "font"},
          {"OEBPS/b/fonts/bb.ttf", "font"}},
         {L"OEBPS/a/f.css", L"OEBPS/b/f.css"},
         1,
         {"OEBPS/b/fonts/bb.ttf OEBPS/b/fonts/b.ttf", "item OEBPS/b/fonts/b.ttf kind"}},
        {"rules without urls",
         {{"OEBPS/a/p.css", plain}, {"OEBPS/b/p.css", plain}, {"OEBPS/c/p.css", plain}},
         {L"OEBPS/a/p.css", L"OEBPS/b/p.css", L"OEBPS/c/p.css"},
         1,
         {"load OEBPS/c/p.css 0 rules 7", "Font{color=#ff0000} Margin{left=3px}"}},
        {"second path in the same folder",
         {{"OEBPS/a/s.css", images}, {"OEBPS/a/t.css", images}, {"OEBPS/a/img/x.png", png}},
         {L"OEBPS/a/s.css", L"OEBPS/a/t.css"},
         1,
         {"load OEBPS/a/t.css 0 rules 5", "Background{image=OEBPS/a/img/x.png item}"}},
        {"a url that leaves the book in one folder",
         {{"s.css", "p{background-image:url(../img/x.png)}"},
          {"OEBPS/x/s.css", "p{background-image:url(../img/x.png)}"},
          {"img/x.png", png},
          {"OEBPS/img/x.png", png}},
         {L"s.css", L"OEBPS/x/s.css"},
         1,
         {"image=OEBPS/img/x.png item"}},
        {"comments, an ignored url and a failed rule",
         {{"OEBPS/a/c.css", "/* x */ p{cursor:url(k.cur);color:red} /* url(img/x.png) */ h1{background:url(img/x.png)}"
                            " @import 'late.css'; ,,{color:red} h2{}"},
          {"OEBPS/b/c.css", "/* x */ p{cursor:url(k.cur);color:red} /* url(img/x.png) */ h1{background:url(img/x.png)}"
                            " @import 'late.css'; ,,{color:red} h2{}"},
          {"OEBPS/b/img/x.png", png}},
         {L"OEBPS/a/c.css", L"OEBPS/b/c.css"},
         1,
         {"image=OEBPS/b/img/x.png item"}},
        {"different bytes are parsed each",
         {{"OEBPS/a/d.css", "p{color:red}"}, {"OEBPS/b/d.css", "p{color:blue}"}, {"OEBPS/c/d.css", "p{color:red} "}},
         {L"OEBPS/a/d.css", L"OEBPS/b/d.css", L"OEBPS/c/d.css"},
         3,
         {"load OEBPS/b/d.css 0 rules 1", "Font{color=#0000ff}"}},
        {"copies that fail fail alike",
         {{"OEBPS/a/e.css", "\xFF\xFE"}, {"OEBPS/b/e.css", "\xFF\xFE"}},
         {L"OEBPS/a/e.css", L"OEBPS/b/e.css", L"OEBPS/a/missing.css", L"OEBPS/b/missing.css"},
         0,
         {"load OEBPS/b/e.css " + std::to_string(EPKResult::kSheetDecode),
          "load OEBPS/b/missing.css " + std::to_string(EPKResult::kSheetRead)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> members;
        const CEpubBookBuilder book = BookWith(c.members, members);
        // The two runs differ in the reuse flag alone; sharing stays off, so even the sheet ids
        // and style ids have to agree.
        const Loaded reused = LinkAll(book, members, c.sheets, true);
        const Loaded parsed = LinkAll(book, members, c.sheets, false);
        EXPECT_EQ(reused.text, parsed.text);
        EXPECT_EQ(reused.recorded, c.recorded);
        EXPECT_EQ(parsed.recorded, 0u);
        // Equal texts could both be wrong, so lines known in advance are looked for as well.
        for (const std::string& line : c.expected)
            EXPECT_NE(reused.text.find(line), std::string::npos) << line << "\n" << reused.text;
    }
}

// A copy of a sheet is given the entries its first copy filed, save those of
// rules that read differently at its path: matching sees of every copy what
// entries of its own would show, and what a copy's path resolves (images,
// imports, font sources) is its own. A book whose faces have sources files
// every copy whole.
TEST_F(ReusedSheets, SharedCopiesShowWhatTheirOwnEntriesWould)
{
    // Here a copy may point at entries that another copy filed, so ids cannot be compared. The
    // cases use the viewed form, which names a sheet by its path.
    struct Case {
        const char* name;
        bool shared; // the store holds fewer entries with sharing
        Members members;
        std::vector<std::wstring> sheets; // linked in order
    };
    const std::string png = Png();
    const std::string plain = "p{color:red} div.note > p, #top em{margin:1px 2px} h1{color:blue} p{margin-left:3px} "
                              "@media print{h2{color:green}} q{} ul li + li{font-size:2em} p{font-family:Serif}";
    // Rules that resolve a url fold with rules that do not, before and
    // after them, and share a rule with a selector of another shape.
    const std::string mixed = "h1{color:blue} p.x{color:red} h1{background:#fff url(img/x.png)} "
                              "h1, h2.k{font-weight:bold} ul{list-style-image:url(img/x.png)} h1{font-size:2em} "
                              "div h1{margin:1px} h2.k{color:green} li{list-style:square url(img/y.png)}";
    const std::string faces = "@font-face{font-family:Body;src:url(fonts/b.ttf)} p{font-family:Body}";
    // The false rows involve font faces with sources, where a copy files all its entries again and
    // the counts must be equal. The others must save entries even where some rules resolve a url
    // and have to be filed per copy, or where copies are linked with other sheets between them.
    const Case cases[] = {
        {"rules without urls",
         true,
         {{"OEBPS/a/p.css", plain}, {"OEBPS/b/p.css", plain}, {"OEBPS/c/p.css", plain}},
         {L"OEBPS/a/p.css", L"OEBPS/b/p.css", L"OEBPS/c/p.css"}},
        {"rules with urls among them",
         true,
         {{"OEBPS/a/m.css", mixed},
          {"OEBPS/b/m.css", mixed},
          {"OEBPS/c/m.css", mixed},
          {"OEBPS/a/img/x.png", png},
          {"OEBPS/b/img/y.png", png},
          {"OEBPS/c/img/x.png", png}},
         {L"OEBPS/a/m.css", L"OEBPS/b/m.css", L"OEBPS/c/m.css"}},
        {"imports resolve per folder",
         true,
         {{"OEBPS/a/n.css", "@import url(\"basic.css\");\np{color:red}"},
          {"OEBPS/b/n.css", "@import url(\"basic.css\");\np{color:red}"},
          {"OEBPS/a/basic.css", mixed},
          {"OEBPS/b/basic.css", mixed},
          {"OEBPS/b/img/x.png", png}},
         {L"OEBPS/a/n.css", L"OEBPS/b/n.css"}},
        {"a url that leaves the book at one path",
         true,
         {{"OEBPS/x/s.css", "p{background-image:url(../../img/x.png)} p{color:red} h1{color:blue}"},
          {"s.css", "p{background-image:url(../../img/x.png)} p{color:red} h1{color:blue}"},
          {"img/x.png", png}},
         {L"OEBPS/x/s.css", L"s.css"}},
        {"a url that resolves to nothing at the copy's path",
         true,
         {{"OEBPS/x/s.css", "p{background-image:url(../)} p{color:red} h1{color:blue}"},
          {"s.css", "p{background-image:url(../)} p{color:red} h1{color:blue}"}},
         {L"OEBPS/x/s.css", L"s.css"}},
        {"font faces with sources",
         false,
         {{"OEBPS/a/f.css", faces}, {"OEBPS/b/f.css", faces}, {"OEBPS/a/fonts/b.ttf", "font"}},
         {L"OEBPS/a/f.css", L"OEBPS/b/f.css"}},
        // Filed again, the copy's bold italic face borrows the sources
        // another sheet gave the bold face between the two copies.
        {"faces given sources between the copies",
         false,
         {{"OEBPS/a/p.css", "p{font-family:Body;font-weight:bold;font-style:italic} h1{color:red}"},
          {"OEBPS/f.css", "@font-face{font-family:Body;font-weight:bold;src:url(fonts/b.ttf)}"},
          {"OEBPS/b/p.css", "p{font-family:Body;font-weight:bold;font-style:italic} h1{color:red}"},
          {"OEBPS/fonts/b.ttf", "font"}},
         {L"OEBPS/a/p.css", L"OEBPS/f.css", L"OEBPS/b/p.css"}},
        {"copies linked between others",
         true,
         {{"OEBPS/a/p.css", plain}, {"OEBPS/a/m.css", mixed}, {"OEBPS/b/p.css", plain}, {"OEBPS/b/m.css", mixed}},
         {L"OEBPS/a/p.css", L"OEBPS/a/m.css", L"OEBPS/b/m.css", L"OEBPS/b/p.css"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> members;
        const CEpubBookBuilder book = BookWith(c.members, members);
        // The flags are reuse, sharing and viewed. The first run shares entries, the second files
        // each copy whole from the recording, and the third parses each copy with sharing allowed.
        const Loaded shared = LinkAll(book, members, c.sheets, true, true, true);
        const Loaded replayed = LinkAll(book, members, c.sheets, true, false, true);
        const Loaded parsed = LinkAll(book, members, c.sheets, false, true, true);
        EXPECT_EQ(shared.text, replayed.text);
        EXPECT_EQ(parsed.text, replayed.text);
        // The last copy shows entries.
        const std::string name = StyleText::Narrow(CWideString(c.sheets.back().c_str())) + "\n";
        // The offset skips the six characters of "sheet " and the path with its line break. An
        // entry line starts with two spaces, so finding them there shows that the last copy has at
        // least one entry; otherwise two empty views would pass.
        const size_t at = shared.text.find("sheet " + name);
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_EQ(shared.text.compare(at + 6 + name.size(), 2, "  "), 0) << shared.text;
        if (c.shared)
            EXPECT_LT(shared.entries, replayed.entries);
        else
            EXPECT_EQ(shared.entries, replayed.entries);
        // Sharing was allowed in the parsed run, yet its count equals that of the unshared one:
        // without a recording there is nothing to share from.
        EXPECT_EQ(parsed.entries, replayed.entries);
    }
}

// Chapters of a book that carries its sheets in two folders read as they do
// with every copy filing entries of its own: one sheet resolves an image and
// imports a sheet, the other holds no url, and one chapter links copies from
// both folders between each other.
TEST_F(ReusedSheets, ChaptersReadAsWithoutSharing)
{
    const std::string located = "@import url(more.css);\nh1{color:blue} h1{background:#fff url(img/x.png)} "
                                "p.k{color:red} h1, p.k{font-style:italic} li{list-style-image:url(img/x.png)}";
    const std::string more = "p{margin-left:2px} li + li{color:green}";
    const std::string plain = "p{color:gray} div.note > p{font-weight:bold} h1{color:red} p.k{margin:1px} "
                              "li{font-size:2em} p{font-family:Serif}";
    // The links are written in the order of the list, which matters because between equal
    // selectors the sheet linked later wins.
    auto page = [](const std::vector<std::string>& sheets) {
        std::string links;
        for (const std::string& sheet : sheets)
            links += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet + "\"/>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" +
               links +
               "</head><body><h1>Title</h1><p class=\"k\">one</p><div class=\"note\"><p>two</p></div>"
               "<ul><li>a</li><li>b</li></ul><p style=\"color:olive\">three</p></body></html>";
    };
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    // Both folders get the same three sheets, but the image is set under b alone. The copies of
    // s.css therefore differ in what their url finds, while t.css reads the same in both places.
    for (const char* folder : {"OEBPS/a/", "OEBPS/b/"}) {
        book.Set(std::string(folder) + "s.css", located);
        book.Set(std::string(folder) + "more.css", more);
        book.Set(std::string(folder) + "t.css", plain);
    }
    book.Set("OEBPS/b/img/x.png", Png());
    book.Set("OEBPS/text/ch1.xhtml", page({"../a/s.css", "../a/t.css"}));
    book.Set("OEBPS/text/ch2.xhtml", page({"../b/t.css", "../b/s.css"}));
    // The copies alternate here, with a/s.css linked last. It sets h1 to blue after t.css set it
    // to red, so its shared entries must rank by this chapter's link order and not by the order in
    // which they were first filed.
    book.Set("OEBPS/text/ch3.xhtml", page({"../a/t.css", "../b/s.css", "../b/t.css", "../a/s.css"}));
    size_t styles[2] = {};
    ExpectChaptersReadAlike(book, 3, styles);
    // The copies shared records.
    EXPECT_LT(styles[1], styles[0]);
}

// A copy linked after another sheet in a later chapter outranks that sheet
// again, though the matches of the earlier chapter, found without the copy,
// are kept from chapter to chapter.
TEST_F(ReusedSheets, ACopyLinkedLaterOutranksTheSheetsBeforeIt)
{
    // The two sheets set the same properties with the same selectors, so link order alone decides.
    // Chapter 1 ends with o.css and makes p.k blue, chapter 2 links the copy of s.css after it and
    // must turn p.k red, and chapter 3 goes back to blue. Reusing the matches of chapter 1
    // unchanged would leave chapter 2 blue.
    const std::string first = "p.k{color:red} h1{font-style:italic}";
    const std::string other = "p.k{color:blue} h1{font-style:normal}";
    auto page = [](const std::vector<std::string>& sheets) {
        std::string links;
        for (const std::string& sheet : sheets)
            links += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + sheet + "\"/>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" +
               links + "</head><body><h1>Title</h1><p class=\"k\">one</p></body></html>";
    };
    CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
    book.Set("OEBPS/a/s.css", first);
    book.Set("OEBPS/b/s.css", first);
    book.Set("OEBPS/a/o.css", other);
    book.Set("OEBPS/text/ch1.xhtml", page({"../a/s.css", "../a/o.css"}));
    book.Set("OEBPS/text/ch2.xhtml", page({"../a/s.css", "../a/o.css", "../b/s.css"}));
    book.Set("OEBPS/text/ch3.xhtml", page({"../a/s.css", "../a/o.css"}));
    size_t styles[2] = {};
    ExpectChaptersReadAlike(book, 3, styles);
}

// Hostile sheets end in time linear in their size; a quadratic path would
// run for minutes at these sizes.
TEST_F(CssParser, HostileSheetsEndInTime)
{
    // At 200,000 repetitions, work that grows with the square comes to about 40 billion steps, far
    // beyond the time limit, while linear work stays small.
    const size_t n = 200000;
    auto repeat = [](const std::wstring& piece, size_t count) {
        std::wstring out;
        out.reserve(piece.size() * count);
        for (size_t i = 0; i < count; ++i)
            out += piece;
        return out;
    };
    // Gives 50,000 rules with different classes, from ".c0 p{color:red}" on, so no two of them can
    // fold and the store has to grow by an entry for each.
    std::wstring distinct;
    for (size_t i = 0; i < n / 4; ++i)
        distinct += L".c" + std::to_wstring(i) + L" p{color:red}";
    // The first group breaks the grammar: unclosed blocks nested 200,000 deep, which would exhaust
    // the stack if each level were a call, and comments and at-rules that never end. The second
    // group is well formed but puts a huge list into one value, one declaration block or one
    // selector.
    const std::wstring sheets[] = {
        repeat(L"{", n),
        repeat(L"}", n),
        repeat(L"@media x{", n),
        repeat(L"@foo{", n),
        repeat(L"@import x", n),
        repeat(L"@", n),
        repeat(L"/*/", n),
        L"p{font-family:" + repeat(L"a,", n) + L"}",
        L"p{margin:" + repeat(L"1px ", n) + L"}",
        L"p{text-decoration:" + repeat(L"underline ", n) + L"}",
        L"p{background:" + repeat(L"url(a) ", n) + L"}",
        L"p{" + repeat(L"font-family:a;", n / 4) + L"}",
        repeat(L"p,", n) + L"p{color:red}",
        repeat(L"p ", n) + L"{color:red}",
        distinct,
    };
    const auto start = std::chrono::steady_clock::now();
    for (const std::wstring& css : sheets) {
        // Each sheet gets a package of its own, so the time of one does not depend on the rules
        // another has left.
        auto package = NewPackage();
        const CWideString name(L"x.css");
        // The result is 0 for the broken sheets too: bad grammar loses rules but is not reported
        // as an error.
        EXPECT_EQ(package->CssParser()->ParseText(CWideString(css.c_str()), &name, 2, package.get()), 0);
    }
    // The limit covers all fifteen sheets together. It is taken from the steady clock, which does
    // not jump when the system time is set.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

// A later font-family goes in front of the names already there instead of replacing them: "a,b"
// and then "c" gives c,a,b. The font shorthand does replace them when it names a family, so a is
// gone in the second case; "bold 12px" names none, and a stays behind c in the third.
TEST_F(CssParser, RepeatedFamilyDeclarationsKeepEveryName)
{
    EXPECT_EQ(ParseSheet(L"p{font-family:a,b;font-family:c}"), "tag64: Font{families=c,a,b}\n");
    EXPECT_EQ(ParseSheet(L"p{font-family:a;font:12px b;font-family:c}"), "tag64: Font{families=c,b size=12px}\n");
    EXPECT_EQ(ParseSheet(L"p{font-family:a;font:bold 12px;font-family:c}"),
              "tag64: Font{families=c,a weight=700 size=12px}\n");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
