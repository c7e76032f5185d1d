// The help settings: a switch for the help at the first start and a row for
// the shortcut help. No screen opens it yet; whoever pushes it sets the
// settings root whose model holds the start-help flag.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class SettingViewController;

class SettingHelpController : public pf::CViewController,
                              public pf::ITableViewDataSource,
                              public pf::ITableViewDelegate {
public:
    void setSettingViewController(const std::shared_ptr<SettingViewController>& root) { m_root = root; }
    std::shared_ptr<SettingViewController> settingViewController() const { return m_root.lock(); }

    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    void backToPrevious();
    // The switch: the start-help flag set and the settings saved.
    void toggleStartHelp(const pf::CSwitch& control);

    int NumberOfRows(pf::CTableView&, int section) override { return section == 0 ? 2 : 0; }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override { table.DeselectRow(path); }
    std::shared_ptr<pf::CTableViewCell> cellForStartHelp(pf::CTableView& table);
    std::shared_ptr<pf::CTableViewCell> cellForShortCut(pf::CTableView& table);

    // Turns to portrait only.
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskPortrait; }

    const char* ClassName() const override { return "SettingHelpController"; }

protected:
    void ViewDidLoad() override;

private:
    std::weak_ptr<SettingViewController> m_root;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    pf::CSize m_popoverSize;
};
