/*
 * Checks text entry from touch and keyboard down to the stored text. A touch driver taps a field
 * to make it first responder, typed characters then pass through the delegate before they reach
 * the text, and the delegate may refuse the start, a change, a clear or the end. The logs keep
 * calls as strings, so their order is compared as well as their number. The first responder, the
 * edit menu and the notification centre are shared by the whole process, so what one test leaves
 * in them could reach the next.
 */
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/Controls/SearchBar.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/EditMenu.h"
#include "Platform/Views/TouchDriver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Notes the call before answering, so a refused question is logged too.
struct CFieldLog : ITextFieldDelegate {
    std::vector<std::string> calls;
    bool allowBegin = true, allowEnd = true, allowReturn = true;
    // Compared with the whole replacement, not searched for in it: "!" refuses a lone exclamation
    // mark but would let "a!" through.
    std::u16string refuse; // replacements refused
    bool ShouldBeginEditing(CTextField&) override
    {
        calls.push_back("should begin");
        return allowBegin;
    }
    void DidBeginEditing(CTextField&) override { calls.push_back("did begin"); }
    bool ShouldEndEditing(CTextField&) override
    {
        calls.push_back("should end");
        return allowEnd;
    }
    void DidEndEditing(CTextField&) override { calls.push_back("did end"); }
    bool ShouldChangeCharacters(CTextField&, size_t start, size_t length, const std::u16string& text) override
    {
        // The entry reads start+length of the range to be replaced, so typing at the end of a
        // one-character text gives "change 1+0".
        calls.push_back("change " + std::to_string(start) + "+" + std::to_string(length));
        return text != refuse;
    }
    bool ShouldReturn(CTextField&) override
    {
        calls.push_back("return");
        return allowReturn;
    }
};

class TextFieldTest : public ::testing::Test {
protected:
    // The first responder is static, so one that is still set is asked to resign here rather than
    // be met by the next test.
    ~TextFieldTest() override
    {
        if (CView* responder = CView::FirstResponder()) {
            responder->ResignFirstResponder();
        }
    }
    CVirtualClock clock;
};

TEST_F(TextFieldTest, TapBeginsEditingTypingGoesThroughTheDelegate)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 100));
    auto field = CTextField::Create(MakeRect(10, 10, 200, 30));
    field->SetPlaceholder(u"Password");
    window->AddSubview(field);
    auto log = std::make_shared<CFieldLog>();
    field->SetDelegate(log);
    CTouchDriver driver(*window, clock);
    EXPECT_FALSE(driver.Type(u"x")); // no first responder yet

    log->allowBegin = false;
    driver.Tap(MakePoint(20, 20));
    EXPECT_FALSE(field->IsEditing());
    log->allowBegin = true;
    driver.Tap(MakePoint(20, 20));
    EXPECT_TRUE(field->IsEditing());
    EXPECT_EQ(CView::FirstResponder(), field.get());

    log->calls.clear();
    // Typing "a!b" asks three times: at 0 for "a", at 1 for "!", which is refused, and at 1 again
    // for "b" because the text is still one character long.
    log->refuse = u"!";
    EXPECT_TRUE(driver.Type(u"a!b"));
    EXPECT_EQ(field->Text(), u"ab");
    EXPECT_EQ(log->calls, (std::vector<std::string>{"change 0+0", "change 1+0", "change 1+0"}));
    // A character outside the basic plane goes as one.
    field->InsertText(u"\U0001F600");
    // The emoji is two UTF-16 units, a surrogate pair. One delete must take both, or half a pair
    // would stay behind "ab".
    EXPECT_TRUE(driver.DeleteBackward());
    EXPECT_EQ(field->Text(), u"ab");
    field->SetSecureTextEntry(true);
    // Only the displayed text turns into bullets; Text() keeps the real characters, as the last
    // check of this test confirms.
    EXPECT_EQ(field->DisplayText(), u"\u2022\u2022");
    EXPECT_FALSE(field->CanPerformAction("copy"));

    log->calls.clear();
    int onExit = 0;
    auto owner = std::make_shared<int>(0);
    field->AddTarget(owner, kControlEventEditingDidEndOnExit, [&](CControl&) { ++onExit; });
    EXPECT_TRUE(driver.Return());
    // The first return was allowed and counted; the refused one must not send the on-exit event,
    // so the count stays 1.
    log->allowReturn = false;
    driver.Return();
    EXPECT_EQ(onExit, 1);

    log->calls.clear();
    log->allowEnd = false;
    // A refused end leaves the field first responder, which is why the next call asks again: two
    // "should end" but one "did end".
    EXPECT_FALSE(field->ResignFirstResponder());
    log->allowEnd = true;
    EXPECT_TRUE(field->ResignFirstResponder());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"should end", "should end", "did end"}));
    EXPECT_EQ(CView::FirstResponder(), nullptr);
    field->InsertText(u"z"); // not editing: no effect
    EXPECT_EQ(field->Text(), u"ab");
}

// The clear button by mode and editing state: it shows only over some text,
// a tap on it empties the field (the delegate may refuse) and leaves it
// editing with the change reported; the text stops short of it.
TEST_F(TextFieldTest, ClearButtonShowsByModeAndATapOnItEmptiesTheField)
{
    // Pairs each listed mode with both editing states; shows is the answer for a field that has
    // text.
    const struct {
        ETextFieldViewMode mode;
        bool editing;
        bool shows;
    } cases[] = {
        {ETextFieldViewMode::kNever, true, false},         {ETextFieldViewMode::kNever, false, false},
        {ETextFieldViewMode::kWhileEditing, true, true},   {ETextFieldViewMode::kWhileEditing, false, false},
        {ETextFieldViewMode::kUnlessEditing, true, false}, {ETextFieldViewMode::kUnlessEditing, false, true},
        {ETextFieldViewMode::kAlways, true, true},         {ETextFieldViewMode::kAlways, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.mode)) + (c.editing ? " editing" : " idle"));
        auto window = CWindow::Create(MakeRect(0, 0, 320, 100));
        auto field = CTextField::Create(MakeRect(10, 10, 200, 30));
        window->AddSubview(field);
        field->SetClearButtonMode(c.mode);
        int changes = 0;
        auto owner = std::make_shared<int>(0);
        field->AddTarget(owner, kControlEventEditingChanged, [&](CControl&) { ++changes; });
        if (c.editing) {
            ASSERT_TRUE(field->BecomeFirstResponder());
        }
        EXPECT_FALSE(field->ShowsClearButton()); // no text, no button
        field->SetText(u"Plays");
        EXPECT_EQ(field->ShowsClearButton(), c.shows);
        // The rectangle is in the field's own coordinates, so the taps add the field's origin of
        // 10. It is read even where the button is hidden, so those cases tap the button's place
        // and must change nothing.
        const CRect button = field->ClearButtonRect();
        EXPECT_LE(button.origin.x + button.size.width, 200);
        EXPECT_GE(button.origin.x, 150);
        CTouchDriver driver(*window, clock);
        driver.Tap(MakePoint(10 + button.origin.x + button.size.width / 2, 10 + 15));
        // The tap starts editing wherever it lands; on the button it clears.
        EXPECT_TRUE(field->IsEditing());
        // What counts is whether the button showed before the tap. With kUnlessEditing and an idle
        // field the tap starts editing, a state in which the button is hidden, and still clears.
        EXPECT_EQ(field->Text(), c.shows ? u"" : u"Plays");
        // SetText above sends no editing-changed event, so a count of 1 comes from the clear
        // alone.
        EXPECT_EQ(changes, c.shows ? 1 : 0);
        field->ResignFirstResponder();
    }
    // A delegate that refuses keeps the text.
    struct CKeep : ITextFieldDelegate {
        bool ShouldClear(CTextField&) override { return false; }
    };
    auto window = CWindow::Create(MakeRect(0, 0, 320, 100));
    auto field = CTextField::Create(MakeRect(10, 10, 200, 30));
    window->AddSubview(field);
    auto keep = std::make_shared<CKeep>();
    field->SetDelegate(keep);
    field->SetClearButtonMode(ETextFieldViewMode::kAlways);
    field->SetText(u"Plays");
    CTouchDriver driver(*window, clock);
    const CRect button = field->ClearButtonRect();
    driver.Tap(MakePoint(10 + button.origin.x + button.size.width / 2, 25));
    EXPECT_EQ(field->Text(), u"Plays");
    field->ResignFirstResponder();
}

TEST_F(TextFieldTest, ANewFirstResponderNeedsTheOldOneToResign)
{
    auto a = CTextField::Create(MakeRect(0, 0, 100, 30));
    auto b = CTextField::Create(MakeRect(0, 40, 100, 30));
    auto log = std::make_shared<CFieldLog>();
    a->SetDelegate(log);
    ASSERT_TRUE(a->BecomeFirstResponder());
    log->allowEnd = false;
    // Taking over asks the current holder to resign first; when its delegate refuses, the call
    // returns false and a stays in place.
    EXPECT_FALSE(b->BecomeFirstResponder());
    EXPECT_TRUE(a->IsFirstResponder());
    log->allowEnd = true;
    EXPECT_TRUE(b->BecomeFirstResponder());
    EXPECT_FALSE(a->IsFirstResponder());
    // A first responder that goes away is no longer it.
    b.reset();
    // b was in no window, so the reset dropped its last reference, and FirstResponder() must not
    // go on returning a dangling pointer.
    EXPECT_EQ(CView::FirstResponder(), nullptr);
}

TEST_F(TextFieldTest, EditMenuShowsWhatTheFirstResponderCanPerform)
{
    auto field = CTextField::Create(MakeRect(0, 0, 100, 30));
    field->SetText(u"words");
    ASSERT_TRUE(field->BecomeFirstResponder());
    CEditMenu& menu = CEditMenu::Shared();
    // The menu is shared, so a filter set earlier is dropped first. The field then decides, and it
    // performs copy and paste but not define.
    menu.SetCanPerform({});
    menu.SetMenuItems({{u"Copy", "copy"}, {u"Define", "define"}, {u"Paste", "paste"}});
    const auto shown = menu.VisibleItems();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].action, "copy");
    EXPECT_EQ(shown[1].action, "paste");
    menu.SetMenuItems({});
}

struct CBarLog : ISearchBarDelegate {
    std::vector<std::string> calls;
    void TextDidBeginEditing(CSearchBar&) override { calls.push_back("begin"); }
    void TextDidEndEditing(CSearchBar&) override { calls.push_back("end"); }
    void TextDidChange(CSearchBar&, const std::u16string& text) override
    {
        // Narrows unit by unit, which is right only for ASCII such as the texts used here.
        calls.push_back("text " + std::string(text.begin(), text.end()));
    }
    void SearchButtonClicked(CSearchBar&) override { calls.push_back("search"); }
    void CancelButtonClicked(CSearchBar&) override { calls.push_back("cancel"); }
};

TEST_F(TextFieldTest, SearchBarReportsEditingTextSearchAndCancel)
{
    auto window = CWindow::Create(MakeRect(0, 0, 320, 100));
    auto bar = CSearchBar::Create(MakeRect(0, 0, 320, 0));
    // The height of 0 that was asked for gives way to the bar's own.
    EXPECT_EQ(bar->Frame().size.height, CSearchBar::kHeight);
    window->AddSubview(bar);
    auto log = std::make_shared<CBarLog>();
    bar->SetDelegate(log);
    bar->SetShowsCancelButton(true);
    EXPECT_NEAR(bar->TextField().Frame().size.width, 320 - 16 - CSearchBar::kCancelWidth, 1e-4);
    CTouchDriver driver(*window, clock);
    driver.Tap(MakePoint(40, 22));
    driver.Type(u"ab");
    driver.Return();
    driver.Tap(MakePoint(300, 22));
    bar->ResignFirstResponder();
    bar->SetText(u"ab"); // unchanged: not told
    bar->SetText(u"");
    EXPECT_EQ(log->calls, (std::vector<std::string>{"begin", "text a", "text ab", "search", "cancel", "end", "text "}));
    // The delegate gone, nothing is told and nothing breaks.
    log.reset();
    bar->SetText(u"x");
    EXPECT_EQ(bar->Text(), u"x");
}

} // namespace
} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {
namespace {
// Takes the first responder without taking typing, as a view with an edit
// menu does.
class CMenuView : public CView {
public:
    using CView::CView;
    bool CanBecomeFirstResponder() const override { return true; }
};
} // namespace

// The keyboard comes with the first field to edit and goes with the last;
// moving between fields, or a refused hand-over, posts nothing.
TEST_F(TextFieldTest, TheKeyboardComesAndGoesWithTheFieldsThatTakeTyping)
{
    std::vector<std::string> heard;
    CObserverToken show = CNotificationCenter::Default().Observe(
        CView::kKeyboardWillShowNotification, nullptr, [&](const CNotification&) { heard.push_back("show"); });
    CObserverToken hide = CNotificationCenter::Default().Observe(
        CView::kKeyboardWillHideNotification, nullptr, [&](const CNotification&) { heard.push_back("hide"); });
    auto a = CTextField::Create(MakeRect(0, 0, 100, 30));
    auto b = CTextField::Create(MakeRect(0, 40, 100, 30));
    auto menu = std::make_shared<CMenuView>(MakeRect(0, 80, 100, 30));
    auto log = std::make_shared<CFieldLog>();
    b->SetDelegate(log);
    // The steps share the three views and run in order, each starting from the responder the last
    // one left. run returns true when the step went as planned, so the refused hand-over negates
    // its result.
    const struct {
        const char* step;
        std::function<bool()> run;
        std::vector<std::string> heard;
    } steps[] = {
        {"a edits", [&] { return a->BecomeFirstResponder(); }, {"show"}},
        {"b takes over", [&] { return b->BecomeFirstResponder(); }, {}},
        {"a again, b refuses to end",
         [&] {
             log->allowEnd = false;
             return !a->BecomeFirstResponder();
         },
         {}},
        {"the menu view takes over",
         [&] {
             log->allowEnd = true;
             return menu->BecomeFirstResponder();
         },
         {"hide"}},
        {"a edits again", [&] { return a->BecomeFirstResponder(); }, {"show"}},
        {"a resigns", [&] { return a->ResignFirstResponder(); }, {"hide"}},
        {"the menu view alone", [&] { return menu->BecomeFirstResponder() && menu->ResignFirstResponder(); }, {}},
    };
    for (const auto& step : steps) {
        // Emptied for each step, so a step with an empty list proves that it posted nothing.
        heard.clear();
        EXPECT_TRUE(step.run()) << step.step;
        EXPECT_EQ(heard, step.heard) << step.step;
    }
    // Both lambdas write to heard by reference, so they are unhooked before it goes.
    show.Remove();
    hide.Remove();
}

} // namespace ORVIA_UNITY_ID
