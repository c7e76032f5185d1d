// Column widths of a table: by the cells' CSS percentages when enough of them
// give one, else by the weight of the cells' content; and the padding of a
// narrow cell, shrunk so that some text still fits.
#pragma once

#include <vector>

struct EPKTableColumn {
    double percentage = 0;
    double plainWidth = 0; // widest plain CSS width of its cells
    double weight = 0;
    double left = 0;
    double right = 0;
};

// What the column computation reads of a cell.
struct EPKColumnCell {
    int column = 0;
    int columnSpan = 1;
    int rowSpan = 1;
    double percentage = 0; // CSS width in percent, 0 when none
    double plainWidth = 0; // CSS width as a plain number, 0 when none
    double preferredWidth = 0;
};

// Preferred width of a text of n characters in a cell.
double EPKPreferredTextWidth(int characters, double fontSize);

// Fills the columns' percentages and weights from the cells, then places
// them across width (less spacing x (columns + 1) when spacing is given,
// spacing before each column), left and right measured from the table's
// content left. Cells outside the columns are ignored.
void ComputeColumns(std::vector<EPKTableColumn>& columns, const std::vector<EPKColumnCell>& cells, double width,
                    double spacing);

// The cell's left and right padding within a cell of width e: none at 5 px
// or less, divided by max(1, (left + right) x 2.5 / e) below 200 px.
void ShrinkCellPadding(double cellWidth, double& left, double& top, double& right, double& bottom);
