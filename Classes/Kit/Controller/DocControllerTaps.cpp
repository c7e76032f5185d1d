// The document controller's taps, its edit-menu plumbing and video: which
// tap the kit takes, the menu actions passed to the selection controller
// or carried out here, and the one video of a VELM page that plays over
// the page.
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Controller/SelectionController.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/MovieController.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Views/EditMenu.h"

#include <array>
#include <string_view>

namespace {

// The actions the kit's edit menus may show; share and search are carried
// out by the application's responder.
constexpr std::array<std::string_view, 11> kKitMenuActions = {
    "selectAllTextItem:", "copyTextMenuItem:",  "noteMenuItem:",      "backMainMenuItem:",
    "highlightMenuItem:", "crosslineMenuItem:", "underlineMenuItem:", "annMenuItem:",
    "drawMenuItem:",      "selectSearchItem:",  "selectShareItem:",
};

// What the engine answers for a video object under a point.
constexpr int64_t kHitVideoObject = 2;

} // namespace

// Both observers hold the controller through a weak pointer, so being subscribed does not keep it
// alive, and a notification that comes after its end finds nothing to call. weak_from_this gives a
// usable pointer only once a shared_ptr owns the controller, so this cannot be moved into the
// constructor.
void CMKDocController::ObserveMenu()
{
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    pf::CNotificationCenter& center = pf::CNotificationCenter::Default();
    m_menuWillHide = center.Observe(
        pf::CEditMenu::kWillHide, nullptr,
        [weak](const pf::CNotification&) {
            if (const auto self = weak.lock())
                self->menuWillHidden();
        },
        weak);
    m_menuDidHide = center.Observe(
        pf::CEditMenu::kDidHide, nullptr,
        [weak](const pf::CNotification&) {
            if (const auto self = weak.lock())
                self->menuDidHidden();
        },
        weak);
}

// ---- taps ----

bool CMKDocController::hitOnText(const pf::CPoint&)
{
    // The checks run in order and the first match takes the tap: selected text, then an open note,
    // then the ignore flag. A tap taken by one of the first two leaves _isIgnoringSingleTap as it
    // was for a later tap.
    if (_selectionController && _selectionController->getSelectText()) {
        if (_selectionController->bEnableDeleting) {
            // The selection view was dismissed: this tap also ends the selection.
            _selectionController->bEnableDeleting = false;
            _selectionController->clearSelectText();
        }
        return true;
    }
    if (m_bOpenNote)
        return true;
    // The flag works once: it is set at the start of a drag or by cancelEditMenu(false), and the
    // tap it swallows clears it.
    if (_isIgnoringSingleTap) {
        _isIgnoringSingleTap = false;
        return true;
    }
    return false;
}

// Answers true when a video lies under the point and is now playing or already has its controller.
// The point passes through three coordinate spaces on the way, from the scene to the animation
// view to the page, and the engine is asked in page coordinates.
bool CMKDocController::hitTestDocPageObject(const pf::CPoint& point)
{
    const auto engine = Engine();
    const auto view = ActiveView();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    if (!engine || engine->docType() != kMKDocVELM || !view || scene == nullptr)
        return false;
    CMKDocPageGroupView* animation = view->getAnimationView();
    if (animation == nullptr)
        return false;
    const pf::CPoint inAnimation = animation->ConvertPointFrom(point, scene);
    CMKDocPageView* page = view->getReadingDocPageByAniPoint(inAnimation);
    const auto data = page ? page->docPageData() : nullptr;
    if (!data)
        return false;
    const pf::CPoint inPage = page->ConvertPointFrom(inAnimation, animation);
    const pf::CValue hit = engine->hitTestObject(data.get(), inPage);
    const pf::CValue type = hit.Get(u"type");
    const pf::CValue id = hit.Get(u"id");
    // An answer without a type or an id counts as no hit, and both are tested before they are read
    // as integers.
    if (type.IsNull() || id.IsNull() || type.AsInteger() != kHitVideoObject)
        return false;
    const auto movieID = static_cast<int32_t>(id.AsInteger());
    // A second tap on the same video leaves its controller alone. Another id drops the old
    // controller here, before the new video's box and file are known, so if either is missing no
    // video is left.
    if (_movieController) {
        if (_movieController->movieID() == movieID)
            return true;
        _movieController.reset();
    }
    // A video without a place on the page is not played, and its data is
    // not written out for nothing.
    const pf::CRect box = engine->hitTestObjectBox(data.get(), inPage);
    if (pf::IsNull(box))
        return false;
    const std::optional<std::string> file = engine->createVideoDataFile(data.get(), inPage);
    if (!file || file->empty())
        return false;
    // The engine's box is in logical units. It becomes device units within the page's rectangle
    // and then animation view coordinates, because the movie is placed in that view. setRectInPage
    // below keeps the unconverted box.
    const pf::CRect inView = engine->logicalToDeviceRect(box, data->rcPage(), data->nPageNumber());
    const pf::CRect rect = page->ConvertRectTo(inView, animation);
    _movieController = CMKMovieController::initWithURL("file://" + *file, data->nPageNumber(), rect, animation);
    _movieController->setMovieID(movieID);
    _movieController->setRectInPage(box);
    _movieController->play();
    return true;
}

// Keeps the controller and with it the movie id, unlike stopPlayVideo, which gives both up.
void CMKDocController::pausePlayVideo()
{
    if (_movieController)
        _movieController->pause();
}

// Does nothing without a video, so the scroll and zoom handlers can call it on each event without
// asking first.
void CMKDocController::stopPlayVideo()
{
    if (!_movieController)
        return;
    _movieController->stop();
    _movieController.reset();
}

// ---- the edit menu ----

bool CMKDocController::canPerformAction(const std::string& action)
{
    // Actions are offered only while the delegate's responder view is first responder. Without a
    // delegate or a responder view the answer is no for all of them.
    const auto d = delegate();
    pf::CView* responder = d ? d->getResponderView() : nullptr;
    if (responder == nullptr || !responder->IsFirstResponder())
        return false;
    for (const std::string_view known : kKitMenuActions) {
        if (known == action)
            return true;
    }
    return false;
}

// Five actions are carried out here and answer true whatever they achieve. Any other name goes to
// the selection controller, whose own answer is returned, so an unknown action is not reported as
// done here.
bool CMKDocController::performMenuAction(const std::string& action)
{
    if (action == "noteMenuItem:")
        noteMenuItem();
    else if (action == "highlightMenuItem:")
        highlightMenuItem();
    else if (action == "underlineMenuItem:")
        underlineMenuItem();
    else if (action == "crosslineMenuItem:")
        crosslineMenuItem();
    else if (action == "drawMenuItem:")
        drawMenuItem();
    else
        return selectionController().performMenuAction(action);
    return true;
}

void CMKDocController::showMainMenuOnText(const pf::CPoint& point) { selectionController().showMainMenuOnText(point); }

void CMKDocController::showMainMenuOnSpace(const pf::CPoint& point)
{
    selectionController().showMainMenuOnSpace(point);
}

std::shared_ptr<std::u16string> CMKDocController::getSelectText()
{
    // The member is read directly rather than through selectionController(), so merely asking for
    // the text does not create a selection controller.
    return _selectionController ? _selectionController->getSelectText() : nullptr;
}

pf::CRect CMKDocController::getMenuShowRect(bool* down, bool onText)
{
    // Without a selection controller the rectangle is empty and *down is not written, so the
    // caller has to give it a value beforehand.
    return _selectionController ? _selectionController->getMenuShowRect(down, onText) : pf::CRect{};
}

pf::CRect CMKDocController::getMenuRectfromArray(const std::vector<pf::CRect>& rects, bool* down)
{
    return _selectionController ? _selectionController->getMenuRectfromArray(rects, down) : pf::CRect{};
}

// These switches live in the selection controller, which selectionController() creates if need be.
// A switch set before the first long press is therefore kept, and longTap reads it from the same
// object.
void CMKDocController::setAnnotationVisibility(bool on) { selectionController().bAnnotationVisible = on; }
void CMKDocController::setAnnotationEnabled(bool on) { selectionController().bEnableAnnotation = on; }
void CMKDocController::setSelectionEnabled(bool on) { selectionController().bEnableSelection = on; }
void CMKDocController::setCopyEnabled(bool on) { selectionController().bEnableCopy = on; }
void CMKDocController::setSharedEnabled(bool on) { selectionController().bEnableShared = on; }
void CMKDocController::setSearchingEnabled(bool on) { selectionController().bEnableSearching = on; }

pf::CRect CMKDocController::getEditMenuRect(const std::vector<pf::CRect>& rects, bool* bDown)
{
    return getMenuRectfromArray(rects, bDown);
}

pf::CView* CMKDocController::getShowMenuView()
{
    const auto d = delegate();
    return d ? d->getSceneView() : nullptr;
}

void CMKDocController::cancelEditMenu(bool cancel)
{
    // With true the menu is marked as about to hide and the next tap counts as usual. With false
    // the next tap that reaches the flag in hitOnText is swallowed.
    if (cancel) {
        _isMenuWillHide = true;
        _isIgnoringSingleTap = false;
    } else {
        _isIgnoringSingleTap = true;
    }
}
