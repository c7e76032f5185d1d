/*
 * Runs small item lists and chapters through the HTML block processor and compares the result
 * code, lines and character records with hand-computed positions. LayOut wraps the items in a list
 * source, the processor pulls them through the source's callback, and Read copies what the
 * enumerator holds into a Result. The fixture keeps the last source and processor as members, so a
 * test can still query the enumerator after LayOut returns. Letters of the test engine are half
 * the font size wide and spaces a quarter, which is where the expected numbers come from.
 */
#include "Engine/Layout/HTML/HTMLBlockProcessor.h"

#include <cfloat>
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

// The box starts at the origin, so its far corner equals the size; the layout supplies the final
// place.
StreamLayoutItem Picture(int position, double width, double height, int placement, int alignment)
{
    StreamLayoutItem item;
    item.nTextPosition = position;
    item.nKind = kItemObject;
    item.box = {0, 0, width, height};
    item.nPlacement = placement;
    item.nBlockAlignment = alignment;
    return item;
}

StreamLayoutItem BlockEnd()
{
    StreamLayoutItem item;
    item.nKind = 2;
    return item;
}

struct Result {
    int result = 0;
    std::vector<StreamOutputItem> records;
    std::vector<StreamLineRecord> lines;
};

class HTMLTest : public ::testing::Test {
protected:
    // Processors come from a factory function, so the smart pointer hands them back to the
    // matching destroy function instead of using delete.
    struct Destroy {
        void operator()(IHTMLBlockProcessor* p) const { DestroyHTMLBlockProcessor(p); }
    };
    using Processor = std::unique_ptr<IHTMLBlockProcessor, Destroy>;

    Processor Make(void* userData, ItemCallback callback, double width = 100, double height = 1000)
    {
        const __MP_BOX rect{0, 0, width, height};
        return Processor(CreateHTMLBlockProcessor(&rect, 0, 0, userData, callback, &engine));
    }
    // Walks the enumerator twice, once by character and once by line, and returns copies that stay
    // usable after the next layout replaces the records. Without an enumerator only the result
    // code is filled in.
    static Result Read(IHTMLBlockProcessor* p, int result)
    {
        Result out;
        out.result = result;
        IHTMLBlockLayoutEnumerator* e = p->GetLayoutEnumerator();
        if (e == nullptr) {
            return out;
        }
        e->Reset();
        while (e->NextChar()) {
            StreamOutputItem r;
            e->GetCharInfo(&r);
            out.records.push_back(r);
        }
        // The character walk has left the cursor at the end, so it has to go back before the line
        // walk.
        e->Reset();
        if (e->GetLineCount() > 0) {
            while (e->NextLine()) {
                StreamLineRecord line;
                e->GetLineInfo(&line);
                out.lines.push_back(line);
            }
        }
        return out;
    }
    // Each call replaces the source and the processor. An enumerator pointer taken before the call
    // belongs to the old processor and must be fetched again afterwards.
    Result LayOut(std::vector<StreamLayoutItem> items, double width = 100, double height = 1000)
    {
        list = std::make_unique<CItemListSource>(std::move(items));
        processor = Make(list.get(), &CItemListSource::Callback, width, height);
        return Read(processor.get(), processor->LayoutHTML());
    }

    // Members are destroyed in reverse order: the processor goes first, while the engine and the
    // list it was given still exist. Keep this order.
    CTestLayoutFontEngine engine;
    std::unique_ptr<CItemListSource> list;
    Processor processor;
};

TEST_F(HTMLTest, NothingDelivered)
{
    const Result r = LayOut({});
    EXPECT_EQ(r.result, 3);
    EXPECT_TRUE(r.records.empty());
    EXPECT_EQ(processor->GetLayoutEnumerator()->GetContentBottom(), 0);
}

TEST_F(HTMLTest, RecordCountIsTheLastLayoutsRecords)
{
    const Result r = LayOut({TextItem(0, L"abc def ghi", 10), BlockEnd(), TextItem(11, L"jkl", 10)}, 40);
    ASSERT_FALSE(r.records.empty());
    IHTMLBlockLayoutEnumerator* e = processor->GetLayoutEnumerator();
    EXPECT_EQ(e->GetRecordCount(), static_cast<int>(r.records.size()));
    // The count does not depend on where the cursor stands, and a new layout
    // replaces it.
    e->Reset();
    e->NextChar();
    EXPECT_EQ(e->GetRecordCount(), static_cast<int>(r.records.size()));
    // LayOut builds a new processor here, so the enumerator is fetched anew below instead of
    // reusing e.
    const Result again = LayOut({TextItem(0, L"a", 10)});
    EXPECT_EQ(processor->GetLayoutEnumerator()->GetRecordCount(), static_cast<int>(again.records.size()));
}

// Margins of neighbouring blocks add up and do not collapse: the first line ends at 10, then 10
// below plus 5 above put the second at 25. Taking only the larger margin would give 20. The
// content ends at 25 + 10 = 35.
TEST_F(HTMLTest, BlockMarginsSeparateBlocks)
{
    StreamLayoutItem first = TextItem(0, L"abc", 10);
    first.margins[kMarginBottom] = 10;
    StreamLayoutItem second = TextItem(3, L"def", 10);
    second.margins[kMarginTop] = 5;
    second.margins[kMarginBottom] = 0;
    const Result r = LayOut({first, BlockEnd(), second});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(r.lines[0].dBottom, 10);
    EXPECT_DOUBLE_EQ(r.lines[1].dTop, 25);
    EXPECT_EQ(r.lines[1].nFirstTextPosition, 3);
    EXPECT_DOUBLE_EQ(processor->GetLayoutEnumerator()->GetContentBottom(), 35);
}

TEST_F(HTMLTest, BlockMarginsNarrowTheLines)
{
    // In a 100 wide area, margins of 7 and 3 start the line at 7. A negative left margin counts as
    // 0, and 60 + 50 leaves no room, so the line starts at 0 again.
    struct Case {
        double left;
        double right;
        double start;
    } cases[] = {{7, 3, 7}, {-7, 3, 0}, {60, 50, 0}};
    for (const Case& c : cases) {
        StreamLayoutItem item = TextItem(0, L"abc", 10);
        item.margins[kMarginLeft] = c.left;
        item.margins[kMarginRight] = c.right;
        const Result r = LayOut({item});
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_DOUBLE_EQ(r.lines[0].dStart, c.start) << c.left;
        EXPECT_DOUBLE_EQ(r.records[0].x, c.start) << c.left;
    }
}

TEST_F(HTMLTest, ChapterThroughTheEpubCallback)
{
    ChapterBox a;
    a.text = L"First paragraph of the chapter.\n";
    a.styleSize = 10;
    ChapterBox b;
    b.text = L"Second.";
    b.styleSize = 20;
    CEpubChapterSource source({a, b}, 72, 1);
    const __MP_BOX zero{};
    Processor p(CreateHTMLBlockProcessor(&zero, 0, 0, &source, &CEpubChapterSource::Callback, &engine));
    // The processor was created with an empty rectangle; the real one is set before the layout and
    // has no bottom, so the chapter cannot run out of room.
    const __MP_BOX rect{0, 0, 100, DBL_MAX};
    p->SetLayoutRect(&rect);
    p->SetLayoutOptions(13);
    p->SetHyphenationLanguage(0);
    const Result r = Read(p.get(), p->LayoutHTML());
    EXPECT_EQ(r.result, 1);
    // "First paragraph of " and "the chapter." at 10, "Second." at 20.
    EXPECT_EQ(p->GetLayoutEnumerator()->GetLineCount(), 3);
    // Two lines of 10 and one of 20 make 40.
    EXPECT_DOUBLE_EQ(p->GetLayoutEnumerator()->GetContentBottom(), 40);
    // The first paragraph has 32 characters with its line feed and the second has 7, so positions
    // run from 0 to 38 and the line feed counts as a character.
    EXPECT_EQ(r.records.back().nTextPosition, 38);
    EXPECT_EQ(p->GetLayoutEnumerator()->GetCharCount(), 39);
    // Laid out again after the item source is rewound: the same result.
    source.Rewind();
    EXPECT_EQ(p->LayoutHTML(), 1);
    EXPECT_EQ(p->GetLayoutEnumerator()->GetLineCount(), 3);
}

TEST_F(HTMLTest, InlinePictureTooBigBecomesABlock)
{
    // One line means the picture stays between "ab" and "cd"; three mean it has a line to itself.
    // The 60 wide picture would fit beside the text, 10 + 60 + 10 = 80 of 100, so the decision
    // does not depend on the room left in the line.
    struct Case {
        double width;
        double height;
        size_t lines;
    } cases[] = {{20, 20, 1}, {20, 40, 3}, {60, 20, 3}};
    for (const Case& c : cases) {
        ChapterBox text;
        text.text = L"ab";
        text.styleSize = 10;
        ChapterBox picture;
        picture.kind = ChapterBox::Picture;
        picture.width = c.width;
        picture.height = c.height;
        ChapterBox more = text;
        more.text = L"cd";
        CEpubChapterSource source({text, picture, more}, 72, 1);
        Processor p = Make(&source, &CEpubChapterSource::Callback);
        const Result r = Read(p.get(), p->LayoutHTML());
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.lines.size(), c.lines) << c.width << "x" << c.height;
        // Two letters, the picture and two letters: becoming a block neither reorders the records
        // nor changes the picture's width.
        ASSERT_EQ(r.records.size(), 5u);
        EXPECT_EQ(r.records[2].nKind, kItemObject);
        EXPECT_DOUBLE_EQ(r.records[2].box.X1 - r.records[2].box.X0, c.width);
    }
}

TEST_F(HTMLTest, FloatAtTheLeft)
{
    StreamLayoutItem text = TextItem(1, L"aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk", 10);
    text.margins[kMarginLeft] = 5;
    const Result r = LayOut({Picture(0, 30, 30, kPlacementFloat, 0), text});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.lines.size(), 5u);
    EXPECT_DOUBLE_EQ(r.lines[0].dEnd, 30);
    EXPECT_EQ(r.lines[0].nBesideCount, 3);
    for (int i = 1; i <= 3; ++i) {
        // The picture's right edge plus the block's left margin.
        EXPECT_DOUBLE_EQ(r.lines[static_cast<size_t>(i)].dStart, 35) << i;
    }
    EXPECT_DOUBLE_EQ(r.lines[4].dStart, 5);
    EXPECT_DOUBLE_EQ(r.lines[4].dTop, 30);
    EXPECT_EQ(r.lines[4].nFirstTextPosition, 46);
}

// Alignment 1 puts the float at the right, from 100 - 30 = 70. The first block takes 10 and the
// second adds its top margin of 2, hence 12, which is still above the float's bottom at 40.
TEST_F(HTMLTest, BlocksBesideAFloatMoveItsTopDown)
{
    StreamLayoutItem first = TextItem(1, L"aa", 10);
    StreamLayoutItem second = TextItem(3, L"bb", 10);
    second.margins[kMarginTop] = 2;
    const Result r = LayOut({Picture(0, 30, 40, kPlacementFloat, 1), first, BlockEnd(), second});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_DOUBLE_EQ(r.lines[0].dStart, 70);
    EXPECT_DOUBLE_EQ(r.lines[1].dTop, 0);
    // Still beside the float, below the first block and its margin.
    EXPECT_DOUBLE_EQ(r.lines[2].dTop, 12);
    EXPECT_DOUBLE_EQ(r.lines[2].dStart, 0);
    EXPECT_LE(r.lines[2].dEnd, 70);
}

// The smallest value is where the line starts, 7, and the largest where it ends, 7 + 5 * 5 = 32.
// Measuring without a rectangle leaves one of 1e7 each way in the processor.
TEST_F(HTMLTest, MeasureReportsTheExtentOfTheLines)
{
    StreamLayoutItem item = TextItem(0, L"Hello", 10);
    item.margins[kMarginLeft] = 7;
    list = std::make_unique<CItemListSource>(std::vector<StreamLayoutItem>{item});
    processor = Make(list.get(), &CItemListSource::Callback);
    double smallest = -1;
    double largest = -1;
    EXPECT_EQ(processor->MeasureHTML(nullptr, &smallest, &largest), 1);
    EXPECT_DOUBLE_EQ(smallest, 7);
    EXPECT_DOUBLE_EQ(largest, 32);
    const __MP_BOX& rect = static_cast<CHTMLBlockProcessor*>(processor.get())->GetLayoutRect();
    EXPECT_EQ(rect.X1, 1e7);
    EXPECT_EQ(rect.Y1, 1e7);
}

// LayoutHTMLEx refuses an empty area with 4, while LayoutHTML does not return that code for it.
// The rewind lets the second call begin at the first item.
TEST_F(HTMLTest, EmptyRectangle)
{
    list = std::make_unique<CItemListSource>(std::vector<StreamLayoutItem>{TextItem(0, L"abc", 10)});
    processor = Make(list.get(), &CItemListSource::Callback, 0, 0);
    EXPECT_EQ(processor->LayoutHTMLEx(nullptr, 0), 4);
    list->Rewind();
    EXPECT_NE(processor->LayoutHTML(), 4);
    // The area is a normal one here, so the 4 comes from the missing callback.
    Processor bare = Make(nullptr, nullptr);
    EXPECT_EQ(bare->LayoutHTML(), 4);
    EXPECT_EQ(DestroyHTMLBlockProcessor(nullptr), 0);
}

// An unknown kind in first place gives 3, the same code as an empty source, although text follows
// it.
TEST_F(HTMLTest, UnknownFirstItemEndsTheLayout)
{
    StreamLayoutItem odd;
    odd.nKind = 9;
    EXPECT_EQ(LayOut({odd, TextItem(1, L"abc", 10)}).result, 3);
    // Later on it is skipped.
    const Result r = LayOut({TextItem(0, L"abc", 10), odd, TextItem(1, L"def", 10)});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.records.size(), 6u);
}

TEST_F(HTMLTest, BlockObjectTooBig)
{
    // Alone: it shrinks to the room; after content: the area is full.
    Result r = LayOut({Picture(0, 50, 2000, kPlacementBlock, 0)});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.records.size(), 1u);
    // Height is cut from 2000 to 1000 and the width follows in proportion, from 50 to 25.
    EXPECT_DOUBLE_EQ(r.records[0].box.Y1, 1000);
    EXPECT_DOUBLE_EQ(r.records[0].box.X1 - r.records[0].box.X0, 25);
    r = LayOut({TextItem(0, L"abc", 10), BlockEnd(), Picture(3, 50, 2000, kPlacementBlock, 0)});
    EXPECT_EQ(r.result, 2);
    StreamLayoutItem wide = Picture(0, 50, 50, kPlacementBlock, 2);
    // Margins of 120 in a 100 wide area give a block object its own code, 5, whereas text in that
    // situation is still laid out.
    wide.margins[kMarginLeft] = 60;
    wide.margins[kMarginRight] = 60;
    EXPECT_EQ(LayOut({wide}).result, 5);
}

// Random chapters with floats, block ends, pictures and groups in an area
// without a bottom: everything is placed and every value is a number.
TEST_F(HTMLTest, RandomChaptersArePlacedWhole)
{
    static const wchar_t* const words[] = {
        L"alpha", L"beta", L"internationalisation", L"中文", L"漢字", L"，", L"。", L"（", L"AV", L"a/b",
        L"x\ny",  L"   "};
    // The fixed seed repeats the same chapters on each run, so the round number in a failure
    // message is enough to find the case again.
    std::mt19937 random(77);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A deque does not move its strings when it grows, so pointers from c_str() stay valid until
    // the layout. A vector could relocate them, and short strings keep their characters inside the
    // object.
    std::deque<std::wstring> texts;
    ComplexSubItem base;
    base.pText = L"漢字";
    base.pFont = L"CJK";
    base.dFontSize = 12;
    ComplexSubItem annotation = base;
    annotation.pText = L"かんじ";
    annotation.dFontSize = 6;
    // Items hold the address of this group, and the group those of base and annotation, so all
    // three are declared outside the loop and outlive the layouts.
    const ComplexRubyGroup ruby{&annotation, 1, &base, 1, 0, 0};
    for (int round = 0; round < 80; ++round) {
        std::vector<StreamLayoutItem> items;
        int position = 0;
        const int count = 3 + pick(20);
        for (int i = 0; i < count; ++i) {
            StreamLayoutItem item;
            // Half of the items are text, one in ten is a block end, three in ten are pictures and
            // one in ten is a ruby group.
            const int kind = pick(10);
            if (kind < 5) {
                std::wstring& text = texts.emplace_back();
                for (int w = 1 + pick(10); w > 0; --w) {
                    text += words[pick(static_cast<int>(sizeof words / sizeof words[0]))];
                    text += L' ';
                }
                item = TextItem(position, text.c_str(), 6 + pick(20), pick(2) == 0 ? L"Serif" : L"CJK");
                for (double& margin : item.margins) {
                    margin = pick(4) == 0 ? -5 : pick(15);
                }
                item.nAlignment = pick(4);
                item.dFirstLineIndent = pick(3);
            } else if (kind == 5) {
                item = BlockEnd();
            } else if (kind < 9) {
                item = Picture(position, 1 + pick(200), 1 + pick(200), pick(3), pick(4));
                item.margins[pick(4)] = pick(20);
                item.nBaselineMode = pick(2);
            } else {
                item.nKind = kItemRuby;
                item.pNested = &ruby;
            }
            item.nTextPosition = position;
            // The running total must equal GetCharCount() after the layout, so one is taken off
            // for a block end.
            position += StreamItemChars(item) + (item.nKind == 2 ? -1 : 0);
            items.push_back(item);
        }
        // The width is 60 to 359 and pictures are up to 200 wide, so some do not fit across the
        // area.
        const Result r = LayOut(items, 60 + pick(300), DBL_MAX);
        ASSERT_EQ(r.result, 1) << "round " << round;
        EXPECT_EQ(processor->GetLayoutEnumerator()->GetCharCount(), position) << "round " << round;
        for (const StreamLineRecord& line : r.lines) {
            ASSERT_TRUE(std::isfinite(line.dTop) && std::isfinite(line.dBottom) && std::isfinite(line.dStart) &&
                        std::isfinite(line.dEnd));
            EXPECT_LE(line.dTop, line.dBottom) << "round " << round;
        }
        for (const StreamOutputItem& record : r.records) {
            ASSERT_TRUE(std::isfinite(record.box.X0) && std::isfinite(record.box.Y1) && std::isfinite(record.x) &&
                        std::isfinite(record.y));
        }
        EXPECT_TRUE(std::isfinite(processor->GetLayoutEnumerator()->GetContentBottom()));
    }
}

// Turns 1 to 3 are quarter turns; other values, such as 4 and -1, give the identity and are not
// wrapped around. The comparison is exact, so entries have to be whole numbers, not rounded sines
// and cosines.
TEST(HTMLEnumerator, RecordMatrix)
{
    CHTMLBlockLayoutEnumerator e;
    StreamOutputItem record;
    struct Case {
        int turns;
        std::vector<double> matrix;
    } cases[] = {
        {0, {1, 0, 0, 1, 0, 0}},  {1, {0, 1, -1, 0, 0, 0}}, {2, {-1, 0, 0, -1, 0, 0}},
        {3, {0, -1, 1, 0, 0, 0}}, {4, {1, 0, 0, 1, 0, 0}},  {-1, {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        double m[6];
        e.GetRecordMatrix(&record, c.turns, m);
        EXPECT_EQ(std::vector<double>(m, m + 6), c.matrix) << c.turns;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
