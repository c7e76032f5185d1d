/*
 * Lays small streams of text, images and ruby groups into a rectangle and compares the records and
 * lines with positions worked out by hand. Make builds a flow source and a processor that pulls
 * items from it through a callback; Lay then restarts the source, runs one layout pass and copies
 * what the enumerator yields into a Page. Make has to run before Lay, which uses both objects.
 * Cases that need raw items or a callback of their own create a processor directly and destroy it
 * themselves.
 */
#include "Engine/Layout/StreamBlockProcessor.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "support/LayoutDoubles.h"

using namespace layouttest;

namespace {

// Flow pieces at 72 dpi and scale 1, so that points are drawing units.
FlowPiece Words(const std::wstring& text, double sizePt = 10)
{
    // Both first-line indents, the paragraph's and the style's, are set to zero, because the
    // expected positions count from the very edge of the area.
    FlowPiece piece;
    piece.text = text;
    piece.style.sizePt = sizePt;
    piece.paragraph.firstLineIndent = 0;
    piece.style.firstLineIndent = 0;
    return piece;
}

// Placement 0 floats the image with text beside it, and placement 1 gives it a line of its own.
// For a float, alignment 0 is the left edge and 1 the right edge.
FlowPiece Image(double width, double height, int placement, int alignment)
{
    FlowPiece piece;
    piece.kind = FlowPiece::Image;
    piece.width = width;
    piece.height = height;
    piece.placement = placement;
    piece.style.alignment = alignment;
    return piece;
}

struct Page {
    // The tests expect 1 when all content fitted, 2 when some is left for another area, 3 for an
    // empty or endless stream or an unknown font, 4 for a missing callback or an area without
    // height, and 5 when the margins leave no room.
    int result = 0;
    std::vector<StreamOutputItem> records;
    std::vector<StreamLineRecord> lines;
    // The enumerator's own count, kept apart from records so that a test can check one against the
    // other.
    int chars = 0;
};

class StreamTest : public ::testing::Test {
protected:
    void Make(std::vector<FlowPiece> pieces, double width, double height, int writingMode = 0)
    {
        source = std::make_unique<CVelmFlowSource>(std::move(pieces), 72, 1, width, height);
        const __MP_BOX rect{0, 0, width, height};
        processor.reset(CreateStreamBlockProcessor(&rect, 0, 0, source.get(), &CVelmFlowSource::Callback, &engine));
        ASSERT_NE(processor, nullptr);
        processor->SetWritingMode(writingMode);
    }
    // Runs one pass from the given character offset. Restarting the source first is what allows
    // the same offset to be laid out twice, once measured and once drawn. Without an enumerator
    // the page comes back with its result code and nothing else.
    Page Lay(int offset = 0, bool measure = false, bool fresh = true)
    {
        source->Restart(offset);
        Page page;
        // The flag goes in by address, so a change made by the call stays in this local copy and
        // does not reach the test.
        page.result = processor->LayoutStreamEx(&fresh, measure);
        IStreamBlockLayoutEnumerator* e = processor->GetLayoutEnumerator();
        if (e == nullptr) {
            return page;
        }
        page.chars = e->GetCharCount();
        e->Reset();
        while (e->NextChar()) {
            StreamOutputItem r;
            e->GetCharInfo(&r);
            page.records.push_back(r);
        }
        e->Reset();
        // A measuring pass leaves no lines, and then NextLine is not called at all.
        if (e->GetLineCount() > 0) {
            while (e->NextLine()) {
                StreamLineRecord line;
                e->GetLineInfo(&line);
                page.lines.push_back(line);
            }
        }
        return page;
    }

    // The interface is given back through its own destroy function, so the unique_ptr must not
    // fall back on a plain delete.
    struct Destroy {
        void operator()(IStreamBlockProcessor* p) const { DestroyStreamBlockProcessor(p); }
    };
    // Members are destroyed from the bottom up: the processor goes first, while the source and the
    // engine it was given pointers to still exist. Keep this order of declaration.
    CTestLayoutFontEngine engine;
    std::unique_ptr<CVelmFlowSource> source;
    std::unique_ptr<IStreamBlockProcessor, Destroy> processor;
};

TEST_F(StreamTest, RunThatFits)
{
    Make({Words(L"Hello world")}, 100, 100);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.chars, 11);
    ASSERT_EQ(page.records.size(), 11u);
    EXPECT_EQ(page.records[4].nTextPosition, 4);
    EXPECT_EQ(page.records[6].nChar, 'w');
    // The test engine advances a letter by 5 and a blank by 2.5 at size 10, so the w starts at 5 *
    // 5 + 2.5 = 27.5 and the line ends at 10 * 5 + 2.5 = 52.5.
    EXPECT_DOUBLE_EQ(page.records[6].x, 27.5);
    EXPECT_DOUBLE_EQ(page.records[6].y, 8);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(page.lines[0].dTop, 0);
    EXPECT_DOUBLE_EQ(page.lines[0].dBottom, 10);
    EXPECT_DOUBLE_EQ(page.lines[0].dEnd, 52.5);
}

TEST_F(StreamTest, PagesRestartWhereTheLastOneStopped)
{
    // A word is 20 wide and a blank 2.5, so two words take 42.5 of the 50 and a third would end at
    // 65. Thirteen words therefore need seven lines, which fill three pages with 3, 3 and 1 lines.
    Make({Words(L"aaaa bbbb cccc dddd eeee "), Words(L"ffff gggg hhhh iiii jjjj kkkk llll mmmm")}, 50, 35);
    int offset = 0;
    int pages = 0;
    int result = 2;
    // The limit of ten pages ends the loop even if the layout keeps answering 2.
    while (result == 2 && pages < 10) {
        const Page measured = Lay(offset, true);
        const Page drawn = Lay(offset, false);
        result = measured.result;
        EXPECT_EQ(drawn.result, measured.result);
        EXPECT_EQ(drawn.chars, measured.chars);
        EXPECT_TRUE(measured.lines.empty());
        EXPECT_EQ(measured.records.size(), static_cast<size_t>(measured.chars));
        // A page without characters would leave the offset where it is and repeat the same page,
        // hence the fatal check.
        ASSERT_GT(measured.chars, 0);
        EXPECT_EQ(drawn.records.front().nTextPosition, offset);
        // Three lines of ten fit in 35.
        EXPECT_LE(drawn.lines.size(), 3u);
        // The next page starts right after the characters consumed here, so the counts have to add
        // up to the whole source, blanks at line ends included.
        offset += measured.chars;
        ++pages;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(offset, source->TotalChars());
    EXPECT_EQ(pages, 3);
}

TEST_F(StreamTest, FloatAtTheRightWithTextBesideAndBelow)
{
    Make({Image(30, 30, 0, 1), Words(L"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj")}, 100, 1000);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    ASSERT_EQ(page.lines.size(), 5u);
    // The float has a line record of its own, placed before the text lines beside it: 30 wide at
    // the right of 100 gives 70 to 100.
    EXPECT_DOUBLE_EQ(page.lines[0].dStart, 70);
    EXPECT_DOUBLE_EQ(page.lines[0].dEnd, 100);
    EXPECT_EQ(page.lines[0].nBesideCount, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_LE(page.lines[static_cast<size_t>(i)].dEnd, 70) << i;
        EXPECT_LT(page.lines[static_cast<size_t>(i)].dTop, 30) << i;
    }
    // Under the float the text takes the full width again.
    EXPECT_DOUBLE_EQ(page.lines[4].dTop, 30);
    // The image takes text position 0. Beside it 70 units hold three words (65), that is 15
    // characters with their blanks, so three lines use 45 and the fourth starts at 1 + 45 = 46.
    EXPECT_EQ(page.lines[4].nFirstTextPosition, 46);
    EXPECT_EQ(page.records.back().nChar, 'j');
    EXPECT_EQ(page.records.back().nTextPosition, 49);
    EXPECT_EQ(page.chars, source->TotalChars());
}

TEST_F(StreamTest, FloatAtTheLeft)
{
    Make({Image(30, 30, 0, 0), Words(L"aaaa bbbb")}, 100, 1000);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(page.lines[1].dStart, 30);
    EXPECT_EQ(page.lines[0].nBesideCount, 1);
}

TEST_F(StreamTest, ImageTallerThanTheArea)
{
    Make({Words(L"abc"), Image(20, 80, 1, 0)}, 100, 50);
    Page page = Lay();
    // The text uses 10 of the 50 units of height and the image does not fit below it, so the pass
    // stops after three characters and leaves the image for the next area.
    EXPECT_EQ(page.result, 2);
    EXPECT_EQ(page.chars, 3);

    // Alone in an empty area it shrinks to the height there is.
    StreamLayoutItem image;
    image.nKind = kItemObject;
    image.nPlacement = kPlacementBlock;
    image.box = {0, 0, 20, 80};
    CItemListSource list({image});
    const __MP_BOX rect{0, 0, 100, 50};
    IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &list, &CItemListSource::Callback, &engine);
    EXPECT_EQ(p->LayoutStream(), 1);
    StreamOutputItem r;
    ASSERT_TRUE(p->GetLayoutEnumerator()->NextChar());
    p->GetLayoutEnumerator()->GetCharInfo(&r);
    EXPECT_DOUBLE_EQ(r.box.Y0, 0);
    EXPECT_DOUBLE_EQ(r.box.Y1, 50);
    // The width shrinks by the same factor as the height: 20 * 50 / 80 = 12.5.
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 12.5);
    DestroyStreamBlockProcessor(p);
}

TEST_F(StreamTest, BlockObjectAlignment)
{
    // With a margin of 5 on one side only, alignments 0 and 1 put the 20 wide object flush at the
    // edges, at 0 and 80. Alignment 2 centres it in what the margin leaves, 5 + (100 - 5 - 20) / 2
    // = 42.5, and alignment 3 starts after the margin, at 5.
    struct Case {
        int alignment;
        double x0;
    } cases[] = {{0, 0}, {1, 80}, {2, 42.5}, {3, 5}};
    for (const Case& c : cases) {
        FlowPiece image = Image(20, 10, 1, c.alignment);
        image.margins[0] = 5;
        image.margins[1] = 0;
        Make({image}, 100, 100);
        const Page page = Lay();
        ASSERT_EQ(page.records.size(), 1u);
        EXPECT_DOUBLE_EQ(page.records[0].box.X0, c.x0) << c.alignment;
    }
}

TEST_F(StreamTest, SpacingAroundABlockObject)
{
    FlowPiece image = Image(20, 20, 1, 0);
    image.margins[2] = 5;
    image.margins[3] = 12;
    FlowPiece second = Words(L"def");
    second.style.paraSpacing = 1.5;
    Make({Words(L"abc"), image, second}, 100, 1000);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    ASSERT_EQ(page.lines.size(), 3u);
    // The object's line begins right under the text at 10, while its box starts lower by the
    // margin of 5.
    EXPECT_DOUBLE_EQ(page.lines[1].dTop, 10);
    EXPECT_DOUBLE_EQ(page.records[3].box.Y0, 15);
    // The larger of the object's bottom margin (12) and the group's own
    // spacing (1.5 of 10).
    EXPECT_DOUBLE_EQ(page.lines[2].dTop, 35 + 15);
}

TEST_F(StreamTest, VerticalBlockImage)
{
    Make({Image(30, 20, 1, 0)}, 200, 300, 1);
    const Page page = Lay();
    ASSERT_EQ(page.records.size(), 1u);
    const StreamOutputItem& r = page.records[0];
    // Boxes are given along the line, which runs down the page here, so the 30 by 20 image appears
    // as 20 by 30.
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 20);
    EXPECT_DOUBLE_EQ(r.box.Y1 - r.box.Y0, 30);
    EXPECT_EQ(r.nExtraQuarterTurns, 3);
    double m[6];
    processor->GetLayoutEnumerator()->GetMatrix(m);
    // The matrix maps (x, y) to (200 - y, x): a quarter turn, with the first line at the right
    // edge of the 200 wide area. The three extra turns complete the circle, so the image stands
    // upright.
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 1, -1, 0, 200, 0}));
}

TEST_F(StreamTest, VerticalTextRunsDownTheArea)
{
    // 300 high and 100 wide: lines 300 long, 10 of them across.
    Make({Words(L"中文字")}, 100, 300, 1);
    const Page page = Lay();
    ASSERT_EQ(page.records.size(), 3u);
    // X counts along the line even in vertical writing, so the second character starts one advance
    // of 10 further on.
    EXPECT_DOUBLE_EQ(page.records[1].box.X0, 10);
    EXPECT_EQ(page.records[1].nExtraQuarterTurns, 3);
}

TEST_F(StreamTest, GroupsCountTheirCharacters)
{
    ComplexSubItem base = {};
    base.pText = L"漢字";
    base.pFont = L"CJK";
    base.dFontSize = 10;
    ComplexSubItem annotation = base;
    annotation.pText = L"かんじ";
    annotation.dFontSize = 5;
    // The group points at these local items, which therefore have to stay alive until Lay has
    // returned.
    ComplexRubyGroup ruby{&annotation, 1, &base, 1, 0, 0};
    FlowPiece rubyPiece;
    rubyPiece.kind = FlowPiece::Ruby;
    rubyPiece.nested = &ruby;
    // Base and annotation both count, 2 + 3 characters. With two more on each side the total is 9
    // and the last position 8.
    rubyPiece.nestedChars = 5;
    Make({Words(L"ab"), rubyPiece, Words(L"cd")}, 100, 100);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.chars, 9);
    EXPECT_EQ(page.records.back().nTextPosition, 8);
    EXPECT_EQ(page.records.back().nChar, 'd');
}

TEST_F(StreamTest, EmptyAndUnusableSetups)
{
    Make({}, 100, 100);
    EXPECT_EQ(Lay().result, 3);
    EXPECT_EQ(processor->GetLayoutEnumerator()->GetCharCount(), 0);

    Make({Words(L"abc")}, 100, 0);
    EXPECT_EQ(Lay().result, 4);

    const __MP_BOX rect{0, 0, 100, 100};
    // A processor without a callback can still be created; the refusal comes only with the layout
    // call.
    IStreamBlockProcessor* bare = CreateStreamBlockProcessor(&rect, 0, 0, nullptr, nullptr, &engine);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->LayoutStream(), 4);
    EXPECT_EQ(DestroyStreamBlockProcessor(bare), 1);
    EXPECT_EQ(DestroyStreamBlockProcessor(nullptr), 0);
    // The caller's engine was neither shut down nor deleted.
    EXPECT_EQ(engine.DoneCount(), 0);
}

TEST_F(StreamTest, UnknownFontStopsTheLayout)
{
    FlowPiece piece = Words(L"abc");
    piece.style.fontName = L"Missing";
    Make({piece}, 100, 100);
    EXPECT_EQ(Lay().result, 3);
}

// Returns 1 on each call and so never announces an end, while the run it hands out has no
// characters to advance by.
int EndlessEmptyRuns(void*, StreamLayoutItem* item)
{
    item->nKind = kItemText;
    item->pText = L"";
    item->nTextLength = 0;
    return 1;
}

int EndlessSkippedObjects(void*, StreamLayoutItem* item)
{
    item->nKind = 2;
    return 1;
}

TEST_F(StreamTest, EndlessStreamsEndTheLayout)
{
    const __MP_BOX rect{0, 0, 100, 100};
    int dummy = 0;
    // The layout has to give up by itself on a stream that makes no progress. If that protection
    // broke, this test would hang instead of failing.
    for (ItemCallback callback : {&EndlessEmptyRuns, &EndlessSkippedObjects}) {
        IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &dummy, callback, &engine);
        EXPECT_EQ(p->LayoutStream(), 3);
        DestroyStreamBlockProcessor(p);
    }
}

TEST_F(StreamTest, HostileObjectSizes)
{
    std::vector<StreamLayoutItem> items;
    StreamLayoutItem image;
    image.nKind = kItemObject;
    image.nPlacement = kPlacementBlock;
    image.box = {0, 0, -30, -20};
    items.push_back(image);
    image.box = {0, 0, NAN, 10};
    items.push_back(image);
    image.box = {0, 0, 10, 10};
    // The image variable is reused, so this third item keeps the large margin while the two copies
    // already stored do not.
    image.margins[kMarginRight] = 200;
    items.push_back(image);
    CItemListSource list(items);
    const __MP_BOX rect{0, 0, 100, 100};
    IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &list, &CItemListSource::Callback, &engine);
    // Absolute sizes, nothing for a size that is not a number, and no room
    // beside margins wider than the area.
    EXPECT_EQ(p->LayoutStream(), 5);
    StreamOutputItem r;
    IStreamBlockLayoutEnumerator* e = p->GetLayoutEnumerator();
    ASSERT_TRUE(e->NextChar());
    e->GetCharInfo(&r);
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 30);
    EXPECT_DOUBLE_EQ(r.box.Y1 - r.box.Y0, 20);
    ASSERT_TRUE(e->NextChar());
    e->GetCharInfo(&r);
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 0);
    DestroyStreamBlockProcessor(p);
}

// With no engine passed in, creation and destruction have to work on their own; no layout is run
// here.
TEST_F(StreamTest, OwnFontEngineWhenNoneIsGiven)
{
    const __MP_BOX rect{0, 0, 100, 100};
    int dummy = 0;
    IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &dummy, &EndlessSkippedObjects, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DestroyStreamBlockProcessor(p), 1);
}

} // namespace
