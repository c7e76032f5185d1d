#include "Classes/Kit/Engines/VELM/VELMFlowPage.h"

#include "Engine/VELM/VELMEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// A line of text elements 10 units wide from x, in a box of height 20 at
// y; spaces are invisible. Element k is at (para, elem + k).
VELMLineInfo TextLine(const std::u32string& text, double x, double y, uint32_t para, uint32_t elem)
{
    VELMLineInfo line;
    line.rcRow = pf::MakeRect(x, y, 10.0 * text.size(), 20);
    line.nParaIndex = para;
    line.nElemIndex = elem;
    line.nElemCount = static_cast<uint32_t>(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        VELMFlowElemInfo e;
        e.nElemType = VELMFlowElemInfo::kText;
        e.bVisible = text[k] != U' ';
        e.chText = text[k];
        e.nStartX = static_cast<int>(x + 10 * k);
        e.nWidth = 10;
        line.pElemInfo.push_back(e);
    }
    return line;
}

VELMLineInfo ImageLine(double x, double y, double width, double height, uint32_t para)
{
    VELMLineInfo line;
    line.rcRow = pf::MakeRect(x, y, width, height);
    line.nParaIndex = para;
    line.nElemCount = 1;
    VELMFlowElemInfo e;
    e.nElemType = VELMFlowElemInfo::kImage;
    e.bVisible = true;
    e.lPageID = 7;
    e.lGRefID = 42;
    e.rcBoundary = line.rcRow;
    line.pElemInfo.push_back(e);
    return line;
}

// Two lines of one paragraph: x 10 to 110 at y 10-30 and 40-60.
CMKVELMFlowPage TwoLines()
{
    return CMKVELMFlowPage({TextLine(U"Some words", 10, 10, 3, 0), TextLine(U"more words", 10, 40, 3, 10)});
}

} // namespace

// The engine's records become lines: a text element is as wide as the way
// to the next one (the last to the line's right edge), an image keeps its
// box, and a count the engine gives without records makes an empty line.
TEST(VELMFlowPageTest, LinesFromTheEngineRecords)
{
    __EK_FLOWELEMINFO records[4] = {};
    records[0] = {1, 1, U'A', 10.7, 30, 5, 101, {}};
    records[1] = {1, 0, U' ', 18.2, 30, 5, 101, {}};
    records[2] = {2, 1, 0, 22, 30, 6, 102, {22, 12, 52, 32}};
    records[3] = {9, 1, U'x', 60, 30, 5, 103, {}};
    const VELMLineInfo line = CMKVELMFlowPage::LineOf(__EK_BOX{10, 12, 80, 32}, __EK_FLOWPOSITION{4, 9}, 4, records);
    EXPECT_EQ(line.nParaIndex, 4u);
    EXPECT_EQ(line.nElemIndex, 9u);
    EXPECT_EQ(line.nElemCount, 4u);
    EXPECT_EQ(line.rcRow.origin.x, 10);
    EXPECT_EQ(line.rcRow.size.width, 70);
    EXPECT_EQ(line.rcRow.size.height, 20);
    ASSERT_EQ(line.pElemInfo.size(), 4u);
    EXPECT_EQ(line.pElemInfo[0].nElemType, 1);
    EXPECT_EQ(line.pElemInfo[0].nStartX, 10);
    EXPECT_EQ(line.pElemInfo[0].nWidth, 7);
    EXPECT_TRUE(line.pElemInfo[0].bVisible);
    EXPECT_FALSE(line.pElemInfo[1].bVisible);
    EXPECT_EQ(line.pElemInfo[1].nWidth, 3);
    EXPECT_EQ(line.pElemInfo[2].nElemType, 2);
    EXPECT_EQ(line.pElemInfo[2].rcBoundary.size.width, 30);
    EXPECT_EQ(line.pElemInfo[2].lGRefID, 102);
    EXPECT_EQ(line.pElemInfo[3].nElemType, 0);
    EXPECT_EQ(line.pElemInfo[3].lPageID, 5);

    // The last text element reaches the line's right edge.
    __EK_FLOWELEMINFO last = {1, 1, U'z', 70.5, 30, 5, 101, {}};
    EXPECT_EQ(CMKVELMFlowPage::LineOf(__EK_BOX{10, 12, 80, 32}, {}, 1, &last).pElemInfo[0].nWidth, 9);

    // A count without records, or none at all, is a line without elements.
    for (const int count : {3, 0, -1}) {
        const VELMLineInfo empty = CMKVELMFlowPage::LineOf(__EK_BOX{10, 12, 80, 32}, {1, 1}, count, nullptr);
        EXPECT_TRUE(empty.pElemInfo.empty()) << count;
        EXPECT_EQ(empty.nElemCount, 0u) << count;
        EXPECT_EQ(empty.rcRow.size.width, 0) << count;
    }
    // Coordinates past what an int holds, or no number, do not overflow.
    __EK_FLOWELEMINFO wild[2] = {{1, 1, U'a', -1e300, 0, 0, 0, {}}, {1, 1, U'b', NAN, 0, 0, 0, {}}};
    const VELMLineInfo clamped = CMKVELMFlowPage::LineOf(__EK_BOX{0, 0, 1e300, 10}, {}, 2, wild);
    ASSERT_EQ(clamped.pElemInfo.size(), 2u);
    EXPECT_LT(clamped.pElemInfo[0].nStartX, 0);
    EXPECT_EQ(clamped.pElemInfo[1].nStartX, 0);
}

TEST(VELMFlowPageTest, LineUnderAPoint)
{
    const CMKVELMFlowPage page = TwoLines();
    const struct {
        double x, y;
        int line;
    } cases[] = {
        {50, 20, 0},   // inside the first line
        {7, 20, 0},    // 3 left of the box still takes the line
        {111, 20, -1}, // 1 right of it does not
        {50, 7, 0},    // 3 above the box
        {50, 35, -1},  // between the two lines
        {50, 2, 0},    // above the first line
        {50, 100, 1},  // below the last line's top
        {50, 45, 1},
        {110, 60, 1}, // the box's far corner is inside
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.getLineIndexByPoint(pf::MakePoint(c.x, c.y)), c.line) << c.x << "," << c.y;
}

TEST(VELMFlowPageTest, ElementKindUnderAPoint)
{
    const CMKVELMFlowPage page({TextLine(U"ab", 10, 10, 0, 0), ImageLine(40, 40, 30, 30, 1)});
    const struct {
        double x, y;
        int kind;
    } cases[] = {
        {15, 20, 1}, {9, 20, 1}, {30, 20, 1}, {32, 20, 0}, {55, 50, 2}, {71, 50, 2}, {72, 50, 0}, {15, 35, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.hitTestAtPoint(pf::MakePoint(c.x, c.y)), c.kind) << c.x << "," << c.y;
    int32_t pageID = 0, refID = 0;
    pf::CRect box;
    ASSERT_TRUE(page.getImageContent(pf::MakePoint(55, 50), &pageID, &refID, &box));
    EXPECT_EQ(pageID, 7);
    EXPECT_EQ(refID, 42);
    EXPECT_EQ(box.size.width, 30);
    EXPECT_FALSE(page.getImageContent(pf::MakePoint(15, 20), &pageID, &refID, &box));
}

// Words end at anything that is not a letter or digit, a run of ideographs
// at any punctuation mark, and a punctuation mark is taken alone.
TEST(VELMFlowPageTest, WordOrSentenceAtAPoint)
{
    // x of element k is 10 + 10k, its centre 15 + 10k.
    const CMKVELMFlowPage page({TextLine(U"Hi, ab1c d.\u3002\u4E2D\u6587\u5B57\u3002x", 10, 10, 2, 5)});
    const struct {
        int tapped;
        int first, last;
        bool found;
    } cases[] = {
        {2, 2, 2, true},   // the comma alone
        {6, 4, 7, true},   // a digit inside "ab1c": the whole run
        {0, 0, 1, true},   // "Hi"
        {3, 0, 0, false},  // a space
        {10, 10, 10, true}, // the full stop
        {13, 12, 14, true}, // ideographs between two full stops
        {15, 15, 15, true}, // the ideographic full stop
        {16, 16, 16, true}, // a letter after it
    };
    for (const auto& c : cases) {
        pf::CRect rect;
        VELMFlowHit start, end;
        const bool found = page.getSentenceByPoint(pf::MakePoint(15 + 10 * c.tapped, 20), &rect, &start, &end);
        ASSERT_EQ(found, c.found) << c.tapped;
        if (!found)
            continue;
        EXPECT_EQ(start.nParaIndex, 2u) << c.tapped;
        EXPECT_EQ(start.nElemIndex, 5u + c.first) << c.tapped;
        EXPECT_EQ(end.nElemIndex, 5u + c.last) << c.tapped;
        EXPECT_EQ(rect.origin.x, 10 + 10 * c.first) << c.tapped;
        EXPECT_EQ(rect.size.width, 10 * (c.last - c.first + 1)) << c.tapped;
        EXPECT_EQ(rect.size.height, 20) << c.tapped;
        EXPECT_EQ(start.point.x, 15 + 10 * c.first) << c.tapped;
        EXPECT_EQ(end.point.x, 15 + 10 * c.last) << c.tapped;
        EXPECT_EQ(end.point.y, 20) << c.tapped;
    }
    // Beside the text, between lines, on no element: nothing.
    EXPECT_FALSE(page.getSentenceByPoint(pf::MakePoint(500, 20), nullptr, nullptr, nullptr));
    EXPECT_FALSE(CMKVELMFlowPage({ImageLine(10, 10, 30, 30, 0)}).getSentenceByPoint(pf::MakePoint(20, 20), nullptr,
                                                                                    nullptr, nullptr));
}

TEST(VELMFlowPageTest, TextOfPartOfALine)
{
    // A trailing space: the line's text and box end at the last visible
    // element.
    const CMKVELMFlowPage page({TextLine(U"one two ", 10, 10, 0, 0)});
    const struct {
        int startX, endX;
        bool found;
        std::u16string text;
        double x, width;
    } cases[] = {
        {-1, -1, true, u"onetwo", 10, 70},
        {45, -1, true, u"two", 50, 30},
        {-1, 45, true, u"one", 10, 30}, // the space is not visible
        {200, -1, false, u"", 0, 0},
        {-1, 5, false, u"", 0, 0},
    };
    for (const auto& c : cases) {
        pf::CRect rect;
        std::u16string text;
        ASSERT_EQ(page.getLineTextContent(c.startX, c.endX, 0, &rect, &text), c.found) << c.startX << "," << c.endX;
        if (!c.found)
            continue;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(rect.origin.x, c.x);
        EXPECT_EQ(rect.size.width, c.width);
    }
    EXPECT_FALSE(page.getLineTextContent(-1, -1, 1, nullptr, nullptr));
    EXPECT_FALSE(page.getLineTextContent(-1, -1, -1, nullptr, nullptr));
}

TEST(VELMFlowPageTest, EndsOfThePage)
{
    // The last line holds only an image: the last text is on the line
    // before it.
    const CMKVELMFlowPage page(
        {ImageLine(10, 0, 20, 8, 0), TextLine(U"ab", 10, 10, 1, 0), TextLine(U"cd", 10, 40, 1, 2),
         ImageLine(10, 70, 40, 30, 2)});
    VELMFlowHit first, last;
    ASSERT_TRUE(page.getSelectAll(&first, &last));
    EXPECT_EQ(first.nParaIndex, 1u);
    EXPECT_EQ(first.nElemIndex, 0u);
    EXPECT_EQ(first.point.x, 15);
    EXPECT_EQ(first.point.y, 20);
    EXPECT_EQ(last.nParaIndex, 1u);
    EXPECT_EQ(last.nElemIndex, 3u);
    VELMFlowHit end;
    ASSERT_TRUE(page.getLastElem(&end));
    EXPECT_EQ(end.nElemIndex, 3u);
    EXPECT_EQ(end.point.x, 25);
    EXPECT_EQ(end.point.y, 50);
    const CMKVELMFlowPage images({ImageLine(10, 0, 20, 8, 0)});
    EXPECT_FALSE(images.getSelectAll(&first, &last));
    EXPECT_FALSE(images.getLastElem(&end));
}

// Positions stored in annotations may name paragraphs or elements the page
// (or the book) no longer has: no box, never a read past a line.
TEST(VELMFlowPageTest, BoxOfAPosition)
{
    const CMKVELMFlowPage page = TwoLines();
    const struct {
        uint32_t para, elem;
        bool found;
        double x, y;
    } cases[] = {
        {3, 0, true, 10, 10},
        {3, 9, true, 100, 10},
        {3, 10, true, 10, 40},
        {3, 19, true, 100, 40},
        {3, 20, false, 0, 0},
        {3, 0xFFFFFFFFu, false, 0, 0},
        {4, 0, false, 0, 0},
        {0xFFFFFFFFu, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        pf::CRect rect;
        ASSERT_EQ(page.getPosbyParaIndexElemIndex(c.para, c.elem, &rect), c.found) << c.para << "," << c.elem;
        if (!c.found)
            continue;
        EXPECT_EQ(rect.origin.x, c.x);
        EXPECT_EQ(rect.origin.y, c.y);
        EXPECT_EQ(rect.size.width, 10);
        EXPECT_EQ(rect.size.height, 20);
    }
    // A line whose count says more than it holds answers by what it holds.
    VELMLineInfo line = TextLine(U"ab", 10, 10, 0, 0);
    line.nElemCount = 1000;
    EXPECT_FALSE(CMKVELMFlowPage({line}).getPosbyParaIndexElemIndex(0, 5, nullptr));
}

TEST(VELMFlowPageTest, APageWithoutLines)
{
    const CMKVELMFlowPage page(std::vector<VELMLineInfo>{});
    EXPECT_EQ(page.getLineIndexByPoint(pf::MakePoint(10, 10)), 0);
    EXPECT_EQ(page.hitTestAtPoint(pf::MakePoint(10, 10)), 0);
    EXPECT_FALSE(page.getImageContent(pf::MakePoint(10, 10), nullptr, nullptr, nullptr));
    EXPECT_FALSE(page.getLineTextContent(-1, -1, 0, nullptr, nullptr));
    EXPECT_FALSE(page.getSentenceByPoint(pf::MakePoint(10, 10), nullptr, nullptr, nullptr));
    EXPECT_FALSE(page.getSelectAll(nullptr, nullptr));
    EXPECT_FALSE(page.getLastElem(nullptr));
    EXPECT_FALSE(page.getPosbyParaIndexElemIndex(0, 0, nullptr));
    EXPECT_TRUE(page.getPageContent().empty());
    // A line the engine could not describe has no elements to hit.
    const CMKVELMFlowPage blank({VELMLineInfo()});
    EXPECT_EQ(blank.hitTestAtPoint(pf::MakePoint(0, 0)), 0);
    EXPECT_FALSE(blank.getSentenceByPoint(pf::MakePoint(0, 0), nullptr, nullptr, nullptr));
    EXPECT_FALSE(blank.getLineTextContent(-1, -1, 0, nullptr, nullptr));
}

}  // namespace ORVIA_UNITY_ID
