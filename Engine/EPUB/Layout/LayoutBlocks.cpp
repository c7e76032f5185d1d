// The pieces of pagination with rules of their own: list markers, tables
// (a model built from the items, columns by percentages or content weight,
// rows laid out cell by cell) and the display records of borders,
// backgrounds and rules.
#include <algorithm>
#include <cmath>

#include "Engine/EPUB/Layout/Decorations.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Layout/TableColumns.h"
#include "Engine/EPUB/Layout/TextRuns.h"
#include "Engine/Layout/HTML/HTMLBlockLayoutEnumerator.h"

namespace {

// Slack in px for comparing lengths, so that rounding does not push a row or rule that just fits
// onto a new page.
constexpr double kBlocksTolerance = 0.0001;
constexpr int kTagOl = 61;
constexpr int kTagUl = 90;
constexpr int kTagLi = 53;
constexpr int kTagTr = 87;
constexpr int kTagTd = 81;
constexpr int kTagTh = 84;
constexpr int kListInside = 1;
constexpr int kBlocksAlignRight = 2;
constexpr int kBlocksAlignCenter = 3;
constexpr int kCollapseSeparate = 1;
// vertical-align ids: top, bottom.
constexpr int kVAlignTop = 2;
constexpr int kVAlignBottom = 4;
constexpr double kMarkerGap = 5;
constexpr int kTextDecorationUnderline = 1;
constexpr int kTextDecorationOverline = 4;
constexpr int kTextDecorationLineThrough = 8;
constexpr int kTextDecorationNone = 16;

// The number of items of the list opening at index: its li children.
int ListItemCount(const EPKChapterContent& content, int index)
{
    // depth counts the lists opened inside this one. Items count at depth 0, so the items of a
    // nested list are left out of the outer list's number.
    int depth = 0, count = 0;
    for (size_t i = static_cast<size_t>(index) + 1; i < content.items.size(); ++i) {
        const EPKContentItem* item = content.items[i].get();
        if (item == nullptr)
            continue;
        if (item->type == EPKItemType::kListStart) {
            ++depth;
        } else if (item->type == EPKItemType::kListEnd) {
            // The old depth is tested and then lowered: an end met at depth 0 closes the list
            // itself, while an end at depth 1 returns to 0 and the scan goes on.
            if (depth-- == 0)
                break;
        } else if (item->type == EPKItemType::kListItemStart && depth == 0) {
            ++count;
        }
    }
    return count;
}

} // namespace

// Orders border appearances so that they can key the store's records. Line style comes first, then
// the kind of width, the colour and, for lengths, the width itself.
bool EPKBorderKeyLess::operator()(const EPKBorderKey& a, const EPKBorderKey& b) const
{
    if (a.lineStyle != b.lineStyle)
        return a.lineStyle < b.lineStyle;
    if (a.widthKind != b.widthKind)
        return a.widthKind < b.widthKind;
    // The colours are compared as rows of integers with Kind first; the first component that
    // differs decides.
    const int ca[5] = {a.color.Kind, a.color.Alpha, a.color.Red, a.color.Green, a.color.Blue};
    const int cb[5] = {b.color.Kind, b.color.Alpha, b.color.Red, b.color.Green, b.color.Blue};
    for (int i = 0; i < 5; ++i)
        if (ca[i] != cb[i])
            return ca[i] < cb[i];
    // Unit and value count for explicit lengths alone. Two keyword widths of the same kind are one
    // key whatever their width fields hold.
    if (a.widthKind == EPKWidthKind::kLength) {
        if (a.widthUnit != b.widthUnit)
            return a.widthUnit < b.widthUnit;
        if (std::fabs(a.widthValue - b.widthValue) >= kBlocksTolerance)
            return a.widthValue < b.widthValue;
    }
    return false;
}

// Empties both layers. In this code layer 0 takes the records of table cells and rules, layer 1
// those of inline text.
void ClearDisplayStore(EPKDisplayStore& store)
{
    for (int layer = 0; layer < 2; ++layer) {
        store.borders[layer].clear();
        store.backgrounds[layer].clear();
    }
}

// ---------------------------------------------------------------------------
// Lists

double CEPKLayout::SpaceBeforeNextBlock(const EPKPageContext& ctx, int index) const
{
    // Works out ahead of the flow how far the blocks opening right after index push their first
    // text down, without changing ctx. Margins collapse: with 4 already collapsed, a block with
    // top margin 10 adds 6 and a nested one with margin 12 adds 2 more, 8 in all.
    const auto& items = ctx.content->items;
    double space = 0;
    double collapsed = ctx.collapsed;
    // A line gap or spacing set in the paragraph style replaces the margins and paddings of the
    // blocks in this sum.
    const bool override = (ParagraphStyle().mask & (EKParagraphMask::kLineGap | EKParagraphMask::kSpacing)) != 0;
    for (size_t i = static_cast<size_t>(index) + 1; i < items.size(); ++i) {
        const EPKContentItem* item = items[i].get();
        // The first item that does not open a block ends the scan, and so does a null item.
        if (item == nullptr || item->type != EPKItemType::kBlockStart)
            break;
        const CEPKStyle* style = item->style;
        const double width = ctx.x1 - ctx.x0;
        if (override) {
            // With a font size of 16, a factor of 1.5 and 3 already collapsed this adds 8 - 3 = 5.
            // The next nested block adds its full 8, since collapsed is then 0.
            space += std::max(m_lengths.FontSizePx(style) * (ParagraphSpacingFactor() - 1) - collapsed, 0.0);
            collapsed = 0;
            continue;
        }
        const double top = style != nullptr && style->Margin != nullptr ? Px(style->Margin->Top, width, style) : 0;
        const double pad = style != nullptr && style->Padding != nullptr ? Px(style->Padding->Top, width, style) : 0;
        space += std::max(0.0, top - collapsed) + std::max(pad, 0.0);
        // The largest margin so far is kept, so a smaller margin nested inside a larger one adds
        // nothing.
        collapsed = std::max(collapsed, top);
        if (pad > 0)
            break;
    }
    return space;
}

// Lays out the pending marker without placing it and reports where its visible characters begin
// and end on the first line. The caller adds marks.x0 to both values, so they are relative to the
// run's left edge. False means that nothing visible was measured, and the caller then leaves the
// marker where it is.
bool CEPKLayout::MarkerInk(EPKPageContext& marks, double& start, double& end)
{
    start = end = 0;
    // A run no wider than one px is not worth laying out, and without a feeder there is nothing to
    // lay it out with.
    if (marks.x1 - marks.x0 <= 1 || m_slot == nullptr || !m_slot->feeder)
        return false;
    double height = 0;
    if (LayoutInlineRun(marks, height) <= 0)
        return false;
    IHTMLBlockLayoutEnumerator* e = m_slot->processor->GetLayoutEnumerator();
    if (e == nullptr)
        return false;
    // The marker's first line only; its text is padded with blanks that
    // show nothing.
    bool inked = false;
    bool first = true;
    double firstY = 0;
    // The walk must begin at the first character, because its y is what tells the first line from
    // the next.
    e->Reset();
    while (e->NextChar()) {
        StreamOutputItem r;
        e->GetCharInfo(&r);
        if (first) {
            firstY = r.y;
            first = false;
        } else if (std::fabs(r.y - firstY) > kBlocksTolerance) {
            // A character at another height belongs to a second line, so the marker's first line
            // is complete.
            break;
        }
        if (r.nChar == L' ' || r.nChar == 0)
            continue;
        // The first visible character sets both ends and later ones widen them. Starting from the
        // zeros set above would wrongly pull start to the run's edge.
        start = inked ? std::min(start, r.box.X0) : r.box.X0;
        end = inked ? std::max(end, r.box.X1) : r.box.X1;
        inked = true;
    }
    return inked;
}

// Gives an li of an ol or ul its marker. An inside marker joins the item's own text; an outside
// one is laid out in a context of its own, measured and moved clear of the text if need be, then
// placed. It may move itemBox's padding and ctx.x0 to the right, so it has to run before the
// item's text is laid out.
void CEPKLayout::PlaceListMarker(EPKBlockBox* list, EPKBlockBox& itemBox, EPKPageContext& ctx, int index)
{
    const EPKContentItem* listItem = Item(list->item);
    const EPKContentItem* item = ctx.content->items[static_cast<size_t>(index)].get();
    if (listItem == nullptr || item == nullptr || item->tagId != kTagLi)
        return;
    if (listItem->tagId != kTagOl && listItem->tagId != kTagUl)
        return;
    const CEPKStyle* style = item->style;
    const int type = style != nullptr && style->List != nullptr ? style->List->ListType : 0;
    // The number comes from the list's childCounter, so the counter must already include this
    // item.
    const CWideString marker = ListMarkerText(type, list->childCounter);
    // A blank marker leaves no entry in m_markers and takes no room.
    if (EPKIsBlankMarker(marker))
        return;
    // The text is stored under chapter and item index, while the run is handed just the index
    // through pending. The entry therefore has to exist before any run with this index is laid
    // out.
    m_markers[{m_currentChapter, index}] = marker;
    if (style != nullptr && style->List != nullptr && style->List->ListPosition == kListInside) {
        // Queued in the item's own context, ahead of its text, so that the marker takes part in
        // the first line.
        ctx.pending.push_back(index);
        return;
    }
    // Outside: the marker stands in the item's left margin, on the line the
    // item's first text will take.
    EPKPageContext marks;
    marks.page = ctx.page;
    // The marker's y includes the space the blocks inside the item will add, while ctx.y stays
    // put. Without it, a marker before a paragraph with a top margin would stand above the
    // paragraph's first line.
    marks.y = ctx.y + SpaceBeforeNextBlock(ctx, index);
    marks.content = ctx.content;
    marks.marginTop = ctx.marginTop;
    marks.marginBottom = ctx.marginBottom;
    marks.marginLeft = ctx.marginLeft;
    marks.marginRight = ctx.marginRight;
    marks.pageLeft = ctx.pageLeft;
    marks.pageTop = ctx.pageTop;
    marks.pageRight = ctx.pageRight;
    marks.pageBottom = ctx.pageBottom;
    marks.contentHeight = ctx.contentHeight;
    marks.own = false;
    marks.lastRecordedPage = ctx.lastRecordedPage;
    const __EKPARAGRAPHSTYLE& ps = ParagraphStyle();
    // Alignment 1 is the default. The paragraph style's alignment goes before the item's own.
    int align = 1;
    if (ps.mask & EKParagraphMask::kAlignment)
        align = ps.alignment;
    else if (style != nullptr && style->TextStyle != nullptr && style->TextStyle->Align > 0)
        align = style->TextStyle->Align;
    // The list's own left edge (before its margin), where the room for
    // markers is.
    marks.x0 = std::min(itemBox.outerLeft - itemBox.marginLeft, list->outerLeft - list->marginLeft) + kMarkerGap;
    marks.x1 = align <= 1 ? ctx.x1 : ctx.x1 + kMarkerGap;
    // A negative margin can put the edge left of the page; the run then starts at 0.
    if (marks.x0 < 0)
        marks.x0 = 0;
    marks.pending.push_back(index);
    // A list margin given in px is narrow for text at a high resolution: a
    // marker never reaches into its item's text. It ends a gap before the
    // text when it does not fit where it starts, hanging as far left as the
    // page allows; when the page's edge is nearer than the list's widest
    // marker needs, the text of every item of the list moves right by what
    // is missing, so that the items keep one column.
    if (list->childCounter == 1) {
        // The last number stands for the widest marker: in a list of 12 the first item measures
        // the text for 12, not for 1. At least 1 is used even when no li is counted.
        const int count = std::max(ListItemCount(*ctx.content, list->item), 1);
        m_markers[{m_currentChapter, index}] = ListMarkerText(type, count);
        double start = 0, end = 0;
        if (MarkerInk(marks, start, end))
            list->markerShift = std::max(kMarkerGap - (ctx.x0 - end + start), 0.0);
        // The item's own text goes back in, or the first item would be drawn with the last number.
        m_markers[{m_currentChapter, index}] = marker;
    }
    // The shift stays on the list, so later items apply it without measuring the widest marker
    // again. Padding and ctx.x0 move together to keep box and text in step.
    if (list->markerShift > 0) {
        itemBox.paddingLeft += list->markerShift;
        ctx.x0 += list->markerShift;
    }
    double start = 0, end = 0;
    // Measured again, now with the item's own text and against the shifted ctx.x0.
    if (MarkerInk(marks, start, end) && marks.x0 + end > ctx.x0 - kMarkerGap) {
        // With text at 55 and ink from 0 to 50, a run at 5 would end at 55, past the limit of 50,
        // so it moves to 0. The bound of -start keeps the first visible character from going left
        // of 0.
        const double x0 = std::max(ctx.x0 - kMarkerGap - end, -start);
        // Both edges move by the same amount, so the run keeps its width and the line comes out as
        // it was measured.
        marks.x1 += x0 - marks.x0;
        marks.x0 = x0;
    }
    PlaceRun(marks, false);
    // The marker's run may have recorded a page; the item's context has to know of it.
    ctx.lastRecordedPage = std::max(ctx.lastRecordedPage, marks.lastRecordedPage);
}

// ---------------------------------------------------------------------------
// Tables

struct CEPKLayout::TableModel {
    // What is known of one cell. BuildTableModel fills in the grid position and width wishes,
    // MeasureTableRow the edges, paddings, height and start, and PlaceTableRow uses them and keeps
    // up spanned.
    struct Cell {
        // open is the index of the cell's start item and close the index where its content stops,
        // so the content runs from open + 1 up to but not including close.
        int open = 0;
        int close = 0;
        int column = 0;
        int row = 0;
        int columnSpan = 1;
        int rowSpan = 1;
        // Any value but top or bottom, the -1 of a cell without a box style included, centres the
        // content.
        int valign = -1;
        // percentage and plainWidth stay 0 when the style gives no width of that sort; at most one
        // of them is set.
        double percentage = 0;
        double plainWidth = 0;
        double preferred = 0;
        // Height of the content alone; the paddings are added where the row's height is worked
        // out.
        double contentHeight = 0;
        double left = 0, right = 0;
        double padLeft = 0, padTop = 0, padRight = 0, padBottom = 0;
        // Page and y where the cell's box begins. The y is counted from the top of the content
        // area, so decorations add the top margin to it.
        int startPage = 0;
        double startY = 0;
        double spanned = 0; // height of the rows it spanned before its last
        const CEPKStyle* style = nullptr;

        // A context for the cell's content inside its padding, on the
        // page of ctx; page and position are the caller's.
        EPKPageContext ContextIn(const EPKPageContext& ctx) const
        {
            EPKPageContext cc;
            cc.content = ctx.content;
            cc.contentHeight = ctx.contentHeight;
            cc.marginTop = ctx.marginTop;
            cc.pageTop = ctx.pageTop;
            cc.pageBottom = ctx.pageBottom;
            cc.pageLeft = ctx.pageLeft;
            cc.pageRight = ctx.pageRight;
            // Uses left, right and the paddings, so it gives a useful context only once
            // MeasureTableRow has set them.
            cc.x0 = cc.bodyLeft = left + padLeft;
            cc.x1 = cc.bodyRight = right - padRight;
            cc.own = false;
            return cc;
        }
    };
    // A cell's id is its index here. Adding a cell may move the others in memory, so ids are kept
    // between calls, not references.
    std::vector<Cell> cells;
    std::vector<std::vector<int>> rows; // cells starting in each row
    // One more than the rightmost column a cell reaches; it grows as cells are added.
    int columnCount = 0;
    int close = 0;
    bool separate = false;
    // Both spacings stay 0 unless the borders are separate.
    double spacingX = 0;
    double spacingY = 0;

    // Opens a cell of the td or th item at index in row, at the first column
    // from column that no cell of an earlier row still spans; its id.
    int AddCell(const EPKContentItem& item, int index, int row, int column, int cellItems, std::vector<int>& busyUntil);
};

// Lays out the table opening at index and returns the index of its end item. The model comes
// first, then the column widths, then each row is measured before it is placed, because a row's
// height must be known to choose its page. When measuring, ctx.y moves on but no cell is placed.
int CEPKLayout::LayoutTable(EPKBlockBox* tableBox, EPKPageContext& ctx, int index, bool measure)
{
    TableModel model;
    BuildTableModel(model, ctx, index);
    // A table without cells takes no height, but its end is still returned so that its items are
    // passed over.
    if (model.cells.empty() || model.columnCount <= 0)
        return model.close;

    NormaliseY(ctx);
    const std::vector<EPKTableColumn> columns = LayoutTableColumns(model, tableBox, ctx);

    // Rows.
    ctx.y += model.spacingY;
    NormaliseY(ctx);
    const int rowCount = static_cast<int>(model.rows.size());
    // Per row the cells that end in it, and the cells spanning several rows:
    // a row looks at these only, so a long table costs its cells, not rows
    // times cells.
    std::vector<std::vector<int>> endingIn(static_cast<size_t>(rowCount));
    std::vector<int> spanning;
    for (size_t id = 0; id < model.cells.size(); ++id) {
        const TableModel::Cell& cell = model.cells[id];
        // A span that runs past the table ends in the last row: a cell in row 2 spanning 5 of 4
        // rows gives min(6, 3) = 3.
        const int last = std::min(cell.row + cell.rowSpan - 1, rowCount - 1);
        if (last >= 0)
            endingIn[static_cast<size_t>(last)].push_back(static_cast<int>(id));
        if (cell.rowSpan > 1)
            spanning.push_back(static_cast<int>(id));
    }
    for (int r = 0; r < rowCount; ++r) {
        // Must run before the heights are compared: it measures the cells that start in this row.
        // Cells that end here but began higher up were measured with their own first row.
        MeasureTableRow(model, r, columns, ctx);
        double rowHeight = 0;
        for (const int id : endingIn[static_cast<size_t>(r)]) {
            const TableModel::Cell& cell = model.cells[static_cast<size_t>(id)];
            // A spanning cell asks this row only for what the rows above did not give. With 90 of
            // content, 10 of padding and 70 already spanned it needs 30.
            const double need = cell.contentHeight + cell.padTop + cell.padBottom - cell.spanned;
            rowHeight = std::max(rowHeight, need);
        }
        // Limits a row to a hundred pages, so that an extreme length cannot move the flow without
        // end.
        rowHeight = std::min(rowHeight, ctx.contentHeight * 100);
        // A row that does not fit below starts on the next page.
        if (!measure && ctx.y > kBlocksTolerance && ctx.y + rowHeight > ctx.contentHeight + kBlocksTolerance) {
            // A row already at the top of a page is not moved, however tall, since a new page
            // would give it no more room. After a move the starts noted while measuring point to
            // the old page and are set anew.
            NewPage(ctx);
            for (const int id : model.rows[static_cast<size_t>(r)]) {
                model.cells[static_cast<size_t>(id)].startPage = ctx.page;
                model.cells[static_cast<size_t>(id)].startY = 0;
            }
        }
        if (measure) {
            ctx.y += rowHeight + model.spacingY;
            continue;
        }
        PlaceTableRow(model, r, rowHeight, endingIn[static_cast<size_t>(r)], spanning, ctx);
    }
    return model.close;
}

// Turns the flat run of items into rows and cells in one pass. depth tells this table's own parts
// from those of nested tables, and current is the cell being filled; whatever comes while a cell
// is open counts as its content. The columns are found as the cells arrive, so the items have to
// be read in order.
void CEPKLayout::BuildTableModel(TableModel& model, const EPKPageContext& ctx, int index) const
{
    const auto& items = ctx.content->items;
    const int count = static_cast<int>(items.size());
    const EPKContentItem* tableItem = items[static_cast<size_t>(index)].get();
    const CEPKStyle* tableStyle = tableItem != nullptr ? tableItem->style : nullptr;
    if (tableStyle != nullptr && tableStyle->Table != nullptr && tableStyle->Table->Collapse == kCollapseSeparate) {
        model.separate = true;
        // Negative spacing would make cells overlap, so it counts as 0.
        model.spacingX = std::max(Px(tableStyle->Table->SpacingX, 1, tableStyle), 0.0);
        model.spacingY = std::max(Px(tableStyle->Table->SpacingY, 1, tableStyle), 0.0);
    }
    // The cells' items are counted first, so no span can make the model
    // larger than what the items hold.
    // Only this table's items count: a chapter of many tables must not scan
    // its rest once per table.
    int cellItems = 0;
    // Cells of nested tables are counted too. The number serves as an upper bound for the columns,
    // not as an exact count.
    for (int i = index, tables = 0; i < count; ++i) {
        const EPKContentItem* it = items[static_cast<size_t>(i)].get();
        if (it == nullptr)
            continue;
        if (it->type == EPKItemType::kTableStart)
            ++tables;
        else if (it->type == EPKItemType::kTableEnd && --tables == 0)
            break;
        else if (it->type == EPKItemType::kTablePartStart && (it->tagId == kTagTd || it->tagId == kTagTh))
            ++cellItems;
    }
    std::vector<int> busyUntil; // per column: the last row a spanning cell takes
    int depth = 0;
    int row = -1;
    int column = 0;
    int current = -1; // cell being filled
    // A table that is never closed runs to the last item of the chapter.
    int close = count - 1;
    for (int i = index; i < count; ++i) {
        const EPKContentItem* it = items[static_cast<size_t>(i)].get();
        if (it == nullptr)
            continue;
        if (it->type == EPKItemType::kTableStart) {
            ++depth;
            // The table's own start is skipped. A nested start goes on with depth 2 and is handled
            // as content of the open cell.
            if (depth == 1)
                continue;
        } else if (it->type == EPKItemType::kTableEnd) {
            if (--depth == 0) {
                close = i;
                break;
            }
        }
        // Rows and cells open only while no cell is being filled.
        if (depth == 1 && it->type == EPKItemType::kTablePartStart && current < 0) {
            if (it->tagId == kTagTr) {
                ++row;
                model.rows.emplace_back();
                column = 0;
            } else if (it->tagId == kTagTd || it->tagId == kTagTh) {
                // A cell that comes before any row opens row 0 itself, so that row is a valid
                // index for AddCell.
                if (row < 0) {
                    row = 0;
                    model.rows.emplace_back();
                }
                current = model.AddCell(*it, i, row, column, cellItems, busyUntil);
            }
            continue;
        }
        // The end has to match the tag that opened the cell: a th end does not close a td.
        if (depth == 1 && it->type == EPKItemType::kTablePartEnd && current >= 0 &&
            (it->tagId == kTagTd || it->tagId == kTagTh) &&
            it->tagId == items[static_cast<size_t>(model.cells[static_cast<size_t>(current)].open)]->tagId) {
            TableModel::Cell& cell = model.cells[static_cast<size_t>(current)];
            cell.close = i;
            // The next cell is looked for to the right of this one, past all the columns it spans.
            column = cell.column + cell.columnSpan;
            current = -1;
            continue;
        }
        if (current < 0)
            continue;
        // The cell's content: its preferred width.
        TableModel::Cell& cell = model.cells[static_cast<size_t>(current)];
        // A provisional end, one past the content seen so far. The matching end tag replaces it; a
        // cell without one keeps the last value.
        cell.close = i + 1;
        // The widest single item counts, not the sum: items of 40, 90 and 60 give 90.
        cell.preferred = std::max(cell.preferred, PreferredCellWidth(*it));
    }
    model.close = close;
    for (TableModel::Cell& cell : model.cells) {
        // A cell that got neither content nor an end tag still has close at 0. It is made empty
        // here, within the table's end.
        if (cell.close <= cell.open)
            cell.close = std::min(cell.open + 1, close);
    }
}

// Finds the cell's column, limits its spans and widens the table if needed. A cell in row 0,
// column 0 with a rowSpan of 2 sets busyUntil[0] to 1: the first cell of row 1 is pushed to column
// 1, and row 2 starts at column 0 again.
int CEPKLayout::TableModel::AddCell(const EPKContentItem& item, int index, int row, int column, int cellItems,
                                    std::vector<int>& busyUntil)
{
    while (column < static_cast<int>(busyUntil.size()) && busyUntil[static_cast<size_t>(column)] >= row)
        ++column;
    Cell cell;
    cell.open = index;
    cell.row = row;
    cell.column = std::min(column, std::max(cellItems - 1, 0));
    cell.style = item.style;
    if (const auto* attrs = dynamic_cast<const EPKCellAttributes*>(item.data.get())) {
        cell.columnSpan = std::max(attrs->columnSpan, 1);
        cell.rowSpan = std::max(attrs->rowSpan, 1);
    }
    // With 4 cell items, a cell in column 1 with a span of 1000 is cut to 3 columns. Memory and
    // work thus follow the number of cells, not the number in the attribute.
    cell.columnSpan = std::min(cell.columnSpan, std::max(cellItems - cell.column, 1));
    if (item.style != nullptr && item.style->Box != nullptr) {
        cell.valign = item.style->Box->VerticalAlign;
        const EPKLength& w = item.style->Box->Width;
        // Widths in other units are not used; such a cell counts by its content.
        if (w.Unit == EPKUnit::kPercent)
            cell.percentage = std::clamp(w.Value, 0.0, 100.0);
        else if (w.Unit == EPKUnit::kNumber || w.Unit == EPKUnit::kPx)
            cell.plainWidth = std::max(w.Value, 0.0);
    }
    const int lastColumn = cell.column + cell.columnSpan - 1;
    if (lastColumn + 1 > columnCount)
        columnCount = lastColumn + 1;
    // New columns start at -1, which is below every row number and so means free.
    if (static_cast<int>(busyUntil.size()) < columnCount)
        busyUntil.resize(static_cast<size_t>(columnCount), -1);
    // A cell of one row needs no mark, as later cells of its row start to its right. The span is
    // capped before the sum so that a huge value cannot overflow it.
    if (cell.rowSpan > 1) {
        for (int c = cell.column; c <= lastColumn; ++c)
            busyUntil[static_cast<size_t>(c)] =
                std::max(busyUntil[static_cast<size_t>(c)], row + std::min(cell.rowSpan, 65534) - 1);
    }
    // Taken before the cell is added, when the size equals the index the cell will get.
    const int id = static_cast<int>(cells.size());
    cells.push_back(cell);
    rows[static_cast<size_t>(row)].push_back(id);
    return id;
}

// Estimates the width one item would like, without laying it out. Items other than text and
// pictures give 0 and leave the cell's maximum as it is.
double CEPKLayout::PreferredCellWidth(const EPKContentItem& item) const
{
    const double defaultSize = m_lengths.DefaultFontSizePx();
    if (item.type == EPKItemType::kTextRun) {
        const auto* data = dynamic_cast<const EPKTextData*>(item.data.get());
        // Depends on the number of characters and the font size, not on the actual glyphs.
        return data != nullptr ? EPKPreferredTextWidth(data->text.GetLength(), m_lengths.FontSizePx(item.style)) : 0;
    }
    if (item.type == EPKItemType::kPicture) {
        const auto* data = dynamic_cast<const EPKTextData*>(item.data.get());
        int w = 0;
        int h = 0;
        bool keep = false;
        if (data != nullptr && data->picture)
            m_lengths.ImageIntrinsicSize(data->picture.get(), item.style, w, h, keep, 0, 0);
        // A picture of unknown size, or one no wider than 1, counts as ten default font sizes: 160
        // at 16 px.
        return w > 1 ? static_cast<double>(w) : 10 * defaultSize;
    }
    if (item.type == EPKItemType::kSvgPicture) {
        const auto* svg = dynamic_cast<const EPKSvgPicture*>(item.data.get());
        const double w = svg != nullptr ? Px(svg->width, 0, item.style) : 0;
        return w > 1 ? w : 10 * defaultSize;
    }
    return 0;
}

// Hands the cells' spans and width wishes to ComputeColumns and returns the columns, whose edges
// are relative to the table's left.
std::vector<EPKTableColumn> CEPKLayout::LayoutTableColumns(const TableModel& model, const EPKBlockBox* tableBox,
                                                           const EPKPageContext& ctx) const
{
    std::vector<EPKTableColumn> columns(static_cast<size_t>(model.columnCount));
    std::vector<EPKColumnCell> columnCells;
    columnCells.reserve(model.cells.size());
    for (const TableModel::Cell& cell : model.cells) {
        EPKColumnCell c;
        c.column = cell.column;
        c.columnSpan = cell.columnSpan;
        // A span reaching past the table counts for the rows there are.
        c.rowSpan = std::min(cell.rowSpan, static_cast<int>(model.rows.size()));
        c.percentage = cell.percentage;
        c.plainWidth = cell.plainWidth;
        c.preferredWidth = cell.preferred;
        columnCells.push_back(c);
    }
    double width = ctx.x1 - ctx.x0;
    if (tableBox != nullptr) {
        // The box's width inside its paddings is what the columns share. If that leaves nothing,
        // or there is no box, the context's width is used.
        width = tableBox->outerRight - tableBox->outerLeft - tableBox->paddingLeft - tableBox->paddingRight;
        if (width <= 0)
            width = ctx.x1 - ctx.x0;
    }
    ComputeColumns(columns, columnCells, width, model.separate ? model.spacingX : 0);
    return columns;
}

// Sets the edges, paddings and content height of the cells starting in this row. The content flows
// in measuring mode through a context of its own, so ctx.y does not move.
void CEPKLayout::MeasureTableRow(TableModel& model, int row, const std::vector<EPKTableColumn>& columns,
                                 EPKPageContext& ctx)
{
    for (const int id : model.rows[static_cast<size_t>(row)]) {
        TableModel::Cell& cell = model.cells[static_cast<size_t>(id)];
        const EPKTableColumn& first = columns[static_cast<size_t>(cell.column)];
        const int lastColumn = std::min(cell.column + cell.columnSpan - 1, model.columnCount - 1);
        cell.left = ctx.x0 + first.left;
        cell.right = ctx.x0 + columns[static_cast<size_t>(lastColumn)].right;
        // The cell's full width is the base for percentages on all four sides, top and bottom
        // included.
        const double e = cell.right - cell.left;
        if (cell.style != nullptr && cell.style->Padding != nullptr) {
            cell.padLeft = std::max(Px(cell.style->Padding->Left, e, cell.style), 0.0);
            cell.padTop = std::max(Px(cell.style->Padding->Top, e, cell.style), 0.0);
            cell.padRight = std::max(Px(cell.style->Padding->Right, e, cell.style), 0.0);
            cell.padBottom = std::max(Px(cell.style->Padding->Bottom, e, cell.style), 0.0);
        }
        // Has to come before ContextIn, which takes the paddings off the width that the text gets.
        ShrinkCellPadding(e, cell.padLeft, cell.padTop, cell.padRight, cell.padBottom);
        EPKPageContext cc = cell.ContextIn(ctx);
        cc.page = ctx.page;
        int i = cell.open + 1;
        FlowItems(nullptr, cc, i, cell.close, true);
        cell.contentHeight = cc.y;
        // A first guess at where the cell begins. LayoutTable replaces it when the row moves to a
        // new page.
        cell.startPage = ctx.page;
        cell.startY = ctx.y;
    }
}

// Places the cells that end in this row, for only now is their full height known. Their contents
// flow first, then the decorations are drawn down to the common bottom, then the spanning cells
// are brought up to date and ctx goes below the row.
void CEPKLayout::PlaceTableRow(TableModel& model, int row, double rowHeight, const std::vector<int>& endingHere,
                               std::vector<int>& spanning, EPKPageContext& ctx)
{
    int endPage = ctx.page;
    double endY = ctx.y + rowHeight;
    // Turns the end into a page and a y on it. With pages of 800, a row of 2000 starting at 0 ends
    // at 400 two pages on. The test for a height of at least 1 keeps the loop from running without
    // end.
    while (endY > ctx.contentHeight + kBlocksTolerance && ctx.contentHeight >= 1) {
        endY -= ctx.contentHeight;
        ++endPage;
    }
    std::vector<int> placed;
    // Cells of a single row go first, then those spanning several.
    for (int pass = 0; pass < 2; ++pass) {
        for (const int id : endingHere) {
            TableModel::Cell& cell = model.cells[static_cast<size_t>(id)];
            if ((pass == 0) != (cell.rowSpan == 1))
                continue;
            const double height =
                (cell.rowSpan == 1 ? rowHeight : rowHeight + cell.spanned) - cell.padTop - cell.padBottom;
            // Height left over inside the cell. Of 30 free, top alignment shifts the content by 0,
            // the middle by 15 and the bottom by 30; content taller than the cell is not shifted.
            const double free = std::max(height - cell.contentHeight, 0.0);
            double shift = free / 2;
            if (cell.valign == kVAlignTop)
                shift = 0;
            if (cell.valign == kVAlignBottom)
                shift = free;
            EPKPageContext cc = cell.ContextIn(ctx);
            cc.marginBottom = ctx.marginBottom;
            cc.page = cell.startPage;
            cc.y = cell.startY + cell.padTop + shift;
            cc.lastRecordedPage = ctx.lastRecordedPage;
            int i = cell.open + 1;
            FlowItems(nullptr, cc, i, cell.close, false);
            ctx.lastRecordedPage = std::max(ctx.lastRecordedPage, cc.lastRecordedPage);
            const double cy = cc.y + cell.padBottom;
            // Content broken over pages can end lower than the measured height said. The lowest
            // end of the row's cells then becomes the end of the row.
            if (cc.page > endPage || (cc.page == endPage && cy > endY)) {
                endPage = cc.page;
                endY = cy;
            }
            placed.push_back(id);
        }
    }
    // Waits until every cell has flowed, because endPage and endY are final only then; drawn
    // earlier, neighbouring boxes could end at different heights.
    for (const int id : placed) {
        const TableModel::Cell& cell = model.cells[static_cast<size_t>(id)];
        BlockDecorations(cell.left, cell.right, cell.startPage, endPage, ctx.marginTop + cell.startY,
                         ctx.marginTop + endY, cell.style, 0, ctx);
    }
    // Cells that go on below this row.
    size_t open = 0;
    for (const int id : spanning) {
        TableModel::Cell& cell = model.cells[static_cast<size_t>(id)];
        // The spacing between two rows belongs to the spanning cell as well: after a row of 40
        // with a spacing of 2, it has 42 behind it.
        if (cell.row <= row && cell.row + cell.rowSpan - 1 > row)
            cell.spanned += rowHeight + model.spacingY;
        // Cells that ended leave the list.
        if (cell.row + cell.rowSpan - 1 > row)
            spanning[open++] = id;
    }
    spanning.resize(open);
    if (endPage > ctx.page) {
        ctx.page = endPage;
        TellPage(ctx);
    }
    ctx.y = endY + model.spacingY;
    // A margin from before the row must not collapse with what follows it.
    ctx.collapsed = 0;
    NormaliseY(ctx);
}

// ---------------------------------------------------------------------------
// Rules and decorations

void CEPKLayout::HorizontalRule(EPKBlockBox* block, EPKPageContext& ctx, int index, bool measure)
{
    const EPKContentItem* item = ctx.content->items[static_cast<size_t>(index)].get();
    const CEPKStyle* style = item != nullptr ? item->style : nullptr;
    double left = ctx.x0;
    double right = ctx.x1;
    // Half the default font size above and below, unless the style sets a margin on that side.
    const double half = m_lengths.DefaultFontSizePx() / 2;
    double top = half;
    double bottom = half;
    const double width = right - left;
    if (style != nullptr && style->Margin != nullptr) {
        if (style->Margin->Top.IsSet())
            top = Px(style->Margin->Top, width, style);
        if (style->Margin->Bottom.IsSet())
            bottom = Px(style->Margin->Bottom, width, style);
        const double l = style->Margin->Left.IsSet() ? Px(style->Margin->Left, width, style) : 0;
        const double r = style->Margin->Right.IsSet() ? Px(style->Margin->Right, width, style) : 0;
        // Side margins that would leave the rule no width are ignored, both together.
        if (right - left - l - r > kBlocksTolerance) {
            left += l;
            right -= r;
        }
    }
    double w = right - left;
    double h = 1;
    if (style != nullptr && style->Box != nullptr) {
        const double cw = Px(style->Box->Width, right - left, style);
        // A width that is missing or 0 means the full width between the margins, and a larger one
        // is cut to it.
        if (cw > kBlocksTolerance)
            w = std::min(cw, right - left);
        const double ch = Px(style->Box->Height, ctx.contentHeight, style);
        if (ch > kBlocksTolerance)
            h = std::min(ch, ctx.contentHeight);
    }
    ctx.y += top;
    NormaliseY(ctx);
    // Taken after NormaliseY, so that it is the position on the page ctx.page now names.
    const double ruleY = ctx.marginTop + ctx.y;
    // The margin below a rule shows nothing: it stops at the page's bottom
    // as a block's does, so a rule that ends a chapter at the bottom of a
    // page leaves no empty page after it.
    if (ctx.contentHeight >= 1 && ctx.y + bottom > ctx.contentHeight + kBlocksTolerance)
        bottom = std::max(0.0, ctx.contentHeight - ctx.y);
    // On a page of 800, a rule at 795 with a bottom margin of 8 moves on by 5.
    ctx.y += bottom;
    ctx.collapsed = 0;
    // Leaves after ctx has moved, so that measuring and placing advance by the same amount.
    if (measure)
        return;
    const bool drawn = style != nullptr && (style->Border != nullptr || style->Background != nullptr);
    if (!drawn)
        return;
    const CEPKStyle* parent = block != nullptr ? block->style : nullptr;
    // The rule is placed by the alignment of the block around it, which shows only when the rule
    // is narrower than the room it has.
    const int align = parent != nullptr && parent->TextStyle != nullptr ? parent->TextStyle->Align : 0;
    double x = left;
    if (align == kBlocksAlignCenter)
        x = left + (right - left - w) / 2;
    if (align == kBlocksAlignRight)
        x = right - w;
    // A rule whose border names no colour draws in the text colour, as
    // browsers draw it.
    const EPKColor textColor = style->Font != nullptr && style->Font->Color.Kind == EPKColorKind::kRgb
                                   ? style->Font->Color
                                   : EPKColor{EPKColorKind::kRgb, 255, 0, 0, 0};
    BlockDecorations(x, x + w, ctx.page, ctx.page, ruleY, ruleY + h, style, 0, ctx, &textColor);
}

// Records the borders and background of one box, cut at the page breaks. A box from y 500 on page
// 3 to y 200 on page 5 gives three pieces: from 500 to the content's bottom, a full page, and from
// the content's top to 200. The inner cuts get no top or bottom border.
void CEPKLayout::BlockDecorations(double left, double right, int startPage, int endPage, double top, double bottom,
                                  const CEPKStyle* style, int layer, const EPKPageContext& ctx,
                                  const EPKColor* currentColor)
{
    if (m_counting || style == nullptr || startPage < 1 || endPage < 1 || endPage < startPage)
        return;
    // A block cannot be decorated on more pages than lengths may move the
    // flow.
    endPage = std::min(endPage, startPage + 1000);
    EPKDisplayStore* store = Store();
    const double contentTop = ctx.marginTop;
    const double contentBottom = ctx.marginTop + ctx.contentHeight;
    for (int page = startPage; page <= endPage; ++page) {
        const double t = page == startPage ? top : contentTop;
        const double b = page == endPage ? bottom : contentBottom;
        if (style->Border != nullptr) {
            const EPKBorderSide* sides[4] = {&style->Border->Left, &style->Border->Top, &style->Border->Right,
                                             &style->Border->Bottom};
            const bool shown[4] = {true, page == startPage, true, page == endPage};
            for (int s = 0; s < 4; ++s) {
                const EPKBorderSide& side = *sides[s];
                if (!EPKIsVisibleBorder(side) || !shown[s])
                    continue;
                EPKBorderKey key;
                key.widthKind = side.WidthKind;
                key.widthUnit = side.Width.Unit;
                key.widthValue = side.Width.Value;
                key.lineStyle = side.LineStyle;
                // The caller's colour is used only where the side names none. The choice is part
                // of the key, so sides of different colours go to different lists.
                key.color = !side.Color.IsSet() && currentColor != nullptr ? *currentColor : side.Color;
                std::vector<EPKEdgeRect>& list = store->borders[layer][key][page];
                // Sides of one box with the same appearance share one rectangle.
                EPKEdgeRect* rect = nullptr;
                // Exact comparison is enough, as the sides of one piece use the very same four
                // numbers. Only the newest record is looked at, since the sides follow each other
                // directly.
                if (!list.empty() && list.back().left == left && list.back().top == t && list.back().right == right &&
                    list.back().bottom == b)
                    rect = &list.back();
                if (rect == nullptr) {
                    list.push_back(EPKEdgeRect{left, t, right, b});
                    rect = &list.back();
                }
                if (s == 0)
                    rect->leftEdge = true;
                if (s == 1)
                    rect->topEdge = true;
                if (s == 2)
                    rect->rightEdge = true;
                if (s == 3)
                    rect->bottomEdge = true;
            }
        }
        if (style->Background != nullptr) {
            const int kind = style->Background->Color.Kind;
            // Unset and transparent backgrounds leave no record; the others are recorded once for
            // each page the box covers.
            if (kind != EPKColorKind::kUnset && kind != EPKColorKind::kTransparent)
                store->backgrounds[layer][page].push_back(
                    EPKBackgroundRecord{left, t, right, b, style->Background->Color});
        }
    }
}

namespace {

// Gives the line bits of the style. The none bit overrides the rest: 17, none with underline,
// gives 0, while 9 gives underline and line-through.
int DecorationLines(const CEPKStyle* style)
{
    const int decoration = style != nullptr && style->TextStyle != nullptr ? style->TextStyle->Decoration : 0;
    if (decoration & kTextDecorationNone)
        return 0;
    return decoration & (kTextDecorationUnderline | kTextDecorationOverline | kTextDecorationLineThrough);
}

// Compares the background objects themselves, not their colours: a style that shares its block's
// object adds nothing of its own. style must not be null.
bool OwnBackground(const CEPKStyle* style, const CEPKStyle* block)
{
    return style->Background != nullptr && style->Background->Color.Kind == EPKColorKind::kRgb &&
           (block == nullptr || style->Background != block->Background);
}

// True when the style has a border object other than its block's and at least one side of it
// shows. style must not be null.
bool OwnBorder(const CEPKStyle* style, const CEPKStyle* block)
{
    if (style->Border == nullptr || (block != nullptr && style->Border == block->Border))
        return false;
    for (const EPKBorderSide* side :
         {&style->Border->Left, &style->Border->Top, &style->Border->Right, &style->Border->Bottom})
        if (EPKIsVisibleBorder(*side))
            return true;
    return false;
}

} // namespace

// Tells whether InlineDecorations would have something to draw for the style. Both use the same
// helpers and have to stay in step. The null test comes first because the helpers read through
// style.
bool CEPKLayout::InlineDecorates(const CEPKStyle* style, const CEPKStyle* block)
{
    return style != nullptr && (DecorationLines(style) != 0 || OwnBackground(style, block) || OwnBorder(style, block));
}

// Records what a piece of inline text needs on one page. Text lines and the box are separate
// records: the lines use a thin solid border in the text's colour, the box goes through
// BlockDecorations on layer 1.
void CEPKLayout::InlineDecorations(const CEPKStyle* style, const CEPKStyle* block, double left, double top,
                                   double right, double bottom, int page, const EPKPageContext& ctx)
{
    if (m_counting || style == nullptr || page < 1)
        return;
    const int lines = DecorationLines(style);
    if (lines != 0) {
        EPKBorderKey key;
        key.widthKind = EPKWidthKind::kThin;
        key.lineStyle = EPKBorderStyle::kSolid;
        // Without a font colour the lines are drawn in opaque black.
        key.color = style->Font != nullptr && style->Font->Color.IsSet() ? style->Font->Color
                                                                         : EPKColor{EPKColorKind::kRgb, 255, 0, 0, 0};
        EPKEdgeRect rect{left, top, right, bottom};
        // One rectangle carries up to three lines: underline as its bottom edge, overline as its
        // top edge and line-through as its middle.
        rect.bottomEdge = (lines & kTextDecorationUnderline) != 0;
        rect.topEdge = (lines & kTextDecorationOverline) != 0;
        rect.middleLine = (lines & kTextDecorationLineThrough) != 0;
        Store()->borders[1][key][page].push_back(rect);
    }
    // Text that has only lines stops here; otherwise the background or border of its block would
    // be drawn again behind it.
    if (!OwnBackground(style, block) && !OwnBorder(style, block))
        return;
    if (style->Margin != nullptr) {
        // Taken before the edges move, so that all four margins are worked out from the same
        // width.
        const double width = right - left;
        const double l = Px(style->Margin->Left, width, style);
        const double t = Px(style->Margin->Top, width, style);
        const double r = Px(style->Margin->Right, width, style);
        const double b = Px(style->Margin->Bottom, width, style);
        // Negative margins widen the box and positive ones are ignored. A top margin of -3 moves
        // the top from 100 to 97, and a bottom margin of -2 moves the bottom from 120 to 122.
        if (t < 0)
            top += t;
        if (b < 0)
            bottom -= b;
        if (l < 0)
            left += l;
        if (r < 0)
            right -= r;
    }
    BlockDecorations(left, right, page, page, top, bottom, style, 1, ctx);
}
