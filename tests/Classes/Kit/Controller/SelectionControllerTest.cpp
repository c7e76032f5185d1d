#include "Classes/Kit/Controller/SelectionController.h"

#include "Classes/Kit/Views/SearchResultView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/EditMenu.h"
#include "Platform/Views/Pasteboard.h"
#include "WordPagesEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ORVIA_UNITY_ID {

using kitcontroller::ControllerHarness;
using kitcontroller::WordGrid;
using kitcontroller::WordPagesEngine;

struct SelectionHarness : ControllerHarness {
    explicit SelectionHarness(bool reflow = false, int layout = 0, pf::CSize size = pf::MakeSize(320, 480))
        : SelectionHarness(std::make_shared<WordPagesEngine>(reflow), reflow, layout, size)
    {
    }
    SelectionHarness(const std::shared_ptr<WordPagesEngine>& engine, bool reflow, int layout, pf::CSize size)
        : ControllerHarness(engine), words(engine)
    {
        pf::CEditMenu::Shared().SetMenuVisible(false, false);
        Open(layout, reflow, size);
        sel = &controller->selectionController();
    }
    ~SelectionHarness()
    {
        controller->selectionController().removeAllObject();
        pf::CEditMenu::Shared().SetMenuVisible(false, false);
    }

    CMKDocPageGroupView* Animation() const { return scene->view->getAnimationView(); }
    CMKDocPageView* Page(bool right = false) const
    {
        return right ? Animation()->imageViewRight() : Animation()->imageViewLeft();
    }
    // A point of a page view in the scene view and in the animation view.
    pf::CPoint Scene(pf::CPoint p, bool right = false) const { return Page(right)->ConvertPointTo(p, scene->root.get()); }
    pf::CPoint Ani(pf::CPoint p, bool right = false) const { return Page(right)->ConvertPointTo(p, Animation()); }
    static pf::CPoint Mid(const pf::CRect& r) { return pf::MakePoint(pf::MidX(r), pf::MidY(r)); }
    std::u16string Selected() const
    {
        CMKSelectionTextController* tc = sel->getSelectTextController();
        return tc && tc->textInfo() && tc->textInfo()->strContent() ? *tc->textInfo()->strContent() : u"";
    }
    // The actions of the menu's items, in order.
    static std::vector<std::string> MenuActions()
    {
        std::vector<std::string> actions;
        for (const pf::CMenuItem& item : pf::CEditMenu::Shared().MenuItems())
            actions.push_back(item.action);
        return actions;
    }
    static std::vector<std::string> ActionsOf(const std::vector<std::u16string>& keys)
    {
        std::vector<std::string> actions;
        for (const auto& key : keys)
            actions.push_back(CMKSelectionController::actionForKey(key));
        return actions;
    }

    std::shared_ptr<WordPagesEngine> words;
    CMKSelectionController* sel = nullptr;
};

// A long press finds the word under the finger, also just beside a line
// (retried up to 4 points above and below), and nothing farther away; the
// search is bounded.
TEST(SelectionControllerTest, LongPressFindsTheWordNearThePoint)
{
    const pf::CRect last = WordGrid::Word(WordGrid::kLines - 1, 1);
    const struct {
        pf::CPoint at;
        bool hit;
        int maxCalls;
    } cases[] = {
        {SelectionHarness::Mid(last), true, 1},
        {pf::MakePoint(pf::MidX(last), pf::MaxY(last) + 3), true, 11},
        {pf::MakePoint(pf::MidX(last), pf::MinY(last) - 2), true, 11},
        {pf::MakePoint(pf::MidX(last), pf::MaxY(last) + 5), false, 11},
        {pf::MakePoint(pf::MaxX(last) + 4, pf::MidY(last)), false, 11},
    };
    for (const auto& c : cases) {
        SelectionHarness h;
        h.words->script.calls = 0;
        const auto hit = h.sel->selectObject(h.Scene(c.at));
        ASSERT_EQ(hit != nullptr, c.hit) << c.at.x << "," << c.at.y;
        EXPECT_LE(h.words->script.calls, c.maxCalls);
        if (!c.hit) {
            EXPECT_EQ(h.sel->getSelectText(), nullptr);
            EXPECT_EQ(h.Animation()->ViewWithTag(kMKSelectionViewTag), nullptr);
            continue;
        }
        EXPECT_EQ(*h.sel->getSelectText(), WordGrid::Text(1, WordGrid::kLines - 1, 1));
        // The selection lies over the word, in the animation view; the
        // magnifier is hidden after a new selection.
        CMKSelectionTextController* tc = h.sel->getSelectTextController();
        ASSERT_NE(tc, nullptr);
        ASSERT_EQ(tc->dataArray().size(), 1u);
        const pf::CRect expected = h.Page()->ConvertRectTo(last, h.Animation());
        EXPECT_EQ(tc->dataArray()[0], expected);
        EXPECT_EQ(tc->ptStart(), h.Ani(last.origin));
        EXPECT_EQ(tc->ptEnd(), h.Ani(pf::MakePoint(pf::MaxX(last), pf::MaxY(last))));
        EXPECT_EQ(tc->firstDocPageView(), h.Page());
        EXPECT_EQ(tc->nPageNumber(), 1);
        EXPECT_NE(h.Animation()->ViewWithTag(kMKSelectionViewTag), nullptr);
        EXPECT_EQ(h.Animation()->ViewWithTag(kMKMagnifyViewTag), nullptr);
    }
}

// The long tap selects and opens the text menu; on empty space it opens the
// empty-space menu; switched off it does nothing.
TEST(SelectionControllerTest, LongTapOpensTheMenuOfWhatWasHit)
{
    SelectionHarness h;
    h.controller->longTap(h.Scene(SelectionHarness::Mid(WordGrid::Word(2, 0))));
    EXPECT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
    EXPECT_EQ(pf::CEditMenu::Shared().MenuItems()[0].action, "copyTextMenuItem:");
    h.controller->longTap(h.Scene(pf::MakePoint(200, 300)));
    EXPECT_EQ(pf::CEditMenu::Shared().MenuItems()[0].action, "selectAllTextItem:");
    pf::CEditMenu::Shared().SetMenuVisible(false, false);
    h.sel->bEnableSelection = false;
    h.controller->longTap(h.Scene(SelectionHarness::Mid(WordGrid::Word(2, 0))));
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
}

// Dragging the end handle two lines down selects from the word to there;
// the handle that is not dragged keeps the point the controller set.
TEST(SelectionControllerTest, EndHandleDragWidensOverLines)
{
    SelectionHarness h;
    ASSERT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)))), nullptr);
    CMKSelectionTextController* tc = h.sel->getSelectTextController();
    const pf::CPoint start = tc->ptStart();
    const pf::CPoint to = h.Ani(SelectionHarness::Mid(WordGrid::Word(3, 0)));
    tc->beginChangeSelectEndPoint(pf::MakePoint(-1, -1), tc->ptEnd());
    EXPECT_FALSE(h.scene->view->scrollEnabled);
    tc->changingSelectEndPoint(pf::MakePoint(-1, -1), to);
    EXPECT_EQ(h.Selected(), u"p1l1w1 p1l1w2\np1l2w0 p1l2w1 p1l2w2\np1l3w0");
    EXPECT_EQ(tc->dataArray().size(), 3u);
    EXPECT_EQ(tc->ptMagnify(), to);
    ASSERT_NE(h.Animation()->ViewWithTag(kMKMagnifyViewTag), nullptr);
    tc->didChangedSelectEndPoint(pf::MakePoint(-1, -1), to);
    EXPECT_EQ(tc->ptStart(), start);
    EXPECT_EQ(tc->ptEnd(), to);
    EXPECT_TRUE(h.scene->view->scrollEnabled);
    EXPECT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
    EXPECT_EQ(h.Animation()->ViewWithTag(kMKMagnifyViewTag), nullptr);
    // Copy puts the text, in 32-bit units, on the pasteboard.
    h.sel->copyTextMenuItem();
    EXPECT_EQ(pf::CPasteboard::General().String(), std::u32string(U"p1l1w1 p1l1w2\np1l2w0 p1l2w1 p1l2w2\np1l3w0"));
}

// When a drag ends, the handles are ordered: within one line by x, over
// several lines by y; a second point on an axis is ignored.
TEST(SelectionControllerTest, FinalHandleOrder)
{
    const struct {
        size_t rects;
        pf::CPoint a, b, start, end;
    } cases[] = {
        {1, {200, 50}, {100, 60}, {100, 60}, {200, 50}},
        {1, {100, 60}, {200, 50}, {100, 60}, {200, 50}},
        {3, {100, 90}, {200, 50}, {200, 50}, {100, 90}},
        {3, {200, 50}, {100, 90}, {200, 50}, {100, 90}},
        {3, {200, 50}, {0, 90}, {7, 7}, {8, 8}},
    };
    for (const auto& c : cases) {
        SelectionHarness h;
        ASSERT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)))), nullptr);
        CMKSelectionTextController* tc = h.sel->getSelectTextController();
        tc->setDataArray(std::vector<pf::CRect>(c.rects, pf::MakeRect(1, 1, 1, 1)));
        tc->setPtStart(pf::MakePoint(7, 7));
        tc->setPtEnd(pf::MakePoint(8, 8));
        h.sel->setSelectionPoint(c.a, c.b);
        EXPECT_EQ(tc->ptStart(), c.start) << c.rects << " " << c.b.x;
        EXPECT_EQ(tc->ptEnd(), c.end);
    }
}

// Across a spread: from the word on the left page to the end of that page,
// then from the start of the right page to the point, as one text; its
// menu points at the middle of the pages.
TEST(SelectionControllerTest, DragAcrossASpreadMergesBothPages)
{
    SelectionHarness h(false, 2, pf::MakeSize(480, 320));
    ASSERT_NE(h.Page(true), nullptr);
    ASSERT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(WordGrid::Word(WordGrid::kLines - 1, 1)))), nullptr);
    CMKSelectionTextController* tc = h.sel->getSelectTextController();
    const pf::CPoint to = h.Ani(SelectionHarness::Mid(WordGrid::Word(0, 1)), true);
    tc->changingSelectEndPoint(pf::MakePoint(-1, -1), to);
    EXPECT_TRUE(tc->crossLeftAndRightPage());
    EXPECT_EQ(h.Selected(), u"p1l7w1 p1l7w2|p2l0w0 p2l0w1");
    ASSERT_EQ(tc->dataArray().size(), 2u);
    EXPECT_EQ(tc->dataArray()[1], h.Page(true)->ConvertRectTo(pf::Union(WordGrid::Word(0, 0), WordGrid::Word(0, 1)),
                                                              h.Animation()));
    tc->didChangedSelectEndPoint(pf::MakePoint(-1, -1), to);
    bool down = false;
    const pf::CRect target = h.sel->getMenuShowRect(&down, true);
    EXPECT_TRUE(down);
    EXPECT_EQ(target.origin, pf::MakePoint(h.Animation()->Frame().size.width / 2, h.Animation()->Frame().size.height / 2));
    // Copy, share and search take the merged text.
    ASSERT_NE(h.sel->getSelectText(), nullptr);
    EXPECT_EQ(*h.sel->getSelectText(), u"p1l7w1 p1l7w2|p2l0w0 p2l0w1");
    h.sel->copyTextMenuItem();
    EXPECT_EQ(pf::CPasteboard::General().String(), std::u32string(U"p1l7w1 p1l7w2|p2l0w0 p2l0w1"));
}

// A zoomed spread: every conversion goes through the views, so the word
// pressed on the right page is the one selected.
TEST(SelectionControllerTest, ZoomedSpreadConvertsThroughTheViews)
{
    SelectionHarness h(false, 2, pf::MakeSize(480, 320));
    h.scene->view->SetZoomScale(2.0, false);
    h.scene->view->SetContentOffset(pf::MakePoint(200, 40), false);
    const pf::CRect word = WordGrid::Word(2, 2);
    ASSERT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(word), true)), nullptr);
    EXPECT_EQ(*h.sel->getSelectText(), WordGrid::Text(2, 2, 2));
    EXPECT_EQ(h.sel->getSelectTextController()->dataArray()[0], h.Page(true)->ConvertRectTo(word, h.Animation()));
}

// Menu placement for text rectangles, on a 480-point-high scene.
TEST(SelectionControllerTest, MenuPlacementTable)
{
    const struct {
        pf::CRect box;
        double lastHeight;
        double y;
        bool down;
    } cases[] = {
        {{{10, 50}, {100, 40}}, 10, 50 + 40 + 30, false},
        {{{10, 150}, {100, 40}}, 10, 150 - 30, true},
        {{{10, 50}, {100, 200}}, 10, 50 + 200 + 30, false},
        {{{10, 50}, {100, 400}}, 10, 50 + 200, true},
        {{{10, 150}, {100, 150}}, 10, 150 - 30, true},
        {{{10, 400}, {100, 150}}, 12, 400 + 150 - 12, false},
    };
    SelectionHarness h;
    for (const auto& c : cases) {
        // Two rectangles: the box's upper part and its last line.
        const pf::CRect last = pf::MakeRect(c.box.origin.x, pf::MaxY(c.box) - c.lastHeight, 20, c.lastHeight);
        const std::vector<pf::CRect> rects{
            h.scene->root->ConvertRectTo(pf::MakeRect(c.box.origin.x, c.box.origin.y, c.box.size.width, 5), h.Animation()),
            h.scene->root->ConvertRectTo(last, h.Animation())};
        bool down = true;
        const pf::CRect target = h.sel->getMenuRectfromArray(rects, &down);
        EXPECT_NEAR(target.origin.y, c.y, 0.01) << c.box.origin.y << "+" << c.box.size.height;
        EXPECT_EQ(down, c.down) << c.box.origin.y << "+" << c.box.size.height;
        EXPECT_NEAR(target.origin.x, 10 + 50, 0.01);
    }
    // No selection text: the press point, below it near the top.
    bool down = true;
    h.sel->selectTextByPoint(pf::MakePoint(100, 50), false);
    EXPECT_EQ(h.sel->getMenuShowRect(&down, true).origin, pf::MakePoint(100, 80));
    EXPECT_FALSE(down);
    h.sel->selectTextByPoint(pf::MakePoint(100, 300), false);
    EXPECT_EQ(h.sel->getMenuShowRect(&down, true).origin, pf::MakePoint(100, 270));
    EXPECT_TRUE(down);
}

// Menu items by the switches, the engine's annotations and the strategy.
TEST(SelectionControllerTest, MenusByStrategyAndSwitches)
{
    using Keys = std::vector<std::u16string>;
    const std::u16string k = u"STRING_READING_ANNOTATION_TOOL_";
    const struct {
        bool reflow, annotations, copy;
        Keys text, space, ann;
    } cases[] = {
        {false, true, true, {k + u"COPYTEXT", k + u"ANNOTATION", k + u"NOTE", k + u"SHARE", k + u"SEARCH"},
         {k + u"SELECTALL", k + u"DRAW", k + u"SHARE"},
         {u"<<", k + u"HIGHLIGHT", k + u"CROSSLINE", k + u"UNDERLINE", k + u"DRAW"}},
        {false, false, true, {k + u"COPYTEXT", k + u"SHARE", k + u"SEARCH"}, {k + u"SELECTALL", k + u"SHARE"},
         {u"<<", k + u"HIGHLIGHT", k + u"CROSSLINE", k + u"UNDERLINE", k + u"DRAW"}},
        {true, true, false, {k + u"ANNOTATION", k + u"NOTE", k + u"SHARE", k + u"SEARCH"}, {k + u"SELECTALL", k + u"SHARE"},
         {u"<<", k + u"HIGHLIGHT", k + u"CROSSLINE", k + u"UNDERLINE"}},
    };
    for (const auto& c : cases) {
        SelectionHarness h(c.reflow);
        h.words->setEnableAnnotation(c.annotations);
        h.sel->bEnableCopy = c.copy;
        h.sel->showMainMenuOnText(pf::CPoint{});
        EXPECT_EQ(h.MenuActions(), h.ActionsOf(c.text));
        // Titles come from the kit's string table.
        const pf::CBundle kit = pf::CBundle::Main().KitBundle();
        EXPECT_EQ(pf::CEditMenu::Shared().MenuItems().back().title, kit.LocalizedString(c.text.back(), c.text.back()));
        h.sel->showMainMenuOnSpace(pf::CPoint{});
        EXPECT_EQ(h.MenuActions(), h.ActionsOf(c.space));
        h.sel->showAnnotaionMenu();
        EXPECT_EQ(h.MenuActions(), h.ActionsOf(c.ann));
        EXPECT_EQ(pf::CEditMenu::Shared().MenuItems()[0].title, u"<<");
    }
    // Every item of the text menu off: no menu at all.
    SelectionHarness h;
    h.sel->bEnableCopy = h.sel->bEnableShared = h.sel->bEnableSearching = h.sel->bEnableAnnotation = false;
    h.sel->showMainMenuOnText(pf::CPoint{});
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
}

// Select-all takes the page's text and hides the magnifier; copy without a
// selection leaves the pasteboard alone.
TEST(SelectionControllerTest, SelectAllAndCopyWithoutSelection)
{
    SelectionHarness h;
    pf::CPasteboard::General().SetString(U"before");
    h.sel->copyTextMenuItem();
    EXPECT_EQ(pf::CPasteboard::General().String(), std::u32string(U"before"));
    h.controller->longTap(h.Scene(pf::MakePoint(200, 300)));
    EXPECT_TRUE(h.sel->performMenuAction("selectAllTextItem:"));
    const std::u16string all = h.Selected();
    EXPECT_EQ(all.substr(0, 6), u"p1l0w0");
    EXPECT_EQ(all.substr(all.size() - 6), u"p1l7w2");
    EXPECT_EQ(h.Animation()->ViewWithTag(kMKMagnifyViewTag), nullptr);
    EXPECT_FALSE(h.sel->performMenuAction("noteMenuItem:"));
}

// A found position is marked in the page view it belongs to: both pages of
// a fixed spread go through the document-to-view mapping; one overlay.
TEST(SelectionControllerTest, SearchHitMarkedOnBothPagesOfASpread)
{
    SelectionHarness h(false, 2, pf::MakeSize(480, 320));
    pf::CValue found = pf::CValue::Dictionary();
    found.Set(u"page", pf::CValue::Integer(1));
    h.controller->highlightPosition(found);
    h.Wait(1.1);
    EXPECT_EQ(h.words->script.hitPagesAsked, (std::vector<int>{1, 2}));
    pf::CView* overlay = h.Animation()->ViewWithTag(kMKSearchResultTag);
    ASSERT_NE(overlay, nullptr);
    const auto* marks = dynamic_cast<CMKSearchResultView*>(overlay);
    ASSERT_EQ(marks->dataArray().size(), 2u);
    const pf::CRect hit = h.words->script.hitRects[0];
    for (const bool right : {false, true}) {
        CMKDocPageView* page = h.Page(right);
        const pf::CRect device = h.words->logicalToDeviceRect(hit, page->Frame(), right ? 2 : 1);
        EXPECT_EQ(marks->dataArray()[right ? 1 : 0], page->ConvertRectTo(device, h.Animation()));
    }
    EXPECT_EQ(overlay->Frame(), CMKSelectionController::getBoundaryBoxfromArray(marks->dataArray()));
    h.sel->highlightPosition(found);
    int overlays = 0;
    for (const auto& v : h.Animation()->Subviews())
        overlays += v->Tag() == kMKSearchResultTag;
    EXPECT_EQ(overlays, 1);
    h.sel->removeAllObject();
    EXPECT_EQ(h.Animation()->ViewWithTag(kMKSearchResultTag), nullptr);
}

// Hostile engines: thousands of rectangles, NaN and 10^9-point ones, none;
// the selection is drawn bounded, the menu stays on screen, a handle drag
// far outside the page and back keeps working.
TEST(SelectionControllerTest, HostileRectanglesAndDrags)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<pf::CRect>> answers = {
        std::vector<pf::CRect>(10000, pf::MakeRect(20, 40, 100, 10)),
        {pf::MakeRect(nan, 40, 10, 10), pf::MakeRect(20, 40, nan, 10)},
        {pf::MakeRect(-1e9, -1e9, 2e9, 2e9), pf::MakeRect(1e9, 1e9, 1e9, 1e9)},
        {pf::MakeRect(20, 60, 30, -14)},
    };
    for (const auto& rects : answers) {
        SelectionHarness h;
        h.words->script.rects = rects;
        ASSERT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)))), nullptr);
        // Negative heights are made positive before they show.
        CMKSelectionTextController* tc = h.sel->getSelectTextController();
        ASSERT_NE(tc, nullptr);
        if (rects.size() == 1 && rects[0].size.height < 0) {
            EXPECT_GT(tc->dataArray()[0].size.height, 0);
        }
        h.controller->longTap(h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1))));
        const pf::CRect target = pf::CEditMenu::Shared().TargetRect();
        EXPECT_TRUE(pf::Contains(pf::Inset(h.scene->root->Bounds(), -1, -1), target.origin))
            << target.origin.x << "," << target.origin.y;
        const pf::CImage shot = pf::SnapshotView(*h.window);
        EXPECT_GT(shot.PixelWidth(), 0);
        tc = h.sel->getSelectTextController();
        tc->changingSelectEndPoint(tc->ptStart(), pf::MakePoint(5e6, -5e6));
        tc->changingSelectEndPoint(tc->ptStart(), pf::MakePoint(nan, nan));
        tc->changingSelectEndPoint(tc->ptStart(), h.Ani(SelectionHarness::Mid(WordGrid::Word(3, 1))));
        tc->didChangedSelectEndPoint(tc->ptStart(), h.Ani(SelectionHarness::Mid(WordGrid::Word(3, 1))));
        EXPECT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
    }
    // An engine answering no rectangle: the word is the hit object, but
    // nothing shows.
    SelectionHarness h;
    h.words->script.rects = std::vector<pf::CRect>{};
    EXPECT_NE(h.sel->selectObject(h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)))), nullptr);
    EXPECT_EQ(h.Animation()->ViewWithTag(kMKSelectionViewTag), nullptr);
}

// A long press while the page turns: whatever it selects goes with the
// turn, and the new page shows no selection of the old one.
TEST(SelectionControllerTest, LongPressDuringAPageTurn)
{
    SelectionHarness h;
    const pf::CPoint word = h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)));
    // The sliding turn: the page moves on the clock.
    CMKSettingData::sharedSetting()->setAnimationType(2);
    h.scene->view->scrollViewByArea(1);
    const bool turning = h.scene->view->getOffsestCount() != 0;
    h.controller->longTap(word);
    const auto pressed = h.sel->getSelectText();
    h.Wait(1.0);
    EXPECT_EQ(h.CurrentPage(), 2);
    // Whatever the press selected lies on the page it was made on, and a
    // selection still on show belongs to the page shown.
    if (pressed) {
        EXPECT_EQ(*pressed, WordGrid::Text(turning ? 1 : 2, 1, 1));
    }
    if (CMKSelectionTextController* tc = h.sel->getSelectTextController(); tc && tc->hasSelection()) {
        ASSERT_NE(tc->firstDocPageView(), nullptr);
        EXPECT_EQ(tc->firstDocPageView()->docPageData()->nPageNumber(), 2);
        EXPECT_TRUE(tc->selectionView()->IsDescendantOf(h.Animation()));
    }
    // The new page selects as the old one did.
    ASSERT_NE(h.sel->selectObject(word), nullptr);
    EXPECT_EQ(*h.sel->getSelectText(), WordGrid::Text(2, 1, 1));
}

// A long press before any page shows selects nothing and does not crash.
TEST(SelectionControllerTest, LongPressWithoutPages)
{
    SelectionHarness h;
    const pf::CPoint word = h.Scene(SelectionHarness::Mid(WordGrid::Word(1, 1)));
    h.controller->longTap(h.Scene(pf::MakePoint(200, 300)));
    h.scene->view->clearImageView();
    h.controller->longTap(word);
    EXPECT_EQ(h.sel->getSelectText(), nullptr);
    h.scene->view.reset();
    EXPECT_EQ(h.sel->selectObject(pf::MakePoint(50, 50)), nullptr);
    h.sel->highlightPosition(pf::CValue::Dictionary());
}

}  // namespace ORVIA_UNITY_ID
