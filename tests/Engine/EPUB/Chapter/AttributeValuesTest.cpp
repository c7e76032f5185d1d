/*
 * Checks the functions that turn the text of HTML and SVG attributes into numbers, enums and
 * lists. Most tests walk a table of input and expected result. Lists are first flattened into one
 * string, so a single comparison covers count, order and values, and a failure prints the whole
 * list. Several outputs start from a value that no row expects, which tells a result that was
 * written from one that was left alone. Attribute lists are arrays of alternating names and values
 * closed by a null pointer.
 */
#include "Engine/EPUB/Chapter/AttributeValues.h"

#include <gtest/gtest.h>

#include <string>

#include "../Style/StyleFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Lengths and colours are read through the vocabulary: the engine runs.
class AttributeValuesTest : public EpubBookTest {};

// Writes each length as its unit number, a colon and its text, joined by commas, so two lengths
// that differ only in unit still compare as different.
std::string Lengths(const std::vector<EPKLength>& list)
{
    std::string out;
    for (const EPKLength& length : list)
        out += (out.empty() ? "" : ",") + std::to_string(length.Unit) + ":" + StyleText::Length(length);
    return out;
}

// Writes each command as its operation number and two coordinates, separated by spaces. With %g
// whole numbers print without a decimal point, and even the longest int and two doubles fit in the
// 64 bytes.
std::string Commands(const std::vector<EPKPathCommand>& commands)
{
    std::string out;
    for (const EPKPathCommand& c : commands) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s%d(%g,%g)", out.empty() ? "" : " ", c.operation, c.a, c.b);
        out += buffer;
    }
    return out;
}

TEST_F(AttributeValuesTest, FramesetLayouts)
{
    const wchar_t* colsOnly[] = {L"cols", L"25%, *", nullptr};
    auto layout = ReadFramesetLayout(colsOnly);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(Lengths(layout->columns), "6:25%,0:0?");
    EXPECT_TRUE(layout->rows.empty());

    // Upper case on purpose: attribute names match in any case.
    const wchar_t* rowsOnly[] = {L"ROWS", L"100,200", nullptr};
    layout = ReadFramesetLayout(rowsOnly);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(Lengths(layout->rows), "2:100,2:200");

    // An empty value and one holding just a comma and spaces yield no lengths, and a layout
    // without lengths is reported as null, the same as having no attributes.
    const wchar_t* empty[] = {L"cols", L"", L"rows", L" , ", nullptr};
    EXPECT_EQ(ReadFramesetLayout(empty), nullptr);
    EXPECT_EQ(ReadFramesetLayout(nullptr), nullptr);
}

TEST_F(AttributeValuesTest, AspectRatios)
{
    // Min, mid and max read as 1, 2 and 3, and "none" as 0. The keywords are case-sensitive:
    // "xmidymid" falls to 0,0 and "Slice" does not set slice, while a second space before "slice"
    // does no harm.
    const struct {
        const wchar_t* value;
        int x, y;
        bool slice;
    } kCases[] = {
        {L"xMidYMid slice", 2, 2, true}, {L"xMinYMax meet", 1, 3, false}, {L"none", 0, 0, false},
        {L"xMinYMin", 1, 1, false},      {L"xmidymid", 0, 0, false},      {L"xMaxYMid  slice", 3, 2, true},
        {L"xMinYMin Slice", 1, 1, false},
    };
    for (const auto& c : kCases) {
        EPKSvgViewport viewport;
        // No row expects 9, so an alignment that was not written shows up.
        viewport.alignX = 9;
        ReadAspectRatio(CWideString(c.value), viewport);
        EXPECT_EQ(viewport.alignX, c.x) << StyleText::Narrow(CWideString(c.value));
        EXPECT_EQ(viewport.alignY, c.y) << StyleText::Narrow(CWideString(c.value));
        EXPECT_EQ(viewport.slice, c.slice) << StyleText::Narrow(CWideString(c.value));
    }
    // An empty value is not the same as an unknown one: it leaves the viewport as it was instead
    // of setting 0.
    EPKSvgViewport untouched;
    untouched.alignX = 9;
    ReadAspectRatio(CWideString(), untouched);
    EXPECT_EQ(untouched.alignX, 9);
}

TEST_F(AttributeValuesTest, TableAttributes)
{
    // "frame" stands twice, so the unknown second value has an earlier result that it could
    // overwrite.
    const wchar_t* table[] = {L"border", L"1", L"frame", L"HSIDES", L"rules", L"cols", L"cellpadding", L"10%",
                              L"dir",    L"rtl", L"frame", L"bogus", nullptr};
    // The number of the element decides which type comes back: 79 gives table attributes, 81
    // further down gives cell attributes.
    auto data = ReadTableAttributes(table, 79);
    auto* attributes = dynamic_cast<EPKTableAttributes*>(data.get());
    ASSERT_NE(attributes, nullptr);
    EXPECT_EQ(StyleText::Length(attributes->border), "1px");
    EXPECT_EQ(StyleText::Length(attributes->cellPadding), "10%");
    EXPECT_FALSE(attributes->cellSpacing.IsSet());
    EXPECT_EQ(attributes->frame, 4); // a value it does not know leaves it
    EXPECT_EQ(attributes->rules, 4);
    EXPECT_EQ(StyleText::Narrow(attributes->direction), "rtl");

    // Leading digits count and the rest is dropped, so "3x" is 3. Zero, negative and unreadable
    // spans become 1, and a number too large for an int ends at the maximum.
    const struct {
        const wchar_t* colspan;
        const wchar_t* rowspan;
        int columns, rows;
    } kSpans[] = {
        {L"0", L"2", 1, 2},          {L"3x", L"x3", 3, 1},
        {L"5000", L"99999", kMaxColumnSpan, kMaxRowSpan}, // clamped, as browsers do
        {L"99999999999999999999", L"-4", kMaxColumnSpan, 1},
    };
    for (const auto& c : kSpans) {
        const wchar_t* cell[] = {L"ColSpan", c.colspan, L"rowspan", c.rowspan, nullptr};
        auto spans = ReadTableAttributes(cell, 81);
        auto* cellData = dynamic_cast<EPKCellAttributes*>(spans.get());
        ASSERT_NE(cellData, nullptr);
        EXPECT_EQ(cellData->columnSpan, c.columns) << StyleText::Narrow(CWideString(c.colspan));
        EXPECT_EQ(cellData->rowSpan, c.rows) << StyleText::Narrow(CWideString(c.rowspan));
    }
    const wchar_t* cell[] = {L"colspan", L"2", nullptr};
    EXPECT_EQ(ReadTableAttributes(cell, 83), nullptr); // tfoot
    EXPECT_EQ(ReadTableAttributes(cell, 17), nullptr); // caption
    // A cell without any attributes gets no data, rather than spans of 1.
    const wchar_t* none[] = {nullptr};
    EXPECT_EQ(ReadTableAttributes(none, 81), nullptr);
}

TEST_F(AttributeValuesTest, ClearValues)
{
    // An unknown word such as "both" still gives data, with clear at 0, whereas an empty value
    // gives none.
    const struct {
        const wchar_t* value;
        int clear; // -1: no data
    } kCases[] = {{L"left", 1}, {L"RIGHT", 2}, {L"all", 3}, {L"both", 0}, {L"", -1}, {nullptr, -1}};
    for (const auto& c : kCases) {
        const wchar_t* attributes[] = {L"clear", c.value, nullptr};
        // The null row passes no attribute list at all, not a list with a null value.
        auto data = ReadClearValue(c.value != nullptr ? attributes : nullptr);
        EXPECT_EQ(data ? data->clear : -1, c.clear);
    }
}

TEST_F(AttributeValuesTest, PointLists)
{
    // A comma directly between two numbers makes them one point. A number standing alone becomes
    // the y of a point whose x is 0, so "10 20" gives two points.
    const struct {
        const wchar_t* text;
        const char* points;
    } kCases[] = {
        {L"10,20 30,40", "(10,20)(30,40)"},
        {L"10, 20", "(0,20)"},
        {L"10 20", "(0,10)(0,20)"},
        {L"1.5,-2  3,4 ", "(1.5,-2)(3,4)"},
        {L"", ""},
    };
    for (const auto& c : kCases) {
        std::vector<EPKPoint> points;
        const int added = ReadPoints(c.text, points);
        std::string out;
        for (const EPKPoint& p : points) {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "(%g,%g)", p.x, p.y);
            out += buffer;
        }
        EXPECT_EQ(out, c.points) << StyleText::Narrow(CWideString(c.text));
        EXPECT_EQ(added, static_cast<int>(points.size()));
    }
}

TEST_F(AttributeValuesTest, DashArrays)
{
    const struct {
        const wchar_t* text;
        const char* dashes;
    } kCases[] = {
        {L"5,3", "5 3"},
        {L"  5 3  2 1 ", "5 3 2 1"},
        {L"4", "4 4"}, // an odd count is repeated
        {L"1, 2, 3", "1 2 3 1 2 3"},
        {L"4px 2px", "4 2"},
        {L"0.5,1.5", "0.5 1.5"},
        {L"none", ""},
        {L"0 0", ""},  // adds up to nothing: solid
        {L"5 -3", ""}, // a negative length: solid
        {L"5 x", ""},
        {L"", ""},
        {nullptr, ""},
    };
    for (const auto& c : kCases) {
        // The leftover 9 must be gone in every row, including those for null and unreadable text:
        // the list is replaced, not appended to.
        std::vector<double> dashes{9};
        ReadDashArray(c.text, dashes);
        std::string out;
        for (double d : dashes) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%s%g", out.empty() ? "" : " ", d);
            out += buffer;
        }
        EXPECT_EQ(out, c.dashes) << (c.text != nullptr ? StyleText::Narrow(CWideString(c.text)) : "(null)");
    }
}

TEST_F(AttributeValuesTest, DeclarationsOfAStyleAttribute)
{
    // Names match in any case but only as a whole, so "stroke-widths" does not answer for
    // "stroke-width". Space around a value is trimmed, space inside it stays.
    const struct {
        const wchar_t* style;
        const wchar_t* name;
        const wchar_t* value;
    } kCases[] = {
        {L"stroke-width: 3; stroke: red", L"stroke-width", L"3"},
        {L"fill:none;Stroke-Width:2px;", L"stroke-width", L"2px"},
        {L"stroke-width:1;stroke-width: 4 ", L"stroke-width", L"4"}, // the last wins
        {L"stroke-widths:1", L"stroke-width", L""},
        {L"stroke-dasharray: 5, 2 ;x:y", L"stroke-dasharray", L"5, 2"},
        {L"no colon here", L"stroke-width", L""},
        {nullptr, L"stroke-width", L""},
    };
    for (const auto& c : kCases) {
        // A declaration that is not found, or a null style, must empty the string rather than keep
        // its old content.
        std::wstring value = L"stale";
        ReadStyleDeclaration(c.style, c.name, value);
        EXPECT_EQ(value, c.value);
    }
}

TEST_F(AttributeValuesTest, PathData)
{
    // Operation 1 moves, 3 draws a line, 4 and 5 open a quadratic and a cubic curve, whose
    // remaining points follow as operation 0, and 7 closes. Coordinates come out absolute: "m10 20
    // l5 5" ends at (15,25). After "Z" the current point is the figure's start again, so "l5 5"
    // leads to (5,5) and not (15,5). "S" after a line takes the current point (2,2) as its first
    // control point. An arc adds no command, and numbers before the first letter are skipped.
    const struct {
        const wchar_t* d;
        const char* commands;
    } kCases[] = {
        {L"M10 20 30 40", "1(10,20) 3(30,40)"},
        {L"m10 20 l5 5", "1(10,20) 3(15,25)"},
        {L"M0 0 C1 1 2 2 3 3", "1(0,0) 5(1,1) 0(2,2) 0(3,3)"},
        {L"M10-20", "1(10,-20)"},
        {L"L5", ""},
        // "Z" ends its figure closed (1), as a polygon's end is.
        {L"M0 0 L10 0 Z l5 5", "1(0,0) 3(10,0) 7(1,0) 3(5,5)"},
        {L"M1,1 H5 V7 h-1 v-1", "1(1,1) 3(5,1) 3(5,7) 3(4,7) 3(4,6)"},
        {L"M0 0 Q1 2 3 4 T5 6", "1(0,0) 4(1,2) 0(3,4) 4(5,6) 0(5,6)"},
        {L"M0 0 L2 2 S4 4 6 6", "1(0,0) 3(2,2) 5(2,2) 0(4,4) 0(6,6)"},
        {L"M0 0 A1 1 0 0 1 5 5 L1 1", "1(0,0) 3(1,1)"},
        {L"5 5 M1 1", "1(1,1)"},
        {L"M1e3 2", ""}, // the exponent letter starts a command
    };
    for (const auto& c : kCases) {
        std::vector<EPKPathCommand> commands;
        const int total = ParsePathData(c.d, commands);
        EXPECT_EQ(Commands(commands), c.commands) << StyleText::Narrow(CWideString(c.d));
        EXPECT_EQ(total, static_cast<int>(commands.size()));
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
