#include "Classes/Kit/Engines/VELM/VELMFixed.h"

#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitScope.h"
#include "support/kit/KitVelmTextPages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Lines for the word finder: each character 4 units wide from its line's
// left, 10 units tall at y 0..10, unless edges are given.
struct TestLine {
    TestLine(double l, std::wstring t) : left(l), text(std::move(t)) {}
    double left;
    std::wstring text;
    std::vector<double> edges;
};

std::vector<FixedTextInfo> Collect(std::vector<TestLine>& lines, double y = 5)
{
    std::vector<CMKVELMFixed::LineChars> in;
    for (TestLine& l : lines) {
        if (l.edges.empty())
            for (size_t i = 0; i < l.text.size(); ++i)
                l.edges.push_back(l.left + 4.0 * (i + 1));
        const double right = l.edges.empty() ? l.left : l.edges.back();
        in.push_back({{l.left, 0, right, 10}, l.text.c_str(), static_cast<int32_t>(l.text.size()), l.edges.data()});
    }
    return CMKVELMFixed::CollectWordChars(in, y);
}

std::u16string Text(const std::vector<FixedTextInfo>& chars, size_t first, size_t last)
{
    std::wstring out;
    for (size_t n = first; n <= last; ++n)
        out += chars[n].wChar == 9 ? L'|' : static_cast<wchar_t>(chars[n].wChar);
    return pf::FromWide(out);
}

CMKVELMStrategyMakers SelectMakers()
{
    CMKVELMStrategyMakers makers;
    makers.fixed = [](IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* story, int32_t pages) {
        return std::make_shared<CMKVELMFixed>(file, doc, story, pages);
    };
    return makers;
}

class VELMFixedSelectTest : public ::testing::Test {
protected:
    VELMFixedSelectTest() : m_engines(SelectMakers()) {}
    void SetUp() override
    {
        ASSERT_EQ(m_engines.Started(), 0);
        m_engine = std::make_unique<CMKVELMEngine>();
        ASSERT_EQ(m_engine->openBookfromPath(m_engines.Write(KitVelmTextBook(2), "text")), kMKOpened);
        m_engine->setCurrentStrategy(kMKStrategyFixed);
        m_fixed = dynamic_cast<CMKVELMFixed*>(m_engine->fixedStrategy());
        ASSERT_NE(m_fixed, nullptr);
        // A view of the page's own size: view points are document units.
        m_page = std::make_shared<CMKVELMDocPageData>();
        m_page->setRcPage(pf::MakeRect(0, 0, 148, 210));
    }
    void TearDown() override { EXPECT_FALSE(m_engine->isParsedPage(1)); }

    std::u16string Picked(pf::CPoint at)
    {
        pf::CPoint start, end;
        const std::shared_ptr<CMKPageTextObject> word = m_fixed->getWordByPoint(m_page.get(), at, &start, &end, false);
        return word != nullptr && word->strContent() != nullptr ? *word->strContent() : u"<none>";
    }

    KitScope m_kit;
    KitVelmEngineScope m_engines;
    std::unique_ptr<CMKVELMEngine> m_engine;
    CMKVELMFixed* m_fixed = nullptr;
    std::shared_ptr<CMKVELMDocPageData> m_page;
};

} // namespace

TEST(VELMFixedWordTest, IntersectLineCountsInclusively)
{
    const struct {
        float a1, a2, b1, b2, overlap;
    } cases[] = {{0, 4, 2, 6, 3}, {0, 4, 4, 8, 1}, {0, 4, 5, 8, 0}, {0, 10, 2, 3, 2}, {5, 8, 0, 4, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CMKVELMFixed::intersectline(c.a1, c.a2, c.b1, c.b2), c.overlap)
            << c.a1 << " " << c.a2 << " " << c.b1 << " " << c.b2;
}

// The word finder splits where characters are far apart and grows the
// word from the hit character by its class.
TEST(VELMFixedWordTest, WordsByGapsAndClasses)
{
    const struct {
        const char* name;
        std::vector<TestLine> lines;
        size_t hit;
        std::u16string word;
    } cases[] = {
        {"a Latin word between spaces", {{0, L"say hello2 now"}}, 6, u"hello2"},
        {"a word ends at a mark", {{0, L"end.Next"}}, 1, u"end"},
        {"an accented letter is not a letter of word selection", {{0, L"caf\u00e9s"}}, 0, u"caf"},
        {"a CJK run up to a letter or a mark", {{0, L"ab\u4e2d\u6587\u5b57\u3002x"}}, 3, u"\u4e2d\u6587\u5b57"},
        {"a CJK run ends at a space", {{0, L"\u4e2d\u6587 \u5b57"}}, 0, u"\u4e2d\u6587"},
        // Two runs of one line far apart: a separator between them.
        {"a wide gap splits letters", {{0, L"ab"}, {40, L"cd"}}, 4, u"cd"},
        {"a wide gap splits CJK too", {{0, L"\u4e2d\u6587"}, {40, L"\u5b57\u7b26"}}, 1, u"\u4e2d\u6587"},
        // Runs that touch are one word.
        {"runs that touch join", {{0, L"ab"}, {8, L"cd"}}, 0, u"abcd"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<FixedTextInfo> chars = Collect(c.lines);
        ASSERT_LT(c.hit, chars.size());
        size_t first = 0, last = 0;
        const bool isWord = chars[c.hit].wChar < 128 && std::isalnum(static_cast<int>(chars[c.hit].wChar));
        CMKVELMFixed::WordAround(chars, c.hit, isWord, &first, &last);
        EXPECT_EQ(Text(chars, first, last), c.word) << pf::ToUTF8(Text(chars, 0, chars.size() - 1));
    }
}

// Only lines crossing the height are collected, whole characters kept,
// and the running gap estimate ignores gaps over 1.5 widths.
TEST(VELMFixedWordTest, CollectsLinesAtTheHeight)
{
    std::vector<TestLine> lines = {{0, L"ab"}, {10, L"\U0001F600"}, {14, L"cd"}};
    std::vector<FixedTextInfo> chars = Collect(lines);
    ASSERT_FALSE(chars.empty());
    // A character beyond U+FFFF stays whole.
    bool wide = false;
    for (const FixedTextInfo& c : chars)
        wide |= c.wChar == 0x1F600;
    EXPECT_TRUE(wide);
    // Gaps of 2 units (under 1.5 widths) join the estimate: 10 - 8 = 2
    // gives g = 1, so a gap of 2 is over g + 0.8 and splits.
    EXPECT_EQ(Text(chars, 0, chars.size() - 1), u"ab|\U0001F600cd");
    // Above the lines: nothing.
    std::vector<TestLine> above = {{0, L"ab"}};
    EXPECT_TRUE(Collect(above, 12).empty());
    EXPECT_TRUE(Collect(above, 0).empty());
}

// Word picks on the page: a letter gives its word, a mark itself, and a
// place without text nothing.
TEST_F(VELMFixedSelectTest, WordPicksOnThePage)
{
    // "Hello, world" from x 10, characters 4 units apart.
    const double y = 20 - 3;
    const struct {
        double x, y;
        std::u16string word;
    } cases[] = {
        {10 + 4 * 1.5, y, u"Hello"},       {10 + 4 * 5.5, y, u","}, {10 + 4 * 9.5, y, u"world"},
        {10 + 4 * 2.5, 40 - 3, u"second"}, {120, 150, u"<none>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(Picked(pf::MakePoint(c.x, c.y)), c.word);
    }
    pf::CPoint start, end;
    const std::shared_ptr<CMKPageTextObject> all =
        m_fixed->getWordByPoint(m_page.get(), pf::MakePoint(20, 17), &start, &end, true);
    ASSERT_NE(all, nullptr);
    ASSERT_NE(all->strContent(), nullptr);
    EXPECT_NE(all->strContent()->find(u"third"), std::u16string::npos);
    EXPECT_LT(start.y, end.y);
}

// A range drawn upwards across objects selects the same text and the same
// positions as one drawn downwards.
TEST_F(VELMFixedSelectTest, RangeDrawnUpwardsAcrossObjects)
{
    const pf::CPoint top = pf::MakePoint(10 + 4 * 7.5, 17), bottom = pf::MakePoint(10 + 4 * 2.5, 57);
    const std::shared_ptr<CMKPageTextObject> down = m_fixed->hitTestByLine(m_page.get(), top, bottom);
    const std::shared_ptr<CMKPageTextObject> up = m_fixed->hitTestByLine(m_page.get(), bottom, top);
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down->refContent(), nullptr);
    ASSERT_NE(up->refContent(), nullptr);
    EXPECT_EQ(*down->refContent()->startPos(), *up->refContent()->startPos());
    EXPECT_EQ(*down->refContent()->endPos(), *up->refContent()->endPos());
    EXPECT_EQ(down->refContent()->startPos()->nRefID(), 101u);
    EXPECT_EQ(down->refContent()->endPos()->nRefID(), 102u);
    ASSERT_NE(down->strContent(), nullptr);
    EXPECT_EQ(*down->strContent(), *up->strContent());
    // The rectangles read from top to bottom.
    ASSERT_NE(down->textRectArray(), nullptr);
    ASSERT_GE(down->textRectArray()->size(), 2u);
    for (size_t n = 1; n < down->textRectArray()->size(); ++n)
        EXPECT_LE((*down->textRectArray())[n - 1].origin.y, (*down->textRectArray())[n].origin.y);
    // From the page's start to a point and from a point to its end.
    const std::shared_ptr<CMKPageTextObject> head = m_fixed->selectTextFromPageStart(m_page.get(), bottom);
    const std::shared_ptr<CMKPageTextObject> tail = m_fixed->selectTextToPageEnd(m_page.get(), top);
    if (m_engine->structDoc() == nullptr) {
        EXPECT_EQ(head, nullptr);
        EXPECT_EQ(tail, nullptr);
    } else {
        ASSERT_NE(head, nullptr);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(head->strContent()->rfind(u"Hello", 0), 0u);
        EXPECT_NE(tail->strContent()->find(u"third"), std::u16string::npos);
        // To the end: through the page's last text object.
        ASSERT_NE(tail->refContent(), nullptr);
        EXPECT_EQ(tail->refContent()->endPos()->nRefID(), 103u);
    }
}

} // namespace ORVIA_UNITY_ID
