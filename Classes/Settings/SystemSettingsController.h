// The system settings, pushed by the settings root opened from the library:
// whether the last book reopens at launch, whether the library shows file
// names instead of titles, clearing the reading history and resetting every
// reading setting. It changes only the launch preference itself ("openRecent
// Book", kept in the user defaults and in the process-wide copy the launch
// reads); everything else goes through the settings root and its delegates.
//
// Also the small settings rows of this part of the settings that other
// screens build from.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class SettingViewController;

class SystemSettingsController : public pf::CViewController,
                                 public pf::ITableViewDataSource,
                                 public pf::ITableViewDelegate,
                                 public pf::IAlertViewDelegate {
public:
    static constexpr const char16_t* kOpenRecentBookKey = u"openRecentBook";
    // The second clear of the history, for a reading screen behind.
    static constexpr double kSecondClearDelay = 0.5;
    static constexpr double kRowHeight = 44;

    // The application's user defaults.
    SystemSettingsController();
    // Other defaults (a test's file).
    explicit SystemSettingsController(pf::CUserDefaults& defaults) : m_defaults(&defaults) {}

    // The root that pushed this screen; kept alive by its own stack.
    void setSettingViewController(const std::shared_ptr<SettingViewController>& root) { m_root = root; }
    std::shared_ptr<SettingViewController> settingViewController() const { return m_root.lock(); }
    void setTableView(std::shared_ptr<pf::CTableView> table) { m_tableView = std::move(table); }
    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }

    // ---- the launch preference ----
    // The process-wide copy set, the value stored and synchronised at once.
    void setOpenRecentBook(bool on);
    // The restore-last-status switch.
    void toggleRestoreLastStatus(const pf::CSwitch& control) { setOpenRecentBook(control.IsOn()); }

    // ---- the list: 3 sections of 2, 1 and 1 rows ----
    int NumberOfSections(pf::CTableView&) override { return 3; }
    int NumberOfRows(pf::CTableView&, int section) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override { return kRowHeight; }
    std::u16string TitleForFooter(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override { table.DeselectRow(path); }
    void reloadRows();

    // The rows' controls as last made (null before the list showed them).
    pf::CSwitch* restoreLastStatusSwitch() const { return m_restoreSwitch.get(); }
    pf::CSwitch* displayFileNameSwitch() const { return m_fileNameSwitch.get(); }
    pf::CButton* clearHistoryButton() const { return m_clearButton.get(); }
    pf::CButton* resetSettingsButton() const { return m_resetButton.get(); }

    // ---- the buttons and their alerts ----
    void clearHistroyClicked();
    void resetSettingsDataClicked();
    // Button 0 confirms; the alert is told apart by its title.
    void ClickedButtonAtIndex(pf::CAlertView& alert, int index) override;
    // The Done button closes the whole settings; back returns to the root.
    void doneButtonClicked();
    void backToPrevious();

    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    const char* ClassName() const override { return "SystemSettingsController"; }

protected:
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CTableViewCell> SwitchRow(pf::CTableView& table, int row);
    std::shared_ptr<pf::CTableViewCell> ButtonRow(pf::CTableView& table, int section);
    void ConfirmReset();
    void ConfirmClearHistory();

    pf::CUserDefaults* m_defaults;
    std::weak_ptr<SettingViewController> m_root;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CSwitch> m_restoreSwitch;
    std::shared_ptr<pf::CSwitch> m_fileNameSwitch;
    std::shared_ptr<pf::CButton> m_clearButton;
    std::shared_ptr<pf::CButton> m_resetButton;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    pf::CSize m_popoverSize;
};

// A row of the start-help switch (the help settings screen fills it).
class SettingStartHelpCell : public pf::CTableViewCell {
public:
    explicit SettingStartHelpCell(std::string reuseIdentifier);
    std::shared_ptr<pf::CLabel> labeloption;
    std::shared_ptr<pf::CSwitch> switchcontroll;
    const char* ClassName() const override { return "SettingStartHelpCell"; }
};
