/*
 * Turns annotation objects into views, keeps those views in lists under the caller's keys, and
 * stands between them and its own delegate. showAnnotationInView builds the view for the object's
 * type, makes the controller its delegate, files it and adds it to the parent. What the reader
 * does comes back through the view delegate calls; some are only passed on, while closing,
 * finishing, updating and deleting also change the views. A view shown here sits both in a list
 * and in its parent, so removal has to clear both. The controller must be owned by a shared_ptr,
 * since views and delayed work hold it weakly.
 */
#include "Classes/Annotation/Views/AnnotationController.h"

#include "Classes/Annotation/AnnotationDates.h"
#include "Classes/Annotation/Views/AnnCrosslineView.h"
#include "Classes/Annotation/Views/AnnHighlightView.h"
#include "Classes/Annotation/Views/AnnNoteView.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnUnderlineView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>

namespace {

// How long a deleted annotation's views stay, so the menu fades first.
constexpr double kDeleteDelay = 0.2;
// The text-selection views, kept above the annotations.
constexpr int kSelectionViewTags[] = {30000, 30001, 30002};

// Pencil strokes and line marks carry a width; other objects count as 1. Callers still convert the
// result with lineWidth2Pixel.
float LineWidthOf(const CMKAnnotationObject& object)
{
    if (auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(&object))
        return pencil->width();
    if (auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(&object))
        return line->width();
    return 1.0f;
}

// Grows the rectangle on all four sides: (10, 10, 50, 20) by 2 becomes (8, 8, 54, 24).
pf::CRect Grown(const pf::CRect& r, double by)
{
    return pf::MakeRect(double(r.origin.x) - by, double(r.origin.y) - by, double(r.size.width) + 2 * by,
                        double(r.size.height) + 2 * by);
}

// Origin and size are rounded apart, so the far edge can shift: x 10.4 with width 20.4 becomes 10
// and 20, ending at 30 rather than 31.
pf::CRect Rounded(const pf::CRect& r)
{
    return pf::MakeRect(std::round(r.origin.x), std::round(r.origin.y), std::round(r.size.width),
                        std::round(r.size.height));
}

// The frame of a text mark: its rectangles' box, or the parent's area when
// the object brings no geometry at all.
pf::CRect TextMarkFrame(const CMKAnnotationObject& object, const pf::CView& parent)
{
    if (object.dataArray().empty())
        return parent.Bounds();
    return CMKAnnotationController::getBoundaryBoxfromArray(AnnotationView::rectsOf(&object));
}

} // namespace

CMKAnnotationController::~CMKAnnotationController()
{
    // Delayed deletions are registered under this pointer, so they are cancelled before it goes
    // stale. The main loop is touched from the main thread only; elsewhere the weak pointer in the
    // delayed call stops it.
    if (pf::CRunLoop* loop = pf::MainRunLoop(); loop && pf::IsMainThread())
        loop->CancelPerforms(this);
}

pf::CRect CMKAnnotationController::getBoundaryBoxfromArray(const std::vector<pf::CRect>& rects)
{
    // Starts from the null rectangle, not the zero one, which would pull the box out to the
    // origin.
    pf::CRect box = pf::NullRect();
    for (const pf::CRect& r : rects) {
        // One NaN or infinite value would spoil the whole box, so such rectangles are passed over.
        if (std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
            std::isfinite(r.size.height))
            box = pf::IsNull(box) ? pf::Standardize(r) : pf::Union(box, r);
    }
    // With no usable rectangle the caller gets the zero rectangle and never sees the null one.
    return pf::IsNull(box) ? pf::CRect{} : box;
}

pf::CRect CMKAnnotationController::getBoundaryBoxfromPointsArray(const std::vector<pf::CPoint>& points)
{
    bool any = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const pf::CPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        // The first finite point sets all four limits; starting from zero would stretch the box to
        // the origin.
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
            continue;
        }
        minX = std::min(minX, double(p.x)), maxX = std::max(maxX, double(p.x));
        minY = std::min(minY, double(p.y)), maxY = std::max(maxY, double(p.y));
    }
    if (!any)
        return {};
    // A single spot gets a 1 by 1 box. A level line such as (0, 5) to (10, 5) does not come here
    // and keeps its height of 0.
    if (minX == maxX && minY == maxY)
        return pf::MakeRect(minX, minY, 1, 1);
    return pf::MakeRect(minX, minY, maxX - minX, maxY - minY);
}

// Builds, files and adds the view by itself, so the caller has no setup left to do. Returns null,
// with nothing built, when there is no delegate, the object is not a note, or the delegate gives
// no position.
std::shared_ptr<AnnotationView>
CMKAnnotationController::makeNoteView(const std::shared_ptr<pf::CView>& parent,
                                      const std::shared_ptr<CMKAnnotationObject>& annObject, ViewArray& array)
{
    auto owner = Delegate();
    auto* note = dynamic_cast<CMKAnnNoteObject*>(annObject.get());
    if (owner == nullptr || note == nullptr)
        return nullptr;
    // The delegate answers through this dictionary; the anchor is read from it under "point"
    // further down.
    const pf::CValue position = pf::CValue::Dictionary();
    if (!owner->getNotePosition(annObject, parent.get(), position))
        return nullptr;
    const bool tablet = pf::CurrentDevice().idiom == pf::EDeviceIdiom::kPad;
    std::shared_ptr<AnnNoteView> view = tablet ? BuildAnnNoteView() : BuildAnnNoteViewforiPhone();
    view->setAnnotationDelegate(weak_from_this());
    view->parentView = parent;
    view->setDataObject(annObject);
    // Kept apart from the object's index, because removeAnnotAtIndex counts down from this one.
    view->nShownIndex = annObject->nIndex();
    // The frame must be set before setControlsPosition, which centres the tablets' panel within
    // it.
    view->SetFrame(owner->getInitNoteRect(parent.get()));
    // A note without an author shows the device's name. Only the label gets it; the object is left
    // as it is.
    view->authorlabel->SetText(note->author().empty() ? pf::FromUTF8(pf::CurrentDevice().name) : note->author());
    view->setControlsPosition();
    view->textViewRemarkContent->SetText(note->strContent());
    view->timelabel->SetText(note->createdTime().empty()
                                 ? MKDeviceDateFormatter(kMKPlainTimePattern).Format(pf::CDate::Now())
                                 : note->createdTime());
    view->SetBackgroundColor(std::nullopt);
    array.push_back(view);
    parent->AddSubview(view);
    if (view->confirmButtonforiPhone)
        view->confirmButtonforiPhone->SetTitle(pf::CBundle::Main().LocalizedString(u"STRING_DONE"),
                                               pf::kControlStateNormal);
    // Chooses the side first. For an open note this also asks the delegate for the open rectangle,
    // so the view already has its delegate and its parent by now. openNote(false) then starts
    // editing without a flip.
    view->setBOpened(note->bOpened());
    if (note->bOpened()) {
        view->openNote(false);
    } else {
        const pf::CValue point = position.Get(u"point"); // the point lives in the value
        const pf::CPointValue* anchor = point.PointValue();
        // Without a point in the answer the icon is anchored at zero.
        view->setClosedNoteWithNoAnimation(anchor ? pf::MakePoint(anchor->x, anchor->y) : pf::CPoint{});
    }
    return view;
}

// Shrinks the view to its stroke without moving the stroke on the page. The points must be
// relative to frameOrigin. With points from (100, 200) to (150, 260), a margin of 2 and an origin
// of (10, 0), the box is (98, 198, 54, 64), the first point becomes (2, 2) and the frame starts at
// (108, 198): both ways the point lies at (110, 200).
void CMKAnnotationController::fitPencilView(AnnotationView& view, const pf::CPoint& frameOrigin)
{
    const auto& object = view.dataObject();
    std::vector<pf::CPoint> points = AnnotationView::pointsOf(object.get());
    if (points.empty())
        return;
    // The margin of one line width keeps the stroke's thickness and round ends from being cut off
    // at the view's edge.
    const pf::CRect box = Grown(getBoundaryBoxfromPointsArray(points), view.lineWidth2Pixel(LineWidthOf(*object)));
    std::vector<CMKGeometryValue> relative;
    relative.reserve(points.size());
    for (const pf::CPoint& p : points)
        relative.emplace_back(pf::MakePoint(double(p.x) - box.origin.x, double(p.y) - box.origin.y));
    // This rewrites the object's own points, so everyone sharing the object reads them relative to
    // the new frame from here on. The frame has to change with them.
    object->setDataArray(std::move(relative));
    view.SetFrame(pf::Offset(box, frameOrigin.x, frameOrigin.y));
    view.SetNeedsDisplay();
}

void CMKAnnotationController::showAnnotationInView(const std::shared_ptr<pf::CView>& parent, const pf::CPoint& origin,
                                                   const std::shared_ptr<pf::CView>& layerView, const pf::CRect& rect,
                                                   float scale, const std::shared_ptr<CMKAnnotationObject>& annObject,
                                                   const std::string& key)
{
    if (annObject == nullptr || parent == nullptr)
        return;
    // The dictionary exists from the first annotation shown until clearAnnotaionsView resets it.
    if (!m_annViewDictionary)
        m_annViewDictionary.emplace();
    ViewArray& array = (*m_annViewDictionary)[key];
    std::shared_ptr<AnnotationView> view;
    switch (annObject->nType()) {
    case kMKAnnTypeNote:
        // makeNoteView has done the filing and adding, so view stays null and the shared setup
        // below is skipped.
        if (makeNoteView(parent, annObject, array) == nullptr)
            return;
        break;
    case kMKAnnTypeHighlight: {
        auto highlight = std::make_shared<AnnHighlightView>(Rounded(TextMarkFrame(*annObject, *parent)));
        highlight->layerView = layerView;
        view = highlight;
        break;
    }
    case kMKAnnTypeUnderline:
        view = std::make_shared<AnnUnderlineView>(TextMarkFrame(*annObject, *parent));
        view->scale = scale;
        // The line runs along the rectangles' bottom edge, so a frame that just fits them would
        // cut part of it off.
        view->SetFrame(Grown(view->Frame(), view->lineWidth2Pixel(LineWidthOf(*annObject))));
        break;
    case kMKAnnTypeCrossline:
        view = std::make_shared<AnnCrosslineView>(TextMarkFrame(*annObject, *parent));
        view->scale = scale;
        break;
    case kMKAnnTypePencil: {
        // Starts over the whole parent. An object without points keeps this frame, since
        // fitPencilView then returns early, and the view is ready to collect a new stroke.
        auto pencil = std::make_shared<AnnPencilView>(parent->Bounds());
        pencil->scale = scale;
        // Set ahead of the shared setup below, because fitPencilView reads the points from it.
        pencil->setDataObject(annObject);
        fitPencilView(*pencil, pf::CPoint{});
        if (auto* object = dynamic_cast<CMKAnnPencilObject*>(annObject.get()))
            pencil->bDone = object->bDone();
        pencil->originInParent = origin;
        view = pencil;
        break;
    }
    default:
        return;
    }
    if (view) {
        view->setDataObject(annObject);
        view->nShownIndex = annObject->nIndex();
        view->setAnnotationDelegate(weak_from_this());
        // The page's area; a pencil view keeps, draws and drags its stroke only within it.
        view->rcParentView = rect;
        view->SetBackgroundColor(std::nullopt);
        array.push_back(view);
        parent->AddSubview(view);
    }
    // Notes, then the selection's views, stay on top. A page may hold
    // thousands of annotations: the views are looked at without copying
    // the lists, and only those found are moved.
    std::vector<pf::CView*> raise;
    for (const auto& shown : array) {
        if (shown->getObjectType() == kMKAnnTypeNote && shown->Superview() && dynamic_cast<AnnNoteView*>(shown.get()))
            raise.push_back(shown.get());
    }
    // Moved in list order, so the note shown last ends on top of the others.
    for (pf::CView* note : raise)
        note->Superview()->BringSubviewToFront(note);
    raise.clear();
    // Found first and moved afterwards, because moving reorders the subviews being walked. The
    // tags go in rising order, so a view tagged 30002 ends uppermost.
    for (int tag : kSelectionViewTags) {
        for (const auto& sub : parent->Subviews()) {
            if (sub->Tag() == tag)
                raise.push_back(sub.get());
        }
    }
    for (pf::CView* selection : raise)
        parent->BringSubviewToFront(selection);
}

bool CMKAnnotationController::alreadyDrawed(const std::shared_ptr<CMKAnnotationObject>& annObject,
                                            const std::string& key)
{
    if (annObject == nullptr || !m_annViewDictionary)
        return false;
    auto found = m_annViewDictionary->find(key);
    if (found == m_annViewDictionary->end())
        return false;
    auto owner = Delegate();
    // An annotation that crosses pages is known by its ID; otherwise the index tells annotations
    // apart. The page number must match in both cases.
    const bool byID = owner && owner->isNeedHandleCrossPageAnnot();
    for (const auto& view : found->second) {
        const auto& shown = view->dataObject();
        if (shown == nullptr || shown->nPageNumber() != annObject->nPageNumber())
            continue;
        if (byID ? shown->nID() == annObject->nID() : shown->nIndex() == annObject->nIndex())
            return true;
    }
    return false;
}

void CMKAnnotationController::clearAnnotaionsView()
{
    if (!m_annViewDictionary)
        return;
    // Taken out first: a view leaving its parent may call back.
    auto views = std::move(*m_annViewDictionary);
    m_annViewDictionary.reset();
    for (auto& [key, array] : views) {
        for (const auto& view : array)
            view->RemoveFromSuperview();
    }
}

void CMKAnnotationController::removeAnnotationViewsInView(const pf::CView* view)
{
    if (!m_annViewDictionary || view == nullptr)
        return;
    // Views are taken from the lists first and from the parent afterwards, so a callback during
    // removal finds the lists already settled. This list keeps them alive in between.
    ViewArray leaving;
    for (auto& [key, array] : *m_annViewDictionary) {
        std::erase_if(array, [&](const std::shared_ptr<AnnotationView>& shown) {
            // Only direct children of the view count; those nested deeper stay.
            if (shown->Superview() != view)
                return false;
            leaving.push_back(shown);
            return true;
        });
    }
    for (const auto& shown : leaving)
        shown->RemoveFromSuperview();
}

void CMKAnnotationController::dropView(AnnotationView& view)
{
    // The list and the parent may hold the last references, and the view is still needed after the
    // erase. shared_from_this throws for a view that no shared_ptr owns.
    const auto keep = view.shared_from_this();
    if (m_annViewDictionary) {
        for (auto& [key, array] : *m_annViewDictionary)
            std::erase_if(array, [&](const std::shared_ptr<AnnotationView>& shown) { return shown.get() == &view; });
    }
    view.RemoveFromSuperview();
}

void CMKAnnotationController::removeAnnfromArray(AnnotationView& view) { dropView(view); }

// Closes the gap in the numbering after a deletion and removes no view. With index 3 gone from the
// page, views shown as 4 and 5 become 3 and 4, while 1 and 2 keep their numbers.
void CMKAnnotationController::removeAnnotAtIndex(uint32_t index, int32_t page)
{
    if (!m_annViewDictionary)
        return;
    for (auto& [key, array] : *m_annViewDictionary) {
        for (const auto& view : array) {
            const auto& object = view->dataObject();
            if (object == nullptr || object->nPageNumber() != page)
                continue;
            // Counted from the index the view was shown with: the store may
            // already have moved the object it shares with the view.
            if (view->nShownIndex > index)
                --view->nShownIndex;
            object->setNIndex(view->nShownIndex);
        }
    }
}

void CMKAnnotationController::deleteAnnObjectInController(AnnotationView& view)
{
    const auto keep = view.shared_from_this();
    auto owner = Delegate();
    const auto& deleted = view.dataObject();
    // Without cross-page handling, or without an object to compare, only this one view goes.
    if (!(owner && owner->isNeedHandleCrossPageAnnot()) || deleted == nullptr || !m_annViewDictionary) {
        dropView(view);
        return;
    }
    const uint32_t id = deleted->nID();
    // Collected before any is dropped, because dropView erases from the very lists being walked.
    ViewArray leaving;
    for (auto& [key, array] : *m_annViewDictionary) {
        for (const auto& shown : array) {
            if (shown.get() == &view || (shown->dataObject() && shown->dataObject()->nID() == id))
                leaving.push_back(shown);
        }
    }
    for (const auto& shown : leaving)
        dropView(*shown);
    // Also when no array held it any more.
    dropView(view);
}

void CMKAnnotationController::closeView(AnnotationView& view)
{
    const auto keep = view.shared_from_this();
    auto owner = Delegate();
    // The delegate hears of the closing first, so it has dealt with the note before it is asked
    // for the position.
    if (owner)
        owner->doneAnnOjectWithView(view);
    auto* note = dynamic_cast<AnnNoteView*>(&view);
    if (note == nullptr)
        return;
    // Stays at zero when there is no delegate or it gives no point; the note closes there all the
    // same.
    pf::CPoint anchor;
    if (owner) {
        const pf::CValue position = pf::CValue::Dictionary();
        const auto parent = note->parentView.lock();
        // The parent recorded at showing is preferred; the current superview stands in once that
        // one is gone.
        if (owner->getNotePosition(view.dataObject(), parent ? parent.get() : view.Superview(), position)) {
            const pf::CValue point = position.Get(u"point");
            if (const pf::CPointValue* p = point.PointValue())
                anchor = pf::MakePoint(p->x, p->y);
        }
    }
    note->setClosedNotefromPoint(anchor);
}

void CMKAnnotationController::doneAnnotation(AnnotationView& view)
{
    const auto keep = view.shared_from_this();
    auto owner = Delegate();
    const int32_t type = view.getObjectType();
    if (type == kMKAnnTypeNote) {
        if (owner)
            owner->doneAnnOjectWithView(view);
        return;
    }
    // A stroke without points is not reported and its view keeps its frame.
    if (type != kMKAnnTypePencil || AnnotationView::pointsOf(view.dataObject().get()).empty())
        return;
    // Told before the refit, so the delegate still sees the points relative to the frame they were
    // drawn in; fitPencilView changes both afterwards.
    if (owner)
        owner->doneAnnOjectWithView(view);
    // The stroke was collected in the view's own coordinates.
    fitPencilView(view, view.Frame().origin);
}

void CMKAnnotationController::deleteAnnObject(AnnotationView& view)
{
    const auto keep = view.shared_from_this();
    // The delegate is told at once; the views follow after the delay.
    if (auto owner = Delegate())
        owner->deleteAnnObject(view);
    pf::CRunLoop* loop = pf::MainRunLoop();
    // With no loop to wait on, the views are removed right away.
    if (loop == nullptr) {
        deleteAnnObjectInController(view);
        return;
    }
    // Either side may be gone when the delay ends, so both are held weakly and checked again
    // before the deletion.
    const std::weak_ptr<CMKAnnotationController> self = weak_from_this();
    const std::weak_ptr<pf::CView> weakView = view.weak_from_this();
    loop->PerformAfter(
        kDeleteDelay, this, "deleteAnnObjectInController",
        [self, weakView] {
            auto controller = self.lock();
            auto shown = std::static_pointer_cast<AnnotationView>(weakView.lock());
            if (controller && shown)
                controller->deleteAnnObjectInController(*shown);
        },
        self);
}

// With cross-page handling, one annotation can have several objects with the same ID. The new
// colour goes to each of the others, and the style too where both are line marks, and their views
// are redrawn.
void CMKAnnotationController::updateAnnObject(AnnotationView& view)
{
    const auto keep = view.shared_from_this();
    auto owner = Delegate();
    const auto& changed = view.dataObject();
    if (owner && owner->isNeedHandleCrossPageAnnot() && changed && m_annViewDictionary) {
        const auto* changedLine = dynamic_cast<const CMKAnnLineMarkObject*>(changed.get());
        for (auto& [key, array] : *m_annViewDictionary) {
            for (const auto& shown : array) {
                const auto& other = shown->dataObject();
                if (shown.get() == &view || other == nullptr || other == changed || other->nID() != changed->nID())
                    continue;
                other->setColor(changed->color());
                if (auto* line = dynamic_cast<CMKAnnLineMarkObject*>(other.get()); line && changedLine)
                    line->setStyle(changedLine->style());
                shown->SetNeedsDisplay();
            }
        }
    }
    // Told last, when the matching objects already carry the change.
    if (owner)
        owner->updateAnnObject(view);
}

void CMKAnnotationController::closingNoteBegin(AnnNoteView& view)
{
    if (auto owner = Delegate())
        owner->closingNoteBegin(view);
}

pf::CRect CMKAnnotationController::openingNote(AnnNoteView& view)
{
    auto owner = Delegate();
    // Without a delegate the note gets the zero rectangle, the same as the interface's default.
    return owner ? owner->openNoteBegin(view) : pf::CRect{};
}

void CMKAnnotationController::openedNote(AnnNoteView& view)
{
    if (auto owner = Delegate())
        owner->openNoteEnd(view);
}

// Only passes the request on; the view stays in its list and its parent here.
void CMKAnnotationController::deleteNote(AnnNoteView& view)
{
    if (auto owner = Delegate())
        owner->deleteNote(view);
}

void CMKAnnotationController::touchPencilBegan(AnnPencilView& view)
{
    if (auto owner = Delegate())
        owner->touchPencilBegan(view);
}

void CMKAnnotationController::touchPencilEnd(AnnPencilView& view)
{
    if (auto owner = Delegate())
        owner->touchPencilEnd(view);
}

void CMKAnnotationController::shareMenu(AnnotationView& view)
{
    if (auto owner = Delegate())
        owner->shareMenu(view);
}

void CMKAnnotationController::cancelEditMenu(bool cancel)
{
    if (auto owner = Delegate())
        owner->cancelEditMenu(cancel);
}

bool CMKAnnotationController::isShowEditMenu()
{
    auto owner = Delegate();
    // No delegate counts as no menu showing.
    return owner && owner->isShowEditMenu();
}

void CMKAnnotationController::didShowEditMenu(AnnotationView& view)
{
    if (auto owner = Delegate())
        owner->didShowEditMenu(view);
}

pf::CRect CMKAnnotationController::getEditMenuRect(const std::vector<pf::CRect>& rects, bool* bDown)
{
    auto owner = Delegate();
    // Without a delegate bDown is left untouched, so the caller's own value stands.
    return owner ? owner->getEditMenuRect(rects, bDown) : pf::CRect{};
}

pf::CView* CMKAnnotationController::getShowMenuView()
{
    auto owner = Delegate();
    return owner ? owner->getShowMenuView() : nullptr;
}
