/*
 * Checks the source that hands chapter HTML, paragraph numbers, style sheets, font names and image
 * sizes to the layout engine. A generated structure stands in for a document: a request names a
 * mode, the source looks up the structure of that mode, loads it, runs the query and wraps the
 * answer in a result that must be freed through the source. Failures can be switched on in the
 * structure to see which code comes out. The last test runs over an opened book instead.
 */
#include "Engine/VELM/Structure/HtmlChapterSource.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/common/FailingAllocations.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "support/images/ImageFileBuilder.h"
#include "support/velm/VelmOpenedBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// The empty wide literal makes the joined literal wide, whatever narrow path the macro holds.
const std::wstring kResourceRoot = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";

// A generated document's structure: sections of consecutive paragraphs,
// each paragraph's HTML made from its number. Failures are switched on per
// query.
class GeneratedStructure final : public IXEKChapterStructure {
public:
    // Paragraph counts per section; a count of 0 makes an empty section.
    explicit GeneratedStructure(std::vector<int> sectionSizes) : m_sizes(std::move(sectionSizes)) {}

    // Counts every call, so a test can tell that the source loads the structure for each request
    // and not just once.
    int EnsureLoaded() override
    {
        ++loads;
        return loadResult;
    }
    // Numbers start at 0, so sizes 2, 0 and 3 give 4, and a structure without paragraphs gives -1.
    int GetLastParagraph() override
    {
        int total = 0;
        for (int size : m_sizes)
            total += size;
        return total - 1;
    }
    int GetSectionHTML(int section, CWideString& out, void* options) override
    {
        lastOptions = options;
        if (failQueries || section < 0 || section >= int(m_sizes.size()))
            return failCode;
        // An empty section turns into a range whose end lies before its start. Section 1 of {2, 0,
        // 3} asks for 2 to 1, the loop does not run, and the HTML is empty without being an error.
        const int first = FirstOf(section);
        return GetParagraphsHTML(first, first + m_sizes[size_t(section)] - 1, out, options);
    }
    // Both ends are included, so 1 to 2 gives two paragraphs.
    int GetParagraphsHTML(int first, int last, CWideString& out, void* options) override
    {
        lastOptions = options;
        if (failQueries)
            return failCode;
        std::wstring html;
        for (int i = first; i <= last; ++i)
            html += L"<p>" + std::to_wstring(i) + L"</p>";
        out = CWideString(html.c_str());
        return 0;
    }
    int VisitSectionParagraphs(int section, std::set<int>& numbers) override
    {
        if (failQueries || section < 0 || section >= int(m_sizes.size()))
            return failCode;
        // Out of order on purpose: the result is sorted by the source.
        for (int i = FirstOf(section) + m_sizes[size_t(section)] - 1; i >= FirstOf(section); --i)
            numbers.insert(i);
        return 0;
    }
    int VisitParagraphRange(int first, int last, std::set<int>& numbers) override
    {
        if (failQueries)
            return failCode;
        for (int i = first; i <= last; ++i)
            numbers.insert(i);
        return 0;
    }
    const CXEKStyleTable* GetStyleTable() override { return styles; }

    int loadResult = 0;
    int loads = 0;
    bool failQueries = false;
    // With 1, a general failure, the source answers a code that names the query. With 8 the code
    // passes through unchanged.
    int failCode = 1;
    void* lastOptions = nullptr;
    const CXEKStyleTable* styles = nullptr;

private:
    // Adds up the sizes before the section: in {2, 0, 3} section 2 starts at paragraph 2, the same
    // number as the empty section 1.
    int FirstOf(int section) const
    {
        int first = 0;
        for (int i = 0; i < section; ++i)
            first += m_sizes[size_t(i)];
        return first;
    }
    std::vector<int> m_sizes;
};

class HtmlChapterSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(XEKInitialize(kResourceRoot.c_str(), nullptr, nullptr), 0);
        // The map key is the mode of a request. Mode 2 is left out on purpose for the case without
        // a structure.
        structures[0] = &part;
        structures[1] = &built;
    }
    void TearDown() override
    {
        // Loops until the engine reports itself down, so no initialization carries over into the
        // next test.
        while (XEKIsInitialized())
            XEKTerminate();
    }
    CXEKHtmlChapterSource MakeSource()
    {
        // The lookup runs at each request, so a test may change the structures after making the
        // source. It captures the fixture, which must outlive the source. Using find keeps an
        // unknown mode from adding an empty entry to the map.
        return CXEKHtmlChapterSource(nullptr, [this](int mode) {
            auto it = structures.find(mode);
            return it != structures.end() ? it->second : nullptr;
        });
    }
    static std::wstring TextOf(const XEKChapterResult* result)
    {
        // A missing text reads as "<null>", so it cannot pass for an empty one; requests for
        // numbers give the former and an empty section the latter.
        return result != nullptr && result->text != nullptr ? result->text : L"<null>";
    }
    static std::vector<int> ValuesOf(const XEKChapterResult* result)
    {
        if (result == nullptr || result->values == nullptr)
            return {};
        return std::vector<int>(result->values, result->values + result->count);
    }

    GeneratedStructure part{{2, 0, 3}};
    GeneratedStructure built{{1}};
    std::map<int, IXEKChapterStructure*> structures;
    int options = 0;
};

TEST_F(HtmlChapterSourceTest, RequestsOfEveryKind)
{
    CXEKStyleTable table(nullptr, L"/Styles.xml");
    part.styles = &table;
    CXEKHtmlChapterSource source = MakeSource();
    // A request lists kind, mode, options, section, first and last paragraph. A last of -1 runs to
    // the final paragraph, so first 3 gives 3 and 4. Kinds 3 and 4 return numbers and need no
    // options.
    const struct Case {
        const char* name;
        XEKChapterRequest request;
        std::wstring text;
        std::vector<int> values;
    } cases[] = {
        {"section HTML", {1, 0, &options, 2, 0, -1}, L"<p>2</p><p>3</p><p>4</p>", {}},
        {"empty section HTML", {1, 0, &options, 1, 0, -1}, L"", {}},
        {"all paragraphs", {2, 0, &options, 0, 0, -1}, L"<p>0</p><p>1</p><p>2</p><p>3</p><p>4</p>", {}},
        {"paragraph range", {2, 0, &options, 0, 1, 2}, L"<p>1</p><p>2</p>", {}},
        {"built structure", {2, 1, &options, 0, 0, -1}, L"<p>0</p>", {}},
        {"section paragraphs", {3, 0, nullptr, 2, 0, -1}, L"<null>", {2, 3, 4}},
        {"empty section paragraphs", {3, 0, nullptr, 1, 0, -1}, L"<null>", {}},
        {"range paragraphs", {4, 0, nullptr, 0, 3, -1}, L"<null>", {3, 4}},
        {"style sheet", {5, 0, &options, 0, 0, -1}, L"", {}},
    };
    for (const Case& c : cases) {
        XEKChapterResult* result = nullptr;
        ASSERT_EQ(source.GetChapterData(c.request, &result), 0) << c.name;
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_EQ(TextOf(result), c.text) << c.name;
        EXPECT_EQ(ValuesOf(result), c.values) << c.name;
        EXPECT_EQ(result->count, int(c.values.size())) << c.name;
        // An empty list comes as a null pointer with count 0, not as an array of no elements.
        if (c.values.empty()) {
            EXPECT_EQ(result->values, nullptr) << c.name;
        }
        source.FreeChapterData(result);
    }
    EXPECT_EQ(part.lastOptions, &options) << "the writer options reach the structure";
    // Nine requests are made and one goes to mode 1, so at least eight loads reach this structure.
    EXPECT_GE(part.loads, 8);
    source.FreeChapterData(nullptr);
}

TEST_F(HtmlChapterSourceTest, FailedRequestsLeaveOutAlone)
{
    CXEKHtmlChapterSource source = MakeSource();
    const struct Case {
        const char* name;
        XEKChapterRequest request;
        void (*arrange)(GeneratedStructure&);
        int code;
    } cases[] = {
        {"unknown kind", {6, 0, &options, 0, 0, -1}, nullptr, 5},
        {"no structure of the mode", {1, 2, &options, 0, 0, -1}, nullptr, 20080131},
        {"section HTML without options", {1, 0, nullptr, 0, 0, -1}, nullptr, 20080160},
        {"paragraph HTML without options", {2, 0, nullptr, 0, 0, -1}, nullptr, 20080160},
        {"style sheet without options", {5, 0, nullptr, 0, 0, -1}, nullptr, 20080177},
        {"no style table", {5, 0, &options, 0, 0, -1}, nullptr, 20080179},
        {"not loaded", {3, 0, nullptr, 0, 0, -1}, [](GeneratedStructure& s) { s.loadResult = 1; }, 20080133},
        {"loading fails with its own code", {3, 0, nullptr, 0, 0, -1},
         [](GeneratedStructure& s) { s.loadResult = 8; }, 8},
        {"section HTML fails", {1, 0, &options, 0, 0, -1}, [](GeneratedStructure& s) { s.failQueries = true; },
         20080162},
        {"paragraph HTML fails", {2, 0, &options, 0, 0, -1}, [](GeneratedStructure& s) { s.failQueries = true; },
         20080164},
        {"section paragraphs fail", {3, 0, nullptr, 0, 0, -1}, [](GeneratedStructure& s) { s.failQueries = true; },
         20080142},
        {"range paragraphs fail", {4, 0, nullptr, 0, 0, -1}, [](GeneratedStructure& s) { s.failQueries = true; },
         20080144},
        {"a query's own code passes", {4, 0, nullptr, 0, 0, -1},
         [](GeneratedStructure& s) {
             s.failQueries = true;
             s.failCode = 8;
         },
         8},
    };
    for (const Case& c : cases) {
        // Assigning a new value keeps the object's address, so the map entry stays valid while the
        // switches of the last row are reset. It also clears the style table, which the row
        // without one relies on.
        part = GeneratedStructure({2, 0, 3});
        if (c.arrange != nullptr)
            c.arrange(part);
        // A mark that is only compared and never followed. It shows that a failed request does not
        // write to the output, not even a null.
        auto* untouched = reinterpret_cast<XEKChapterResult*>(0x1);
        XEKChapterResult* result = untouched;
        EXPECT_EQ(source.GetChapterData(c.request, &result), c.code) << c.name;
        EXPECT_EQ(result, untouched) << c.name;
    }
    EXPECT_EQ(source.GetChapterData({3, 0, nullptr, 0, 0, -1}, nullptr), 5);

    // No memory for the numbers: the request fails as such rather than
    // answering an empty list.
    part = GeneratedStructure({1000});
    auto* untouched = reinterpret_cast<XEKChapterResult*>(0x1);
    XEKChapterResult* result = untouched;
    {
        // A thousand four-byte numbers need at least 4000 bytes, well past 2048, where the five of
        // the usual structure need 20. The inner block ends the refusals before the last check,
        // and Refused() proves that the shortage really happened.
        CFailingAllocations failing(2048);
        EXPECT_EQ(source.GetChapterData({4, 0, nullptr, 0, 0, -1}, &result), 8);
        EXPECT_GE(failing.Refused(), 1);
    }
    EXPECT_EQ(result, untouched);
}

TEST_F(HtmlChapterSourceTest, FontNamesResolveToKnownFontsOrTheDefault)
{
    ScratchFile latin;
    ASSERT_TRUE(latin.Write(testfonts::LatinTestFont().Build()));
    ASSERT_EQ(XEKRegisterFont(L"Test Latin", latin.WidePath().c_str()), 0);
    // One substitution leads to the font just registered and the other to a name nobody
    // registered, so only the first makes its candidate usable.
    XEKGetFontRegistry()->AddSubstitution(L"Stand In", L"Test Latin");
    XEKGetFontRegistry()->AddSubstitution(L"Lost Cause", L"Also Unknown");
    CXEKHtmlChapterSource source = MakeSource();

    const wchar_t* known[] = {L"Nobody Knows", L"Test Latin"};
    EXPECT_STREQ(source.ResolveFontName(known, 2, 0), L"Test Latin");
    // A substitute that is known gives its candidate, not itself; a known
    // name earlier in the list wins over any substitute.
    const wchar_t* substituted[] = {L"Lost Cause", L"Stand In"};
    EXPECT_STREQ(source.ResolveFontName(substituted, 2, 0), L"Stand In");
    const wchar_t* mixed[] = {L"Stand In", L"Test Latin"};
    // The list is searched for registered names first and for substitutes only after that, so
    // "Test Latin" wins although it comes second.
    EXPECT_STREQ(source.ResolveFontName(mixed, 2, 0), L"Test Latin");

    const std::wstring gbDefault = XEKGetDefaultFontName(nullptr, 134).GetString();
    const wchar_t* unknown[] = {L"Nobody Knows", L"Lost Cause"};
    EXPECT_EQ(std::wstring(source.ResolveFontName(unknown, 2, 134)), gbDefault);
    // A null list must not be read even though the count says 2; like a count of 0, it falls back
    // to the default.
    EXPECT_EQ(std::wstring(source.ResolveFontName(nullptr, 2, 134)), gbDefault);
    EXPECT_EQ(std::wstring(source.ResolveFontName(known, 0, 134)), gbDefault);
}

TEST_F(HtmlChapterSourceTest, ImageSizesAreReadFromFiles)
{
    ScratchFile png(".png");
    // Width and height differ, so swapped outputs would be noticed.
    ASSERT_TRUE(png.Write(testimage::EncodePNG(testimage::Checker(7, 5, 0xFF000000, 0xFFFFFFFF))));
    // The name ends in .png but the content is text, so the extension alone must not be enough.
    ScratchFile text(".png");
    ASSERT_TRUE(text.Write(std::string("not an image at all")));
    CXEKHtmlChapterSource source = MakeSource();
    int width = -1;
    int height = -1;
    EXPECT_EQ(source.GetImageSize(png.WidePath().c_str(), &width, &height), 0);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 5);
    // Set back to -1 to show that neither failed call writes a size.
    width = height = -1;
    EXPECT_EQ(source.GetImageSize(text.WidePath().c_str(), &width, &height), 1);
    EXPECT_EQ(source.GetImageSize(L"/nonexistent/picture.png", &width, &height), 1);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
}

// Over an opened book: processors measure with the document's fonts, and a
// document without a structure part has no chapters.
TEST_F(HtmlChapterSourceTest, MadeOverAnOpenedDocument)
{
    VelmOpenedBook book({VelmBookPage{}});
    ASSERT_NE(book.Doc(), nullptr);
    IXEKHtmlChapterSource* source = nullptr;
    ASSERT_EQ(XEKCreateHtmlChapterSource(book.Doc(), &source), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetFontEngine(), nullptr);
    IHTMLBlockProcessor* processor = source->CreateHTMLProcessor(nullptr, nullptr);
    EXPECT_NE(processor, nullptr);
    // With no processor to destroy, the call simply hands back its first argument.
    EXPECT_EQ(source->DestroyHTMLProcessor(7, nullptr), 7);
    // The processor was made by this source and is given back before the source is released.
    source->DestroyHTMLProcessor(0, processor);
    EXPECT_EQ(source->UnloadPage(nullptr), 1);

    int options = 0;
    XEKChapterResult* result = nullptr;
    // The code for a missing structure, the same as for an unknown mode, and the result stays
    // null.
    EXPECT_EQ(source->GetChapterData({1, 0, &options, 0, 0, -1}, &result), 20080131);
    EXPECT_EQ(result, nullptr);
    // A source from the create function goes back through its matching release function and is not
    // deleted directly.
    EXPECT_EQ(XEKReleaseHtmlChapterSource(source), 0);

    // Without a context the source has no font engine and makes no
    // processor.
    CXEKHtmlChapterSource bare(nullptr);
    EXPECT_EQ(bare.GetFontEngine(), nullptr);
    EXPECT_EQ(bare.CreateHTMLProcessor(nullptr, nullptr), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
