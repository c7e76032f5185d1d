/*
 * Runs the stream layout processor on flows of text, images and nested groups, and checks the
 * placed characters, the lines and the result code of each pass. Pieces go into a flow source, the
 * processor pulls items from it through a callback, and an enumerator hands back what was placed.
 * A flow longer than one area is laid out by restarting the source at the sum of the character
 * counts so far, for as long as the result is 2. The fixture wraps this path for the fixed
 * examples, some tests supply their own callbacks, and the last test paginates seeded random
 * flows.
 */
#include "Engine/Layout/Stream/StreamBlockProcessor.h"

#include <cmath>
#include <deque>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "Engine/Layout/Stream/StreamItemFeed.h"
#include "support/fonts/LayoutDoubles.h"

namespace ORVIA_UNITY_ID {

using namespace layouttest;

namespace {

// Flow pieces at 72 dpi and scale 1, so that points are drawing units.
FlowPiece Words(const std::wstring& text, double sizePt = 10)
{
    FlowPiece piece;
    piece.text = text;
    piece.style.sizePt = sizePt;
    // Both indents are cleared so that a first line starts at 0 like the others; the expected x
    // values and line breaks below depend on it.
    piece.paragraph.firstLineIndent = 0;
    piece.style.firstLineIndent = 0;
    return piece;
}

// As the tests here show, placement 0 floats the image with text beside it and placement 1 gives
// it a line of its own. Alignment 0 is left, 1 right, 2 centred and 3 left with the margin kept.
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

// A copy of what one pass produced, so that a measured page can still be compared after the same
// processor has run again.
struct Page {
    // In these tests 1 means the flow ended, 2 that the area is full and more remains, 3 that an
    // empty, endless or unknown-font flow stopped the pass, 4 that the area or source is unusable,
    // and 5 that margins leave an object no room.
    int result = 0;
    std::vector<StreamOutputItem> records;
    std::vector<StreamLineRecord> lines;
    int chars = 0;
};

class StreamTest : public ::testing::Test {
protected:
    // Must run before Lay, and may be called again within a test to replace both source and
    // processor. The assertion on the processor leaves only this helper when it fails, not the
    // calling test.
    void Make(std::vector<FlowPiece> pieces, double width, double height, int writingMode = 0)
    {
        source = std::make_unique<CVelmFlowSource>(std::move(pieces), 72, 1, width, height);
        const __MP_BOX rect{0, 0, width, height};
        // The processor gets plain pointers to the source and the engine, so both have to stay
        // alive while it lays out.
        processor.reset(CreateStreamBlockProcessor(&rect, 0, 0, source.get(), &CVelmFlowSource::Callback, &engine));
        ASSERT_NE(processor, nullptr);
        processor->SetWritingMode(writingMode);
    }
    // Lays out one area starting at the given character of the flow. With measure set, the page
    // has records and a count but no lines, which the pagination test relies on.
    Page Lay(int offset = 0, bool measure = false, bool fresh = true)
    {
        // A pass consumes items from the source, so laying out the same area a second time needs
        // the source put back to the same offset first.
        source->Restart(offset);
        Page page;
        page.result = processor->LayoutStreamEx(&fresh, measure);
        IStreamBlockLayoutEnumerator* e = processor->GetLayoutEnumerator();
        // Without an enumerator there is nothing to copy, and the page carries only the result
        // code.
        if (e == nullptr) {
            return page;
        }
        page.chars = e->GetCharCount();
        // The characters and the lines are walked separately, each from a fresh Reset.
        e->Reset();
        while (e->NextChar()) {
            StreamOutputItem r;
            e->GetCharInfo(&r);
            page.records.push_back(r);
        }
        e->Reset();
        if (e->GetLineCount() > 0) {
            while (e->NextLine()) {
                StreamLineRecord line;
                e->GetLineInfo(&line);
                page.lines.push_back(line);
            }
        }
        return page;
    }

    // The processor comes from a factory function and has to go back through its matching destroy
    // function, not through delete.
    struct Destroy {
        void operator()(IStreamBlockProcessor* p) const { DestroyStreamBlockProcessor(p); }
    };
    // Members are destroyed in reverse order, so the processor goes first, while the source and
    // the engine it points to still exist. Keep it declared last.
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
    EXPECT_DOUBLE_EQ(page.records[6].x, 27.5);
    EXPECT_DOUBLE_EQ(page.records[6].y, 8);
    ASSERT_EQ(page.lines.size(), 1u);
    EXPECT_DOUBLE_EQ(page.lines[0].dTop, 0);
    EXPECT_DOUBLE_EQ(page.lines[0].dBottom, 10);
    EXPECT_DOUBLE_EQ(page.lines[0].dEnd, 52.5);
}

// A word is 20 wide and a space 2.5, so two words (42.5) fit in 50 and a third (65) does not.
// Thirteen words make seven lines, and at three lines an area that gives three pages.
TEST_F(StreamTest, PagesRestartWhereTheLastOneStopped)
{
    Make({Words(L"aaaa bbbb cccc dddd eeee "), Words(L"ffff gggg hhhh iiii jjjj kkkk llll mmmm")}, 50, 35);
    int offset = 0;
    int pages = 0;
    int result = 2;
    // The page limit ends the loop if the result never leaves 2; the result check after the loop
    // then fails.
    while (result == 2 && pages < 10) {
        const Page measured = Lay(offset, true);
        const Page drawn = Lay(offset, false);
        result = measured.result;
        EXPECT_EQ(drawn.result, measured.result);
        EXPECT_EQ(drawn.chars, measured.chars);
        EXPECT_TRUE(measured.lines.empty());
        EXPECT_EQ(measured.records.size(), static_cast<size_t>(measured.chars));
        // An empty page would leave the offset where it is and repeat forever, and the next check
        // reads the first record, so the test stops here.
        ASSERT_GT(measured.chars, 0);
        EXPECT_EQ(drawn.records.front().nTextPosition, offset);
        // Three lines of ten fit in 35.
        EXPECT_LE(drawn.lines.size(), 3u);
        offset += measured.chars;
        ++pages;
    }
    EXPECT_EQ(result, 1);
    EXPECT_EQ(offset, source->TotalChars());
    EXPECT_EQ(pages, 3);
}

// Beside the float 70 units remain, room for three words (65) but not four (87.5). The tops 0, 10
// and 20 lie beside an image 30 high, so nine words go there and the tenth goes below.
TEST_F(StreamTest, FloatAtTheRightWithTextBesideAndBelow)
{
    Make({Image(30, 30, 0, 1), Words(L"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj")}, 100, 1000);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    ASSERT_EQ(page.lines.size(), 5u);
    // The float is reported as a line of its own, ahead of the text lines, and holds the count of
    // lines set beside it.
    EXPECT_DOUBLE_EQ(page.lines[0].dStart, 70);
    EXPECT_DOUBLE_EQ(page.lines[0].dEnd, 100);
    EXPECT_EQ(page.lines[0].nBesideCount, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_LE(page.lines[static_cast<size_t>(i)].dEnd, 70) << i;
        EXPECT_LT(page.lines[static_cast<size_t>(i)].dTop, 30) << i;
    }
    // Under the float the text takes the full width again.
    EXPECT_DOUBLE_EQ(page.lines[4].dTop, 30);
    // The image takes one text position and the nine words before this line take five each with
    // their spaces: 1 + 45 = 46. The last letter is then at 49.
    EXPECT_EQ(page.lines[4].nFirstTextPosition, 46);
    EXPECT_EQ(page.records.back().nChar, 'j');
    EXPECT_EQ(page.records.back().nTextPosition, 49);
    EXPECT_EQ(page.chars, source->TotalChars());
}

// The text starts at the float's right edge, 30, and its 42.5 units fit the remaining 70 on a
// single line.
TEST_F(StreamTest, FloatAtTheLeft)
{
    Make({Image(30, 30, 0, 0), Words(L"aaaa bbbb")}, 100, 1000);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(page.lines[1].dStart, 30);
    EXPECT_EQ(page.lines[0].nBesideCount, 1);
}

// After a line of text the image does not shrink to the 40 units left. The pass ends with result 2
// and three characters, leaving the image for the next area.
TEST_F(StreamTest, ImageTallerThanTheArea)
{
    Make({Words(L"abc"), Image(20, 80, 1, 0)}, 100, 50);
    Page page = Lay();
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
    // The width shrinks by the same factor as the height: 50 / 80 = 0.625, and 20 * 0.625 = 12.5.
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 12.5);
    DestroyStreamBlockProcessor(p);
}

TEST_F(StreamTest, BlockObjectAlignment)
{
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

// The image's line begins at 10, right under the text, and its top margin of 5 puts the box at 15.
// The box ends at 15 + 20 = 35, from where the spacing to the next text is counted.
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
    EXPECT_DOUBLE_EQ(page.lines[1].dTop, 10);
    EXPECT_DOUBLE_EQ(page.records[3].box.Y0, 15);
    // The larger of the object's bottom margin (12) and the group's own
    // spacing (1.5 of 10).
    EXPECT_DOUBLE_EQ(page.lines[2].dTop, 35 + 15);
}

// The box is in layout coordinates, where the line direction runs down the page, so the 30 by 20
// image takes 20 along the line and 30 across it. The quarter turns keep the picture upright once
// the page matrix is applied.
TEST_F(StreamTest, VerticalBlockImage)
{
    Make({Image(30, 20, 1, 0)}, 200, 300, 1);
    const Page page = Lay();
    ASSERT_EQ(page.records.size(), 1u);
    const StreamOutputItem& r = page.records[0];
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 20);
    EXPECT_DOUBLE_EQ(r.box.Y1 - r.box.Y0, 30);
    EXPECT_EQ(r.nExtraQuarterTurns, 3);
    double m[6];
    processor->GetLayoutEnumerator()->GetMatrix(m);
    // In the usual a, b, c, d, e, f order this maps (x, y) to (200 - y, x): lines run downwards
    // and follow one another leftwards from the right edge of an area 200 wide.
    EXPECT_EQ(std::vector<double>(m, m + 6), (std::vector<double>{0, 1, -1, 0, 200, 0}));
}

TEST_F(StreamTest, VerticalTextRunsDownTheArea)
{
    // 300 high and 100 wide: lines 300 long, 10 of them across.
    Make({Words(L"中文字")}, 100, 300, 1);
    const Page page = Lay();
    ASSERT_EQ(page.records.size(), 3u);
    // The second character starts one full size, 10, further along the line; in layout coordinates
    // that is x, even though the line runs down the page.
    EXPECT_DOUBLE_EQ(page.records[1].box.X0, 10);
    EXPECT_EQ(page.records[1].nExtraQuarterTurns, 3);
}

// A ruby group counts both its base and its annotation: 2 + 3 = 5 characters. With two letters on
// each side that makes 9, so the final 'd' sits at position 8.
TEST_F(StreamTest, GroupsCountTheirCharacters)
{
    ComplexSubItem base = {};
    base.pText = L"漢字";
    base.pFont = L"CJK";
    base.dFontSize = 10;
    ComplexSubItem annotation = base;
    annotation.pText = L"かんじ";
    annotation.dFontSize = 5;
    // The group and the piece only point at these locals, so they must live until the layout is
    // done.
    ComplexRubyGroup ruby{&annotation, 1, &base, 1, 0, 0};
    FlowPiece rubyPiece;
    rubyPiece.kind = FlowPiece::Ruby;
    rubyPiece.nested = &ruby;
    // Given by hand here and needed to match the processor's own count, or the positions after the
    // group would not agree with the source.
    rubyPiece.nestedChars = 5;
    Make({Words(L"ab"), rubyPiece, Words(L"cd")}, 100, 100);
    const Page page = Lay();
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.chars, 9);
    EXPECT_EQ(page.records.back().nTextPosition, 8);
    EXPECT_EQ(page.records.back().nChar, 'd');
}

// An empty flow gives 3 and still has an enumerator, with a count of 0. An area without height, or
// a processor without source and callback, gives 4; in the latter case creation itself still
// succeeds.
TEST_F(StreamTest, EmptyAndUnusableSetups)
{
    Make({}, 100, 100);
    EXPECT_EQ(Lay().result, 3);
    EXPECT_EQ(processor->GetLayoutEnumerator()->GetCharCount(), 0);

    Make({Words(L"abc")}, 100, 0);
    EXPECT_EQ(Lay().result, 4);

    const __MP_BOX rect{0, 0, 100, 100};
    IStreamBlockProcessor* bare = CreateStreamBlockProcessor(&rect, 0, 0, nullptr, nullptr, &engine);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->LayoutStream(), 4);
    EXPECT_EQ(DestroyStreamBlockProcessor(bare), 1);
    EXPECT_EQ(DestroyStreamBlockProcessor(nullptr), 0);
    // The caller's engine was neither shut down nor deleted.
    EXPECT_EQ(engine.DoneCount(), 0);
}

// A missing font gives the same code as an empty flow, so the result alone does not tell the two
// apart.
TEST_F(StreamTest, UnknownFontStopsTheLayout)
{
    FlowPiece piece = Words(L"abc");
    piece.style.fontName = L"Missing";
    Make({piece}, 100, 100);
    EXPECT_EQ(Lay().result, 3);
}

// Reports success on every call and never signals an end, so the processor itself has to give up.
// The text is a literal and stays valid after the call returns.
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
    // Neither callback looks at its first argument, so the address of any object will do as the
    // source.
    int dummy = 0;
    for (ItemCallback callback : {&EndlessEmptyRuns, &EndlessSkippedObjects}) {
        IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &dummy, callback, &engine);
        EXPECT_EQ(p->LayoutStream(), 3);
        DestroyStreamBlockProcessor(p);
    }
}

// The items are copied as they are pushed, so one variable serves for all three and the wide
// margin affects only the last.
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
    // The two objects placed before the pass failed can still be read from the enumerator.
    ASSERT_TRUE(e->NextChar());
    e->GetCharInfo(&r);
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 30);
    EXPECT_DOUBLE_EQ(r.box.Y1 - r.box.Y0, 20);
    ASSERT_TRUE(e->NextChar());
    e->GetCharInfo(&r);
    EXPECT_DOUBLE_EQ(r.box.X1 - r.box.X0, 0);
    DestroyStreamBlockProcessor(p);
}

TEST_F(StreamTest, OwnFontEngineWhenNoneIsGiven)
{
    const __MP_BOX rect{0, 0, 100, 100};
    int dummy = 0;
    IStreamBlockProcessor* p = CreateStreamBlockProcessor(&rect, 0, 0, &dummy, &EndlessSkippedObjects, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DestroyStreamBlockProcessor(p), 1);
}

// Random flows of every kind of piece, paginated in both writing modes:
// every area ends, measuring and drawing agree, the counts of the areas add
// up to the whole flow, and every position is a number.
TEST(StreamRandomFlows, PaginateWholeFlows)
{
    static const wchar_t* const words[] = {L"alpha", L"beta",     L"internationalisation",
                                           L"中文",  L"漢字かな", L"，",
                                           L"。",    L"（",       L"）",
                                           L"“引”",  L"AV",       L"—",
                                           L"123",   L"a/b",      L"\t",
                                           L"x\ny"};
    // Pieces and groups keep raw pointers into these containers. Adding at the end of a deque
    // leaves existing elements in place, whereas a growing vector would move its strings and leave
    // pointers to short ones dangling.
    std::deque<std::wstring> texts;
    std::deque<std::vector<ComplexSubItem>> runs;
    std::deque<ComplexRubyGroup> rubies;
    std::deque<ComplexUprightGroup> uprights;
    std::deque<ComplexEmbeddedBlock> blocks;
    CTestLayoutFontEngine engine;
    // The fixed seed repeats the same flows on every run, so a round number in a failure message
    // is enough to find the flow again. Adding or removing a pick changes all that follows.
    std::mt19937 random(20240611);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto subRun = [&](const wchar_t* text, double size) {
        ComplexSubItem sub;
        sub.pText = texts.emplace_back(text).c_str();
        sub.pFont = pick(2) == 0 ? L"Serif" : L"CJK";
        sub.dFontSize = size;
        return sub;
    };
    for (int round = 0; round < 100; ++round) {
        std::vector<FlowPiece> pieces;
        const int count = 5 + pick(25);
        for (int i = 0; i < count; ++i) {
            FlowPiece piece;
            piece.style.sizePt = 6 + pick(25);
            piece.style.fontName = pick(2) == 0 ? L"Serif" : L"CJK";
            piece.paragraph.firstLineIndent = pick(3);
            piece.paragraph.alignment = pick(4);
            piece.paragraph.lineSpacing = 0.5 + pick(4) * 0.5;
            piece.paragraph.paraSpacing = pick(3) * 0.5;
            piece.style.paraSpacing = pick(2) * 0.5;
            const int kind = pick(12);
            // Half of the draws are text (0 to 5); breaks, images, ruby and upright groups get one
            // value each, and embedded blocks get the last two.
            if (kind < 6) {
                const int n = 1 + pick(12);
                for (int w = 0; w < n; ++w) {
                    piece.text += words[pick(static_cast<int>(sizeof words / sizeof words[0]))];
                    piece.text += pick(3) == 0 ? L"" : L" ";
                }
                piece.style.superscript = pick(8) == 0;
            } else if (kind == 6) {
                piece.kind = FlowPiece::Break;
            } else if (kind == 7) {
                piece.kind = FlowPiece::Image;
                piece.width = 1 + pick(150);
                piece.height = 1 + pick(150);
                piece.placement = pick(3);
                piece.style.alignment = pick(4);
                piece.margins[pick(4)] = pick(12);
                piece.turnsWithLine = pick(2) == 0;
            } else {
                StreamLayoutItem probe;
                if (kind == 8) {
                    runs.push_back({subRun(L"漢字", 10 + pick(10))});
                    runs.push_back({subRun(L"かんじ", 5 + pick(5))});
                    // Taken only after both runs are pushed: the base is the last but one and the
                    // annotation the last, while the group lists the annotation first.
                    const auto& base = runs[runs.size() - 2];
                    const auto& text = runs.back();
                    rubies.push_back({text.data(), 1, base.data(), 1, pick(6), pick(2)});
                    piece.kind = FlowPiece::Ruby;
                    piece.nested = &rubies.back();
                    probe.nKind = kItemRuby;
                } else if (kind == 9) {
                    runs.push_back({subRun(pick(2) == 0 ? L"12" : L"ABC", 8 + pick(10))});
                    uprights.push_back({runs.back().data(), 1, static_cast<uint8_t>(pick(2))});
                    piece.kind = FlowPiece::Upright;
                    piece.nested = &uprights.back();
                    probe.nKind = kItemUpright;
                } else {
                    ComplexSubItem image;
                    image.nKind = kItemObject;
                    image.pFont = L"Serif";
                    image.dFontSize = 10;
                    image.box = {0, 0, 8, 8};
                    runs.push_back({subRun(L"AAAA BBBB CC", 8 + pick(8)), image, subRun(L"中文字。", 10)});
                    blocks.push_back({runs.back().data(), 3, 2 + pick(2), 0});
                    piece.kind = FlowPiece::Embedded;
                    piece.nested = &blocks.back();
                    probe.nKind = kItemEmbedded;
                }
                probe.pNested = piece.nested;
                // The count comes from the same group the processor will receive; the final
                // comparison with the source's total needs the two to agree.
                piece.nestedChars = StreamItemChars(probe);
            }
            pieces.push_back(piece);
        }
        const double width = 40 + pick(260);
        const double height = 30 + pick(370);
        const int mode = pick(2);
        // Setting DUMP_FLOW to a round number prints that round's flow. Printing draws nothing
        // from the generator, so the flows stay the same; a value that is not a number counts as
        // round 0.
        if (getenv("DUMP_FLOW") != nullptr && round == atoi(getenv("DUMP_FLOW"))) {
            printf("area %g x %g mode %d\n", width, height, mode);
            for (const FlowPiece& fp : pieces) {
                printf("kind %d size %g font %s chars %d placement %d align %d w %g h %g indent %g palign %d ls %g ps "
                       "%g sup %d text [",
                       fp.kind, fp.style.sizePt, fp.style.fontName == L"CJK" ? "CJK" : "Serif", fp.nestedChars,
                       fp.placement, fp.style.alignment, fp.width, fp.height, fp.paragraph.firstLineIndent,
                       fp.paragraph.alignment, fp.paragraph.lineSpacing, fp.paragraph.paraSpacing,
                       fp.style.superscript);
                for (wchar_t c : fp.text)
                    printf(c < 128 ? "%c" : "<%04X>", (int)c);
                printf("]\n");
            }
        }
        // In vertical mode lines run along the area's height, so the source gets the two sides
        // swapped while the processors keep the real rectangle.
        CVelmFlowSource source(pieces, 72, 1, mode == 0 ? width : height, mode == 0 ? height : width);
        // One processor measures and one draws: the record an item callback
        // fills is never reset, so each pass keeps its own history.
        const __MP_BOX rect{0, 0, width, height};
        IStreamBlockProcessor* measurer =
            CreateStreamBlockProcessor(&rect, 0, 0, &source, &CVelmFlowSource::Callback, &engine);
        IStreamBlockProcessor* drawer =
            CreateStreamBlockProcessor(&rect, 0, 0, &source, &CVelmFlowSource::Callback, &engine);
        const unsigned options = static_cast<unsigned>(pick(16));
        const int punctuation = pick(3);
        if (getenv("DUMP_FLOW") != nullptr && round == atoi(getenv("DUMP_FLOW"))) {
            printf("options %u punctuation %d\n", options, punctuation);
        }
        // Both processors need identical settings, or their page breaks could differ for reasons
        // other than measuring against drawing.
        for (IStreamBlockProcessor* p : {measurer, drawer}) {
            p->SetWritingMode(mode);
            p->SetLayoutOptions(options);
            p->SetPunctuationMode(punctuation);
        }
        int offset = 0;
        int result = 2;
        int pages = 0;
        while (result == 2 && pages < 2000) {
            source.Restart(offset);
            // Drawn once per page and given to both passes, since they are expected to agree only
            // on equal input.
            const bool fresh = pick(2) == 0;
            result = measurer->LayoutStreamEx(&fresh, true);
            const int measured = measurer->GetLayoutEnumerator()->GetCharCount();
            // Both processors read from the one source, so it has to return to the page's start
            // before the second pass.
            source.Restart(offset);
            const int drawnResult = drawer->LayoutStreamEx(&fresh, false);
            IStreamBlockLayoutEnumerator* e = drawer->GetLayoutEnumerator();
            ASSERT_EQ(drawnResult, result) << "round " << round << " page " << pages;
            ASSERT_EQ(e->GetCharCount(), measured) << "round " << round << " page " << pages;
            ASSERT_TRUE(result == 1 || result == 2) << "round " << round << " result " << result;
            // Result 2 promises more pages, so the page must have taken at least one character;
            // otherwise the offset would stand still until the page limit.
            ASSERT_TRUE(result == 1 || measured > 0) << "round " << round << " page " << pages;
            e->Reset();
            while (e->NextChar()) {
                StreamOutputItem r;
                e->GetCharInfo(&r);
                ASSERT_TRUE(std::isfinite(r.box.X0) && std::isfinite(r.box.X1) && std::isfinite(r.box.Y0) &&
                            std::isfinite(r.box.Y1) && std::isfinite(r.x) && std::isfinite(r.y));
                // Positions count from the start of the whole flow, not of the page, and must lie
                // within the characters this page took: from offset up to, but not including,
                // offset + measured.
                ASSERT_GE(r.nTextPosition, offset);
                ASSERT_LT(r.nTextPosition, offset + measured);
            }
            offset += measured;
            ++pages;
        }
        EXPECT_EQ(result, 1) << "round " << round;
        // The page counts have to add up to the flow exactly, which shows that no character was
        // dropped or counted twice between areas.
        EXPECT_EQ(offset, source.TotalChars()) << "round " << round;
        DestroyStreamBlockProcessor(measurer);
        DestroyStreamBlockProcessor(drawer);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
