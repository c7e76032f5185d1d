/*
 * Shares a table's width among its columns and trims the padding of narrow cells. ComputeColumns
 * first gathers percentages and content weights from the cells, then decides which of the two to
 * use, and last turns the final percentages into left and right edges. It adds to what the columns
 * already hold, so they must arrive with zeroed fields.
 */
#include "Engine/EPUB/Layout/TableColumns.h"

#include <algorithm>
#include <cmath>

// Up to 19 characters the width grows by one font size each, with two to spare; beyond that only
// by the square root, so long text is expected to wrap. At size 16, 10 characters give 192 and 120
// give 480.
double EPKPreferredTextWidth(int n, double fontSize)
{
    if (n <= 19) return (n + 2) * fontSize;
    return (std::sqrt(static_cast<double>(n - 20)) + 20) * fontSize;
}

void ComputeColumns(std::vector<EPKTableColumn>& columns, const std::vector<EPKColumnCell>& cells, double width,
                    double spacing)
{
    const size_t count = columns.size();
    if (count == 0) return;
    double percentSum = 0, total = 0;
    size_t withPercentage = 0;
    std::vector<bool> counted(count, false);
    for (const EPKColumnCell& cell : cells) {
        if (cell.column < 0 || static_cast<size_t>(cell.column) >= count) continue;
        EPKTableColumn& column = columns[static_cast<size_t>(cell.column)];
        if (cell.percentage > column.percentage) {
            column.percentage = cell.percentage;
            // Several cells can raise the same column's percentage, but it counts once as a column
            // that has one.
            if (!counted[static_cast<size_t>(cell.column)]) {
                counted[static_cast<size_t>(cell.column)] = true;
                ++withPercentage;
            }
            if (cell.columnSpan == 1) percentSum += cell.percentage;
        }
        column.plainWidth = std::max(column.plainWidth, cell.plainWidth);
        // A cell across several rows weighs as much as that many single cells.
        double w = std::max(cell.rowSpan, 1) * cell.preferredWidth;
        int span = std::max(cell.columnSpan, 1);
        if (span > 1) {
            // Only the columns that exist take a share: spans are not
            // trusted to stay inside the table.
            size_t last = std::min(count, static_cast<size_t>(cell.column) + static_cast<size_t>(span));
            for (size_t c = static_cast<size_t>(cell.column); c < last; ++c) columns[c].weight += w / span;
        } else {
            column.weight += w;
        }
        total += w;
    }

    bool byPercentage = false;
    // At least half the columns must have a percentage, and the sum must be plausible. Columns of
    // 50, 20 and none pass with sum 70, and the third then receives the remaining 30.
    if (withPercentage * 2 >= count && percentSum >= 3 && percentSum <= 100) {
        size_t small = 0;
        double large = 0;
        for (const EPKTableColumn& column : columns) {
            if (column.percentage <= 3)
                ++small;
            else
                large += column.percentage;
        }
        double rest = 100 - large;
        // A rest above 97 means that no column exceeds 3 percent, so the percentages stay as
        // given.
        if (small == 0 || rest > 97) {
            byPercentage = true;
        } else if (rest > 3.0 * static_cast<double>(small)) {
            for (EPKTableColumn& column : columns)
                if (column.percentage <= 3) column.percentage = rest / static_cast<double>(small);
            byPercentage = true;
        }
    }
    if (!byPercentage) {
        // Every column gets at least a fifteenth of the total, so a column of
        // short cells beside long text stays readable.
        for (EPKTableColumn& column : columns) {
            // With weights 1 and 99 the total of 100 becomes 105.67 and the light column's weight
            // 7.04, a fifteenth of it.
            if (total > 15 * column.weight) {
                total = total + total / 15 - column.weight;
                column.weight = total / 15;
            }
        }
        for (EPKTableColumn& column : columns)
            column.percentage = total > 3 ? column.weight * 100 / total : 100.0 / static_cast<double>(count);
    }

    double d = width;
    // Three columns in 500 with spacing 2 share 492; a first column of 50 percent runs from 2 to
    // 248.
    if (spacing > 0) d -= spacing * static_cast<double>(count + 1);
    double x = 0;
    for (EPKTableColumn& column : columns) {
        if (spacing > 0) x += spacing;
        column.left = x;
        x += column.percentage * d / 100;
        column.right = x;
    }
}

void ShrinkCellPadding(double e, double& left, double& top, double& right, double& bottom)
{
    if (e <= 5) {
        left = top = right = bottom = 0;
        return;
    }
    if (e < 200) {
        // Paddings of 20 and 20 in a cell 50 wide are divided by 2, which leaves 40 percent of the
        // cell to padding. The floor of 1 keeps padding from growing.
        double divisor = std::max(1.0, (left + right) * 2.5 / e);
        left /= divisor;
        right /= divisor;
    }
}
