#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/CustomChapterInfoView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Slider.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ORVIA_UNITY_ID {

int CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

class ReadingControlsTest : public ReadingScreenFixture {
protected:
    // A paginated TXT or EPUB book whose pass has ended.
    ReadingViewController& OpenPaginated(const std::string& name, std::vector<int64_t> breaks)
    {
        Script().pagesBreak = std::move(breaks);
        Open(Book(name));
        EXPECT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));
        return *screen;
    }
    bool Shown(const pf::CView* view) { return view && !view->IsHidden(); }
};

// A tap shows the bars and a second hides them; with the status bar off
// in the settings the platform's bar comes and goes with them and the
// screen moves down by 20 points while they are up.
TEST_F(ReadingControlsTest, TapsToggleTheControlsWithTheStatusBar)
{
    for (const bool showStatusBar : {false, true}) {
        Open(Book("a.pdf"));
        screen->settingData().showStatusBar = showStatusBar;
        pf::CApplication::Shared().SetStatusBarHidden(!showStatusBar);
        ASSERT_FALSE(Shown(screen->navigationView()));
        screen->singleTap(pf::MakePoint(100, 100));
        for (const pf::CView* bar : std::initializer_list<const pf::CView*>{
                 screen->navigationView(), screen->bottomView(), screen->sliderView(), screen->currentInfoView()})
            EXPECT_TRUE(Shown(bar)) << showStatusBar;
        EXPECT_FALSE(pf::CApplication::Shared().IsStatusBarHidden()) << showStatusBar;
        EXPECT_EQ(screen->View()->Frame().origin.y, showStatusBar ? 0 : 20);
        EXPECT_FALSE(screen->prefersStatusBarHidden());
        // The chapter line's tap only hides.
        screen->clickCustomChapterInfoView();
        EXPECT_FALSE(Shown(screen->navigationView())) << showStatusBar;
        EXPECT_FALSE(Shown(screen->currentInfoView()));
        EXPECT_EQ(pf::CApplication::Shared().IsStatusBarHidden(), !showStatusBar);
        EXPECT_EQ(screen->View()->Frame().origin.y, 0);
        EXPECT_EQ(screen->prefersStatusBarHidden(), !showStatusBar);
        screen->clickCustomChapterInfoView();
        EXPECT_FALSE(Shown(screen->navigationView()));
        screen.reset();
    }
}

// With the status bar off, the screen moved down under the status bar still
// shows every bar whole: the bottom bar ends at the screen's bottom, and the
// black strip lies over the status bar, not over the top bar. Hidden again,
// the screen is back as it was.
TEST_F(ReadingControlsTest, ControlsUnderTheStatusBarStayWholeOnTheScreen)
{
    for (const pf::EDeviceProfile device : {pf::EDeviceProfile::kPhoneTall, pf::EDeviceProfile::kTablet}) {
        pf::SetCurrentDevice(pf::DeviceProfile(device));
        Open(Book("a.pdf"));
        screen->settingData().showStatusBar = false;
        pf::CApplication::Shared().SetStatusBarHidden(true);
        pf::CView& view = *screen->View();
        const pf::CRect before = view.Frame();
        pf::CView* strip = view.ViewWithTag(ReadingViewController::kStatusBarStripTag);
        ASSERT_NE(strip, nullptr);
        const auto onScreen = [&view](const pf::CView* v) {
            const pf::CRect r = v->ConvertRectTo(v->Bounds(), &view);
            return pf::MakeRect(double(r.origin.x) + view.Frame().origin.x, double(r.origin.y) + view.Frame().origin.y,
                                r.size.width, r.size.height);
        };
        screen->singleTap(pf::MakePoint(100, 100));
        const double width = before.size.width, bottom = pf::MaxY(before);
        EXPECT_EQ(onScreen(strip), pf::MakeRect(0, 0, width, 20));
        EXPECT_TRUE(Shown(strip));
        EXPECT_EQ(onScreen(screen->navigationView()).origin.y, 20);
        EXPECT_EQ(pf::MaxY(onScreen(screen->bottomView())), bottom) << "the bottom bar is whole";
        EXPECT_EQ(pf::MaxY(onScreen(screen->sliderView())), pf::MinY(onScreen(screen->bottomView())));
        EXPECT_LE(pf::MaxY(onScreen(screen->currentInfoView())), pf::MinY(onScreen(screen->sliderView())));
        screen->singleTap(pf::MakePoint(100, 100));
        EXPECT_EQ(view.Frame(), before);
        EXPECT_EQ(strip->Frame(), pf::MakeRect(0, 0, width, 20));
        EXPECT_FALSE(Shown(strip));
        screen.reset();
    }
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
}

// The slider bar and the two jump buttons share no touch with a finger on
// the page; the other controls do.
TEST_F(ReadingControlsTest, TheSliderBarAndJumpButtonsTakeExclusiveTouch)
{
    Open(Book("a.pdf"));
    pf::CView& view = *screen->View();
    EXPECT_TRUE(screen->sliderView()->IsExclusiveTouch());
    for (int tag : {ReadingViewController::kUndoButtonTag, ReadingViewController::kRedoButtonTag}) {
        const pf::CView* button = view.ViewWithTag(tag);
        ASSERT_NE(button, nullptr) << tag;
        EXPECT_TRUE(button->IsExclusiveTouch()) << tag;
    }
    EXPECT_FALSE(screen->navigationView()->IsExclusiveTouch());
    EXPECT_FALSE(screen->bottomView()->IsExclusiveTouch());
}

// The fixed/reflow and crops buttons by the book's type and strategy.
TEST_F(ReadingControlsTest, ButtonsByType)
{
    Script().reflow = true;
    const struct {
        const char* name;
        bool flowEnabled, cropsEnabled;
    } cases[] = {{"a.velm", true, true}, {"b.pdf", false, true}, {"c.txt", false, false}, {"d.epub", false, false}};
    for (const auto& c : cases) {
        Open(Book(c.name));
        EXPECT_EQ(screen->fixedFlowButton()->IsEnabled(), c.flowEnabled) << c.name;
        EXPECT_EQ(screen->cropsButton()->IsEnabled(), c.cropsEnabled) << c.name;
    }
}

// The slider's target per format: TXT pages by the truncated value, EPUB
// only once real breaks exist, VELM and PDF by percentage.
TEST_F(ReadingControlsTest, SliderTargetsPerFormat)
{
    const struct {
        const char* name;
        std::vector<int64_t> breaks;
        float value;
        bool hasPage;
        int64_t page, shown;
    } cases[] = {{"a.txt", {0, 10, 20, 30}, 3.7f, true, 3, 3},
                 {"b.epub", {3, 7}, 5.9f, true, 5, 5},
                 {"c.epub", {-1}, 0.4f, false, 0, 0},
                 {"d.pdf", {}, 0.5f, true, 50, 50},
                 {"e.velm", {}, 0.25f, true, 25, 25}};
    for (const auto& c : cases) {
        const bool paged = std::string(c.name).find(".txt") != std::string::npos ||
                           std::string(c.name).find(".epub") != std::string::npos;
        if (!paged) {
            Open(Book(c.name));
        } else if (c.breaks[0] != -1) {
            OpenPaginated(c.name, c.breaks);
        } else {
            // The reader's cancel leaves the list [-1].
            auto hold = std::make_shared<std::atomic<bool>>(true);
            Script().pagesHold = hold;
            Open(Book(c.name));
            ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
            screen->cancelPageBreak(u"CANCEL");
            Drain();
            Script().pagesHold.reset();
        }
        int64_t shown = -1;
        const pf::CValue target = screen->SliderTarget(c.value, &shown);
        EXPECT_EQ(!target.Get(u"page").IsNull(), c.hasPage) << c.name;
        if (c.hasPage) {
            EXPECT_EQ(target.Get(u"page").AsInteger(), c.page) << c.name;
        }
        EXPECT_EQ(shown, c.shown) << c.name;
        EXPECT_EQ(CountOf(Scene()->Calls(), "getPosfromPagesInfo"), paged ? 1 : 0) << c.name;
        if (paged) {
            EXPECT_NEAR(target.Get(u"percent").AsReal(), c.value, 1e-6) << c.name;
        }
    }
}

// While dragging a TXT book the chapter line shows the slider's page; the
// book does not move.
TEST_F(ReadingControlsTest, DraggingShowsTheTarget)
{
    OpenPaginated("a.txt", {0, 10, 20, 30, 40});
    EXPECT_EQ(screen->slider()->MinimumValue(), 1);
    EXPECT_EQ(screen->slider()->MaximumValue(), 5);
    const int gotos = CountOf(Scene()->Calls(), "gotoPosition");
    screen->slider()->SetValue(4.6);
    screen->changingSlider(*screen->slider());
    EXPECT_EQ(screen->currentInfoView()->noChapPageNoInfo().Text(), CustomChapterInfoView::PageText(4, 5));
    EXPECT_EQ(CountOf(Scene()->Calls(), "gotoPosition"), gotos);
}

// Redo takes the reader back, undo to the jump's target again, in turns;
// a second press while a jump is queued is ignored; before any jump the
// redo button shows but is disabled.
TEST_F(ReadingControlsTest, UndoRedoAlternate)
{
    Open(Book("a.pdf"));
    screen->singleTap(pf::MakePoint(1, 1));
    EXPECT_TRUE(Shown(screen->redoButton()));
    EXPECT_FALSE(screen->redoButton()->IsEnabled());
    EXPECT_FALSE(Shown(screen->undoButton()));
    screen->redoAction();
    Drain();
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderNoJump);

    screen->slider()->SetValue(0.5);
    screen->didChangedSlider(*screen->slider());
    EXPECT_EQ(Scene()->Page(), 50);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderJumped);
    EXPECT_TRUE(Shown(screen->redoButton()));
    EXPECT_TRUE(screen->redoButton()->IsEnabled());
    EXPECT_FALSE(Shown(screen->undoButton()));

    const int gotos = CountOf(Scene()->Calls(), "gotoPosition");
    screen->redoAction();
    EXPECT_TRUE(screen->isDrawingPage()) << "busy from the press on";
    screen->redoAction(); // the double tap
    Drain();
    EXPECT_EQ(CountOf(Scene()->Calls(), "gotoPosition"), gotos + 1);
    EXPECT_FALSE(screen->isDrawingPage());
    EXPECT_EQ(Scene()->Page(), 1);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderWentBack);
    EXPECT_TRUE(Shown(screen->undoButton()));
    EXPECT_FALSE(Shown(screen->redoButton()));
    screen->redoAction(); // not offered now
    Drain();
    EXPECT_EQ(Scene()->Page(), 1);

    screen->undoAction();
    Drain();
    EXPECT_EQ(Scene()->Page(), 50);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderJumped);
    EXPECT_TRUE(Shown(screen->redoButton()));
    EXPECT_FALSE(Shown(screen->undoButton()));
}

// A release at the value the book is at still records a jump, the same
// page under both keys; a catalog entry replaces both.
TEST_F(ReadingControlsTest, EveryReleaseIsRecorded)
{
    Open(Book("a.pdf"));
    screen->slider()->SetValue(0);
    screen->didChangedSlider(*screen->slider());
    const pf::CValue& jumps = screen->sliderControlDic();
    EXPECT_EQ(jumps.Get(u"redo").Get(u"page").AsInteger(), 1);
    EXPECT_EQ(jumps.Get(u"undo").Get(u"page").AsInteger(), 1);
    EXPECT_EQ(screen->currentSliderAction(), ReadingViewController::kSliderJumped);

    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"page", pf::CValue::Integer(30));
    screen->didSelectPage(entry);
    EXPECT_EQ(Scene()->Page(), 30);
    EXPECT_EQ(screen->sliderControlDic().Get(u"redo").Get(u"page").AsInteger(), 1);
    EXPECT_EQ(screen->sliderControlDic().Get(u"undo").Get(u"page").AsInteger(), 30);
    screen->didSelectResult(entry);
    EXPECT_EQ(CountOf(Scene()->Calls(), "highlightPosition"), 1);
    EXPECT_EQ(screen->sliderControlDic().Get(u"redo").Get(u"page").AsInteger(), 30);
}

// While an EPUB book is being paginated the controls offer the cancel
// button and the progress instead of the slider and the jump buttons;
// once the pages are known the slider returns with its page range.
TEST_F(ReadingControlsTest, PaginationReplacesTheSlider)
{
    auto hold = std::make_shared<std::atomic<bool>>(true);
    Script().pagesHold = hold;
    Script().pagesBreak = {4, 9, 12};
    Open(Book("a.epub"));
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
    screen->singleTap(pf::MakePoint(1, 1));
    EXPECT_TRUE(Shown(screen->cancelButton()));
    EXPECT_EQ(screen->cancelButton()->Tag(), ReadingViewController::kCancelButtonTag);
    EXPECT_TRUE(Shown(screen->progressView()));
    EXPECT_FALSE(Shown(screen->slider()));
    EXPECT_FALSE(Shown(screen->redoButton()));
    EXPECT_FALSE(Shown(screen->undoButton()));
    *hold = false;
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));
    screen->singleTap(pf::MakePoint(1, 1));
    screen->singleTap(pf::MakePoint(1, 1));
    EXPECT_TRUE(Shown(screen->slider()));
    EXPECT_FALSE(Shown(screen->cancelButton()));
    EXPECT_FALSE(Shown(screen->progressView()));
    EXPECT_EQ(screen->slider()->MinimumValue(), 1);
    EXPECT_EQ(screen->slider()->MaximumValue(), 12);
}

// Positions are the kit's data: keys of the wrong kind or missing give
// empty texts and page 0, never a crash; the bookmark button follows
// "hasBookMark".
TEST_F(ReadingControlsTest, HostilePositionsGiveEmptyTexts)
{
    pf::CValue extras = pf::CValue::Dictionary();
    extras.Set(u"catalogInfo", pf::CValue::Integer(7));
    extras.Set(u"percent", pf::CValue::Real(std::nan("")));
    extras.Set(u"totalNumber", pf::CValue::Real(1e300));
    extras.Set(u"hasBookMark", pf::CValue::Boolean(true));
    Script().positionExtras = extras;
    Open(Book("a.pdf"));
    screen->setInfoView();
    const CustomChapterInfoView& line = *screen->currentInfoView();
    EXPECT_EQ(line.percentageInfo().Text(), CustomChapterInfoView::ProcessText(0));
    EXPECT_TRUE(line.chapterInfo().Text().empty());
    EXPECT_TRUE(screen->bookMarkButton()->IsSelected());
}

// The screen's bookmark hooks: an empty title or a row the book does not
// have reaches no scene.
TEST_F(ReadingControlsTest, BookmarkRenamesReachTheSceneOnlyWhenSound)
{
    Open(Book("a.pdf"));
    screen->View();
    OrviaKitScene* scene = screen->scene();
    ASSERT_NE(scene, nullptr);
    scene->addBookMark();
    const struct {
        const char16_t* title;
        int32_t index;
        bool sent;
    } cases[] = {{u"", 0, false}, {u"New", 1, false}, {u"New", -1, false}, {u"New", 0, true}};
    for (const auto& c : cases) {
        const int before = CountOf(Scene()->Calls(), "updateBookMarkTitle");
        screen->editingBookMarkOldTitle(c.title, c.index);
        EXPECT_EQ(CountOf(Scene()->Calls(), "updateBookMarkTitle") - before, c.sent ? 1 : 0) << c.index;
    }
    EXPECT_EQ(screen->getBookMarks().At(0).Get(u"title").AsText(), u"New");
}

}  // namespace ORVIA_UNITY_ID
