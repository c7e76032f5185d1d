/*
 * Drives annotation views with taps, drags and menu actions and checks what they leave behind.
 * Where a window is needed, the harness shows an object over a page through the controller; the
 * action then runs on the view it returns, and the result is read from the shared edit menu, the
 * view's frame, the object itself or the calls the delegate recorded. Tests of plain calculations
 * and menu lists build a bare view instead. The menu, first responder and device facts are
 * process-wide, so a test that touches them builds its own scope or harness.
 */
#include "AnnotationViewsHarness.h"

#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnUnderlineView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace annviews;

// Keeps the order of the items, so comparing two results checks the order of a menu as well as its
// contents. Actions are compared rather than titles because titles depend on the string table.
std::vector<std::string> Actions(const std::vector<pf::CMenuItem>& items)
{
    std::vector<std::string> actions;
    for (const auto& item : items)
        actions.push_back(item.action);
    return actions;
}

TEST(AnnotationView, IsInRectIsStrictOnEveryEdge)
{
    // The rectangle spans x 10 to 40 and y 20 to 60, so (39.9, 59.9) is in while x = 10 or x = 40
    // is out. NaN compares false with everything: a test written as "not outside" would let it in,
    // so the last row needs positive comparisons.
    const pf::CRect r = pf::MakeRect(10, 20, 30, 40);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {{11, 21, true},  {10, 30, false},      {40, 30, false},           {20, 20, false},
                 {20, 60, false}, {39.9f, 59.9f, true}, {std::nanf(""), 30, false}};
    for (const Case& c : cases)
        EXPECT_EQ(AnnotationView::isInRect(pf::MakePoint(c.x, c.y), r), c.inside) << c.x << "," << c.y;
}

TEST(AnnotationView, LineWidthFollowsTheDeviceAndNeverDropsBelowOne)
{
    // A width in points becomes width / 72 * density * screen factor * zoom, with 1 as the floor.
    // On a phone at scale 1 and zoom 0.5, width 0.1 gives about 0.11 and is raised to 1; width -4
    // also ends at 1. Both tablet profiles expect 5.5 for width 3, so the retina tablet does not
    // double the result, whereas the phone's own profile does.
    struct Case {
        pf::EDeviceProfile profile;
        double scale; // of the screen; 0 keeps the profile's
        float zoom;
        double width;
        double expected;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 0, 1, 3, 3.0 / 72 * 132},
        {pf::EDeviceProfile::kTabletRetina, 0, 1, 3, 3.0 / 72 * 132},
        {pf::EDeviceProfile::kPhone, 0, 1, 1, 1.0 / 72 * 163 * 2},
        {pf::EDeviceProfile::kPhone, 1, 1, 1, 1.0 / 72 * 163},
        {pf::EDeviceProfile::kPhone, 1, 0.5f, 0.1, 1.0},
        {pf::EDeviceProfile::kTablet, 0, 2, 2, 2.0 / 72 * 132 * 2},
        {pf::EDeviceProfile::kTablet, 0, 1, -4, 1.0},
    };
    for (const Case& c : cases) {
        // Made anew for each row, because the scale override below changes the current device for
        // the whole process and must not reach the next row.
        KitScope kit(c.profile);
        if (c.scale > 0) {
            pf::CDeviceFacts device = pf::CurrentDevice();
            device.screenScale = c.scale;
            pf::SetCurrentDevice(device);
        }
        AnnotationView view;
        view.scale = c.zoom;
        EXPECT_NEAR(view.lineWidth2Pixel(c.width), c.expected, 1e-9) << int(c.profile) << " " << c.width;
    }
}

TEST(AnnotationView, MainMenuItemsFollowTheType)
{
    KitScope kit;
    struct Case {
        std::shared_ptr<CMKAnnotationObject> object;
        std::vector<std::string> actions;
    } cases[] = {
        {std::make_shared<CMKAnnUnderlineObject>(),
         {"selectColorMenuItem", "selectLineStyleMenuItem", "selectShareItem", "selectDeleteItem"}},
        {std::make_shared<CMKAnnCrosslineObject>(),
         {"selectColorMenuItem", "selectLineStyleMenuItem", "selectShareItem", "selectDeleteItem"}},
        {std::make_shared<CMKAnnPencilObject>(),
         {"selectColorMenuItem", "selectLineWidthMenuItem", "selectDeleteItem"}},
        {std::make_shared<CMKAnnHighlightObject>(), {"selectColorMenuItem", "selectShareItem", "selectDeleteItem"}},
        {std::make_shared<CMKAnnNoteObject>(), {"selectColorMenuItem", "selectShareItem", "selectDeleteItem"}},
    };
    // No window or parent is needed here: the list is worked out from the data object alone.
    for (const Case& c : cases) {
        AnnotationView view;
        view.setDataObject(c.object);
        EXPECT_EQ(Actions(view.mainMenuItems()), c.actions) << c.object->nType();
    }
    // A view that was never given an object must still answer its type, as 0.
    AnnotationView empty;
    EXPECT_EQ(empty.getObjectType(), 0);
}

TEST(AnnotationView, PerformsMenuActionsOnlyWhileFirstResponder)
{
    KitScope kit;
    auto view = std::make_shared<AnnUnderlineView>(pf::MakeRect(0, 0, 10, 10));
    // The same action is refused here and accepted below; becoming first responder is the only
    // thing that changes in between.
    EXPECT_FALSE(view->CanPerformAction("selectDotMenuItem"));
    ASSERT_TRUE(view->BecomeFirstResponder());
    // The list goes beyond what an underline's own menus offer, for example the line width items,
    // so acceptance depends on the action's name and not on the type of the object.
    const char* known[] = {
        "selectColorMenuItem",    "selectLineStyleMenuItem",  "selectLineWidthMenuItem", "selectShareItem",
        "selectDeleteItem",       "backToEditMenuItem",       "selectYellowItem",        "selectGreenItem",
        "selectBlueItem",         "selectPinkItem",           "selectPurpleItem",        "selectlineRedItem",
        "selectlineGreenItem",    "selectlineBlueItem",       "selectlineOrangeItem",    "selectSolidMenuItem",
        "selectDashMenuItem",     "selectDotMenuItem",        "selectDotDashMenuItem",   "selectOnePixelMenuItem",
        "selectTwoPixelMenuItem", "selectThreePixelMenuItem", "selectFourPixelMenuItem", "selectFivePixelMenuItem"};
    for (const char* action : known)
        EXPECT_TRUE(view->CanPerformAction(action)) << action;
    EXPECT_FALSE(view->CanPerformAction("copy"));
    EXPECT_FALSE(view->CanPerformAction("paste"));
    // The first responder is shared by the process, so it is given up before the view goes away.
    view->ResignFirstResponder();
}

TEST(AnnotationView, ColourItemsSetTheirColoursAndStoreTheChange)
{
    const struct {
        const char* action;
        int r, g, b;
    } cases[] = {
        {"selectYellowItem", 255, 239, 113}, {"selectGreenItem", 185, 233, 78},   {"selectBlueItem", 163, 199, 255},
        {"selectPinkItem", 255, 181, 200},   {"selectPurpleItem", 216, 134, 255}, {"selectlineRedItem", 255, 0, 0},
        {"selectlineGreenItem", 0, 255, 36}, {"selectlineBlueItem", 0, 96, 255},  {"selectlineOrangeItem", 255, 114, 0},
    };
    // One view runs through the whole table, so each colour has to replace the one before it, and
    // the update count at the end must equal the number of rows.
    CAnnotationViewsHarness h;
    auto object = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(120, 130, 80, 14)});
    auto view = h.Show(object);
    ASSERT_TRUE(view);
    for (const auto& c : cases) {
        ASSERT_TRUE(view->performMenuAction(c.action));
        // Checked before the dereference below, since an object may have no colour set.
        ASSERT_TRUE(object->color());
        EXPECT_EQ(pf::ToBytes(*object->color()), (pf::CColor255{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255}))
            << c.action;
    }
    EXPECT_EQ(h.owner->Count("updateAnnObject"), std::size(cases));
    EXPECT_FALSE(view->performMenuAction("selectNothing"));
}

// A tap whose finger moves up to 19 points (in whole points) shows the menu.
TEST(AnnotationView, TapSlopIsNineteenPoints)
{
    // Each axis is judged by itself after dropping the fraction: 19.9 counts as 19, and (-19, 19)
    // passes although it is about 27 points long. A move of 20 on either axis fails.
    struct Case {
        float dx, dy;
        bool shows;
    } cases[] = {{0, 0, true}, {19, 0, true}, {0, 19.9f, true}, {-19, 19, true}, {20, 0, false}, {0, -20, false}};
    for (const Case& c : cases) {
        // A fresh harness per row starts with no visible menu and an empty call list, which the
        // exact counts below rely on.
        CAnnotationViewsHarness h;
        auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(120, 130, 200, 40)}));
        ASSERT_TRUE(view);
        // The mark covers x 120 to 320 and y 130 to 170. The row that moves 20 to the right ends
        // at (170, 145), still inside the mark, so it is the distance that cancels the tap there
        // and not leaving the mark.
        const pf::CPoint from = pf::MakePoint(150, 145);
        h.driver->Drag(from, pf::MakePoint(from.x + c.dx, from.y + c.dy), 0.1);
        EXPECT_EQ(pf::CEditMenu::Shared().IsMenuVisible(), c.shows) << c.dx << "," << c.dy;
        EXPECT_EQ(view->isInCurrentRect, c.shows);
        EXPECT_EQ(h.owner->Count(c.shows ? "cancelEditMenu:0" : "cancelEditMenu:1"), 1u);
        EXPECT_EQ(h.owner->Count("didShowEditMenu"), c.shows ? 1u : 0u);
    }
}

TEST(AnnotationView, TouchesGoToTheParentWhenMenusAreOff)
{
    CAnnotationViewsHarness h;
    // Set before the tap, since the view asks the delegate through isShowEditMenu. The parent must
    // then receive both the beginning and the end of the touch, or it would be left with an
    // unfinished one.
    h.owner->showMenu = false;
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(120, 130, 200, 40)}));
    h.driver->Tap(pf::MakePoint(150, 145));
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
    EXPECT_EQ(h.parent->began, 1);
    EXPECT_EQ(h.parent->ended, 1);
    EXPECT_EQ(h.owner->Count("didShowEditMenu"), 0u);
}

TEST(AnnotationView, MenusWalkToTheirItemsAndBack)
{
    CAnnotationViewsHarness h;
    auto object = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(120, 130, 200, 20)});
    auto view = h.Show(object);
    h.driver->Tap(pf::MakePoint(150, 140));
    pf::CEditMenu& menu = pf::CEditMenu::Shared();
    ASSERT_TRUE(menu.IsMenuVisible());
    EXPECT_EQ(menu.ArrowDirection(), pf::EMenuArrow::kDown);
    // The driver picks an item by index and hands its action to this callback, which stands in for
    // the menu sending the action to its target.
    auto perform = [&](const std::string& action) { view->performMenuAction(action); };
    ASSERT_TRUE(h.driver->ChooseMenuItem(0, perform)); // colour
    EXPECT_EQ(Actions(menu.MenuItems()),
              (std::vector<std::string>{"backToEditMenuItem", "selectlineRedItem", "selectlineGreenItem",
                                        "selectlineBlueItem", "selectlineOrangeItem", "selectPurpleItem"}));
    EXPECT_EQ(menu.MenuItems()[0].title, u"<<");
    ASSERT_TRUE(h.driver->ChooseMenuItem(0, perform)); // "<<"
    EXPECT_EQ(Actions(menu.MenuItems()), Actions(view->mainMenuItems()));
    // Index 1 means line style only because the back item has just restored the main menu; in the
    // colour menu the same index is red.
    ASSERT_TRUE(h.driver->ChooseMenuItem(1, perform)); // line style
    ASSERT_TRUE(h.driver->ChooseMenuItem(3, perform)); // Dot
    EXPECT_EQ(object->style(), kMKAnnLineStyleDot);
    // Walking through menus stores nothing, so choosing Dot is the single update.
    EXPECT_EQ(h.owner->Count("updateAnnObject"), 1u);
    // The item titles come from the kit's string table.
    view->selectColorMenuItem();
    EXPECT_NE(menu.MenuItems()[1].title, u"STRING_READING_ANNOTATION_TOOL_COLOR_RED");
}

TEST(AnnotationView, HighlightColourMenuHasThePaleColours)
{
    CAnnotationViewsHarness h;
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(120, 130, 200, 20)}));
    // Opens the menu without a touch, so the test depends on the menu contents alone. Purple is
    // the one action that this colour list shares with the underline's.
    view->showEditTextMenu();
    view->selectColorMenuItem();
    EXPECT_EQ(Actions(pf::CEditMenu::Shared().MenuItems()),
              (std::vector<std::string>{"backToEditMenuItem", "selectYellowItem", "selectGreenItem", "selectBlueItem",
                                        "selectPinkItem", "selectPurpleItem"}));
}

TEST(AnnotationView, AVisibleMenuIsHiddenByTheNextTap)
{
    CAnnotationViewsHarness h;
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(120, 130, 200, 20)}));
    h.driver->Tap(pf::MakePoint(150, 140));
    ASSERT_TRUE(pf::CEditMenu::Shared().IsMenuVisible());
    // The second tap lands on the same mark and must not open the menu again after hiding it.
    h.driver->Tap(pf::MakePoint(150, 140));
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
}

TEST(AnnotationView, OldSystemsShowNoMenu)
{
    CAnnotationViewsHarness h;
    // Changed after the harness is built, because the harness's own kit picks the device profile.
    // Calling showEditTextMenu directly then leaves the version, and not the touch handling, as
    // the reason for no menu.
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.systemVersion = "3.1.3";
    pf::SetCurrentDevice(device);
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(120, 130, 200, 20)}));
    view->showEditTextMenu();
    EXPECT_FALSE(pf::CEditMenu::Shared().IsMenuVisible());
}

TEST(AnnotationView, ShareAndDeleteTellTheDelegate)
{
    CAnnotationViewsHarness h;
    auto object = TextMark<CMKAnnCrosslineObject>({pf::MakeRect(120, 130, 200, 20)});
    auto view = h.Show(object);
    view->performMenuAction("selectShareItem");
    view->performMenuAction("selectDeleteItem");
    EXPECT_EQ(h.owner->Count("shareMenu"), 1u);
    // Stops the test before the index below if nothing was deleted. The comparison after it is of
    // pointers, so the delegate must get the very object that was shown.
    ASSERT_EQ(h.owner->deleted.size(), 1u);
    EXPECT_EQ(h.owner->deleted[0], object);
}

// Width 3 on a pencil of width 1 grows the frame by twice the pixels of 2
// points; going back down to 1 takes that room back (a thinner line used to
// grow the frame as well, since the pixel width never goes below 1).
TEST(AnnotationView, WidthItemsGrowAndShrinkThePencilsFrame)
{
    for (auto profile : {pf::EDeviceProfile::kTablet, pf::EDeviceProfile::kPhone}) {
        CAnnotationViewsHarness h(profile);
        auto object = Pencil({pf::MakePoint(150, 150), pf::MakePoint(180, 170), pf::MakePoint(200, 160)});
        auto view = h.Show(object);
        ASSERT_TRUE(view);
        const pf::CRect before = view->Frame();
        view->performMenuAction("selectThreePixelMenuItem");
        const pf::CRect grown = view->Frame();
        // On the tablet 2 points are 2 / 72 * 132 = 3.67 pixels, so the frame grows by 7.33 each
        // way; the phone's higher density gives about 18.1. The origin stays put, so the room is
        // added at the right and bottom.
        const double grow = 2 * view->lineWidth2Pixel(2);
        EXPECT_NEAR(grown.size.width, before.size.width + grow, 1e-3);
        EXPECT_NEAR(grown.size.height, before.size.height + grow, 1e-3);
        EXPECT_EQ(grown.origin, before.origin);
        EXPECT_FLOAT_EQ(object->width(), 3);

        view->performMenuAction("selectOnePixelMenuItem");
        const pf::CRect shrunk = view->Frame();
        // The change is 1 - 3 = -2, and lineWidth2Pixel answers 1 for negative input, so the size
        // of the step has to be converted first and then subtracted.
        EXPECT_NEAR(shrunk.size.width, before.size.width, 1e-3);
        EXPECT_NEAR(shrunk.size.height, before.size.height, 1e-3);
        EXPECT_FLOAT_EQ(object->width(), 1);
        EXPECT_EQ(h.owner->Count("updateAnnObject"), 2u);
    }
}

TEST(AnnotationView, AThinnerWidthNeverCutsTheStroke)
{
    CAnnotationViewsHarness h;
    auto object = Pencil({pf::MakePoint(150, 150), pf::MakePoint(250, 230)});
    object->setWidth(5);
    auto view = h.Show(object);
    // A frame squeezed to the stroke's own box (as a damaged store may leave it).
    const pf::CRect f = view->Frame();
    // The stroke's box is 100 by 80. Going from width 5 to 1 would take off 2 * lineWidth2Pixel(4)
    // = 14.67, leaving 89.33 of the 104 and cutting the stroke, so the shrink needs a lower limit.
    view->SetFrame(pf::MakeRect(f.origin.x, f.origin.y, 104, 84));
    view->performMenuAction("selectOnePixelMenuItem");
    const auto points = AnnotationView::pointsOf(object.get());
    float maxX = 0, maxY = 0;
    for (const auto& p : points)
        maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    // One point is 1.83 pixels here, so the last check asks for at least 103.67: the stroke's 100
    // plus a line's room on both sides. The 1e-3 allows for float rounding in the frame.
    const double line = view->lineWidth2Pixel(1);
    EXPECT_GE(view->Frame().size.width + 1e-3, maxX + line);
    EXPECT_GE(view->Frame().size.height + 1e-3, maxY + line);
    EXPECT_GE(view->Frame().size.width + 1e-3, 100 + 2 * line);
}

}  // namespace ORVIA_UNITY_ID
