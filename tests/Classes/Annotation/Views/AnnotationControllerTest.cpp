/*
 * Drives CMKAnnotationController through a harness whose Show call hands it an annotation object
 * and returns the view made for it, or nothing. The checks then read three places that have to
 * agree: the controller's dictionary of views, keyed by page view, the subviews of the parent, and
 * the calls recorded by the harness's owner, which acts as delegate. Menu actions start at one
 * view and reach the owner and the views of the same annotation elsewhere. Removal runs on a
 * virtual clock, so time passes only where a test advances it.
 */
#include "AnnotationViewsHarness.h"

#include "Classes/Annotation/Views/AnnCrosslineView.h"
#include "Classes/Annotation/Views/AnnHighlightView.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnUnderlineView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ORVIA_UNITY_ID {

using namespace annviews;

// Adds up the arrays under all keys. A null dictionary counts as zero, so a result of 0 does not
// tell a cleared controller from one that holds empty arrays.
size_t ViewCount(const CMKAnnotationController& controller)
{
    size_t n = 0;
    if (controller.annViewDictionary())
        for (const auto& [key, array] : *controller.annViewDictionary())
            n += array.size();
    return n;
}

TEST(AnnotationController, ShowsEachKindInItsViewAndNothingForOthers)
{
    for (auto profile : {pf::EDeviceProfile::kTablet, pf::EDeviceProfile::kPhone}) {
        CAnnotationViewsHarness h(profile);
        struct Case {
            std::shared_ptr<CMKAnnotationObject> object;
            const char* className;
        } cases[] = {
            {TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}), "AnnHighlightView"},
            {TextMark<CMKAnnUnderlineObject>({pf::MakeRect(115, 200, 150, 20)}), "AnnUnderlineView"},
            {TextMark<CMKAnnCrosslineObject>({pf::MakeRect(115, 250, 150, 20)}), "AnnCrosslineView"},
            {Pencil({pf::MakePoint(150, 320), pf::MakePoint(200, 360), pf::MakePoint(260, 330)}), "AnnPencilView"},
            {std::make_shared<CMKAnnNoteObject>(), "AnnNoteView"},
            {std::make_shared<CMKAnnBookmarkObject>(), nullptr},
            {std::make_shared<CMKAnnotationObject>(), nullptr},
        };
        for (const Case& c : cases) {
            auto view = h.Show(c.object);
            // A null class name marks the kinds that get no view: the bookmark and the plain base
            // object.
            if (c.className == nullptr) {
                EXPECT_FALSE(view);
                continue;
            }
            // Stops the test here on a null view, since the checks below dereference it.
            ASSERT_TRUE(view) << c.className;
            EXPECT_STREQ(view->ClassName(), c.className);
            EXPECT_EQ(view->Superview(), h.parent.get());
            EXPECT_FALSE(view->BackgroundColor());
            // The note is the exception: its parent rectangle stays empty, while the marks and the
            // drawing carry the page rectangle.
            EXPECT_EQ(view->rcParentView,
                      c.object->nType() == kMKAnnTypeNote ? pf::CRect{} : CAnnotationViewsHarness::pageRect());
        }
        ASSERT_TRUE(h.controller->annViewDictionary());
        // Seven objects were shown and two of them have no view, which leaves five under the one
        // key.
        EXPECT_EQ(h.controller->annViewDictionary()->at(h.key()).size(), 5u);
        // The note stays in front of the marks shown after it.
        h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 400, 50, 25)}));
        EXPECT_STREQ(h.parent->Subviews().back()->ClassName(), "AnnNoteView");
        h.Snapshot(profile == pf::EDeviceProfile::kTablet ? "scene_tablet" : "scene_phone");
        h.controller->clearAnnotaionsView();
        // Clearing drops the dictionary itself, not just its entries, so code that reads it
        // afterwards has to test for null as ViewCount does.
        EXPECT_FALSE(h.controller->annViewDictionary());
        EXPECT_EQ(h.parent->Subviews().size(), 1u) << "only the page view is left";
    }
}

TEST(AnnotationController, KeepsTheSelectionViewsOnTop)
{
    CAnnotationViewsHarness h;
    // The tagged views go in before any annotation. A controller that merely appended its views
    // would cover them, so this order is what makes the test meaningful.
    for (int tag : {30000, 30001, 30002}) {
        auto handle = pf::CView::Create(pf::MakeRect(0, 0, 5, 5));
        handle->SetTag(tag);
        h.parent->AddSubview(handle);
    }
    auto note = std::make_shared<CMKAnnNoteObject>();
    h.Show(note);
    h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}));
    const auto& subs = h.parent->Subviews();
    // Three tagged views, the note and the highlight make five. The bound also keeps the unsigned
    // size() - 4 below from wrapping round.
    ASSERT_GE(subs.size(), 5u);
    EXPECT_EQ(subs[subs.size() - 3]->Tag(), 30000);
    EXPECT_EQ(subs[subs.size() - 2]->Tag(), 30001);
    EXPECT_EQ(subs[subs.size() - 1]->Tag(), 30002);
    // Counted from the back the order is 30002, 30001, 30000, note. The highlight was shown after
    // the note and still has to lie somewhere beneath it.
    EXPECT_STREQ(subs[subs.size() - 4]->ClassName(), "AnnNoteView");
}

TEST(AnnotationController, ANoteThatTheDelegatePlacesNowhereIsNotShown)
{
    CAnnotationViewsHarness h;
    h.owner->notePlaced = false;
    EXPECT_FALSE(h.Show(std::make_shared<CMKAnnNoteObject>()));
    // The delegate is asked exactly once, and its refusal leaves neither a view nor an entry in
    // the dictionary.
    EXPECT_EQ(h.owner->Count("getNotePosition"), 1u);
    EXPECT_EQ(ViewCount(*h.controller), 0u);
    // The sixth argument is the annotation object. Passing null for it has to add nothing, even
    // with a valid parent and key.
    h.controller->showAnnotationInView(h.parent, {}, nullptr, {}, 1, nullptr, h.key());
    EXPECT_EQ(ViewCount(*h.controller), 0u);
}

TEST(AnnotationController, AlreadyDrawedComparesIDsAcrossPagesElseIndexes)
{
    CAnnotationViewsHarness h;
    h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}, 3, 40, 7));
    // With crossPage set, page and ID decide: {3, 41, 7} fails although its index matches, and {4,
    // 40, 7} fails on the page alone. Without it, page and index decide: {3, 0, 7} passes with a
    // foreign ID, while {3, 40, 8} fails with the right one.
    struct Case {
        bool crossPage;
        int page;
        uint32_t id, index;
        bool drawn;
    } cases[] = {
        {true, 3, 40, 0, true}, {true, 3, 41, 7, false},  {true, 4, 40, 7, false},
        {false, 3, 0, 7, true}, {false, 3, 40, 8, false}, {false, 2, 40, 7, false},
    };
    for (const Case& c : cases) {
        h.owner->crossPage = c.crossPage;
        // The probe is a new object without rectangles, so a match can come neither from pointer
        // identity nor from geometry.
        auto probe = TextMark<CMKAnnHighlightObject>({}, c.page, c.id, c.index);
        EXPECT_EQ(h.controller->alreadyDrawed(probe, h.key()), c.drawn)
            << c.crossPage << " " << c.page << " " << c.id << " " << c.index;
        // The answer belongs to one page view: the same annotation counts as not drawn under a key
        // that has shown nothing.
        EXPECT_FALSE(h.controller->alreadyDrawed(probe, "another page view"));
    }
}

// One VELM annotation shown on two pages: a change in one view reaches the other.
TEST(AnnotationController, RecolouringOneViewRecoloursItsOtherPages)
{
    for (bool crossPage : {true, false}) {
        CAnnotationViewsHarness h;
        h.owner->crossPage = crossPage;
        // The last two arguments are page and ID. The first two marks share ID 9 on pages 1 and 2;
        // the third has ID 10 and must stay untouched in both modes.
        auto first = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(115, 500, 150, 20)}, 1, 9);
        auto second = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(115, 120, 150, 20)}, 2, 9);
        auto other = TextMark<CMKAnnUnderlineObject>({pf::MakeRect(115, 220, 150, 20)}, 2, 10);
        auto view = h.Show(first, 1, "left page");
        h.Show(second, 1, "right page");
        h.Show(other, 1, "right page");
        view->performMenuAction("selectlineGreenItem");
        view->performMenuAction("selectDotDashMenuItem");
        // Without this check two unset colours would compare equal below and pass for a successful
        // transfer.
        ASSERT_TRUE(first->color());
        EXPECT_EQ(second->color() == first->color(), crossPage);
        EXPECT_EQ(second->style() == kMKAnnLineStyleDotDash, crossPage);
        EXPECT_NE(other->color(), first->color());
        EXPECT_EQ(other->style(), kMKAnnLineStyleSolid);
        // Two menu actions give two updates in both modes, so recolouring the second page's mark
        // does not tell the owner again.
        EXPECT_EQ(h.owner->Count("updateAnnObject"), 2u);
    }
}

TEST(AnnotationController, DeletedViewsLeaveAfterAFifthOfASecond)
{
    for (bool crossPage : {true, false}) {
        CAnnotationViewsHarness h;
        h.owner->crossPage = crossPage;
        // The first two marks share ID 5 on different pages, the third has ID 6. With crossPage
        // set the twin has to go along with the deleted view.
        auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 500, 50, 25)}, 1, 5), 1, "left");
        auto twin = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 120, 50, 25)}, 2, 5), 1, "right");
        auto stays = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 220, 50, 25)}, 2, 6), 1, "right");
        view->performMenuAction("selectDeleteItem");
        EXPECT_EQ(h.owner->Count("deleteAnnObject"), 1u) << "told at once";
        // The two steps straddle the delay: at 0.19 seconds the view still has its parent, and at
        // 0.21 it has left.
        h.clock.Advance(0.19);
        EXPECT_EQ(view->Superview(), h.parent.get());
        h.clock.Advance(0.02);
        EXPECT_EQ(view->Superview(), nullptr);
        EXPECT_EQ(twin->Superview() == nullptr, crossPage);
        EXPECT_EQ(stays->Superview(), h.parent.get());
        // Three views were shown. Deleting takes two of them with crossPage and one without.
        EXPECT_EQ(ViewCount(*h.controller), crossPage ? 1u : 2u);
    }
}

// After the annotation at index 2 of page 5 was deleted, the page's later
// views move down one, whether or not the store already moved the objects
// it shares with them; other pages stay.
TEST(AnnotationController, RenumbersAPagesViewsAfterADeletion)
{
    for (bool storeMovedThem : {false, true}) {
        CAnnotationViewsHarness h;
        std::vector<std::shared_ptr<CMKAnnHighlightObject>> objects;
        // Index 2 is left out, as though its annotation were already gone. All IDs are 0, so only
        // page and index tell these marks apart.
        for (uint32_t index : {1u, 3u, 4u})
            objects.push_back(
                TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 100 + 40 * index, 50, 25)}, 5, 0, index));
        auto elsewhere = TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 400, 50, 25)}, 6, 0, 3);
        for (const auto& o : objects)
            h.Show(o);
        h.Show(elsewhere, 1, "page 6");
        // In this round the objects already read 1, 2, 3 when the controller is told. Simply
        // taking one off every index above 2 would turn the last 3 into 2 and leave a duplicate.
        if (storeMovedThem) {
            objects[1]->setNIndex(2);
            objects[2]->setNIndex(3);
        }
        h.controller->removeAnnotAtIndex(2, 5);
        EXPECT_EQ(objects[0]->nIndex(), 1u);
        EXPECT_EQ(objects[1]->nIndex(), 2u);
        EXPECT_EQ(objects[2]->nIndex(), 3u);
        EXPECT_EQ(elsewhere->nIndex(), 3u);
        // A second deletion counts on from there.
        h.controller->removeAnnotAtIndex(1, 5);
        // Here the store has moved nothing in either round, so the controller has to do the
        // shifting itself: 2 becomes 1 and 3 becomes 2.
        EXPECT_EQ(objects[1]->nIndex(), 1u);
        EXPECT_EQ(objects[2]->nIndex(), 2u);
    }
}

TEST(AnnotationController, RemovesViewsByParentAndOneByOne)
{
    CAnnotationViewsHarness h;
    auto other = std::make_shared<CTouchParent>(h.window->Bounds());
    h.window->AddSubview(other);
    auto a = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}));
    auto b = h.Show(TextMark<CMKAnnCrosslineObject>({pf::MakeRect(115, 215, 50, 25)}));
    h.controller->showAnnotationInView(other, {}, nullptr, CAnnotationViewsHarness::pageRect(), 1,
                                       TextMark<CMKAnnUnderlineObject>({pf::MakeRect(115, 315, 50, 25)}), "other");
    EXPECT_EQ(ViewCount(*h.controller), 3u);
    // Removal goes by parent: the two views in h.parent go, and the one in the other parent stays,
    // so the count falls from 3 to 1.
    h.controller->removeAnnotationViewsInView(h.parent.get());
    EXPECT_EQ(ViewCount(*h.controller), 1u);
    EXPECT_EQ(a->Superview(), nullptr);
    EXPECT_EQ(b->Superview(), nullptr);
    auto c = std::dynamic_pointer_cast<AnnotationView>(other->Subviews().front());
    ASSERT_TRUE(c);
    // Taking out a single view has to clear both places, the controller's array and the parent's
    // subviews.
    h.controller->removeAnnfromArray(*c);
    EXPECT_EQ(ViewCount(*h.controller), 0u);
    EXPECT_TRUE(other->Subviews().empty());
}

TEST(AnnotationController, BoundingBoxes)
{
    using C = CMKAnnotationController;
    EXPECT_EQ(C::getBoundaryBoxfromArray({}), pf::CRect{});
    EXPECT_EQ(C::getBoundaryBoxfromArray({pf::MakeRect(1, 2, 3, 4)}), pf::MakeRect(1, 2, 3, 4));
    // The x range runs from 1 to 11 and the y range from -5 to 6, hence an origin of (1, -5) and a
    // size of 10 by 11.
    EXPECT_EQ(C::getBoundaryBoxfromArray({pf::MakeRect(1, 2, 3, 4), pf::MakeRect(10, -5, 1, 1)}),
              pf::MakeRect(1, -5, 10, 11));
    // A rectangle with a NaN or infinite part is skipped rather than spoiling the union. If
    // nothing usable remains, the result is the empty rectangle.
    EXPECT_EQ(C::getBoundaryBoxfromArray({pf::CRect{{NAN, 0}, {1, 1}}, pf::MakeRect(5, 5, 2, 2)}),
              pf::MakeRect(5, 5, 2, 2));
    EXPECT_EQ(C::getBoundaryBoxfromArray({pf::CRect{{0, 0}, {INFINITY, 1}}}), pf::CRect{});
    EXPECT_EQ(C::getBoundaryBoxfromPointsArray({}), pf::CRect{});
    // A lone point gets a box of 1 by 1, so it is not mistaken for the empty result. The same
    // holds when a NaN point has been dropped and one is left.
    EXPECT_EQ(C::getBoundaryBoxfromPointsArray({pf::MakePoint(3, 4)}), pf::MakeRect(3, 4, 1, 1));
    EXPECT_EQ(C::getBoundaryBoxfromPointsArray({pf::MakePoint(3, 4), pf::MakePoint(-1, 10)}),
              pf::MakeRect(-1, 4, 4, 6));
    EXPECT_EQ(C::getBoundaryBoxfromPointsArray({pf::CPoint{NAN, 1}, pf::MakePoint(2, 2)}), pf::MakeRect(2, 2, 1, 1));
}

TEST(AnnotationController, ForwardsTheViewsQuestionsWithSafeDefaults)
{
    CAnnotationViewsHarness h;
    // This controller has no delegate attached, so its answers are the defaults: an empty
    // rectangle, no menu and no view.
    auto controller = CMKAnnotationController::Create();
    bool down = true;
    EXPECT_EQ(controller->getEditMenuRect({}, &down), pf::CRect{});
    EXPECT_FALSE(controller->isShowEditMenu());
    EXPECT_EQ(controller->getShowMenuView(), nullptr);
    h.owner->menuDown = false;
    EXPECT_EQ(h.controller->getEditMenuRect({}, &down), h.owner->menuRect);
    // The flag went in as true, so false proves that the delegate's answer was passed back through
    // the pointer.
    EXPECT_FALSE(down);
    EXPECT_TRUE(h.controller->isShowEditMenu());
    // An upward arrow when the delegate says so.
    auto view = h.Show(TextMark<CMKAnnHighlightObject>({pf::MakeRect(115, 115, 50, 25)}));
    // The owner's menuDown is still false from above. The view asks through the controller, and
    // the result shows in the shared edit menu.
    view->showEditTextMenu();
    EXPECT_EQ(pf::CEditMenu::Shared().ArrowDirection(), pf::EMenuArrow::kUp);
}

}  // namespace ORVIA_UNITY_ID
