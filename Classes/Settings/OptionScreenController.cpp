/*
 * Runs a single-choice settings table from loading to unloading. Loading turns the subclass's row
 * keys into labels, makes the table with this object as data source and delegate, and then builds
 * the header around it. From then on the table asks for cells, which are drawn from the labels and
 * the marked row, and a tap moves the mark before the subclass's SendChanged() runs. Unloading
 * drops the views, the labels and the mark together.
 */
#include "Classes/Settings/OptionScreenController.h"

#include "Classes/Settings/SettingScreenChrome.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

void COptionScreenController::BuildList()
{
    // Emptied first, as the view can load more than once and the rows would otherwise double. A
    // label's index is the row number later handed to SendChanged().
    m_list.clear();
    for (const std::u16string& key : RowKeys())
        m_list.push_back(SettingUtilities::localized(key));
}

void COptionScreenController::MakeTable(const pf::CRect& frame, bool separators)
{
    (void)separators; // the platform's table draws no lines of its own
    m_tableView = pf::CTableView::Create(frame, pf::ETableViewStyle::kGrouped);
    m_tableView->SetBackgroundColor(pf::ClearColor());
    // shared_from_this() needs a shared_ptr that already owns this controller, so the table can't
    // be made from a constructor. The casts reach the two table interfaces from the pointer type
    // it returns.
    m_tableView->SetDataSource(std::dynamic_pointer_cast<pf::ITableViewDataSource>(shared_from_this()));
    m_tableView->SetTableDelegate(std::dynamic_pointer_cast<pf::ITableViewDelegate>(shared_from_this()));
}

void COptionScreenController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    // The labels come before the table, so that the row count is right as soon as the table asks
    // for it. The table in turn comes before the chrome, which takes it as an argument.
    BuildList();
    const pf::ViewPtr& view = View();
    MakeTable(view->Frame(), false);
    // Both callbacks hold a plain this and do not keep the controller alive. doneButtonClicked()
    // is virtual, so a subclass's override is what the Done button runs.
    CSettingScreenChrome chrome = BuildSettingScreenChrome(
        *this, m_tableView, TitleKey(), [this] { backToPrevious(); }, [this] { doneButtonClicked(); },
        double(view->Bounds().size.height));
    m_titleLabel = std::move(chrome.titleLabel);
    m_backButton = std::move(chrome.backButton);
    m_doneButton = std::move(chrome.doneButton);
    m_background = std::move(chrome.background);
    m_popoverSize = chrome.popoverSize;
}

void COptionScreenController::backToPrevious()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

void COptionScreenController::viewDidUnload()
{
    // Without a loaded view nothing is touched, so a mark set before the first load survives this
    // call.
    if (!IsViewLoaded())
        return;
    View()->RemoveFromSuperview();
    SetView(nullptr);
    m_tableView.reset();
    m_titleLabel.reset();
    m_backButton.reset();
    m_doneButton.reset();
    m_background.reset();
    m_list.clear();
    // ViewDidLoad() builds the labels again but not the mark; a check mark shows after a reload
    // only if setLastIndexPath() is called again.
    m_lastIndexPath.reset();
}

int COptionScreenController::NumberOfRows(pf::CTableView&, int section)
{
    // Zero until BuildList() has run.
    return section == 0 ? int(m_list.size()) : 0;
}

std::u16string COptionScreenController::TitleForHeader(pf::CTableView&, int section)
{
    // The key is tested before the lookup, so a screen without a header never asks for the text of
    // an empty key.
    const std::u16string key = HeaderKey();
    return section == 0 && !key.empty() ? SettingUtilities::localized(key) : std::u16string();
}

std::u16string COptionScreenController::TitleForFooter(pf::CTableView&, int section)
{
    const std::u16string key = FooterKey();
    return section == 0 && !key.empty() ? SettingUtilities::localized(key) : std::u16string();
}

std::shared_ptr<pf::CTableViewCell> COptionScreenController::CellForRow(pf::CTableView& table,
                                                                        const pf::CIndexPath& path)
{
    const std::string identifier = CellIdentifier();
    // The cast gives null both for an empty reuse queue and for a cell of another class; either
    // way a new cell is made.
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(identifier));
    if (!cell)
        cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, identifier);
    // The position picks the card's shape. With four rows last is 3, so row 0 is the top, rows 1
    // and 2 are middles and row 3 is the bottom.
    const int last = int(m_list.size()) - 1;
    const int32_t position = path.row == 0      ? UACellBackgroundView::kPositionTop
                             : path.row == last ? UACellBackgroundView::kPositionBottom
                                                : UACellBackgroundView::kPositionMiddle;
    cell->backgroundView().setPosition(position);
    if (StylesCellsFully())
        cell->selectedBackgroundView().setIsSelectBackgroundView(true);
    cell->selectedBackgroundView().setPosition(position);
    // A row outside the labels gets an empty text instead of an index past the end.
    cell->TextLabel().SetText(path.row >= 0 && path.row <= last ? m_list[size_t(path.row)] : std::u16string());
    // Set on every pass, for a reused cell may still carry the check mark of the row it showed
    // before. Comparing the row is enough, as there is one section.
    const bool marked = m_lastIndexPath && m_lastIndexPath->row == path.row;
    cell->setAccssoryView(marked ? PublicSettingsCell::kAccessoryCheckMark : PublicSettingsCell::kAccessoryNone);
    if (StylesCellsFully()) {
        if (!pf::CurrentDevice().IsTablet())
            cell->backgroundView().SetNeedsDisplay();
        cell->SetBackgroundColor(pf::ClearColor());
    }
    return cell;
}

void COptionScreenController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    // With no mark this is -1, which differs from every real row, so the first tap counts as a
    // change. A tap on the marked row sends nothing and is just deselected.
    const int marked = m_lastIndexPath ? m_lastIndexPath->row : -1;
    if (path.row != marked) {
        // With the mark on row 1 and a tap on row 3, row 3 gets the check mark, row 1 loses it,
        // and SendChanged(3) follows. A row without a cell is skipped here; CellForRow() sets its
        // accessory from m_lastIndexPath when the cell is made.
        if (auto* cell = dynamic_cast<PublicSettingsCell*>(table.CellForRow(path)))
            cell->setAccssoryView(PublicSettingsCell::kAccessoryCheckMark);
        if (m_lastIndexPath) {
            if (auto* old = dynamic_cast<PublicSettingsCell*>(table.CellForRow(*m_lastIndexPath)))
                old->setAccssoryView(PublicSettingsCell::kAccessoryNone);
        }
        // Stored before the callback, so a delegate that reads the mark or reloads the table from
        // within it meets the new row.
        m_lastIndexPath = pf::CIndexPath{0, path.row};
        SendChanged(path.row);
    }
    table.DeselectRow(path);
}
