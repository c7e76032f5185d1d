/*
 * Checks that a tab bar controller lays out its bar and content, and that switching tabs makes its
 * calls in a fixed order. The fake tabs and the delegate write into one log, so lifecycle calls
 * and delegate calls can be compared in a single sequence. The test taps a tab, taps another that
 * the delegate refuses, and then selects by index in code.
 */
#include "Platform/Views/TabBarController.h"

#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

class CTab : public CViewController {
public:
    CTab(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
        // Widens the name char by char, which suits ASCII names; the delegate reads this title
        // back to name the tab in the log.
        SetTitle(std::u16string(m_name.begin(), m_name.end()));
    }
    void ViewWillAppear(bool) override { m_log.push_back(m_name + " will appear"); }
    void ViewDidAppear(bool) override { m_log.push_back(m_name + " did appear"); }
    void ViewWillDisappear(bool) override { m_log.push_back(m_name + " will disappear"); }
    void ViewDidDisappear(bool) override { m_log.push_back(m_name + " did disappear"); }

private:
    std::string m_name;
    // A reference to the test's own log, which must outlive the tab.
    std::vector<std::string>& m_log;
};

struct CChooser : ITabBarControllerDelegate {
    std::vector<std::string>& log;
    bool allow = true;
    explicit CChooser(std::vector<std::string>& l) : log(l) {}
    bool ShouldSelectViewController(CTabBarController&, CViewController& c) override
    {
        log.push_back("should select " + std::string(c.Title().begin(), c.Title().end()));
        return allow;
    }
    void DidSelectViewController(CTabBarController&, CViewController& c) override
    {
        log.push_back("did select " + std::string(c.Title().begin(), c.Title().end()));
    }
};

TEST(TabBarControllerTest, TappingATabSwitchesControllersInCallbackOrder)
{
    CVirtualClock clock;
    // Declared before the window and the controllers, so it is destroyed after them.
    std::vector<std::string> log;
    auto window = CWindow::Create(MakeRect(0, 0, 300, 480));
    auto tabs = CTabBarController::Create();
    auto store = std::make_shared<CTab>("store", log);
    auto shelf = std::make_shared<CTab>("shelf", log);
    auto search = std::make_shared<CTab>("search", log);
    tabs->SetViewControllers({store, shelf, search});
    // Held in a local for the whole test, so the delegate stays alive whether or not the
    // controller owns it.
    auto chooser = std::make_shared<CChooser>(log);
    tabs->SetDelegate(chooser);
    window->SetRootViewController(tabs);
    tabs->ViewWillAppear(false);
    tabs->ViewDidAppear(false);
    EXPECT_EQ(tabs->SelectedIndex(), 0);
    EXPECT_EQ(tabs->TabBar()->Frame(), MakeRect(0, 480 - CTabBar::kHeight, 300, CTabBar::kHeight));
    EXPECT_EQ(store->View()->Frame(), MakeRect(0, 0, 300, 480 - CTabBar::kHeight));
    // Three tabs share the width of 300, so the second runs from 100 to 200.
    EXPECT_EQ(tabs->TabBar()->RectForItem(shelf->TabBarItem().get()), MakeRect(100, 0, 100, CTabBar::kHeight));

    // Drops the calls from first showing the tabs, leaving only those of the tap.
    log.clear();
    CTouchDriver driver(*window, clock);
    // x 150 falls in the second tab. The delegate is asked before any screen changes and told
    // after the last "did appear".
    driver.Tap(MakePoint(150, 460));
    EXPECT_EQ(log, (std::vector<std::string>{"should select shelf", "store will disappear", "shelf will appear",
                                             "store did disappear", "shelf did appear", "did select shelf"}));
    EXPECT_EQ(tabs->SelectedViewController(), shelf.get());
    EXPECT_EQ(store->View()->Superview(), nullptr);
    EXPECT_EQ(tabs->TabBar()->SelectedItem(), shelf->TabBarItem().get());

    log.clear();
    chooser->allow = false;
    // x 250 is the third tab. The refusal stops the switch before any lifecycle call, and the bar
    // keeps shelf marked.
    driver.Tap(MakePoint(250, 460));
    EXPECT_EQ(log, (std::vector<std::string>{"should select search"}));
    EXPECT_EQ(tabs->TabBar()->SelectedItem(), shelf->TabBarItem().get());

    log.clear();
    // The chooser still refuses at this point, yet the switch goes through.
    tabs->SetSelectedIndex(2); // in code: the delegate is not asked
    tabs->SetSelectedIndex(9); // out of range: no change
    EXPECT_EQ(log, (std::vector<std::string>{"shelf will disappear", "search will appear", "shelf did disappear",
                                             "search did appear"}));
    EXPECT_EQ(tabs->SelectedIndex(), 2);
    EXPECT_EQ(search->TabBarController(), tabs.get());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
