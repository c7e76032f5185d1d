/*
 * Fills a short table from arraySorting and keeps one check mark in step with curSortingType and
 * _lastIndexPath. Building the checked row's cell records its path, and a tap uses that path to
 * find the mark to remove. The rows must be in arraySorting before the table asks for them.
 */
#include "Classes/BookManager/BookMgrSortingTableViewController.h"

using namespace pf;

void BookMgrSortingTableViewController::LoadView()
{
    m_table = CTableView::Create(MakeRect(0, 0, 250, 124));
    m_table->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    SetView(m_table);
}

void BookMgrSortingTableViewController::ViewDidLoad()
{
    m_table->scrollEnabled = false;
    if (auto self = weak_from_this().lock()) {
        // Both pointers share this controller's ownership count and point at its interface parts.
        // A controller not held by a shared_ptr gets no data source here.
        m_table->SetDataSource(std::shared_ptr<ITableViewDataSource>(self, this));
        m_table->SetTableDelegate(std::shared_ptr<ITableViewDelegate>(self, this));
    }
}

int BookMgrSortingTableViewController::NumberOfRows(CTableView&, int) { return int(arraySorting.size()); }

std::shared_ptr<CTableViewCell> BookMgrSortingTableViewController::CellForRow(CTableView& table, const CIndexPath& path)
{
    auto cell = table.DequeueReusableCell(kCellIdentifier);
    if (!cell)
        cell = CTableViewCell::Create(ETableViewCellStyle::kDefault, kCellIdentifier);
    const bool valid = path.row >= 0 && size_t(path.row) < arraySorting.size();
    cell->TextLabel().SetText(valid ? arraySorting[size_t(path.row)] : std::u16string());
    // A reused cell may still carry the check mark of the row it showed before.
    cell->accessory = ETableViewCellAccessory::kNone;
    if (path.row == curSortingType) {
        cell->accessory = ETableViewCellAccessory::kCheckmark;
        _lastIndexPath = path;
    }
    return cell;
}

void BookMgrSortingTableViewController::DidSelectRow(CTableView& table, const CIndexPath& path)
{
    const int row = path.row;
    // With no checked row this is -1, which no valid row equals, so the first tap counts as a
    // change.
    const int last = _lastIndexPath ? _lastIndexPath->row : -1;
    if (row >= 0 && size_t(row) < arraySorting.size() && row != last) {
        if (CTableViewCell* cell = table.CellForRow(path))
            cell->accessory = ETableViewCellAccessory::kCheckmark;
        if (_lastIndexPath) {
            if (CTableViewCell* old = table.CellForRow(*_lastIndexPath))
                old->accessory = ETableViewCellAccessory::kNone;
        }
        // With row 0 checked, a tap on row 2 marks 2, clears 0 and stores 2 here. The delegate is
        // told last and so finds the new state in place.
        _lastIndexPath = path;
        // The check mark stays with the row when the table is built again.
        curSortingType = row;
        if (const auto answer = delegate.lock())
            answer->didSelectSortingType(row);
    }
    table.DeselectRow(path);
}
