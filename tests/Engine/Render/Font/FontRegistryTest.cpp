/*
 * Pins down what CFontRegistry answers, working through its public calls and comparing results as
 * plain text. Registrations feed lookups by exact name, loose family name, style and file base
 * name, while charset defaults and substitutions are kept beside them. A font source can be left
 * waiting, and later tests count its runs to show which calls set it off. Most tests build a
 * registry of their own, so order between them does not matter; the last one uses the process-wide
 * registry and must give back each hold it takes. The threaded tests count failures in atomics and
 * check the totals after joining.
 */
#include "Engine/Render/Font/FontRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Returns an owned copy, so comparisons work on text rather than on pointers and the result does
// not depend on the lifetime of the argument.
std::wstring Str(const CWideString& s) { return s.GetString(); }

// A null family makes the face a family of its own: Face(L"SimSun", ...) is later resolved as
// family "SimSun". Aliases are not covered here, so a test that needs them sets both aliases and
// aliasCount on the result before registering it.
FontRegistration Face(const wchar_t* name, const wchar_t* path, const wchar_t* family = nullptr, int style = 0)
{
    FontRegistration r;
    r.name = name;
    r.path = path;
    r.family = family;
    r.style = style;
    return r;
}

// Spaces are skipped on the way to the next character, on either side, but a space after the last
// character still counts. So " S i m S u n" equals "SimSun", while "SimSun " does not. Other
// punctuation, such as the hyphen in "Times-Roman", has to match.
TEST(FontRegistryTest, LooseNameEquality)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    };
    // Trailing spaces and missing last letters appear once on each side, since a comparison that
    // checks for the end of just one string would pass half of these rows.
    const Case cases[] = {
        {L"SimSun", L"SimSun", true},
        {L"simsun", L"SimSun", true},
        {L"Sim Sun", L"SimSun", true},
        {L"SimSun", L" S i m S u n", true},
        {L"Sim  Sun", L"Sim Sun", true},
        {L"SimSun ", L"SimSun", false},
        {L"SimSun", L"SimSun ", false},
        {L"SimSu", L"SimSun", false},
        {L"SimSun", L"SimSu", false},
        {L"Times-Roman", L"Times Roman", false},
        // Only ASCII letters fold.
        {L"\u00e9t\u00e9", L"\u00c9T\u00c9", false},
        {L"\u5b8b\u4f53", L"\u5b8b \u4f53", true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index is printed because names that differ by a space are hard to tell apart in a
        // failure message.
        EXPECT_EQ(CFontRegistry::LooseNameEqual(cases[i].a, cases[i].b), cases[i].equal) << "case " << i;
    }
}

TEST(FontRegistryTest, FamilyMatchingIgnoresAsciiCaseAndInnerSpaces)
{
    CFontRegistry reg;
    // The empty alias comes first on purpose: it must not hide the alias after it, and it must not
    // make the empty name in the last row match this font.
    const wchar_t* aliases[] = {L"", L"\u5b8b\u4f53"};
    FontRegistration simsun = Face(L"SimSun", L"/f/simsun.ttc");
    simsun.aliases = aliases;
    // The count covers the empty entry too; with 1, the second alias would never be seen.
    simsun.aliasCount = 2;
    ASSERT_EQ(reg.RegisterFont(&simsun), 1);

    struct Case {
        const wchar_t* asked;
        int found;
        const wchar_t* family;
    };
    // A match gives the family's registered spelling, even when an alias was asked. A miss gives
    // back the asked name unchanged, trailing space included. "NSimSun" misses because the whole
    // name has to match, not a part of it.
    const Case cases[] = {
        {L"SimSun", 1, L"SimSun"},
        {L"simsun", 1, L"SimSun"},
        {L"Sim Sun", 1, L"SimSun"},
        {L"\u5b8b\u4f53", 1, L"SimSun"},
        {L"SimSun ", 0, L"SimSun "},
        {L"NSimSun", 0, L"NSimSun"},
        {L"", 0, L""},
    };
    for (const Case& c : cases) {
        // Starting from a marker text shows that the output is written on a miss as well.
        CWideString family(L"untouched");
        EXPECT_EQ(reg.ResolveFamilyName(c.asked, family), c.found) << CWideString(c.asked).GetMultiByte(1);
        EXPECT_EQ(Str(family), c.family);
    }
}

// The style argument goes in as the style wanted and comes out as the part the chosen face lacks,
// which the caller has to simulate. Both styled calls must agree on the face and on that
// remainder.
TEST(FontRegistryTest, StyleTableGivesFacesAndTheStyleLeftToSimulate)
{
    CFontRegistry reg;
    ASSERT_EQ(reg.RegisterFontFile(L"Arial", L"/f/arial.ttf"), 1);
    FontRegistration bold = Face(L"Arial Bold", L"/f/arialbd.ttf", L"Arial", kFontStyleBold);
    ASSERT_EQ(reg.RegisterFont(&bold), 1);
    ASSERT_EQ(reg.RegisterFontFile(L"Song", L"/f/song.ttf"), 1);
    FontRegistration songItalic = Face(L"Song Italic", L"/f/songi.ttf", L"Song", kFontStyleItalic);
    ASSERT_EQ(reg.RegisterFont(&songItalic), 1);
    FontRegistration songExtra = Face(L"Song Extra", L"/f/songx.ttf", L"Song", kFontStyleExtra);
    ASSERT_EQ(reg.RegisterFont(&songExtra), 1);

    struct Case {
        const wchar_t* asked;
        int style;
        const wchar_t* name;
        int styleLeft;
        const wchar_t* file;
    };
    // Arial has no bold italic face, so its bold face answers and italic is left over. Song has no
    // bold, so its italic face answers the same request and leaves bold. With both an extra and an
    // italic face at hand, extra italic takes the extra one and leaves italic. A style without a
    // face, as in the last row, falls back to the plain file and comes back whole.
    const Case cases[] = {
        {L"Arial", 0, L"Arial", 0, L"/f/arial.ttf"},
        {L"arial", kFontStyleBold, L"Arial Bold", 0, L"/f/arialbd.ttf"},
        {L"Arial", kFontStyleBoldItalic, L"Arial Bold", kFontStyleItalic, L"/f/arialbd.ttf"},
        {L"Arial", kFontStyleItalic, L"Arial", kFontStyleItalic, L"/f/arial.ttf"},
        {L"Song", kFontStyleBoldItalic, L"Song Italic", kFontStyleBold, L"/f/songi.ttf"},
        {L"Song", kFontStyleExtraItalic, L"Song Extra", kFontStyleItalic, L"/f/songx.ttf"},
        {L"Song", kFontStyleExtra, L"Song Extra", 0, L"/f/songx.ttf"},
        {L"Song", 4, L"Song", 4, L"/f/song.ttf"},
    };
    for (const Case& c : cases) {
        int style = c.style;
        CWideString name;
        EXPECT_EQ(reg.ResolveFamilyStyle(c.asked, &style, name), 1);
        EXPECT_EQ(Str(name), c.name);
        EXPECT_EQ(style, c.styleLeft);

        // The call above has already reduced the style, so it is set again. Without this, bold
        // "arial" would be asked here with 0 and would find the regular file.
        style = c.style;
        CWideString path;
        const wchar_t* family = L"x";
        EXPECT_EQ(reg.FindFontFileStyled(c.asked, &style, path, &family), 1);
        EXPECT_EQ(Str(path), c.file);
        EXPECT_EQ(style, c.styleLeft);
        ASSERT_NE(family, nullptr);
    }
}

// Only the bold face names "Arial" as its family; no plain "Arial" was registered. The style table
// must still be consulted although the family name itself resolves to nothing.
TEST(FontRegistryTest, BoldFaceOfAnUnregisteredFamilyStillServesBoldItalic)
{
    CFontRegistry reg;
    FontRegistration bold = Face(L"Arial Bold", L"/f/arialbd.ttf", L"Arial", kFontStyleBold);
    ASSERT_EQ(reg.RegisterFont(&bold), 1);
    int style = kFontStyleBoldItalic;
    CWideString path;
    const wchar_t* family = nullptr;
    // Held in a variable because the last check compares addresses, not text, and two equal
    // literals need not share an address.
    const wchar_t* asked = L"Arial";
    ASSERT_EQ(reg.FindFontFileStyled(asked, &style, path, &family), 1);
    EXPECT_EQ(Str(path), L"/f/arialbd.ttf");
    EXPECT_EQ(style, kFontStyleItalic);
    EXPECT_EQ(family, asked); // no family matched: the given name comes back
}

// Three steps can answer: the registered name, the loosely matched family, and last a file whose
// base name is part of the asked name. The family output tells them apart: it is set by the first
// two and null after the base name step or a miss.
TEST(FontRegistryTest, FindFontFileByKeyFamilyAndBaseName)
{
    CFontRegistry reg;
    // File names here differ from the font names, so each row shows which step gave the answer.
    ASSERT_EQ(reg.RegisterFontFile(L"Arial", L"/fonts/LiberationSans.ttf"), 1);
    ASSERT_EQ(reg.RegisterFontFile(L"Helvetica", L"/fonts/bvhv.ttf"), 1);
    // This file has an empty base name. An empty text is part of any name, so unless it is passed
    // over, "Unknown" would find this file.
    ASSERT_EQ(reg.RegisterFontFile(L"Odd", L"/fonts/.ttf"), 1);
    // The dot is in the folder, not in the file name. Cutting the extension must look past the
    // last slash, or "plainfont" would not be recognised inside "plainfont2".
    ASSERT_EQ(reg.RegisterFontFile(L"NoExt", L"/fonts.d/plainfont"), 1);

    struct Case {
        const wchar_t* asked;
        int found;
        const wchar_t* path;
        bool familySet;
    };
    // "LiberationSans-Bold" is found through the file name, but "Helvetica-Narrow" is not: a
    // registered font name inside the asked name does not count, and its file is called "bvhv".
    const Case cases[] = {
        {L"ARIAL", 1, L"/fonts/LiberationSans.ttf", true},
        {L"a r i a l", 1, L"/fonts/LiberationSans.ttf", true},
        {L"BVHV", 1, L"/fonts/bvhv.ttf", false},
        {L"XYZ-bvhv-Narrow", 1, L"/fonts/bvhv.ttf", false},
        {L"LiberationSans-Bold", 1, L"/fonts/LiberationSans.ttf", false},
        {L"Helvetica-Narrow", 0, L"", false},
        {L"plainfont2", 1, L"/fonts.d/plainfont", false},
        {L"Unknown", 0, L"", false},
        {L"", 0, L"", false},
    };
    for (const Case& c : cases) {
        CWideString path;
        // A non-null start value shows that the call clears the family itself when no family
        // matched.
        const wchar_t* family = L"stale";
        EXPECT_EQ(reg.FindFontFile(c.asked, path, &family), c.found) << CWideString(c.asked).GetMultiByte(1);
        EXPECT_EQ(Str(path), c.path);
        EXPECT_EQ(family != nullptr, c.familySet);
    }
    CWideString path;
    const wchar_t* family = nullptr;
    ASSERT_EQ(reg.FindFontFile(L"arial", path, &family), 1);
    EXPECT_STREQ(family, L"Arial");
    // A null name is a plain miss, and null is accepted for the family output when the caller does
    // not want it.
    EXPECT_EQ(reg.FindFontFile(nullptr, path, nullptr), 0);
}

TEST(FontRegistryTest, RegistrationRules)
{
    CFontRegistry reg;
    // A null record, an empty name, a null path and an empty path are each refused with 0, not
    // stored as half an entry.
    EXPECT_EQ(reg.RegisterFont(nullptr), 0);
    FontRegistration noName = Face(L"", L"/f/a.ttf");
    EXPECT_EQ(reg.RegisterFont(&noName), 0);
    FontRegistration noPath = Face(L"A", nullptr);
    EXPECT_EQ(reg.RegisterFont(&noPath), 0);
    EXPECT_EQ(reg.RegisterFontFile(L"A", L""), 0);

    ASSERT_EQ(reg.RegisterFontFile(L"Kai", L"/f/old.ttf"), 1);
    // Names that differ in ASCII case share one entry, so this replaces the file registered above
    // instead of adding a second font.
    ASSERT_EQ(reg.RegisterFontFile(L"KAI", L"/f/new.ttf"), 1);
    CWideString path;
    ASSERT_EQ(reg.FindFontFile(L"Kai", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/f/new.ttf");
}

// The search looks for a registered name inside the text, and reports the family even when an
// alias was the part that matched: "XX-MingStd-Light" gives "PMingLiU".
TEST(FontRegistryTest, FindFamilyInTextWalksFamiliesAndAliasesBackwards)
{
    CFontRegistry reg;
    const wchar_t* aliases[] = {L"Ming", L"MingStd"};
    FontRegistration ming = Face(L"PMingLiU", L"/f/ming.ttf");
    ming.aliases = aliases;
    ming.aliasCount = 2;
    ASSERT_EQ(reg.RegisterFont(&ming), 1);
    ASSERT_EQ(reg.RegisterFontFile(L"Arial", L"/f/arial.ttf"), 1);

    struct Case {
        const wchar_t* text;
        int found;
        const wchar_t* family;
    };
    // Unlike the name lookups, this search respects case, so "arial" finds nothing. On a miss the
    // output keeps its old text, where ResolveFamilyName would write the asked name.
    const Case cases[] = {
        {L"ABCDEF+Arial,Bold", 1, L"Arial"},
        {L"XX-MingStd-Light", 1, L"PMingLiU"},
        {L"arial", 0, L"keep"},
        {L"", 0, L"keep"},
    };
    for (const Case& c : cases) {
        CWideString family(L"keep");
        EXPECT_EQ(reg.FindFamilyInText(c.text, family), c.found);
        EXPECT_EQ(Str(family), c.family);
    }
    // Family keys in order: "Arial" comes before "PMingLiU".
    CWideString family;
    // The place in the text does not decide: "PMingLiU" stands first here, yet "Arial" is the
    // answer.
    ASSERT_EQ(reg.FindFamilyInText(L"PMingLiU with Arial", family), 1);
    EXPECT_EQ(Str(family), L"Arial");
}

// An unregistered name is judged by its characters: U+4E00 already counts as GB2312, while U+4DFF,
// one below, does not. A registered name gives ANSI whatever its characters, and it is matched
// loosely, so the spaced form of the registered name is ANSI too.
TEST(FontRegistryTest, CharsetOfNames)
{
    CFontRegistry reg;
    ASSERT_EQ(reg.RegisterFontFile(L"\u4eff\u5b8b", L"/f/fangsong.ttf"), 1);
    EXPECT_EQ(reg.GetFontCharset(L"\u4e00Font"), kCharsetGb2312);
    EXPECT_EQ(reg.GetFontCharset(L"\u4eff \u5b8b"), kCharsetAnsi);
    EXPECT_EQ(reg.GetFontCharset(L"\u4dff"), kCharsetAnsi);
    EXPECT_EQ(reg.GetFontCharset(L"Latin"), kCharsetAnsi);
    EXPECT_EQ(reg.GetFontCharset(nullptr), kCharsetAnsi);
}

TEST(FontRegistryTest, CharsetDefaults)
{
    CFontRegistry reg;
    struct Case {
        int charset;
        const wchar_t* name;
        const wchar_t* file;
    };
    // These defaults are present in an empty registry; the files they name have not been
    // registered.
    const Case initial[] = {
        {0, L"Arial", L"ARIAL.TTF"},     {128, L"MS Mincho", L"msmincho.ttc"}, {130, L"Batang", L"batang.ttc"},
        {134, L"SimSun", L"simsun.TTF"}, {136, L"MingLiu", L"mingliu.TTF"},
    };
    for (const Case& c : initial) {
        EXPECT_STREQ(reg.GetDefaultFontName(c.charset), c.name);
        EXPECT_STREQ(reg.GetDefaultFontFile(c.charset), c.file);
    }
    // A charset without a default slot yields null, so callers must be ready for it.
    EXPECT_EQ(reg.GetDefaultFontName(129), nullptr);
    EXPECT_EQ(reg.GetDefaultFontFile(1), nullptr);

    ASSERT_EQ(reg.RegisterFontFile(L"KaiTi", L"/f/kai.ttf"), 1);
    // The font exists, so it is the charset that is refused: setting a default does not create a
    // new slot. The next two calls fail on the name instead, and the old default stays.
    EXPECT_EQ(reg.SetDefaultFont(L"KaiTi", 129), 0);
    EXPECT_EQ(reg.SetDefaultFont(nullptr, 134), 0);
    EXPECT_EQ(reg.SetDefaultFont(L"Nothing", 134), 0);
    EXPECT_STREQ(reg.GetDefaultFontName(134), L"SimSun");

    const wchar_t* before = reg.GetDefaultFontName(134);
    // The asked spelling only has to match loosely. What is stored is the registered name "KaiTi"
    // together with that font's registered path.
    ASSERT_EQ(reg.SetDefaultFont(L"kai ti", 134), 1);
    EXPECT_STREQ(reg.GetDefaultFontName(134), L"KaiTi");
    EXPECT_STREQ(reg.GetDefaultFontFile(134), L"/f/kai.ttf");
    // Taken between two changes, so that a name set at run time is tested for outliving its
    // replacement, as well as the initial one.
    const wchar_t* name = reg.GetDefaultFontName(134);
    ASSERT_EQ(reg.RegisterFontFile(L"Hei", L"/f/hei.ttf"), 1);
    ASSERT_EQ(reg.SetDefaultFont(L"Hei", 134), 1);
    // Pointers handed out earlier still read their old text.
    EXPECT_STREQ(before, L"SimSun");
    EXPECT_STREQ(name, L"KaiTi");
    EXPECT_STREQ(reg.GetDefaultFontName(134), L"Hei");
}

TEST(FontRegistryTest, SubstitutionListKeepsTheNewest64)
{
    CFontRegistry reg;
    CWideString value(L"stale");
    // A miss empties the output, so a caller cannot mistake an earlier result for a substitute.
    EXPECT_EQ(reg.FindSubstitution(L"A", value), 0);
    EXPECT_TRUE(value.IsEmpty());

    reg.AddSubstitution(L"A", L"first");
    reg.AddSubstitution(L"A", L"second");
    // A null name is stored under the empty name, where the lookup of L"" below finds it.
    reg.AddSubstitution(nullptr, L"for empty");
    ASSERT_EQ(reg.FindSubstitution(L"A", value), 1);
    // Of two entries with the same name the older one answers, and names are compared with case,
    // so "a" finds nothing.
    EXPECT_EQ(Str(value), L"first");
    EXPECT_EQ(reg.FindSubstitution(L"a", value), 0);
    ASSERT_EQ(reg.FindSubstitution(L"", value), 1);
    EXPECT_EQ(Str(value), L"for empty");

    // Three entries are in the list already, so 61 more bring it to exactly 64 and nothing is
    // dropped yet.
    for (int i = 0; i < 61; ++i) {
        reg.AddSubstitution(L"filler", L"x");
    }
    ASSERT_EQ(reg.FindSubstitution(L"A", value), 1);
    EXPECT_EQ(Str(value), L"first");
    // The 65th entry pushes out the oldest, A to "first", which lets the next entry for A answer.
    reg.AddSubstitution(L"filler", L"x");
    ASSERT_EQ(reg.FindSubstitution(L"A", value), 1);
    EXPECT_EQ(Str(value), L"second");
}

// These calls give fixed answers whatever is registered: a registered font is not reported as
// listed, the name list is not extended, and the charset list reports a count of 0 without
// touching the array pointer.
TEST(FontRegistryTest, InertOperations)
{
    CFontRegistry reg;
    ASSERT_EQ(reg.RegisterFontFile(L"Arial", L"/f/arial.ttf"), 1);
    EXPECT_EQ(reg.IsListedFont(L"Arial"), 0);
    std::vector<CWideString> names{CWideString(L"kept")};
    EXPECT_EQ(reg.GetFamilyNames(L"Arial", names), 1);
    ASSERT_EQ(names.size(), 1u);
    CWideString dummy;
    CWideString* array = &dummy;
    int count = 7;
    reg.GetCharsetFontList(&array, &count, 134, 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(array, &dummy);
}

TEST(FontRegistryTest, ResourceFontsFillOnlyUnknownNames)
{
    CFontRegistry reg;
    // Registered in lower case to show that a resource font called "Symbol" counts as already
    // known and does not replace the caller's file.
    ASSERT_EQ(reg.RegisterFontFile(L"symbol", L"/mine/symbol.ttf"), 1);
    reg.LoadResourceFonts(nullptr, 1);
    CWideString path;
    EXPECT_EQ(reg.FindFontFile(L"Courier", path, nullptr), 0);

    // With 0 as the second argument SimSun goes in but Courier does not; the later call with 1 on
    // the same folder adds the rest.
    reg.LoadResourceFonts(L"/res/", 0);
    EXPECT_EQ(reg.FindFontFile(L"Courier", path, nullptr), 0);
    ASSERT_EQ(reg.FindFontFile(L"SimSun", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/res/Resource/Font/SimSun.ttf");

    reg.LoadResourceFonts(L"/res/", 1);
    ASSERT_EQ(reg.FindFontFile(L"Symbol", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/mine/symbol.ttf");
    ASSERT_EQ(reg.FindFontFile(L"Times Bold Italic", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/res/Resource/Font/bvtibi.ttf");
    // Resource names fill the file table only: no family to match loosely.
    CWideString family;
    // Resolving works on families and fails here, yet the lookup below still finds "courier",
    // because the file table itself ignores ASCII case.
    EXPECT_EQ(reg.ResolveFamilyName(L"Courier", family), 0);
    EXPECT_EQ(reg.FindFontFile(L"courier", path, nullptr), 1);
}

// The system's fonts come from a source run by the first call that needs
// them: every lookup and registration, not the substitution list.
TEST(FontRegistryTest, FontSourceRunsOnceOnTheFirstLookup)
{
    using Call = std::function<void(CFontRegistry&)>;
    // Each entry is called twice on its own fresh registry: the first call has to run the source,
    // the second must not run it again.
    const std::pair<const char*, Call> cases[] = {
        {"FindFontFile",
         [](CFontRegistry& reg) {
             CWideString path;
             EXPECT_EQ(reg.FindFontFile(L"Listed", path, nullptr), 1);
             EXPECT_EQ(Str(path), L"/sys/listed.ttf");
         }},
        {"ResolveFamilyStyle",
         [](CFontRegistry& reg) {
             CWideString family;
             int style = kFontStyleBold;
             EXPECT_EQ(reg.ResolveFamilyStyle(L"listed", &style, family), 1);
             EXPECT_EQ(Str(family), L"Listed");
         }},
        {"FindFamilyInText",
         [](CFontRegistry& reg) {
             CWideString family;
             EXPECT_EQ(reg.FindFamilyInText(L"ABCDEF+Listed-Bold", family), 1);
         }},
        {"GetFontCharset", [](CFontRegistry& reg) { EXPECT_EQ(reg.GetFontCharset(L"Listed"), kCharsetAnsi); }},
        {"GetDefaultFontName", [](CFontRegistry& reg) { EXPECT_STREQ(reg.GetDefaultFontName(0), L"Arial"); }},
        {"GetDefaultFontFile", [](CFontRegistry& reg) { EXPECT_STREQ(reg.GetDefaultFontFile(0), L"ARIAL.TTF"); }},
        {"RegisterFontFile", [](CFontRegistry& reg) { EXPECT_EQ(reg.RegisterFontFile(L"Mine", L"/m.ttf"), 1); }},
        {"LoadResourceFonts", [](CFontRegistry& reg) { reg.LoadResourceFonts(L"/res/", 1); }},
    };
    for (const auto& [what, call] : cases) {
        SCOPED_TRACE(what);
        CFontRegistry reg;
        int runs = 0;
        // The source registers into the very registry whose call is running it. That inner
        // registration must neither block nor start the source once more, or the run count would
        // not stay at one.
        reg.SetFontSource([&] {
            ++runs;
            reg.RegisterFontFile(L"Listed", L"/sys/listed.ttf");
        });
        EXPECT_EQ(reg.IsSourcePending(), 1);
        reg.AddSubstitution(L"A", L"B");
        CWideString value;
        EXPECT_EQ(reg.FindSubstitution(L"A", value), 1);
        EXPECT_EQ(runs, 0);
        call(reg);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(reg.IsSourcePending(), 0);
        call(reg);
        CWideString path;
        // Shows that the source's font really arrived, also for calls such as LoadResourceFonts
        // that return nothing about it.
        EXPECT_EQ(reg.FindFontFile(L"Listed", path, nullptr), 1);
        EXPECT_EQ(runs, 1);
    }
}

// What is registered after the source was set wins over it, as it did when
// the source ran at once; resource fonts fill only names the source left.
TEST(FontRegistryTest, RegistrationsAfterAFontSourceKeepTheirPrecedence)
{
    CFontRegistry reg;
    reg.SetFontSource([&] {
        reg.RegisterFontFile(L"Shared", L"/sys/shared.ttf");
        reg.RegisterFontFile(L"Symbol", L"/sys/symbol.ttf");
    });
    // The registration first runs the waiting source and then writes its own entry, so it replaces
    // the source's "Shared" rather than being replaced by it later.
    ASSERT_EQ(reg.RegisterFontFile(L"Shared", L"/mine/shared.ttf"), 1);
    reg.LoadResourceFonts(L"/res/", 1);
    CWideString path;
    ASSERT_EQ(reg.FindFontFile(L"Shared", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/mine/shared.ttf");
    ASSERT_EQ(reg.FindFontFile(L"Symbol", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/sys/symbol.ttf");

    // A second source runs the first one before it waits in its place.
    int firstRuns = 0;
    reg.SetFontSource([&] { ++firstRuns; });
    reg.SetFontSource([&] { reg.RegisterFontFile(L"Later", L"/sys/later.ttf"); });
    // Nothing has been looked up since the two sources were set, so this one run comes from
    // setting the second. The second runs in turn at the lookup below.
    EXPECT_EQ(firstRuns, 1);
    EXPECT_EQ(reg.FindFontFile(L"Later", path, nullptr), 1);
}

// A name a caller registered before the source was set is found without
// listing the system's fonts, and keeps its file once they are listed; any
// other lookup, and a styled one, still runs the source first.
TEST(FontRegistryTest, NamesACallerGaveAreFoundWithoutTheFontSource)
{
    CFontRegistry reg;
    ASSERT_EQ(reg.RegisterFontFile(L"DefaultSerif", L"/kit/serif.ttf"), 1);
    int runs = 0;
    reg.SetFontSource([&] {
        ++runs;
        // The source offers both the same name with another file and a spaced name that loosely
        // equals it. Neither may change what "DefaultSerif" gives once the source has run.
        reg.RegisterFontFile(L"DefaultSerif", L"/sys/other.ttf");
        reg.RegisterFontFile(L"Default Serif", L"/sys/spaced.ttf");
        reg.RegisterFontFile(L"Listed", L"/sys/listed.ttf");
    });
    // Asked before and after the source ran: the same answers.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CWideString path;
        const wchar_t* family = nullptr;
        ASSERT_EQ(reg.FindFontFile(L"defaultserif", path, &family), 1);
        EXPECT_EQ(Str(path), L"/kit/serif.ttf");
        EXPECT_STREQ(family, L"DefaultSerif");
        CWideString resolved;
        ASSERT_EQ(reg.ResolveFamilyName(L"DefaultSerif", resolved), 1);
        EXPECT_EQ(Str(resolved), L"DefaultSerif");
        // In round 0 the lookups above must not have run the source; in round 1 it has run once,
        // through the styled lookup below. The expected count therefore equals the round number.
        EXPECT_EQ(runs, round);
        if (round == 0) {
            int bold = kFontStyleBold;
            // A styled lookup cannot be answered early, because the source might add a face for
            // that style to the family.
            EXPECT_EQ(reg.FindFontFileStyled(L"DefaultSerif", &bold, path, nullptr), 1);
            EXPECT_EQ(runs, 1);
        }
    }
    CWideString path;
    ASSERT_EQ(reg.FindFontFile(L"Listed", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/sys/listed.ttf");
    // The exact name goes before the loose match, so the spaced name gets its own file and not
    // that of "DefaultSerif".
    ASSERT_EQ(reg.FindFontFile(L"Default Serif", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/sys/spaced.ttf");

    // An unknown name runs the source as before.
    CFontRegistry other;
    ASSERT_EQ(other.RegisterFontFile(L"Mine", L"/kit/mine.ttf"), 1);
    int otherRuns = 0;
    other.SetFontSource([&] { ++otherRuns; });
    CWideString family;
    EXPECT_EQ(other.ResolveFamilyName(L"Mine", family), 1);
    // The same name and file again change nothing; another file for it is a
    // registration like any other.
    EXPECT_EQ(other.RegisterFontFile(L"Mine", L"/kit/mine.ttf"), 1);
    EXPECT_EQ(otherRuns, 0);
    // A different file is a real change, so the source runs first and the new path is written
    // after it, which keeps the caller's file on top.
    EXPECT_EQ(other.RegisterFontFile(L"Mine", L"/kit/new.ttf"), 1);
    EXPECT_EQ(otherRuns, 1);
    EXPECT_EQ(other.FindFontFile(L"Mine", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/kit/new.ttf");
    EXPECT_EQ(other.ResolveFamilyName(L"Unknown", family), 0);
    // Still one: the registration above had already run the source, and the failed lookup does not
    // run it again.
    EXPECT_EQ(otherRuns, 1);

}

// Defaults set while the source waits are noted in order and checked when one
// is first read: a name without a file leaves the default as it was.
TEST(FontRegistryTest, DefaultsSetBeforeAFontSourceRunsAreCheckedWhenRead)
{
    CFontRegistry reg;
    int runs = 0;
    reg.SetFontSource([&] {
        ++runs;
        reg.RegisterFontFile(L"Hei", L"/sys/hei.ttf");
        reg.RegisterFontFile(L"Kai", L"/sys/kai.ttf");
    });
    // While the source waits, 1 means only that the request was noted. Even "Nothing" is accepted
    // this way below, but an unknown charset or a null name is refused at once, since no font list
    // is needed to judge them.
    EXPECT_EQ(reg.SetDefaultFont(L"Kai", kCharsetGb2312), 1);
    EXPECT_EQ(reg.SetDefaultFont(L"hei", kCharsetGb2312), 1);
    EXPECT_EQ(reg.SetDefaultFont(L"Nothing", kCharsetAnsi), 1);
    EXPECT_EQ(reg.SetDefaultFont(L"Hei", 129), 0);
    EXPECT_EQ(reg.SetDefaultFont(nullptr, kCharsetAnsi), 0);
    EXPECT_EQ(runs, 0);
    // Reading runs the source and then applies the notes in order: Kai first, then "hei", which
    // wins and is given in its registered spelling.
    EXPECT_STREQ(reg.GetDefaultFontName(kCharsetGb2312), L"Hei");
    EXPECT_EQ(runs, 1);
    EXPECT_STREQ(reg.GetDefaultFontFile(kCharsetGb2312), L"/sys/hei.ttf");
    EXPECT_STREQ(reg.GetDefaultFontName(kCharsetAnsi), L"Arial");
    // Once the source has run, a default is checked at once again.
    EXPECT_EQ(reg.SetDefaultFont(L"Nothing", kCharsetAnsi), 0);
    EXPECT_EQ(reg.SetDefaultFont(L"Kai", kCharsetGb2312), 1);
    EXPECT_STREQ(reg.GetDefaultFontFile(kCharsetGb2312), L"/sys/kai.ttf");
}

// Threads asking at once: one runs the source, the others wait for it and all
// find its fonts.
TEST(FontRegistryTest, ConcurrentFirstLookupsWaitForTheFontSource)
{
    CFontRegistry reg;
    // Atomic so that the count would still be sound if several threads did enter the source at
    // once.
    std::atomic<int> runs{0};
    constexpr int kFonts = 200;
    reg.SetFontSource([&] {
        ++runs;
        for (int i = 0; i < kFonts; ++i) {
            const std::wstring name = L"Font" + std::to_wstring(i) + L"x";
            reg.RegisterFontFile(name.c_str(), (L"/sys/" + name + L".ttf").c_str());
        }
    });
    std::atomic<int> missed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            CWideString path;
            // This is the last of the 200 fonts the source adds, so a thread let through before
            // the source had finished would miss it.
            if (reg.FindFontFile(L"Font199x", path, nullptr) != 1 || Str(path) != L"/sys/Font199x.ttf") {
                ++missed;
            }
            if (reg.GetDefaultFontFile(kCharsetAnsi) == nullptr) {
                ++missed;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(missed.load(), 0);
    EXPECT_EQ(runs.load(), 1);
}

// Writers and readers on several threads: every lookup sees either nothing or
// a complete entry, and the default pointers never dangle.
TEST(FontRegistryTest, ConcurrentRegistrationAndLookups)
{
    CFontRegistry reg;
    // Done before any thread starts, so the readers can demand that Helvetica is found on each
    // pass.
    reg.LoadResourceFonts(L"/res/", 1);
    constexpr int kFonts = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};

    std::thread writer([&] {
        for (int i = 0; i < kFonts; ++i) {
            // The closing "x" keeps one name from being part of another. Without it, a reader
            // asking for "Font12" before it is registered could get the file of "Font1" through
            // the base name step and count it as bad.
            const std::wstring name = L"Font" + std::to_wstring(i) + L"x";
            const std::wstring path = L"/f/" + name + L".ttf";
            reg.RegisterFontFile(name.c_str(), path.c_str());
            reg.SetDefaultFont(name.c_str(), (i % 2) ? kCharsetGb2312 : kCharsetAnsi);
            reg.AddSubstitution(name.c_str(), L"Arial");
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            int i = t;
            // The body runs at least once even if the writer finishes first. Steps of 7 over 100
            // names share no common factor, so a reader that keeps going reaches each name.
            do {
                const std::wstring name = L"Font" + std::to_wstring(i % kFonts) + L"x";
                CWideString path;
                // A miss is fine while the writer is still busy; a hit must come with the file of
                // that same name.
                if (reg.FindFontFile(name.c_str(), path, nullptr) && Str(path) != L"/f/" + name + L".ttf") {
                    ++bad;
                }
                // The writer may change the default between these two calls, so name and file need
                // not belong together. Each is only required to be readable and not empty.
                const wchar_t* def = reg.GetDefaultFontName(kCharsetGb2312);
                const wchar_t* file = reg.GetDefaultFontFile(kCharsetGb2312);
                if (def == nullptr || file == nullptr || def[0] == 0 || file[0] == 0) {
                    ++bad;
                }
                CWideString family;
                // The results of these two calls are ignored: they are here to walk the families
                // while the writer is adding to them.
                reg.ResolveFamilyName(L"font 7", family);
                reg.FindFamilyInText(L"xxFont3yy", family);
                if (reg.FindFontFile(L"Helvetica", path, nullptr) != 1) {
                    ++bad;
                }
                i += 7;
            } while (!stop);
        });
    }
    writer.join();
    for (std::thread& r : readers) {
        r.join();
    }
    EXPECT_EQ(bad.load(), 0);
    // Even numbers set the ANSI default and odd ones the GB2312 default. The last even number
    // below 100 is 98.
    EXPECT_STREQ(reg.GetDefaultFontName(kCharsetAnsi), L"Font98x");
}

// One registry for the process: holders share it, the last release deletes
// it, and a resource folder's fonts go in once however many engines name it.
TEST(FontRegistryTest, SharedRegistryIsCountedAndTakesEachFolderOnce)
{
    // The count belongs to the process, so this test needs every earlier holder to have released.
    ASSERT_EQ(GetSharedFontRegistry(), nullptr);
    CFontRegistry* first = AcquireSharedFontRegistry(L"/res/");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetSharedFontRegistry(), first);
    ASSERT_EQ(first->RegisterFontFile(L"Symbol", L"/kit/symbol.ttf"), 1);
    ASSERT_EQ(first->RegisterFontFile(L"Courier", L"/kit/courier.ttf"), 1);

    // The same folder again adds nothing; another folder fills only the
    // names nobody has registered.
    EXPECT_EQ(AcquireSharedFontRegistry(L"/res/"), first);
    // A null folder still adds a holder, so it needs a release of its own, but it brings no fonts.
    EXPECT_EQ(AcquireSharedFontRegistry(nullptr), first);
    CWideString path;
    ASSERT_EQ(first->FindFontFile(L"Symbol", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/kit/symbol.ttf");
    ASSERT_EQ(first->FindFontFile(L"Helvetica", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/res/Resource/Font/bvhv.ttf");
    EXPECT_EQ(AcquireSharedFontRegistry(L"/other/"), first);
    ASSERT_EQ(first->FindFontFile(L"Courier", path, nullptr), 1);
    EXPECT_EQ(Str(path), L"/kit/courier.ttf");

    // Four acquires were made in total, so three releases must leave the registry alive and the
    // fourth deletes it. After that, the pointer in first may no longer be used.
    for (int holder = 0; holder < 3; ++holder) {
        ReleaseSharedFontRegistry();
        EXPECT_EQ(GetSharedFontRegistry(), first);
    }
    ReleaseSharedFontRegistry();
    EXPECT_EQ(GetSharedFontRegistry(), nullptr);
    // A release with no holder left changes nothing.
    ReleaseSharedFontRegistry();

    // A new holder gets a fresh registry: nothing of the last one is left.
    CFontRegistry* next = AcquireSharedFontRegistry(L"/res/");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->FindFontFile(L"Symbol", path, nullptr), 1);
    // The folder is loaded again for the new registry, and the "/kit/" file registered in the old
    // one is gone.
    EXPECT_EQ(Str(path), L"/res/Resource/Font/bvsy.ttf");
    // Balances the last acquire, so the process is left without a shared registry, as the test
    // found it.
    ReleaseSharedFontRegistry();
    EXPECT_EQ(GetSharedFontRegistry(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
