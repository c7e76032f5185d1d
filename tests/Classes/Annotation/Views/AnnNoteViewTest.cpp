/*
 * Takes a note view through its life: closed icon, opening, editing, closing and deletion, on
 * tablet and phone. Taps and typing go in through the harness driver, and the harness owner
 * records the delegate calls so that their count and order can be checked. Animations move only
 * when a test advances the harness clock, so checks made before an advance see what happened at
 * once and those after it see what an animation's end brought. A note whose opened flag is set
 * before it is shown starts in the editing state without a tap.
 */
#include "AnnotationViewsHarness.h"

#include "Platform/Views/Animation.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace annviews;

std::shared_ptr<AnnNoteView> ShowNote(CAnnotationViewsHarness& h, const std::shared_ptr<CMKAnnNoteObject>& note)
{
    // The cast is unchecked, so Show must have built an AnnNoteView for the note; a null result
    // stays null for the caller to test.
    return std::static_pointer_cast<AnnNoteView>(h.Show(note));
}

// The closed icon's middle, where a reader taps it.
pf::CPoint IconMiddle(const AnnNoteView& view)
{
    // Valid only while the note is closed, because an opened view takes the parent's bounds as its
    // frame. For the frame (100, 175, 29, 25) the result is (114.5, 187.5).
    const pf::CRect f = view.Frame();
    return pf::MakePoint(f.origin.x + f.size.width / 2, f.origin.y + f.size.height / 2);
}

TEST(AnnNoteView, ShownClosedSitsAboveItsAnchor)
{
    for (auto profile : {pf::EDeviceProfile::kTablet, pf::EDeviceProfile::kPhone}) {
        CAnnotationViewsHarness h(profile);
        auto view = ShowNote(h, std::make_shared<CMKAnnNoteObject>());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Frame(), pf::MakeRect(100, 175, 29, 25));
        // The icon's frame is relative to the note view, hence the zero origin.
        EXPECT_EQ(view->closedView->Frame(), pf::MakeRect(0, 0, 29, 25));
        EXPECT_FALSE(view->closedView->IsHidden());
        EXPECT_TRUE(view->openedView->IsHidden());
        EXPECT_FALSE(view->bOpened());
        EXPECT_EQ(h.owner->Count("openNoteBegin"), 0u);
    }
}

TEST(AnnNoteView, FillsItsLabelsFromTheNoteOrTheDevice)
{
    CAnnotationViewsHarness h(pf::EDeviceProfile::kPhone);
    h.clock.AdvanceTo(86400.0 * 365 * 30);
    auto plain = std::make_shared<CMKAnnNoteObject>();
    plain->setStrContent(u"remember this");
    auto view = ShowNote(h, plain);
    EXPECT_EQ(view->authorlabel->Text(), u"Orvia Device");
    // Only the length is compared, 10 for the date, 1 for the space and 8 for the time, so the
    // test does not depend on the exact moment.
    EXPECT_EQ(view->timelabel->Text().size(), 19u) << "yyyy-MM-dd HH:mm:ss";
    EXPECT_EQ(view->textViewRemarkContent->Text(), u"remember this");
    ASSERT_TRUE(view->confirmButtonforiPhone);
    EXPECT_EQ(view->confirmButtonforiPhone->CurrentTitle(), pf::CBundle::Main().LocalizedString(u"STRING_DONE"));
    // The trailing underscore is needed because signed is a C++ keyword.
    auto signed_ = std::make_shared<CMKAnnNoteObject>();
    signed_->setAuthor(u"Lin");
    signed_->setCreatedTime(u"2024-02-03 04:05:06");
    auto second = ShowNote(h, signed_);
    EXPECT_EQ(second->authorlabel->Text(), u"Lin");
    EXPECT_EQ(second->timelabel->Text(), u"2024-02-03 04:05:06");
}

// Tablet: the icon flips open over 0.5 s, the shadow comes up over 0.2 s,
// then the delegate hears once that the note is open and the text edits.
TEST(AnnNoteView, OpensOnATabletBehindAShadow)
{
    CAnnotationViewsHarness h;
    auto note = std::make_shared<CMKAnnNoteObject>();
    auto view = ShowNote(h, note);
    h.driver->Tap(IconMiddle(*view));
    // Nothing has advanced the clock yet: the flags, the new frame and the begin call all come
    // with the tap itself, and only the look is animated.
    EXPECT_TRUE(view->bOpened());
    EXPECT_TRUE(note->bOpened());
    EXPECT_EQ(view->rcView, h.owner->openRect);
    EXPECT_EQ(h.owner->Count("openNoteBegin"), 1u);
    EXPECT_EQ(view->Frame(), h.parent->Bounds());
    // The 424 by 426 panel is centred in the 768 by 1024 parent and then raised by 20, which puts
    // its origin at (172, 279).
    EXPECT_EQ(view->contentView->Frame(), pf::MakeRect((768 - 424) / 2.0, (1024 - 426) / 2.0 - 20, 424, 426));
    EXPECT_EQ(view->closedView->Frame(), pf::MakeRect((768 - 29) / 2.0, (1024 - 25) / 2.0, 29, 25));
    // The transition has to be read before the clock moves on, while it is still running.
    const pf::CTransition flip = pf::RunningTransition(view.get());
    EXPECT_EQ(flip.subtype, pf::kTransitionFromLeft);
    EXPECT_DOUBLE_EQ(flip.duration, 0.5);
    h.clock.Advance(0.5);
    EXPECT_EQ(h.owner->Count("openNoteEnd"), 0u) << "not before the shadow";
    h.clock.Advance(0.2);
    EXPECT_EQ(h.owner->Count("openNoteEnd"), 1u);
    EXPECT_NEAR(view->shadowforiPad->Alpha(), 0.36, 1e-6);
    EXPECT_TRUE(view->textViewRemarkContent->IsFirstResponder());
    // Two more seconds would expose a second end call from a leftover animation.
    h.clock.Advance(2);
    EXPECT_EQ(h.owner->Count("openNoteEnd"), 1u);
    h.Snapshot("note_open_tablet");
}

TEST(AnnNoteView, OpensOnAPhoneIntoAFullSizeTextView)
{
    CAnnotationViewsHarness h(pf::EDeviceProfile::kPhone);
    auto view = ShowNote(h, std::make_shared<CMKAnnNoteObject>());
    // A phone has no shadow to fade in, so the end call is due after the 0.5 s flip and not after
    // 0.7 s.
    EXPECT_EQ(view->shadowforiPad, nullptr);
    h.driver->Tap(IconMiddle(*view));
    // The text view stays transparent during the flip and turns opaque at its end.
    EXPECT_EQ(view->textViewRemarkContent->Alpha(), 0);
    h.clock.Advance(0.5);
    EXPECT_EQ(h.owner->Count("openNoteEnd"), 1u);
    EXPECT_EQ(view->textViewRemarkContent->Frame(), pf::MakeRect(28, 66, 320 - 59, 480 - 112));
    EXPECT_EQ(view->textViewRemarkContent->Alpha(), 1);
    EXPECT_TRUE(view->textViewRemarkContent->IsFirstResponder());
    h.Snapshot("note_open_phone");
}

// Closing copies the edited text into the note before the delegate hears
// of it, and flips back to the icon at the delegate's anchor.
TEST(AnnNoteView, ClosesWithItsTextOnBothDevices)
{
    for (auto profile : {pf::EDeviceProfile::kTablet, pf::EDeviceProfile::kPhone}) {
        const bool tablet = profile == pf::EDeviceProfile::kTablet;
        CAnnotationViewsHarness h(profile);
        auto note = std::make_shared<CMKAnnNoteObject>();
        // The flag has to be set before the note is shown; the end call is then counted without
        // any advance of the clock.
        note->setBOpened(true);
        auto view = ShowNote(h, note);
        // Shown already open: it edits at once.
        EXPECT_EQ(h.owner->Count("openNoteEnd"), 1u);
        ASSERT_TRUE(view->textViewRemarkContent->IsFirstResponder());
        EXPECT_TRUE(h.driver->Type(u"new words"));
        // The anchor must be in place before the button is pressed, since the closing view takes
        // its position from the owner at that moment.
        h.owner->noteAnchor = pf::MakePoint(300, 400);
        auto& close = tablet ? view->buttonCloseRemark : view->confirmButtonforiPhone;
        close->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
        // The owner keeps the text it saw during the closing call, which proves that the copy into
        // the note came first.
        EXPECT_EQ(h.owner->textAtClosing, u"new words");
        EXPECT_EQ(note->strContent(), u"new words");
        EXPECT_EQ(h.owner->Count("doneAnnOjectWithView"), 1u);
        EXPECT_FALSE(view->textViewRemarkContent->IsFirstResponder());
        EXPECT_EQ(view->ptClosed, pf::MakePoint(300, 400));
        if (tablet) {
            // On a tablet the shadow fades for 0.2 s before the flip; on a phone the text view
            // turns transparent at once.
            h.clock.Advance(0.2);
            EXPECT_EQ(view->shadowforiPad->Alpha(), 0);
        } else {
            EXPECT_EQ(view->textViewRemarkContent->Alpha(), 0);
        }
        h.clock.Advance(0.5);
        // The icon rests on the anchor with its lower left corner: 400 - 25 = 375.
        EXPECT_EQ(view->Frame(), pf::MakeRect(300, 375, 29, 25));
        EXPECT_FALSE(view->bOpened());
        EXPECT_FALSE(note->bOpened());
        EXPECT_FALSE(view->closedView->IsHidden());
        // And opens again from the icon.
        h.driver->Tap(IconMiddle(*view));
        h.clock.Advance(1);
        EXPECT_TRUE(view->bOpened());
        // One end call came from showing the open note and one from this tap.
        EXPECT_EQ(h.owner->Count("openNoteEnd"), 2u);
    }
}

TEST(AnnNoteView, ATouchOutsideTheTabletPanelClosesIt)
{
    CAnnotationViewsHarness h;
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setBOpened(true);
    auto view = ShowNote(h, note);
    // Gives the note the frame that a tap would have given it, then places the controls, so that
    // the panel lies where the taps below expect it.
    view->SetFrame(h.parent->Bounds());
    view->setControlsPosition();
    ASSERT_TRUE(view->textViewRemarkContent->IsFirstResponder());
    h.driver->Type(u"kept");
    // On the panel's paper, away from its controls: the keyboard goes only.
    const pf::CRect panel = view->contentView->Frame();
    // The panel's frame is relative to the note view, and it can serve as a tap position because
    // the view fills the parent.
    h.driver->Tap(pf::MakePoint(panel.origin.x + 200, panel.origin.y + 20));
    EXPECT_FALSE(view->textViewRemarkContent->IsFirstResponder());
    EXPECT_EQ(h.owner->Count("closingNoteBegin"), 0u);
    // Beyond the panel: the note closes with its text.
    h.driver->Tap(pf::MakePoint(20, 20));
    EXPECT_EQ(h.owner->Count("closingNoteBegin"), 1u);
    // The text typed before the keyboard went away still reaches the note.
    EXPECT_EQ(note->strContent(), u"kept");
}

TEST(AnnNoteView, ATouchOnAnOpenPhoneNoteOnlyHidesTheKeyboard)
{
    CAnnotationViewsHarness h(pf::EDeviceProfile::kPhone);
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setBOpened(true);
    auto view = ShowNote(h, note);
    view->SetFrame(h.parent->Bounds());
    ASSERT_TRUE(view->textViewRemarkContent->IsFirstResponder());
    // This point is outside the text view (x 28 to 289, y 66 to 434), yet it does not close the
    // note as it would beside a tablet's panel.
    h.driver->Tap(pf::MakePoint(5, 470));
    EXPECT_FALSE(view->textViewRemarkContent->IsFirstResponder());
    EXPECT_EQ(h.owner->Count("closingNoteBegin"), 0u);
}

TEST(AnnNoteView, DeletingTellsTheStoreThenTheNoteAndLeaves)
{
    CAnnotationViewsHarness h;
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setBOpened(true);
    auto view = ShowNote(h, note);
    view->buttonDeleteRemark->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    // Guards the index below, since size() - 2 would wrap around with fewer than two calls.
    ASSERT_GE(h.owner->calls.size(), 2u);
    EXPECT_EQ(h.owner->calls[h.owner->calls.size() - 2], "deleteAnnObject");
    EXPECT_EQ(h.owner->calls.back(), "deleteNote");
    // The view leaves its parent only after this delay; the local pointer keeps it alive for the
    // check.
    h.clock.Advance(0.2);
    EXPECT_EQ(view->Superview(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
