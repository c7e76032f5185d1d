/*
 * Builds a grouped table of two rows, a switch for the start-help flag and a disclosure row, below
 * a title and a back button. The flag lives in the model of the settings root, which is held
 * weakly. The switch cell reads it whenever it is configured, and a change of the switch writes it
 * back and saves at once. Without a root the switch shows off and its changes are dropped.
 */
#include "Classes/Settings/SettingHelpController.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Settings/SystemSettingsController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

void SettingHelpController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    const pf::ViewPtr& view = View();
    view->SetBackgroundColor(pf::ClearColor());
    m_tableView = pf::CTableView::Create(view->Bounds(), pf::ETableViewStyle::kGrouped);
    // shared_from_this works only once a shared_ptr owns the controller, so it must be created
    // through one before its view loads.
    const auto self = std::static_pointer_cast<SettingHelpController>(shared_from_this());
    m_tableView->SetDataSource(std::static_pointer_cast<pf::ITableViewDataSource>(self));
    m_tableView->SetTableDelegate(std::static_pointer_cast<pf::ITableViewDelegate>(self));
    m_tableView->SetBackgroundColor(pf::ClearColor());
    const bool tablet = pf::CurrentDevice().IsTablet();
    if (tablet)
        m_popoverSize = pf::MakeSize(320, 344);
    m_tableView->SetFrame(pf::MakeRect(0, tablet ? 46 : 45, 320, 460));
    view->AddSubview(m_tableView);
    m_backButton = SettingUtilities::sharedInstance().getBackButton();
    m_backButton->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside,
                            [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(m_backButton);
    m_titleLabel = SettingUtilities::getWhiteTitleLabel(SettingUtilities::localized(u"STRING_HELP"));
    view->AddSubview(m_titleLabel);
}

void SettingHelpController::backToPrevious()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->Pop(true);
}

void SettingHelpController::toggleStartHelp(const pf::CSwitch& control)
{
    // The locked pointer keeps the root alive through both the change and the save.
    const auto root = settingViewController();
    if (!root)
        return;
    root->settingData()->startHelpBar = control.IsOn();
    root->saveSettings();
}

std::shared_ptr<pf::CTableViewCell> SettingHelpController::CellForRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (path.section == 0 && path.row == 0)
        return cellForStartHelp(table);
    if (path.section == 0 && path.row == 1)
        return cellForShortCut(table);
    // Section 0 has just the two rows handled above; any other path gets a blank default cell.
    return pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "");
}

std::shared_ptr<pf::CTableViewCell> SettingHelpController::cellForStartHelp(pf::CTableView& table)
{
    auto cell = std::dynamic_pointer_cast<SettingStartHelpCell>(table.DequeueReusableCell("SettingStartHelpCell"));
    // The cast also gives null for a cell of another type, which is then replaced by a new one.
    if (!cell) {
        cell = std::make_shared<SettingStartHelpCell>("SettingStartHelpCell");
        // The handler is added only when the cell is made: a reused cell still has it, and adding
        // it on each call would register it again.
        cell->switchcontroll->AddTarget(weak_from_this(), pf::kControlEventValueChanged, [this](pf::CControl& sender) {
            toggleStartHelp(static_cast<const pf::CSwitch&>(sender));
        });
    }
    cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
    // The font is set for Japanese alone; in other languages the label keeps the font the cell
    // gave it.
    if (SettingUtilities::firstLanguage() == "ja")
        cell->labeloption->SetFont(pf::CFont::SystemFont(14));
    cell->labeloption->SetText(SettingUtilities::localized(u"STRING_START_HELP"));
    const auto root = settingViewController();
    cell->switchcontroll->SetOn(root && root->settingData()->startHelpBar, false);
    return cell;
}

std::shared_ptr<pf::CTableViewCell> SettingHelpController::cellForShortCut(pf::CTableView& table)
{
    std::shared_ptr<pf::CTableViewCell> cell = table.DequeueReusableCell("cellForShortCut");
    if (!cell)
        cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kValue1, "cellForShortCut");
    cell->TextLabel().SetText(SettingUtilities::localized(u"STRING_SHORTCUT_HELP"));
    cell->accessory = pf::ETableViewCellAccessory::kDisclosureIndicator;
    return cell;
}
