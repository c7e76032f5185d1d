/*
 * Checks the geometry and string rules that turn separate pieces of text into lines, using
 * hand-made boxes instead of a loaded page. The fragment tests cover same-line and duplicate
 * detection, joining with a space, hyphens at line ends, and boxes after a transform. The range
 * box tests cut part of a run out of its character edges. The piece tests repeat the line rules on
 * plain structs, and the collector test runs them together to build one string with its boxes.
 */
#include "Engine/VELM/Document/TextFragment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace ORVIA_UNITY_ID {

namespace {

// The corners are x0, y0 to x1, y1 with y growing downwards, so a smaller y0 is higher on the
// page. The rotation is in degrees and decides which axis the text runs along.
CXEKTextFragment Fragment(const wchar_t* text, double x0, double y0, double x1, double y1, int rotation = 0)
{
    return CXEKTextFragment(text, CDoubleRect(x0, y0, x1, y1), rotation);
}

XEKTextPiece Piece(const wchar_t* text, double x0, double y0, double x1, double y1, int rotation = 0)
{
    XEKTextPiece piece;
    piece.x0 = x0;
    piece.y0 = y0;
    piece.x1 = x1;
    piece.y1 = y1;
    piece.rotation = rotation;
    piece.text = text;
    return piece;
}

// Rotations 0 and 180 form one class and are compared by their y ranges; 90 and 270 form the other
// and are compared by x. Text of different classes is never on one line here, even where the boxes
// overlap.
TEST(TextFragmentTest, SameLine)
{
    const struct {
        CXEKTextFragment a, b;
        bool same;
    } cases[] = {
        {Fragment(L"abc", 0, 0, 30, 10), Fragment(L"def", 40, 0, 70, 10), true},
        {Fragment(L"abc", 0, 0, 30, 10), Fragment(L"def", 40, 4, 70, 14), true},     // overlap 6 > 5
        {Fragment(L"abc", 0, 0, 30, 10), Fragment(L"def", 40, 12, 70, 22), false},   // next line
        {Fragment(L"abc", 0, 0, 30, 10), Fragment(L"def", 0, 0, 10, 30, 90), false}, // other class
        {Fragment(L"abc", 0, 0, 30, 10), Fragment(L"def", 40, 0, 70, 10, 180), true},
        {Fragment(L"abc", 0, 0, 10, 30, 90), Fragment(L"def", 0, 40, 10, 70, 270), true},
        {Fragment(L"abc", 0, 0, 10, 30, 90), Fragment(L"def", 12, 40, 22, 70, 90), false},
        // Small text on the baseline of big text: the ends are close.
        {Fragment(L"abc", 0, 0, 30, 20), Fragment(L"x", 40, 16, 45, 20), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].a.IsOnSameLine(cases[i].b), cases[i].same) << "case " << i;
}

// A duplicate needs exactly the same text, case included, in nearly the same place. skipLineTest
// drops the demand for a common line: copies 30 units apart vertically then count as duplicates
// because their x ranges agree.
TEST(TextFragmentTest, Duplicates)
{
    const struct {
        CXEKTextFragment a, b;
        bool skipLineTest;
        bool duplicate;
    } cases[] = {
        // A shadow offset by a tenth of the length.
        {Fragment(L"shadow", 0, 0, 60, 10), Fragment(L"shadow", 6, 1, 66, 11), false, true},
        {Fragment(L"shadow", 0, 0, 60, 10), Fragment(L"shadoW", 6, 1, 66, 11), false, false},
        {Fragment(L"shadow", 0, 0, 60, 10), Fragment(L"shadow", 70, 0, 130, 10), false, false},
        {Fragment(L"shadow", 0, 0, 60, 10), Fragment(L"shadow", 0, 30, 60, 40), false, false},
        {Fragment(L"shadow", 0, 0, 60, 10), Fragment(L"shadow", 0, 30, 60, 40), true, true},
        // Ends within 0.35 of the shorter length although the overlap is small.
        {Fragment(L"ab", 0, 0, 100, 10), Fragment(L"ab", 80, 0, 100, 10), false, true},
        {Fragment(L"ab", 0, 0, 10, 100, 90), Fragment(L"ab", 0, 5, 10, 105, 90), false, true},
    };
    // The later fragment is asked about the earlier one, the direction in which a shadow follows
    // its original.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].b.IsDuplicateOf(cases[i].a, cases[i].skipLineTest), cases[i].duplicate) << "case " << i;
}

// The first box is 30 wide for three characters, so one character is 10. A gap of 10 moves the
// right edge from 30 to 40, and a gap of 30 also stops at 40.
TEST(TextFragmentTest, JoinWithSpace)
{
    const struct {
        double nextX0;
        int nextRotation;
        bool joined;
        const wchar_t* text;
        double x1;
    } cases[] = {
        {32, 0, false, L"abc", 30},   // 2 is not above 0.35 x 10
        {40, 0, true, L"abc ", 40},   // the box grows by the gap
        {60, 0, true, L"abc ", 40},   // and by one character at most
        {25, 0, false, L"abc", 30},   // overlapping
        {40, 180, false, L"abc", 30}, // both must read at 0
    };
    for (const auto& c : cases) {
        CXEKTextFragment first = Fragment(L"abc", 0, 0, 30, 10);
        const CXEKTextFragment next = Fragment(L"def", c.nextX0, 0, c.nextX0 + 30, 10, c.nextRotation);
        EXPECT_EQ(first.JoinWithSpace(next), c.joined) << c.nextX0;
        EXPECT_EQ(first.text, c.text);
        EXPECT_DOUBLE_EQ(first.x1, c.x1);
        // The length stays 3 even when a space was appended, so GetTextLength does not count the
        // added space.
        EXPECT_EQ(first.GetTextLength(), 3);
    }
    // Joined once, a fragment answers true and adds nothing more.
    CXEKTextFragment first = Fragment(L"abc", 0, 0, 30, 10);
    const CXEKTextFragment next = Fragment(L"def", 40, 0, 70, 10);
    // After the first join the box ends at 40, just where the next one starts. The gap is gone, so
    // the second true cannot come from measuring it again.
    EXPECT_TRUE(first.JoinWithSpace(next));
    EXPECT_TRUE(first.JoinWithSpace(next));
    EXPECT_EQ(first.text, L"abc ");
}

// Just the middle fragment changes; its neighbours are read to decide. A hyphen goes when a letter
// or digit stands before it and the next text starts with an ASCII letter or digit, so "12-"
// before "3" gives "12". Without a hyphen a space is added between words, but not next to an
// ideograph, after an existing space or to an empty text.
TEST(TextFragmentTest, JoinHyphenated)
{
    const struct {
        const wchar_t* previous; // null: none
        const wchar_t* text;
        const wchar_t* next; // null: none
        const wchar_t* result;
    } cases[] = {
        {nullptr, L"exam-", L"ple", L"exam"},   {nullptr, L"exam-", L"-ple", L"exam-"},
        {nullptr, L"12-", L"-3", L"12-"},       {nullptr, L"12-", L"3", L"12"},
        {nullptr, L"exam-", nullptr, L"exam-"}, {nullptr, L"exam-", L"\u00e9t\u00e9", L"exam-"},
        {L"exam", L"-", L"ple", L""},  // the hyphen alone: the letter before is the previous fragment's
        {nullptr, L"-", L"ple", L"-"}, // nothing before it
        {nullptr, L"word", L"next", L"word "},  {nullptr, L"end.", L"Next", L"end. "},
        {nullptr, L"word", L"\u4e2d", L"word"}, {nullptr, L"\u4e2d", L"next", L"\u4e2d"},
        {nullptr, L"word ", L"next", L"word "}, {nullptr, L"", L"next", L""},
    };
    for (const auto& c : cases) {
        // A null neighbour stands for the start or the end of the text, and the call has to accept
        // it on either side.
        std::unique_ptr<CXEKTextFragment> previous, next;
        if (c.previous != nullptr)
            previous = std::make_unique<CXEKTextFragment>(Fragment(c.previous, 0, 0, 40, 10));
        if (c.next != nullptr)
            next = std::make_unique<CXEKTextFragment>(Fragment(c.next, 0, 20, 30, 30));
        CXEKTextFragment fragment = Fragment(c.text, 50, 0, 100, 10);
        fragment.JoinHyphenated(previous.get(), next.get());
        EXPECT_EQ(fragment.text, c.result) << '"' << c.text << '"';
    }
}

TEST(TextFragmentTest, TransformBoxAndOrdering)
{
    CFloatMatrix matrix;
    matrix.a = 2;
    matrix.d = 2;
    matrix.e = 5;
    matrix.f = 7;
    CXEKTextFragment fragment = Fragment(L"abc", 1, 2, 3, 4);
    fragment.matrix = matrix;
    CDoubleRect box;
    fragment.TransformBox(&box);
    // Each coordinate is doubled and then shifted: x 1 and 3 become 7 and 11, y 2 and 4 become 11
    // and 15.
    EXPECT_EQ(box, CDoubleRect(7, 11, 11, 15));
    // Without a run the range box is the whole box.
    fragment.GetRangeBox(&box, 1, 1);
    EXPECT_EQ(box, CDoubleRect(7, 11, 11, 15));
    const CXEKTextFragment left = Fragment(L"a", 0, 5, 1, 6);
    const CXEKTextFragment right = Fragment(L"b", 2, 1, 3, 2);
    // The comparators take pointers, which suits sorting a list of fragment pointers. "a" is
    // further left but lower, so the two orders disagree about this pair.
    EXPECT_TRUE(CXEKTextFragment::LessByLeft(&left, &right));
    EXPECT_TRUE(CXEKTextFragment::LessByTop(&right, &left));
}

// A laid-out run of four characters, 10 units each from x = 0, with an
// inserted space before character 2 (its width carried by character 1).
struct RangeRun {
    RangeRun()
    {
        run.text = L"abcd";
        run.box[0] = 0;
        run.box[1] = -8;
        run.box[2] = 45;
        run.box[3] = 2;
        // Each entry is the right edge of its character, and the left edge is the entry before it,
        // or the box's left for the first. Character 1 runs from 10 to 25: 10 units of its own and
        // 5 of the inserted space.
        run.charEdges = new double[4]{10, 25, 35, 45};
        run.positionEntries = new std::vector<XEKPositionEntry>{{2, 500, true, 5.0}};
    }
    CXEKTextCode run;
};

// With groups set, the indexes count the inserted space as a character: a, b, space, c, d are 0 to
// 4. So 3 to 4 is "cd" from 25 to 45, and 2 alone is the space from 20 to 25. Ends outside the run
// are clamped and reversed ends are swapped. At 90 and 270 the range goes to the y coordinates,
// and at 180 and 270 its two ends change places.
TEST(TextFragmentTest, RangeBox)
{
    RangeRun data;
    const struct {
        int rotation, from, to;
        bool groups;
        CDoubleRect box;
    } cases[] = {
        {0, -1, 99, false, CDoubleRect(0, -8, 45, 2)}, // whole run
        {0, -1, 99, true, CDoubleRect(0, -8, 45, 2)},
        {0, 1, 2, false, CDoubleRect(10, -8, 35, 2)},
        {0, 2, 1, false, CDoubleRect(10, -8, 35, 2)}, // reversed ends
        {0, 0, 0, false, CDoubleRect(0, -8, 10, 2)},
        {0, 3, 4, true, CDoubleRect(25, -8, 45, 2)}, // "cd" after the inserted space
        {0, 0, 2, true, CDoubleRect(0, -8, 25, 2)},  // ends on the inserted space
        {0, 2, 2, true, CDoubleRect(20, -8, 25, 2)}, // the space alone
        {180, 1, 2, false, CDoubleRect(35, -8, 10, 2)},
        {90, 1, 1, false, CDoubleRect(0, 10, 45, 25)},
        {270, 1, 1, false, CDoubleRect(0, 25, 45, 10)},
    };
    for (const auto& c : cases) {
        CDoubleRect box;
        XEKGetTextRangeBox(&box, &data.run, c.rotation, c.from, c.to, c.groups);
        EXPECT_EQ(box, c.box) << c.rotation << ' ' << c.from << ' ' << c.to << ' ' << c.groups;
    }
    // A run never laid out gives its box.
    CXEKTextCode bare;
    bare.text = L"ab";
    bare.box[2] = 7;
    CDoubleRect box;
    XEKGetTextRangeBox(&box, &bare, 0, 0, 0, true);
    EXPECT_EQ(box, CDoubleRect(0, 0, 7, 0));
}

// The gap is measured in reading direction, so at 180 the following piece lies to the left and at
// 270 it lies above. For boxes 10 high, a gap of 2 is near and not wide, 10 is both, and 30 is
// wide but no longer near.
TEST(TextFragmentTest, PieceLineTests)
{
    const struct {
        XEKTextPiece a, b;
        bool same, near, wide;
    } cases[] = {
        {Piece(L"abc", 0, 0, 30, 10), Piece(L"def", 32, 0, 62, 10), true, true, false},
        {Piece(L"abc", 0, 0, 30, 10), Piece(L"def", 40, 0, 70, 10), true, true, true},
        {Piece(L"abc", 0, 0, 30, 10), Piece(L"def", 60, 0, 90, 10), true, false, true},
        {Piece(L"abc", 30, 0, 60, 10, 180), Piece(L"def", 0, 0, 26, 10, 180), true, true, true},
        {Piece(L"abc", 0, 0, 10, 30, 90), Piece(L"def", 0, 31, 10, 61, 90), true, true, false},
        {Piece(L"abc", 0, 40, 10, 70, 270), Piece(L"def", 0, 0, 10, 30, 270), true, true, true},
        {Piece(L"abc", 0, 0, 30, 10), Piece(L"def", 0, 20, 30, 30), false, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Starting near at true and wide at false means that a row expecting the opposite passes
        // only if the function wrote the value.
        bool near = true, wide = false;
        EXPECT_EQ(XEKTextPieceIsOnSameLine(cases[i].a, cases[i].b, &near, &wide), cases[i].same) << i;
        EXPECT_EQ(near, cases[i].near) << i;
        EXPECT_EQ(wide, cases[i].wide) << i;
    }
    EXPECT_TRUE(XEKTextPieceIsDuplicateOf(Piece(L"ab", 0, 0, 20, 10), Piece(L"ab", 2, 1, 22, 11), false));
    EXPECT_FALSE(XEKTextPieceIsDuplicateOf(Piece(L"ab", 0, 0, 20, 10), Piece(L"ab", 0, 20, 20, 30), false));
    EXPECT_TRUE(XEKTextPieceIsDuplicateOf(Piece(L"ab", 0, 0, 20, 10), Piece(L"ab", 0, 20, 20, 30), true));
}

TEST(TextFragmentTest, CollectorBuildText)
{
    XEKTextCollector collector;
    // The outputs start with wrong values, so the checks below prove that an empty collector
    // succeeds and still resets all four.
    const XEKTextBox* boxes = reinterpret_cast<const XEKTextBox*>(&collector);
    int count = -1, length = -1;
    const wchar_t* text = L"stale";
    EXPECT_EQ(collector.BuildText(&boxes, &count, &text, &length, true, true, true), 0);
    EXPECT_EQ(boxes, nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(length, 0);

    // Refills the collector before a build, so no row depends on what the previous build did to
    // the pieces. The second "abc" is a shadow 3 to the right and 1 below the first, "def" follows
    // on the same line and "gh" starts the next.
    const auto fill = [&] {
        collector.pieces.clear();
        for (const XEKTextPiece& p : {Piece(L"abc", 0, 0, 30, 10), Piece(L"abc", 3, 1, 33, 11),
                                      Piece(L"def", 40, 0, 70, 10), Piece(L"gh", 0, 20, 20, 30)})
            collector.pieces.push_back(std::make_unique<XEKTextPiece>(p));
    };
    // space adds a blank at the wide gap before "def" and, without breaks, at the line end as
    // well. breaks puts a newline between the lines and none after the last. merge gives a box per
    // line, here 2, instead of one per kept piece, here 3.
    const struct {
        bool space, breaks, merge;
        const wchar_t* text;
        int boxes;
    } cases[] = {
        {false, false, true, L"abcdefgh", 2},
        {true, false, true, L"abc def gh", 2},
        {true, true, false, L"abc def\ngh", 3},
        {false, true, false, L"abcdef\ngh", 3},
    };
    for (const auto& c : cases) {
        fill();
        ASSERT_EQ(collector.BuildText(&boxes, &count, &text, &length, c.space, c.breaks, c.merge), 0);
        // The length here leaves out any terminator, unlike the one the page's GetText reports.
        EXPECT_EQ(std::wstring(text, static_cast<size_t>(length)), c.text);
        EXPECT_EQ(count, c.boxes);
    }
    fill();
    ASSERT_EQ(collector.BuildText(&boxes, &count, &text, &length, false, false, true), 0);
    ASSERT_EQ(count, 2);
    // The shadow is skipped: the merged box is that of "abc" and "def".
    EXPECT_DOUBLE_EQ(boxes[0].left, 0);
    EXPECT_DOUBLE_EQ(boxes[0].right, 70);
    // The shadow reaches down to 11, so a bottom of 10 shows that its box was not merged in.
    EXPECT_DOUBLE_EQ(boxes[0].bottom, 10);
    EXPECT_DOUBLE_EQ(boxes[1].top, 20);
    collector.Clear();
    EXPECT_TRUE(collector.pieces.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
