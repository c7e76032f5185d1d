/*
 * Checks how table columns get their widths from the cells: ComputeColumns weighs the columns,
 * turns the weights into percentages and places left and right edges within the table width. The
 * tests describe cells with Cell and run them through Percentages, which can also hand back the
 * computed columns for tests that look at weights or positions. Cell padding and the preferred
 * width of text are checked at the end on their own.
 */
#include "Engine/EPUB/Layout/TableColumns.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

EPKColumnCell Cell(int column, double percentage, double preferred, int columnSpan = 1, int rowSpan = 1)
{
    EPKColumnCell cell;
    cell.column = column;
    cell.percentage = percentage;
    cell.preferredWidth = preferred;
    cell.columnSpan = columnSpan;
    cell.rowSpan = rowSpan;
    return cell;
}

std::vector<double> Percentages(const std::vector<EPKColumnCell>& cells, size_t count, double width = 400,
                                double spacing = 0, std::vector<EPKTableColumn>* out = nullptr)
{
    // The caller fixes the number of columns; cells do not add any. That is why cells may name
    // columns that don't exist.
    std::vector<EPKTableColumn> columns(count);
    ComputeColumns(columns, cells, width, spacing);
    std::vector<double> result;
    for (const auto& column : columns)
        result.push_back(column.percentage);
    if (out)
        *out = columns;
    return result;
}

} // namespace

TEST(TableColumns, Percentages)
{
    // "25, 25, rest" and "too few percentages" both add up to 50, so the sum alone does not
    // decide. Two of three columns given leaves the rest to the third; one of three is dropped,
    // and the weights 100, 100, 200 give 25, 25, 50. In "weights" the cells of column 0 add up to
    // 300 against 100.
    struct Case {
        const char* name;
        std::vector<EPKColumnCell> cells;
        size_t count;
        std::vector<double> expected;
    } cases[] = {
        {"25, 25, rest", {Cell(0, 25, 50), Cell(1, 25, 50), Cell(2, 0, 50)}, 3, {25, 25, 50}},
        {"all given", {Cell(0, 30, 10), Cell(1, 70, 900)}, 2, {30, 70}},
        // Summing to 2 is no table of percentages: content weight decides.
        {"sum 2", {Cell(0, 1, 100), Cell(1, 1, 300)}, 2, {25, 75}},
        {"weights", {Cell(0, 0, 100), Cell(1, 0, 100), Cell(0, 0, 200)}, 2, {75, 25}},
        {"too few percentages", {Cell(0, 50, 100), Cell(1, 0, 100), Cell(2, 0, 200)}, 3, {25, 25, 50}},
        // A spanning cell shares its weight among the columns it spans.
        {"span", {Cell(0, 0, 200, 2), Cell(0, 0, 100), Cell(1, 0, 100)}, 2, {50, 50}},
    };
    for (const Case& c : cases) {
        std::vector<double> got = Percentages(c.cells, c.count);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-6) << c.name << " " << i;
    }
}

TEST(TableColumns, NarrowColumnsGetAFifteenth)
{
    std::vector<double> got = Percentages({Cell(0, 0, 1), Cell(1, 0, 1000)}, 2);
    // The total grows when the narrow column is raised, and the share is a fifteenth of the grown
    // total, so it comes out as 100 / 15 exactly.
    EXPECT_NEAR(got[0], 100.0 / 15, 1e-9);
    EXPECT_GT(got[1], 90);
}

TEST(TableColumns, SpansAndColumnsOutsideTheTable)
{
    // A span past the last column and a column index past the table write
    // nothing outside the columns.
    std::vector<EPKTableColumn> columns;
    Percentages({Cell(1, 0, 1000, 1000000), Cell(0, 0, 100), Cell(7, 50, 100), Cell(-1, 50, 100)}, 2, 400, 0, &columns);
    ASSERT_EQ(columns.size(), 2u);
    // The far column got only its share (1000 / 10^6), then was raised to a
    // fifteenth of the total.
    EXPECT_NEAR(columns[1].weight, (1100 + 1100.0 / 15 - 0.001) / 15, 1e-9);
    for (const auto& column : columns) {
        EXPECT_GE(column.left, 0);
        EXPECT_LE(column.right, 400 + 1e-9);
    }
}

TEST(TableColumns, PositionsWithSpacing)
{
    std::vector<EPKTableColumn> columns;
    Percentages({Cell(0, 25, 0), Cell(1, 75, 0)}, 2, 430, 10, &columns);
    // 430 less 3 spacings leaves 400.
    EXPECT_DOUBLE_EQ(columns[0].left, 10);
    EXPECT_DOUBLE_EQ(columns[0].right, 110);
    EXPECT_DOUBLE_EQ(columns[1].left, 120);
    EXPECT_DOUBLE_EQ(columns[1].right, 420);
}

TEST(TableColumns, CellPaddingAndPreferredWidth)
{
    // At width 150 the padding of 40 + 40 is cut to 30 + 30, a fifth of the width on each side,
    // while 300 has room for it. At width 5 top and bottom go to 0 as well.
    struct Case {
        double width, left, right, newLeft, newRight;
    } cases[] = {{150, 40, 40, 30, 30}, {300, 40, 40, 40, 40}, {150, 10, 10, 10, 10}, {5, 4, 4, 0, 0}};
    for (const Case& c : cases) {
        double left = c.left, right = c.right, top = 3, bottom = 3;
        ShrinkCellPadding(c.width, left, top, right, bottom);
        EXPECT_NEAR(left, c.newLeft, 1e-9) << c.width;
        EXPECT_NEAR(right, c.newRight, 1e-9) << c.width;
        EXPECT_EQ(top, c.width <= 5 ? 0 : 3);
    }
    // The width does not rise steadily: 19 gives 210 but 20 gives 200, and the nine steps from
    // there to 29 add 30, not 90.
    EXPECT_EQ(EPKPreferredTextWidth(19, 10), 210);
    EXPECT_EQ(EPKPreferredTextWidth(20, 10), 200);
    EXPECT_EQ(EPKPreferredTextWidth(29, 10), 230);
}

}  // namespace ORVIA_UNITY_ID
