#include "Platform/Views/Alert.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/ScrollView.h"
#include "Platform/Views/TouchDriver.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Notes every touch on its way, as an application's own window does.
class CWatchingWindow : public CWindow {
public:
    using CWindow::CWindow;
    std::vector<ETouchPhase> phases;
    void SendEvent(const CTouchEvent& event) override
    {
        phases.push_back(event.phase);
        CWindow::SendEvent(event);
    }
};

class TouchDriverTest : public ::testing::Test {
protected:
    TouchDriverTest() : loop(clock)
    {
        SetProcessClock(&clock);
        SetMainRunLoop(&loop);
    }
    ~TouchDriverTest() override
    {
        SetMainRunLoop(nullptr);
        SetProcessClock(nullptr);
    }
    CVirtualClock clock;
    CRunLoop loop;
};

TEST_F(TouchDriverTest, TouchesReachControlsAndRecognizersThroughTheWindow)
{
    auto window = std::make_shared<CWatchingWindow>(MakeRect(0, 0, 320, 480));
    auto scroll = CScrollView::Create(MakeRect(0, 0, 320, 480));
    scroll->SetContentSize(MakeSize(320, 2000));
    auto button = CButton::Create(MakeRect(10, 10, 100, 40));
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { seen.push_back("up inside"); });
    button->AddTarget(owner, kControlEventTouchUpOutside, [&](CControl&) { seen.push_back("up outside"); });
    window->AddSubview(scroll);
    scroll->AddSubview(button);
    CTouchDriver driver(*window, clock);

    driver.Tap(MakePoint(50, 30));
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
    EXPECT_EQ(window->phases, (std::vector<ETouchPhase>{ETouchPhase::kBegan, ETouchPhase::kEnded}));
    driver.Drag(MakePoint(50, 400), MakePoint(50, 100), 0.25);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 300));
    EXPECT_EQ(seen.size(), 1u);
    // The button scrolled away; a finger dragged off it ends outside.
    driver.Drag(MakePoint(50, 100), MakePoint(50, 400), 0.25);
    EXPECT_EQ(scroll->ContentOffset(), MakePoint(0, 0));
    // A drag that starts on the button scrolls and cancels the button.
    button->AddTarget(owner, kControlEventTouchCancel, [&](CControl&) { seen.push_back("cancel"); });
    driver.Drag(MakePoint(50, 30), MakePoint(50, 10), 0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside", "cancel"}));
    EXPECT_FALSE(button->IsHighlighted());
    scroll->SetContentOffset(MakePoint(0, 0));
    seen.clear();
    driver.Wait(1);
    driver.LongPress(MakePoint(50, 30), 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
}

TEST_F(TouchDriverTest, PressRecognizedWhileTheFingerRestsKeepsItsLiftFromTheControl)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    auto button = CButton::Create(MakeRect(10, 10, 100, 40));
    std::vector<std::string> seen;
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { seen.push_back("up inside"); });
    auto press = std::make_shared<CLongPressGestureRecognizer>();
    press->minimumPressDuration = 0.9;
    press->SetAction([&](CGestureRecognizer& r) {
        if (r.State() == EGestureState::kBegan) {
            seen.push_back("press");
        }
    });
    button->AddGestureRecognizer(press);
    window->AddSubview(button);
    CTouchDriver driver(*window, clock);
    driver.LongPress(MakePoint(50, 30), 0.85);
    EXPECT_EQ(seen, (std::vector<std::string>{"up inside"}));
    seen.clear();
    driver.LongPress(MakePoint(50, 30), 1.5);
    EXPECT_EQ(seen, (std::vector<std::string>{"press"}));
    EXPECT_FALSE(button->IsHighlighted());
}

// The keyboard goes to the newest alert up when it has text inputs (its
// first one, secure or not), which is modal over a field of the window that
// had the keyboard; an alert without inputs leaves the typing to that field,
// and with neither nothing takes it.
TEST_F(TouchDriverTest, TypingGoesToTheAlertsInputOrTheFocusedField)
{
    struct Case {
        const char* name;
        bool alert;
        EAlertViewStyle style;
        bool focusedField;
        bool typed;
        std::u16string alertText, fieldText;
    };
    const Case cases[] = {
        {"secure input", true, EAlertViewStyle::kSecureTextInput, false, true, u"pw\u00e9", u""},
        {"plain input", true, EAlertViewStyle::kPlainTextInput, false, true, u"pw\u00e9", u""},
        {"login and password", true, EAlertViewStyle::kLoginAndPasswordInput, false, true, u"pw\u00e9", u""},
        {"secure input over a focused field", true, EAlertViewStyle::kSecureTextInput, true, true, u"pw\u00e9", u""},
        {"alert without inputs", true, EAlertViewStyle::kDefault, true, true, u"", u"pw\u00e9"},
        {"focused field alone", false, EAlertViewStyle::kDefault, true, true, u"", u"pw\u00e9"},
        {"nothing", false, EAlertViewStyle::kDefault, false, false, u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        auto field = CTextField::Create(MakeRect(10, 10, 200, 30));
        window->AddSubview(field);
        if (c.focusedField) {
            ASSERT_TRUE(field->BecomeFirstResponder());
        }
        std::shared_ptr<CAlertView> alert;
        if (c.alert) {
            alert = CAlertView::Create(u"Title", u"", {}, u"Cancel", {u"OK"});
            alert->SetStyle(c.style);
            alert->Show();
        }
        CTouchDriver driver(*window, clock);
        EXPECT_EQ(driver.Type(u"pw"), c.typed);
        EXPECT_EQ(driver.Type(u"\u00e9"), c.typed);
        EXPECT_EQ(field->Text(), c.fieldText);
        if (alert) {
            EXPECT_EQ(alert->TextAt(0), c.alertText);
            // The second input of the login style is left alone.
            EXPECT_EQ(alert->TextAt(1), u"");
            alert->ChooseButton(0);
        }
        field->ResignFirstResponder();
    }
    EXPECT_TRUE(CAlertView::VisibleAlerts().empty());
}

// The keyboard shifts the first letter of each word of a field that
// capitalises words, typed in one go or key by key; other fields get the
// keys as they are.
TEST_F(TouchDriverTest, AFieldThatCapitalisesWordsGetsEachWordsFirstLetterShifted)
{
    const struct {
        ETextAutocapitalization type;
        std::vector<std::u16string> keys;
        std::u16string text;
    } cases[] = {
        {ETextAutocapitalization::kWords, {u"my new  shelf"}, u"My New  Shelf"},
        {ETextAutocapitalization::kWords, {u"o", u"ld ", u"tales 2x"}, u"Old Tales 2x"},
        {ETextAutocapitalization::kWords, {u"\u00e9t\u00e9 ", u"iPad"}, u"\u00e9t\u00e9 IPad"},
        {ETextAutocapitalization::kNone, {u"my new shelf"}, u"my new shelf"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        auto field = CTextField::Create(MakeRect(10, 10, 200, 30));
        field->autocapitalizationType = c.type;
        window->AddSubview(field);
        ASSERT_TRUE(field->BecomeFirstResponder());
        CTouchDriver driver(*window, clock);
        for (const std::u16string& keys : c.keys)
            ASSERT_TRUE(driver.Type(keys));
        EXPECT_EQ(field->Text(), c.text);
        field->ResignFirstResponder();
    }
}

// A view that places its button only when laid out, as a list tiles rows.
class CLateLayoutView : public CView {
public:
    using CView::CView;
    std::shared_ptr<CButton> button = CButton::Create(MakeRect(0, 0, 100, 40));
    CRect place = MakeRect(0, 0, 100, 40);

protected:
    void LayoutSubviews() override { button->SetFrame(place); }
};

// A screen changed since the last drawing is laid out before a touch is
// routed: the finger lands on what the next drawing shows.
TEST_F(TouchDriverTest, ATouchLandsOnTheLayoutStillToCome)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
    auto holder = std::make_shared<CLateLayoutView>(MakeRect(0, 0, 320, 480));
    window->AddSubview(holder);
    holder->AddSubview(holder->button);
    window->LayoutIfNeeded();
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    holder->button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { ++taps; });
    holder->place = MakeRect(100, 300, 100, 40);
    holder->SetNeedsLayout();
    CTouchDriver driver(*window, clock);
    driver.Tap(MakePoint(50, 20));
    EXPECT_EQ(taps, 0) << "where the button was";
    holder->place = MakeRect(10, 200, 100, 40);
    holder->SetNeedsLayout();
    driver.Tap(MakePoint(60, 220));
    EXPECT_EQ(taps, 1) << "where it is drawn next";
}

// Two fingers, one in an exclusive-touch view and one outside it: only the
// first is routed, so a pinch over both never starts. Fingers both inside
// one exclusive view, or no exclusive view at all, pinch as before.
TEST_F(TouchDriverTest, AnExclusiveViewSharesNoTouchWithAFingerOutsideIt)
{
    const struct {
        const char* name;
        bool exclusive;
        double centreX;
        bool pinched;
    } cases[] = {
        {"page and bar, bar exclusive", true, 160, false},
        {"page and bar, no exclusive view", false, 160, true},
        {"both on the page", true, 60, true},
        {"both on the exclusive bar", true, 240, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = CWindow::Create(MakeRect(0, 0, 320, 480));
        auto container = CView::Create(MakeRect(0, 0, 320, 480));
        auto page = CView::Create(MakeRect(0, 0, 160, 480));
        auto bar = CView::Create(MakeRect(160, 0, 160, 480));
        bar->SetExclusiveTouch(c.exclusive);
        window->AddSubview(container);
        container->AddSubview(page);
        container->AddSubview(bar);
        auto pinch = std::make_shared<CPinchGestureRecognizer>();
        bool began = false;
        pinch->SetAction([&](CGestureRecognizer& r) { began = began || r.State() == EGestureState::kBegan; });
        container->AddGestureRecognizer(pinch);
        CTouchDriver driver(*window, clock);
        // The first finger lands left of the centre, the second right.
        driver.Pinch(MakePoint(c.centreX, 240), c.centreX == 160 ? 100 : 40, c.centreX == 160 ? 200 : 80, 0.3);
        EXPECT_EQ(began, c.pinched);
    }
}

// A bar hanging below its holder's bounds is drawn there; with the holder's
// leave it takes its taps there too, the holder itself still does not.
TEST_F(TouchDriverTest, ASubviewHangingOutsideTakesTapsWhereTheHolderAllows)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 568));
    auto holder = CView::Create(MakeRect(0, 20, 320, 460));
    auto button = CButton::Create(MakeRect(0, 504, 320, 44));
    window->AddSubview(holder);
    holder->AddSubview(button);
    int taps = 0;
    auto owner = std::make_shared<int>(0);
    button->AddTarget(owner, kControlEventTouchUpInside, [&](CControl&) { ++taps; });
    CTouchDriver driver(*window, clock);
    driver.Tap(MakePoint(160, 540));
    EXPECT_EQ(taps, 0);
    holder->SetHitTestsOutsideBounds(true);
    driver.Wait(1);
    driver.Tap(MakePoint(160, 540));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(window->HitTest(MakePoint(160, 500)), window.get()) << "outside both, the holder takes nothing";
    holder->SetClipsToBounds(true);
    EXPECT_EQ(window->HitTest(MakePoint(160, 540)), window.get()) << "a clipping holder shows nothing there";
}

} // namespace
}  // namespace ORVIA_UNITY_ID
