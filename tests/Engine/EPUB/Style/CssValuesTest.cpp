/*
 * Checks the readers of single CSS values: lengths, colors, font sizes, family names, separated
 * lists and url() references. Many tests start with an output that already holds a known value,
 * which shows whether a failed read keeps it or clears it. The simple readers run from tables of
 * text. The url test works on an opened book instead, because resolving a reference can add
 * manifest items, and its later steps count on the items that the first call registered.
 */
#include "Engine/EPUB/Style/CssValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/EPUB/PackageRecords.h"
#include "StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using CssValues = StyleTest;

// The result points into text and owns nothing, so the string must stay alive and unchanged while
// the range, or a piece split from it, is in use.
EPKRange Range(const std::wstring& text) { return {text.data(), text.data() + text.size()}; }

// Shared by the length and font size tables. The expected length is compared only where read is
// true; failing rows leave it empty.
struct LengthCase {
    const wchar_t* text;
    bool read;
    const char* length; // as StyleText::Length writes it
};

// A minus sign is accepted but a plus sign is not. An unknown unit is dropped without failing, so
// 12furlongs reads as a plain 12. The e can belong to an exponent or to a unit: 1e3px is 1000px,
// while 1ex stays one ex.
TEST_F(CssValues, Lengths)
{
    const LengthCase cases[] = {
        {L"-1.5em", true, "-1.5em"}, {L"+1.5em", false, ""},   {L"auto", false, ""},
        {L"inherit", false, ""},     {L"12", true, "12"},      {L"12furlongs", true, "12"},
        {L"10PX", true, "10px"},     {L".5in", true, "0.5in"}, {L"-.25cm", true, "-0.25cm"},
        {L"50%", true, "50%"},       {L"3pt", true, "3pt"},    {L"2pc", true, "2pc"},
        {L"4mm", true, "4mm"},       {L"1ex", true, "1ex"},    {L"1e3px", true, "1000px"},
        {L"-", false, ""},           {L".", false, ""},        {L"", false, ""},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        const std::wstring text = c.text;
        // No row expects 99pt, so a failed read that touched its output would show up in the
        // second check.
        EPKLength length{EPKUnit::kPt, 99};
        EXPECT_EQ(ParseCssLength(Range(text), length), c.read);
        EXPECT_EQ(StyleText::Length(length), c.read ? c.length : "99pt");
    }
}

struct ColorCase {
    const wchar_t* text;
    bool read;
    const char* color; // "" unset
};

// Channels are clamped and then cut to whole numbers, not rounded: 300 becomes ff, -5 becomes 00,
// 12.7 becomes 0c, and 50% of 255 is 127.5, which gives 7f. Color names ignore case, but the rgb
// prefix must be lower case.
TEST_F(CssValues, Colors)
{
    const ColorCase cases[] = {
        {L"#F0A", true, "#ff00aa"},
        {L"#ff00aa", true, "#ff00aa"},
        {L"#ff00a", false, ""},
        {L"#ff00ag", false, ""},
        {L"rgb(255,0,0)", true, "#ff0000"},
        {L"rgb(255, 0, 0)", true, "#ff0000"},
        {L"rgb( 255,0,0 )", true, "#ff0000"},
        {L"rgb(50%,50%,50%)", true, "#7f7f7f"},
        {L"rgb(0%,100%,0%)", true, "#00ff00"},
        {L"rgb(300,-5,0)", true, "#ff0000"},
        {L"rgb(150%,0,0)", true, "#ff0000"},
        {L"rgb(12.7,0,0)", true, "#0c0000"},
        {L"RGB(255,0,0)", false, ""},
        {L"rgba(255,0,0,1)", false, ""},
        {L"rgb(255,0)", false, ""},
        {L"rgb(a,0,0)", false, ""},
        {L"rgb(255,0,0", false, ""},
        {L"DarkViolet", true, "#9400d3"},
        {L"DARKVIOLET", true, "#9400d3"},
        {L"lightgray", false, ""},
        {L"grey", false, ""},
        {L"nonsense", false, ""},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        const std::wstring text = c.text;
        // Starts as a set color, so the empty text expected by failing rows proves that a failed
        // read unsets it. Lengths behave differently and keep their old value.
        EPKColor color{EPKColorKind::kRgb, 255, 1, 2, 3};
        EXPECT_EQ(ParseCssColor(Range(text), color), c.read);
        EXPECT_EQ(color.IsSet() ? StyleText::Color(color) : "", c.color);
    }
    // An empty value changes nothing.
    EPKColor kept{EPKColorKind::kRgb, 255, 1, 2, 3};
    EXPECT_FALSE(ParseCssColor({}, kept));
    EXPECT_EQ(kept.Kind, EPKColorKind::kRgb);
}

TEST_F(CssValues, FontSizes)
{
    const LengthCase cases[] = {
        {L"larger", true, "1.2em"},  {L"smaller", true, "0.833333em"},
        {L"x-large", true, "1.44x"}, {L"xx-small", true, "0.578704x"},
        {L"medium", true, "1x"},     {L"SMALL", true, "0.833333x"},
        {L"12pt", true, "12pt"},     {L"big", false, ""},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        const std::wstring text = c.text;
        EPKLength size{EPKUnit::kPt, 99};
        EXPECT_EQ(ParseFontSize(Range(text), size), c.read);
        EXPECT_EQ(StyleText::Length(size), c.read ? c.length : "99pt");
    }
}

// Quotes are removed, and commas inside parentheses do not split. Empty entries vanish, so a
// quoted empty name reads successfully yet leaves no families.
TEST_F(CssValues, FamilyLists)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {L"\"Times New Roman\", serif", {L"Times New Roman", L"serif"}},
        {L"'Times New Roman', serif", {L"Times New Roman", L"serif"}},
        {L"a,,b", {L"a", L"b"}},
        {L"x(a,b), c", {L"x(a,b)", L"c"}},
        {L"\"\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        const std::wstring text = c.text;
        // The old entry must be gone after a successful read, which shows that the list is
        // replaced and not extended. The empty range at the end of the test fails and keeps it.
        std::vector<CWideString> families{L"old"};
        EXPECT_TRUE(ParseFontFamilyList(Range(text), families));
        std::vector<std::wstring> names;
        for (const CWideString& name : families)
            names.push_back(name.GetString());
        EXPECT_EQ(names, c.names);
    }
    std::vector<CWideString> kept{L"old"};
    EXPECT_FALSE(ParseFontFamilyList({}, kept));
    EXPECT_EQ(kept.size(), 1u);
}

TEST(SplitCssList, Items)
{
    struct Case {
        const wchar_t* text;
        wchar_t separator;
        // When true, separators inside parentheses do not split, so url(a b) stays whole; when
        // false it breaks into url(a and b). An unclosed parenthesis then holds everything up to
        // the end of the text.
        bool skip;
        std::vector<std::wstring> items;
    };
    const Case cases[] = {
        {L" a  b\tc\nd ", L' ', true, {L"a", L"b", L"c", L"d"}},
        {L"url(a b) c", L' ', true, {L"url(a b)", L"c"}},
        {L"url(a b) c", L' ', false, {L"url(a", L"b)", L"c"}},
        {L"a,,b", L',', true, {L"a", L",b"}},
        {L",a", L',', true, {L"a"}},
        {L"f(a,b),c", L',', true, {L"f(a,b)", L"c"}},
        {L"f(a,b", L',', true, {L"f(a,b"}},
        {L" , ", L',', true, {}},
        {L"", L',', true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StyleText::Narrow(c.text));
        const std::wstring text = c.text;
        std::vector<EPKRange> ranges;
        SplitCssList(Range(text), c.separator, c.skip, ranges);
        std::vector<std::wstring> items;
        // The ranges still point into text, so the items are copied out while it is in scope.
        for (const EPKRange& range : ranges)
            items.emplace_back(range.begin, range.end);
        EXPECT_EQ(items, c.items);
    }
}

TEST_F(CssValues, UrlsResolveToThePackagesFiles)
{
    int status = -1;
    auto package = Open(
        CEpubBookBuilder::SmallBook().Set("OEBPS/images/bg.png", "png").Set("OEBPS/images/list.gif", "gif"), &status);
    ASSERT_EQ(status, 0);
    // Taken before the first resolve, as the base for both manifest counts below.
    const size_t listed = package->ManifestCount();
    std::vector<CWideString> paths;
    std::vector<EPKManifestItem*> items;
    // References resolve against the folder of the style sheet, so ../images/bg.png leaves
    // OEBPS/css/ for OEBPS/images/. The empty url() yields no path. The missing file and the web
    // address yield paths but no items, so the two lists cannot be matched by index.
    ResolveCssUrls(package.get(), L"OEBPS/css/style.css",
                   CWideString(L"url(\"../images/bg.png\") url( '../images/list.gif' ) url(missing.png) url() "
                               L"url(http://x.org/a.png)"),
                   paths, items, EPKMediaKind::kImage);
    ASSERT_EQ(paths.size(), 4u);
    EXPECT_STREQ(paths[0].GetString(), L"OEBPS/images/bg.png");
    EXPECT_STREQ(paths[1].GetString(), L"OEBPS/images/list.gif");
    EXPECT_STREQ(paths[2].GetString(), L"OEBPS/css/missing.png");
    EXPECT_STREQ(paths[3].GetString(), L"http://x.org/a.png");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_STREQ(items[0]->href.GetString(), L"OEBPS/images/bg.png");
    EXPECT_EQ(items[0]->mediaKind, EPKMediaKind::kImage);
    EXPECT_EQ(items[0]->spineIndex, 0);
    // Files the manifest did not list got items once.
    EXPECT_EQ(package->ManifestCount(), listed + 2);
    // Another sheet folder leads to the same file, so the existing item is found and the count
    // stays put.
    ResolveCssUrls(package.get(), L"OEBPS/a.css", CWideString(L"url(images/bg.png)"), paths, items,
                   EPKMediaKind::kImage);
    EXPECT_EQ(package->ManifestCount(), listed + 2);
    // A ")" before any "url(" ends the search.
    ResolveCssUrls(package.get(), L"OEBPS/a.css", CWideString(L") url(images/bg.png)"), paths, items,
                   EPKMediaKind::kImage);
    // Earlier calls had filled paths, so this also shows that old results do not survive a call
    // that finds nothing.
    EXPECT_TRUE(paths.empty());

    CWideString path;
    EPKManifestItem* item = nullptr;
    const std::wstring found = L"url(images/bg.png)";
    EXPECT_TRUE(ParseCssImage(package.get(), L"OEBPS/a.css", Range(found), path, item));
    EXPECT_STREQ(path.GetString(), L"OEBPS/images/bg.png");
    EXPECT_NE(item, nullptr);
    const std::wstring missing = L"url(none.png)";
    EPKManifestItem* kept = item;
    // A missing file still counts as a successful read: the path is replaced while item keeps its
    // earlier pointer. A true result therefore does not mean that item belongs to path.
    EXPECT_TRUE(ParseCssImage(package.get(), L"OEBPS/a.css", Range(missing), path, item));
    EXPECT_STREQ(path.GetString(), L"OEBPS/none.png");
    EXPECT_EQ(item, kept);
    const std::wstring none = L"none";
    EXPECT_FALSE(ParseCssImage(package.get(), L"OEBPS/a.css", Range(none), path, item));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
