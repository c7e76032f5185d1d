/*
 * Checks how the navigation controller loads views, orders the callbacks of a push and a pop, and
 * frames its content. Fake screens write their lifecycle calls as text into one shared list, which
 * the tests compare as a whole. The fixture points that list at its own vector and installs a
 * virtual clock and a run loop, so an animated push finishes only when a test advances the clock.
 */
#include "Platform/Views/Navigation.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

std::vector<std::string>* g_calls = nullptr;

class CScreen : public CViewController {
public:
    explicit CScreen(std::string name) : m_name(std::move(name)) {}
    void ViewWillAppear(bool) override { Note("will appear"); }
    void ViewDidAppear(bool) override { Note("did appear"); }
    void ViewWillDisappear(bool) override { Note("will disappear"); }
    void ViewDidDisappear(bool) override { Note("did disappear"); }

protected:
    void ViewDidLoad() override { Note("loaded"); }

private:
    // Uses the shared list without a null check, so a screen may get lifecycle calls only while a
    // fixture is alive.
    void Note(const char* what) { g_calls->push_back(m_name + " " + what); }
    std::string m_name;
};

class NavigationTest : public ::testing::Test {
protected:
    NavigationTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
        g_calls = &calls;
    }
    ~NavigationTest() override
    {
        // The globals are cleared here because the members they point to die right after this
        // body.
        g_calls = nullptr;
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    // Must stay above the run loop, whose constructor takes it: members are built in this order
    // and destroyed in reverse.
    CVirtualClock clock;
    CRunLoop loop;
    std::vector<std::string> calls;
};

TEST_F(NavigationTest, ViewsLoadLazily)
{
    auto a = std::make_shared<CScreen>("a");
    EXPECT_FALSE(a->IsViewLoaded());
    EXPECT_TRUE(calls.empty());
    // The first call loads the view and the second returns the same one, so "a loaded" is logged
    // once.
    const CView* view = a->View().get();
    EXPECT_EQ(a->View().get(), view);
    EXPECT_EQ(calls, (std::vector<std::string>{"a loaded"}));
}

TEST_F(NavigationTest, PushAndPopInCallbackOrder)
{
    auto a = std::make_shared<CScreen>("a"), b = std::make_shared<CScreen>("b");
    auto nav = CNavigationController::Create(a);
    nav->View()->SetFrame(MakeRect(0, 0, 768, 1024));
    calls.clear();
    nav->Push(b, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"a will disappear", "b loaded", "b will appear"}));
    // The bar takes the top 44 points, which leaves 1024 - 44 = 980.
    EXPECT_EQ(b->View()->Frame(), MakeRect(0, 44, 768, 980));
    EXPECT_EQ(b->NavigationController(), nav.get());
    // After 0.34 s the two "did" calls are still due; at 0.36 s both have come, so the transition
    // ends between these times.
    clock.Advance(0.34);
    EXPECT_EQ(calls.size(), 3u);
    clock.Advance(0.02);
    EXPECT_EQ(calls, (std::vector<std::string>{"a will disappear", "b loaded", "b will appear", "a did disappear",
                                               "b did appear"}));
    EXPECT_EQ(a->View()->Superview(), nullptr);

    calls.clear();
    nav->Push(b, false); // already on the stack
    EXPECT_TRUE(calls.empty());
    // Without animation all four calls come before Pop returns; the clock is not advanced.
    auto popped = nav->Pop(false);
    EXPECT_EQ(popped, b);
    EXPECT_EQ(b->NavigationController(), nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{"b will disappear", "a will appear", "b did disappear",
                                               "a did appear"}));
    EXPECT_EQ(a->View()->Superview(), nav->View().get());
    EXPECT_EQ(nav->Pop(false), nullptr); // the root stays
    EXPECT_EQ(nav->ViewControllers().size(), 1u);
}

TEST_F(NavigationTest, HiddenBarGivesTheContentTheWholeView)
{
    auto a = std::make_shared<CScreen>("a");
    auto nav = CNavigationController::Create(a);
    nav->View()->SetFrame(MakeRect(0, 0, 320, 480));
    nav->SetNavigationBarHidden(true);
    EXPECT_EQ(a->View()->Frame(), MakeRect(0, 0, 320, 480));
    EXPECT_TRUE(nav->NavigationBar()->IsHidden());
}

} // namespace
}  // namespace ORVIA_UNITY_ID
