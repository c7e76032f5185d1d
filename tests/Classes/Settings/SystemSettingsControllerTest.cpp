#include "Classes/Settings/SystemSettingsController.h"
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ORVIA_UNITY_ID {

namespace {

// The library screen, which is both delegates of the root in the library.
class SystemLibraryDouble : public SettingViewControllerForBookMgrDelegate,
                            public SettingViewControllerForReadingDelegate {
public:
    std::vector<std::string> log;
    uint64_t answers = uint64_t(EReadingSetter::kClearAllHistory);
    uint64_t answeredSetters() const override { return answers; }
    void dismissSettingViewController() override { log.push_back("dismiss"); }
    void clearAllHistory() override { log.push_back("clearAllHistory"); }
    bool getHasBookHistoryRecord() override { return false; }
    void displayFileName(bool on) override { log.push_back(on ? "displayFileName(1)" : "displayFileName(0)"); }
    void popWifiTransferView(pf::CViewController&) override {}
};

class SystemSettingsTest : public SettingsFixture {
protected:
    SystemSettingsTest() : loop(clock)
    {
        pf::SetProcessClock(&clock);
        pf::SetMainRunLoop(&loop);
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ORAppState::reset();
        root = std::make_shared<SettingViewController>();
        root->setNCallerId(0);
        root->setDelegate(library);
        root->setDelegateForBookMgr(library);
        navigation = pf::CNavigationController::Create(root);
        navigation->SetNavigationBarHidden(true);
        root->setSettingContentNavigationController(navigation);
        root->DidSelectRow(*RootTable(), pf::CIndexPath{0, 0});
        system = std::dynamic_pointer_cast<SystemSettingsController>(navigation->ViewControllers().back());
        ASSERT_NE(system, nullptr);
        window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
        window->AddSubview(navigation->View());
        window->LayoutIfNeeded();
    }
    ~SystemSettingsTest() override
    {
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            alert->Dismiss(1);
        pf::SetMainRunLoop(nullptr);
        pf::SetProcessClock(nullptr);
        ORAppState::reset();
    }
    const std::shared_ptr<pf::CTableView>& RootTable()
    {
        root->View();
        return root->tableView();
    }
    // The alert in front, its button chosen.
    static std::shared_ptr<pf::CAlertView> Front()
    {
        const auto alerts = pf::CAlertView::VisibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static std::u16string L(const char16_t* key) { return SettingUtilities::localized(key); }

    pf::CVirtualClock clock;
    pf::CRunLoop loop;
    std::shared_ptr<SystemLibraryDouble> library = std::make_shared<SystemLibraryDouble>();
    std::shared_ptr<SettingViewController> root;
    std::shared_ptr<pf::CNavigationController> navigation;
    std::shared_ptr<SystemSettingsController> system;
    std::shared_ptr<pf::CWindow> window;
};

} // namespace

// Three sections of 2, 1 and 1 rows; footers under sections 1 and 2 only;
// the switches show the launch preference and the VELM file-name flag.
TEST_F(SystemSettingsTest, RowsFootersAndSwitches)
{
    pf::CTableView& table = *system->tableView();
    EXPECT_EQ(system->NumberOfSections(table), 3);
    EXPECT_EQ(system->NumberOfRows(table, 0), 2);
    EXPECT_EQ(system->NumberOfRows(table, 1), 1);
    EXPECT_EQ(system->NumberOfRows(table, 2), 1);
    EXPECT_EQ(system->NumberOfRows(table, 3), 0);
    EXPECT_EQ(system->TitleForFooter(table, 0), u"");
    EXPECT_EQ(system->TitleForFooter(table, 1), L(u"STRING_READING_CLEAR_HISTORY_TIP"));
    EXPECT_EQ(system->TitleForFooter(table, 2), L(u"STRING_SETTING_RESETSETTINGSDATA_TIP"));
    ASSERT_NE(system->restoreLastStatusSwitch(), nullptr);
    ASSERT_NE(system->displayFileNameSwitch(), nullptr);
    EXPECT_TRUE(system->restoreLastStatusSwitch()->IsOn());
    EXPECT_FALSE(system->displayFileNameSwitch()->IsOn());
    EXPECT_EQ(system->clearHistoryButton()->Title(pf::kControlStateNormal), L(u"STRING_READING_CLEAR_HISTORY"));
    EXPECT_EQ(system->resetSettingsButton()->Title(pf::kControlStateNormal), L(u"STRING_SETTING_RESETSETTINGSDATA"));
    EXPECT_EQ(system->titleLabel()->Text(), L(u"STRING_SETTING_SYSTEM"));
    EXPECT_EQ(system->tableView()->Frame(), pf::MakeRect(0, 46, 320, 460));
}

// The restore switch stores NO at once; the file-name switch sets the flag
// of the three paged formats through the root and tells the library.
TEST_F(SystemSettingsTest, SwitchesStoreAtOnce)
{
    system->restoreLastStatusSwitch()->SetOn(false);
    system->restoreLastStatusSwitch()->SendActionsForControlEvents(pf::kControlEventValueChanged);
    EXPECT_FALSE(ORAppState::openRecentBook());
    EXPECT_EQ(
        pf::CUserDefaults(ORGloble::getLibraryPath() + "/Preferences/UserDefaults.plist").Object(u"openRecentBook"),
        pf::CValue::Boolean(false));
    system->displayFileNameSwitch()->SetOn(true);
    system->displayFileNameSwitch()->SendActionsForControlEvents(pf::kControlEventValueChanged);
    EXPECT_EQ(library->log, std::vector<std::string>{"displayFileName(1)"});
    const auto stored = Loaded();
    EXPECT_TRUE(stored->velmData->displayFileName);
    EXPECT_TRUE(stored->pdfData->displayFileName);
    EXPECT_TRUE(stored->epubData->displayFileName);
}

// Both alerts: the confirming button first, "STRING_CANCEL" second;
// cancelling changes nothing; confirming the reset puts every setting back,
// the file names off, the launch preference on; confirming the clearing
// asks the library at once and again half a second later.
TEST_F(SystemSettingsTest, AlertsResetAndClearHistory)
{
    root->settingData()->pageAnimation = 2;
    root->settingData()->velmData->displayFileName = true;
    root->saveSettings();
    system->setOpenRecentBook(false);
    system->reloadRows();
    window->LayoutIfNeeded();
    ASSERT_TRUE(system->displayFileNameSwitch()->IsOn());

    const struct {
        std::function<void()> press;
        const char16_t *title, *message, *confirm;
    } alerts[] = {
        {[&] { system->resetSettingsButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside); },
         u"STRING_SETTING_RESETSETTINGSDATA", u"STRING_SETTING_RESETSETTINGSDATA_PROMPT", u"STRING_RESET"},
        {[&] { system->clearHistoryButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside); },
         u"STRING_READING_CLEAR_HISTORY", u"STRING_READING_CLEAR_HISTORY_PROMPT", u"STRING_CLEAR"},
    };
    for (const auto& a : alerts) {
        a.press();
        const auto alert = Front();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->Title(), L(a.title));
        EXPECT_EQ(alert->Message(), L(a.message));
        ASSERT_EQ(alert->NumberOfButtons(), 2);
        EXPECT_EQ(alert->ButtonTitleAt(0), L(a.confirm));
        EXPECT_EQ(alert->ButtonTitleAt(1), L(u"STRING_CANCEL"));
        alert->ChooseButton(1);
        EXPECT_EQ(Front(), nullptr);
    }
    loop.RunFor(1);
    EXPECT_TRUE(library->log.empty());
    EXPECT_EQ(Loaded()->pageAnimation, 2);
    EXPECT_FALSE(ORAppState::openRecentBook());

    alerts[0].press();
    Front()->ChooseButton(0);
    EXPECT_EQ(library->log, std::vector<std::string>{"displayFileName(0)"});
    EXPECT_EQ(Describe(*Loaded()), Describe(*Defaults()));
    EXPECT_EQ(root->settingData()->pageAnimation, Defaults()->pageAnimation);
    EXPECT_TRUE(ORAppState::openRecentBook());
    EXPECT_EQ(
        pf::CUserDefaults(ORGloble::getLibraryPath() + "/Preferences/UserDefaults.plist").Object(u"openRecentBook"),
        pf::CValue::Boolean(true));
    window->LayoutIfNeeded();
    EXPECT_FALSE(system->displayFileNameSwitch()->IsOn());
    EXPECT_TRUE(system->restoreLastStatusSwitch()->IsOn());

    library->log.clear();
    alerts[1].press();
    Front()->ChooseButton(0);
    EXPECT_EQ(library->log, std::vector<std::string>{"clearAllHistory"});
    loop.RunFor(0.4);
    EXPECT_EQ(library->log.size(), 1u);
    loop.RunFor(0.2);
    EXPECT_EQ(library->log, (std::vector<std::string>{"clearAllHistory", "clearAllHistory"}));
    // A reading-side delegate that does not offer it is asked nothing.
    library->log.clear();
    library->answers = 0;
    alerts[1].press();
    Front()->ChooseButton(0);
    loop.RunFor(1);
    EXPECT_EQ(library->log, std::vector<std::string>{"clearAllHistory"});
}

// A reset whose settings file cannot be written is logged and shown as not
// done: the model keeps its values, the rows show them, the launch
// preference stays, the alert is gone and the screen still answers.
TEST_F(SystemSettingsTest, AResetThatCannotBeWrittenLeavesEverythingAsItWas)
{
    root->settingData()->pageAnimation = 2;
    root->settingData()->velmData->displayFileName = true;
    system->setOpenRecentBook(false);
    // The file's place taken by a folder with something in it: no write
    // can replace it, whoever runs the test.
    const std::string file = SettingsFile();
    std::filesystem::remove(file);
    std::filesystem::create_directories(file + "/keep");
    system->reloadRows();
    window->LayoutIfNeeded();
    system->resetSettingsButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    Front()->ChooseButton(0);
    EXPECT_EQ(Front(), nullptr);
    EXPECT_EQ(root->settingData()->pageAnimation, 2);
    EXPECT_TRUE(root->settingData()->velmData->displayFileName);
    EXPECT_EQ(library->log, std::vector<std::string>{"displayFileName(1)"});
    EXPECT_FALSE(ORAppState::openRecentBook());
    window->LayoutIfNeeded();
    EXPECT_TRUE(system->displayFileNameSwitch()->IsOn());
    EXPECT_FALSE(system->restoreLastStatusSwitch()->IsOn());
    // Still usable: the next alert shows.
    system->clearHistoryButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_NE(Front(), nullptr);
}

// Done closes the whole settings through the root; back pops to the root.
TEST_F(SystemSettingsTest, DoneAndBack)
{
    system->doneButtonClicked();
    EXPECT_EQ(library->log, std::vector<std::string>{"dismiss"});
    system->backButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    loop.RunFor(1);
    EXPECT_EQ(navigation->ViewControllers().back(), root);
}

} // namespace ORVIA_UNITY_ID
