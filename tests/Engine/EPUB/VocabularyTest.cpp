/*
 * Checks the lookups of EPUB tags, attributes, style properties, keyword values, colours and
 * character sets, the helpers that trim a text range or cut out a quoted value, and the vocabulary
 * shared by the whole process. The lookup tests each get a freshly built vocabulary from the
 * fixture. The set-up tests work on the shared one instead and tear it down at their end, since
 * the first of them requires that none is built when it starts.
 */
#include "Engine/EPUB/Vocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/TagHandler.h"

namespace ORVIA_UNITY_ID {

namespace {

class Vocabulary : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests need not check for
    // themselves that the tables were built.
    void SetUp() override { ASSERT_TRUE(EPKBuildVocabulary(&vocabulary)); }

    static EPKRange Range(const wchar_t* text) { return EPKRangeOf(text); }
    // Folds the found flag and the value into one number for the case tables. This works because
    // -1 is not among the values that the keywords there map to.
    int Value(EPKValueMap map, const wchar_t* keyword) const
    {
        int value = -1;
        return vocabulary.FindValue(map, Range(keyword), value) ? value : -1;
    }

    CEPKVocabulary vocabulary;
};

TEST_F(Vocabulary, TagsIgnoreAsciiCase)
{
    const EPKTagEntry* body = vocabulary.FindTag(L"body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->tagId, 14);
    ASSERT_NE(body->handler, nullptr);
    EXPECT_EQ(body->handler->TagId(), 14);
    EXPECT_EQ(vocabulary.FindTag(L"address")->handler, nullptr); // styling only
    ASSERT_NE(vocabulary.FindTag(L"center")->handler, nullptr);  // a block
    EXPECT_EQ(vocabulary.FindTag(L"center")->handler->TagId(), 18);
    // Comparing pointers shows that each spelling leads to the very same entry, not just to one
    // with an equal id.
    EXPECT_EQ(vocabulary.FindTag(L"BODY"), body);
    EXPECT_EQ(vocabulary.FindTag(L"Body"), body);
    // The prefix is part of the name: svg:rect and rect are two entries, with ids 101 and 93. Case
    // is ignored after the prefix too.
    ASSERT_NE(vocabulary.FindTag(L"svg:rect"), nullptr);
    EXPECT_EQ(vocabulary.FindTag(L"svg:rect")->tagId, 101);
    EXPECT_EQ(vocabulary.FindTag(L"rect")->tagId, 93);
    EXPECT_EQ(vocabulary.FindTag(L"svg:Rect")->tagId, 101);
    EXPECT_EQ(vocabulary.FindTag(L"math"), nullptr);
    EXPECT_EQ(vocabulary.FindTag(L"bodyx"), nullptr);
    EXPECT_EQ(vocabulary.FindTag(nullptr), nullptr);
    // An id is not an index: rbc has id 115 while the table holds only 114 tags.
    EXPECT_EQ(vocabulary.FindTag(L"rbc")->tagId, 115);
    EXPECT_EQ(vocabulary.TagCount(), 114u);

    // Selectors know the same tags, and the link state.
    EXPECT_EQ(vocabulary.FindSelectorTag(Range(L"TABLE")), 79);
    EXPECT_EQ(vocabulary.FindSelectorTag(Range(L"a:link")), 2);
    // An unknown name gives 0 here, where FindTag gives null.
    EXPECT_EQ(vocabulary.FindSelectorTag(Range(L"math")), 0);
    // A selector tag found inside a longer text without copying it out.
    const wchar_t* sheet = L"div.note{}";
    // The range stops after three characters, so only "div" is compared. The lookup has to respect
    // the end pointer, as no zero follows the name.
    EXPECT_EQ(vocabulary.FindSelectorTag({sheet, sheet + 3}), 27);
}

TEST_F(Vocabulary, AttributesAndCharacterSets)
{
    // Each map has its own set of names: class is found in the general map but not in the anchor
    // map. Its id there is 0, so 0 is a valid attribute id and only -1 means not found, unlike the
    // selector tags and properties, where 0 is the miss.
    const struct Case {
        EPKAttributeMap map;
        const wchar_t* name;
        int id;
    } cases[] = {
        {EPKAttributeMap::kAnchor, L"HREF", 5},          {EPKAttributeMap::kAnchor, L"class", -1},
        {EPKAttributeMap::kGeneral, L"class", 0},        {EPKAttributeMap::kGeneral, L"Border", 25},
        {EPKAttributeMap::kSvgShape, L"xlink:href", 22}, {EPKAttributeMap::kSvgShape, L"transform", 23},
        {EPKAttributeMap::kSvgPicture, L"viewbox", 19},  {EPKAttributeMap::kSvgPicture, L"width", 6},
        {EPKAttributeMap::kLinkTarget, L"_TOP", 4},      {EPKAttributeMap::kLink, L"rel", 8},
        {EPKAttributeMap::kFrame, L"src", 16},           {EPKAttributeMap::kFrame, L"href", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vocabulary.FindAttribute(c.map, c.name), c.id) << c.name;

    // Several spellings lead to one code page, with or without the hyphen and in either case. For
    // utf-8 the answer is 0.
    const struct {
        const wchar_t* name;
        int codePage;
    } charsets[] = {{L"gb2312", 936}, {L"GB-2312", 936},   {L"gb18030", 936},   {L"gb-18030", 936}, {L"GBK", 936},
                    {L"Big5", 950},   {L"shift-jis", 932}, {L"Shift_JIS", 932}, {L"johab", 949},    {L"utf-8", 0}};
    for (const auto& c : charsets)
        EXPECT_EQ(vocabulary.FindCodePage(c.name), c.codePage) << c.name;
}

TEST_F(Vocabulary, PropertiesAndKeywordValues)
{
    // Color has id 1 and RUBY-ALIGN id 82, equal to the count, which leaves 0 free to mean an
    // unknown property.
    EXPECT_EQ(vocabulary.PropertyCount(), 82u);
    EXPECT_EQ(vocabulary.FindProperty(Range(L"Color")), 1);
    EXPECT_EQ(vocabulary.FindProperty(Range(L"RUBY-ALIGN")), 82);
    EXPECT_EQ(vocabulary.FindProperty(Range(L"colour")), 0);

    // A keyword is looked up in one map only, so "top" gives -1 for text alignment. Values need
    // not be small codes: "300" as a font weight gives 300.
    const struct Case {
        EPKValueMap map;
        const wchar_t* keyword;
        int value;
    } cases[] = {
        {EPKValueMap::kDisplay, L"Table-Cell", 17},
        {EPKValueMap::kDisplay, L"table-column", 16},
        {EPKValueMap::kDisplay, L"flex", -1},
        {EPKValueMap::kAtRule, L"@IMPORT", 4},
        {EPKValueMap::kAtRule, L"@important", 4},
        {EPKValueMap::kAtRule, L"@namespace", 6},
        {EPKValueMap::kFontWeight, L"bolder", 900},
        {EPKValueMap::kFontWeight, L"300", 300},
        {EPKValueMap::kTextDecoration, L"none", 16},
        {EPKValueMap::kListStyleType, L"lower-alpha", 10},
        {EPKValueMap::kListStyleType, L"upper-latin", 11},
        {EPKValueMap::kFloat, L"absolute", 3},
        {EPKValueMap::kUnit, L"%", 6},
        {EPKValueMap::kUnit, L"PT", 7},
        {EPKValueMap::kRubyAlign, L"line-edge", 7},
        {EPKValueMap::kBorderCollapse, L"collapse", 2},
        {EPKValueMap::kTextAlign, L"top", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.map, c.keyword), c.value) << c.keyword;
    int value = 0;
    // kCount is no map of its own, so the lookup must refuse it even with an ordinary keyword.
    EXPECT_FALSE(vocabulary.FindValue(EPKValueMap::kCount, Range(L"left"), value));
}

TEST_F(Vocabulary, ColourKeywords)
{
    EXPECT_EQ(vocabulary.ColorCount(), 136u);
    EPKArgb color;
    ASSERT_TRUE(vocabulary.FindColor(Range(L"DARKVIOLET"), color));
    EXPECT_EQ(color.alpha, 255);
    EXPECT_EQ(color.red, 0x94);
    EXPECT_EQ(color.green, 0x00);
    EXPECT_EQ(color.blue, 0xD3);
    ASSERT_TRUE(vocabulary.FindColor(Range(L"gray"), color));
    EXPECT_EQ(color.red, 128);
    ASSERT_TRUE(vocabulary.FindColor(Range(L"LightGrey"), color));
    EXPECT_EQ(color.red, 0xD3);
    // These pin down which spellings are absent: gray is known but Grey is not, and LightGrey is
    // known but LightGray is not. A failed lookup is the expected answer for transparent as well.
    for (const wchar_t* unknown : {L"LightGray", L"Grey", L"DarkGrey", L"DarkGoldenrod", L"DarkOliveGreen",
                                   L"MediumSeaGreen", L"YellowGreen", L"transparent"})
        EXPECT_FALSE(vocabulary.FindColor(Range(unknown), color)) << unknown;
}

TEST_F(Vocabulary, EmptyRangesOrderFirstAndMatchNothing)
{
    const EPKRangeLess less;
    const EPKRange empty{};
    const wchar_t* text = L"abc";
    const EPKRange hollow{text, text};
    EXPECT_TRUE(less(empty, Range(L"a")));
    EXPECT_TRUE(less(hollow, Range(L"a")));
    EXPECT_FALSE(less(Range(L"a"), empty));
    // A null range and a zero-length range at a real address are equivalent: neither sorts before
    // the other, although their pointers differ.
    EXPECT_FALSE(less(empty, hollow));
    EXPECT_FALSE(less(hollow, empty));
    // Case is ignored and a prefix sorts before the longer text.
    EXPECT_TRUE(less(Range(L"ab"), Range(L"ABC")));
    EXPECT_FALSE(less(Range(L"ABC"), Range(L"abc")));
    // Shows which way letters are folded. In ASCII '_' is 95, between 'Z' (90) and 'z' (122), so
    // "a_" sorts before "AZ" only if letters are compared in lower case.
    EXPECT_TRUE(less(Range(L"a_"), Range(L"AZ")) == (L'_' < L'z'));
    EXPECT_EQ(vocabulary.FindProperty(empty), 0);
    EXPECT_EQ(vocabulary.FindSelectorTag(hollow), 0);

    const EPKNameLess names;
    // Unlike ranges, names tell null from empty: null sorts before the empty string.
    EXPECT_TRUE(names(nullptr, L""));
    EXPECT_FALSE(names(L"", nullptr));
    EXPECT_FALSE(names(L"Body", L"bODY"));
    EXPECT_TRUE(names(L"bod", L"BODY"));
}

TEST(VocabularyText, TrimRange)
{
    const wchar_t* text = L" \t left \n";
    EPKRange range = EPKRangeOf(text);
    ASSERT_TRUE(EPKTrimRange(range));
    EXPECT_EQ(std::wstring(range.begin, range.end), L"left");
    const wchar_t* blank = L"  \r\n ";
    range = EPKRangeOf(blank);
    // With nothing but blanks the trim returns false, so a caller has to test the result and not
    // only the range.
    EXPECT_FALSE(EPKTrimRange(range));
    // Characters above 255 end the trim.
    const wchar_t* ideographic = L"\u3000x\u3000";
    range = EPKRangeOf(ideographic);
    ASSERT_TRUE(EPKTrimRange(range));
    EXPECT_EQ(range.end - range.begin, 3);
    // The space class is the "C" locale's whatever the process's locale:
    // no-break space and next-line stay, vertical tab and form feed go.
    const wchar_t* latin = L"\v\u00A0x\u0085\f";
    range = EPKRangeOf(latin);
    ASSERT_TRUE(EPKTrimRange(range));
    EXPECT_EQ(std::wstring(range.begin, range.end), L"\u00A0x\u0085");
}

TEST(VocabularyText, ExtractQuotedValue)
{
    // The text is read up to the first ";" or line break, and the cursor ends up just behind it,
    // on failure too. In url("a;b.ttf"); the semicolon inside the quotes already ends the reading,
    // so the result is 0 and the cursor stands on 'b'. Without any terminator, as in
    // url(fonts/b.ttf), the result is 0 and the cursor is at the end of the text.
    const struct Case {
        const wchar_t* text;
        int result;
        const wchar_t* value;
        wchar_t cursorAt; // the character the cursor stands on afterwards
    } cases[] = {
        {L"url(\"fonts/a.ttf\");rest", 1, L"fonts/a.ttf", L'r'},
        {L"url(fonts/b.ttf);", 1, L"fonts/b.ttf", 0},
        {L"\"c.css\"\nnext", 1, L"c.css", L'n'},
        {L"url(\"a.ttf\") format(\"truetype\");", 1, L"a.ttf", 0},
        {L"url(\"a;b.ttf\");", 0, L"", L'b'},
        {L"url(fonts/b.ttf)", 0, L"", 0},
        {L"url();", 0, L"", 0},
        {L"none;", 0, L"", 0},
    };
    for (const Case& c : cases) {
        const wchar_t* cursor = c.text;
        EPKRange value{};
        EXPECT_EQ(EPKExtractQuotedValue(&cursor, &value), c.result) << c.text;
        // The value is compared only after a success; for the failing cases the result and the
        // cursor are what counts.
        if (c.result == 1) {
            EXPECT_EQ(std::wstring(value.begin, value.end), c.value) << c.text;
        }
        // A cursorAt of 0 is the terminating zero, meaning that the whole text was consumed.
        EXPECT_EQ(*cursor, c.cursorAt) << c.text;
    }
}

TEST(VocabularyText, FixedNamesAndTheDefaultStyleSheet)
{
    EXPECT_STREQ(EPKKeywords::kContainerFile, L"META-INF/container.xml");
    EXPECT_STREQ(EPKKeywords::kEncryptionFile, L"META-INF/encryption.xml");
    EXPECT_STREQ(EPKKeywords::kDefaultSheetName, L"@DefaultCSS");
    EXPECT_EQ(std::wcslen(EPKKeywords::kWordSeparators), 48u);
    // Index 47 is the last of the 48 separators, so length and final character together catch a
    // list that was cut short or extended.
    EXPECT_EQ(EPKKeywords::kWordSeparators[47], L'\'');

    const std::string sheet = EPKDefaultStyleSheet;
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '{'), 40);
    EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '}'), 40);
    for (const char* rule :
         {"li  {display: list-item}", "td, th  {display: table-cell}", "hr  {margin: 0.5em 0; border: 1px inset;}",
          "a  {text-decoration: underline; color: blue;}",
          "ol ul, ul ol, ul ul, ol ol  {margin-top: 0; margin-bottom: 0}", "small  {font-size: smaller;}"})
        EXPECT_NE(sheet.find(rule), std::string::npos) << rule;
    // Exactly five rules end their declarations with ";".
    size_t trailing = 0;
    for (size_t at = sheet.find(";}"); at != std::string::npos; at = sheet.find(";}", at + 1))
        ++trailing;
    EXPECT_EQ(trailing, 5u);
}

TEST(VocabularySetUp, RunsOncePerProcessUntilTornDown)
{
    // Holds only if whatever ran earlier in this process has torn the shared vocabulary down.
    ASSERT_EQ(EPKVocabularyState(), 0);
    EXPECT_EQ(EPKGetVocabulary(), nullptr);
    ASSERT_TRUE(EPKSetUpVocabulary());
    const CEPKVocabulary* first = EPKGetVocabulary();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(EPKVocabularyState(), 1);
    // A second set-up succeeds and keeps the same object. Set-ups are not counted: the single
    // tear-down below undoes both.
    EXPECT_TRUE(EPKSetUpVocabulary());
    EXPECT_EQ(EPKGetVocabulary(), first);
    EPKTearDownVocabulary();
    EXPECT_EQ(EPKVocabularyState(), 0);
    EXPECT_EQ(EPKGetVocabulary(), nullptr);
}

// What a reader keeps from a vocabulary is tied to its generation: a set-up
// that finds it built keeps the number, each new build changes it, even
// when the new one lands where the old one was.
TEST(VocabularySetUp, EachBuildIsANewGeneration)
{
    ASSERT_TRUE(EPKSetUpVocabulary());
    const uint64_t first = EPKVocabularyGeneration();
    EXPECT_TRUE(EPKSetUpVocabulary());
    EXPECT_EQ(EPKVocabularyGeneration(), first);
    EPKTearDownVocabulary();
    ASSERT_TRUE(EPKSetUpVocabulary());
    const uint64_t second = EPKVocabularyGeneration();
    // Only a difference is asked for, not a start value or a step.
    EXPECT_NE(second, first);
    EPKTearDownVocabulary();
    ASSERT_TRUE(EPKSetUpVocabulary());
    EXPECT_NE(EPKVocabularyGeneration(), second);
    // Comparing with the first number as well rules out a generation that merely alternates
    // between two values.
    EXPECT_NE(EPKVocabularyGeneration(), first);
    EPKTearDownVocabulary();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
