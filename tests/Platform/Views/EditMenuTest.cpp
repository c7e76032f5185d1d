/*
 * Runs the shared edit menu on a virtual clock and checks which notices it posts and when.
 * Filtering, showing and choosing form one sequence whose notes are compared together near the
 * end, so a step added earlier shifts that list. The clock and main run loop are installed for the
 * whole process and unhooked before the locals they point to go away.
 */
#include "Platform/Views/EditMenu.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

TEST(EditMenuTest, NoticesItemsAndChoices)
{
    CVirtualClock clock;
    CRunLoop loop(clock);
    SetProcessClock(&clock);
    SetMainRunLoop(&loop);
    std::vector<std::string> notes;
    CObserverToken token = CNotificationCenter::Default().Observe(u"", &CEditMenu::Shared(), [&](const CNotification& n) {
        notes.push_back(std::string(n.name.begin(), n.name.end()) + "@" + std::to_string(int(clock.Now() * 1000)));
    });
    CEditMenu& menu = CEditMenu::Shared();
    menu.SetMenuItems({{u"Copy", "copy"}, {u"Note", "note"}, {u"Search", "search"}});
    menu.SetCanPerform([](const std::string& action) { return action != "note"; });
    auto root = CView::Create(MakeRect(0, 0, 300, 300));
    auto page = CView::Create(MakeRect(10, 20, 100, 100));
    root->AddSubview(page);
    menu.SetTargetRect(MakeRect(5, 5, 10, 10), *page);
    // The rectangle is moved from the page into root: 5 + 10 = 15 and 5 + 20 = 25.
    EXPECT_EQ(menu.TargetRect(), MakeRect(15, 25, 10, 10));
    ASSERT_EQ(menu.VisibleItems().size(), 2u);

    menu.SetMenuVisible(true, true);
    menu.SetMenuVisible(true, true); // already shown: nothing
    clock.Advance(0.3);
    std::string performed;
    menu.Choose(5, [&](const std::string& a) { performed = a; }); // out of range
    EXPECT_TRUE(menu.IsMenuVisible());
    // The index counts visible items. "note" is filtered out, so 1 is "search".
    menu.Choose(1, [&](const std::string& a) { performed = a; });
    EXPECT_EQ(performed, "search");
    EXPECT_FALSE(menu.IsMenuVisible());
    // Shown and hidden again before the fade ends: no did-show.
    menu.SetMenuVisible(true, true);
    // Hiding without animation posts both hide notices at once, at 300, and the advance past the
    // fade must not bring a late did-show.
    menu.SetMenuVisible(false, false);
    clock.Advance(1);
    EXPECT_EQ(notes, (std::vector<std::string>{"EditMenuWillShow@0", "EditMenuDidShow@250", "EditMenuWillHide@300",
                                               "EditMenuDidHide@300", "EditMenuWillShow@300", "EditMenuWillHide@300",
                                               "EditMenuDidHide@300"}));
    // Nothing the responder can perform: the menu does not show.
    menu.SetCanPerform([](const std::string&) { return false; });
    menu.SetMenuVisible(true, false);
    EXPECT_FALSE(menu.IsMenuVisible());
    menu.SetCanPerform({});
    token.Remove();
    SetMainRunLoop(nullptr);
    SetProcessClock(nullptr);
}

} // namespace
}  // namespace ORVIA_UNITY_ID
