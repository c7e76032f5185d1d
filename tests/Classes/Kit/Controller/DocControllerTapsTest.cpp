#include "AnnotatedPagesEngine.h"

#include "Classes/Kit/Views/MovieController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using kitcontroller::AnnotationHarness;
using kitcontroller::WordGrid;

// What a single tap meets, in the order the controller asks: a selection
// (also ended when its view was dismissed), an open note, a swallowed tap
// (only the first), else nothing.
TEST(DocControllerTapsTest, HitOnTextTable)
{
    enum Setup { kNothing, kSelection, kDismissedSelection, kOpenNote, kSwallow };
    const struct {
        Setup setup;
        bool first;
        bool second;
    } cases[] = {
        {kNothing, false, false}, {kSelection, true, true},   {kDismissedSelection, true, false},
        {kOpenNote, true, true},  {kSwallow, true, false},
    };
    for (const auto& c : cases) {
        AnnotationHarness h;
        CMKSelectionController& selection = h.controller->selectionController();
        if (c.setup == kSelection || c.setup == kDismissedSelection || c.setup == kOpenNote) {
            ASSERT_TRUE(h.SelectWord(1, 1));
        }
        if (c.setup == kDismissedSelection)
            selection.bEnableDeleting = true;
        if (c.setup == kOpenNote)
            h.controller->noteMenuItem();
        if (c.setup == kSwallow)
            h.controller->cancelEditMenu(false);
        EXPECT_EQ(h.controller->hitOnText(pf::CPoint{}), c.first) << c.setup;
        EXPECT_EQ(h.controller->hitOnText(pf::CPoint{}), c.second) << c.setup;
        if (c.setup == kDismissedSelection) {
            EXPECT_FALSE(selection.bEnableDeleting);
        }
    }
}

// The edit menu's hide notices: will-hide makes the scene drop the next
// tap until it resets the flag; did-hide ends the swallowing of taps.
TEST(DocControllerTapsTest, MenuHideNotices)
{
    AnnotationHarness h;
    h.controller->cancelEditMenu(false);
    EXPECT_TRUE(h.controller->isIngoreSingleTap());
    pf::CNotificationCenter::Default().Post(pf::CEditMenu::kWillHide);
    EXPECT_TRUE(h.controller->isControllerIgnoreTap());
    h.controller->setControllerIgnoreTap();
    EXPECT_FALSE(h.controller->isControllerIgnoreTap());
    pf::CNotificationCenter::Default().Post(pf::CEditMenu::kDidHide);
    EXPECT_FALSE(h.controller->isIngoreSingleTap());
    h.controller->cancelEditMenu(true);
    EXPECT_TRUE(h.controller->isControllerIgnoreTap());
    EXPECT_FALSE(h.controller->isIngoreSingleTap());
}

// The kit's menu actions are performable only while the responder is
// first responder; share and search count, others do not.
TEST(DocControllerTapsTest, CanPerformWhileTheResponderIsFirst)
{
    AnnotationHarness h;
    EXPECT_FALSE(h.controller->canPerformAction("highlightMenuItem:"));
    ASSERT_TRUE(h.recording->responder->BecomeFirstResponder());
    for (const char* action : {"selectAllTextItem:", "copyTextMenuItem:", "noteMenuItem:", "backMainMenuItem:",
                               "highlightMenuItem:", "crosslineMenuItem:", "underlineMenuItem:", "annMenuItem:",
                               "drawMenuItem:", "selectSearchItem:", "selectShareItem:"})
        EXPECT_TRUE(h.controller->canPerformAction(action)) << action;
    EXPECT_FALSE(h.controller->canPerformAction("paste:"));
    EXPECT_FALSE(h.controller->performMenuAction("selectShareItem:"));
    h.recording->responder->ResignFirstResponder();
}

// A tap on a video object plays it over the page at its rectangle; other
// answers, a video without data or one without a box on the page leave the
// tap to the scene and write nothing more (a video without a box writes no
// file at all).
TEST(DocControllerVideoTest, TapTable)
{
    auto video = [](int64_t type, bool id) {
        pf::CValue hit = pf::CValue::Dictionary();
        hit.Set(u"type", pf::CValue::Integer(type));
        if (id)
            hit.Set(u"id", pf::CValue::Integer(7));
        return hit;
    };
    const struct {
        pf::CValue hit;
        std::optional<std::string> file;
        bool taken;
        int files;
        pf::CRect box = pf::MakeRect(60, 80, 300, 200);
    } cases[] = {
        {pf::CValue(), "/tmp/v.mp4", false, 0},  {video(1, true), "/tmp/v.mp4", false, 0},
        {video(2, false), "/tmp/v.mp4", false, 0}, {video(2, true), std::nullopt, false, 1},
        {video(2, true), "/tmp/v.mp4", true, 1},   {video(2, true), "/tmp/v.mp4", false, 0, pf::NullRect()},
    };
    for (const auto& c : cases) {
        AnnotationHarness h;
        h.annotated->video.hit = c.hit;
        h.annotated->video.file = c.file;
        h.annotated->video.box = c.box;
        const pf::CPoint tap = h.Scene(pf::MakePoint(100, 100));
        EXPECT_EQ(h.controller->hitTestDocPageObject(tap), c.taken);
        EXPECT_EQ(h.annotated->video.files, c.files);
        CMKMovieController* movie = h.controller->movieController();
        ASSERT_EQ(movie != nullptr, c.taken);
        if (!c.taken)
            continue;
        EXPECT_TRUE(movie->isPlaying());
        EXPECT_EQ(movie->movieID(), 7);
        EXPECT_EQ(movie->url(), "file:///tmp/v.mp4");
        EXPECT_EQ(movie->rectInPage(), h.annotated->video.box);
        // 600 x 800 page units on the page view: the box scaled into the group.
        const double k = h.Page()->Frame().size.width / 600.0;
        const pf::CRect expected = h.Page()->ConvertRectTo(
            pf::MakeRect(60 * k, 80 * k, 300 * k, 200 * k), h.Animation());
        EXPECT_NEAR(movie->rectInView().origin.x, expected.origin.x, 0.5);
        EXPECT_NEAR(movie->rectInView().size.width, expected.size.width, 0.5);
        EXPECT_EQ(movie->moviePlayer().View()->Superview(), h.Animation());
    }
}

// The playing video keeps playing on a second tap; another replaces it; a
// tap that reaches the application pauses it; scrolling, zooming and a
// draw stop it and take its view away. PDF books play no video.
TEST(DocControllerVideoTest, OneVideoAtATime)
{
    AnnotationHarness h;
    pf::CValue hit = pf::CValue::Dictionary();
    hit.Set(u"type", pf::CValue::Integer(2));
    hit.Set(u"id", pf::CValue::Integer(1));
    h.annotated->video.hit = hit;
    h.annotated->video.file = "/tmp/a.mp4";
    const pf::CPoint tap = h.Scene(pf::MakePoint(100, 100));
    ASSERT_TRUE(h.controller->hitTestDocPageObject(tap));
    CMKMovieController* first = h.controller->movieController();
    ASSERT_TRUE(h.controller->hitTestDocPageObject(tap));
    EXPECT_EQ(h.controller->movieController(), first);
    EXPECT_EQ(h.annotated->video.files, 1);
    hit.Set(u"id", pf::CValue::Integer(2));
    h.annotated->video.hit = hit;
    const pf::ViewPtr firstView = first->moviePlayer().View();
    ASSERT_TRUE(h.controller->hitTestDocPageObject(tap));
    EXPECT_EQ(h.controller->movieController()->movieID(), 2);
    EXPECT_EQ(firstView->Superview(), nullptr);
    h.controller->pausePlayVideo();
    EXPECT_FALSE(h.controller->movieController()->isPlaying());

    const std::function<void(AnnotationHarness&)> stoppers[] = {
        [](AnnotationHarness& x) { x.controller->drawPageImage(); },
        [](AnnotationHarness& x) { x.controller->scrollViewDidEndZooming(1.0f); },
        [](AnnotationHarness& x) { x.controller->DidScroll(*x.scene->view); },
        [](AnnotationHarness& x) { x.controller->stopPlayVideo(); },
    };
    for (const auto& stop : stoppers) {
        ASSERT_TRUE(h.controller->hitTestDocPageObject(tap));
        const pf::ViewPtr view = h.controller->movieController()->moviePlayer().View();
        ASSERT_NE(view->Superview(), nullptr);
        stop(h);
        EXPECT_EQ(h.controller->movieController(), nullptr);
        EXPECT_EQ(view->Superview(), nullptr);
        h.Settle();
    }

    AnnotationHarness pdf(false, 0, kMKDocPDF);
    pdf.annotated->video.hit = hit;
    pdf.annotated->video.file = "/tmp/a.mp4";
    EXPECT_FALSE(pdf.controller->hitTestDocPageObject(pdf.Scene(pf::MakePoint(100, 100))));
}

}  // namespace ORVIA_UNITY_ID
