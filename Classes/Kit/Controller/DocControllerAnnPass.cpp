// The document controller's annotation pass: after each draw it asks the
// engine for the annotations of the visible page groups, turns their
// stored geometry into view geometry and has the editing controller place
// their views. Only the main thread touches the views; a pass asked for on
// another thread is posted there and never waited for.
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"

namespace {

constexpr const char* kAnnotationPassKey = "drawAnnDelayed";

// A rectangle with a negative height made positive, its origin moved up.
pf::CRect Upright(pf::CRect r)
{
    if (r.size.height < 0) {
        r.origin.y = float(double(r.origin.y) + r.size.height);
        r.size.height = -r.size.height;
    }
    return r;
}

bool IsTextMark(int32_t type)
{
    return type == kMKAnnTypeHighlight || type == kMKAnnTypeUnderline || type == kMKAnnTypeCrossline;
}

} // namespace

void CMKDocController::showPagesAnnInfo()
{
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (loop == nullptr || isClosing())
        return;
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    loop->CancelPerforms(this, kAnnotationPassKey);
    loop->PerformAfter(
        kAnnotationPassDelay, this, kAnnotationPassKey,
        [weak] {
            if (const auto self = weak.lock())
                self->drawAnnDelayed();
        },
        weak_from_this());
}

void CMKDocController::drawAnnDelayed()
{
    const auto engine = Engine();
    if (!engine || isClosing() || engine->docType() == kMKDocTXT || engine->docType() == kMKDocEPUB)
        return;
    const auto view = ActiveView();
    if (!view)
        return;
    const bool two = view->nViewLayout != 0;
    getPagesAnnoInfoByDocPage(view->getImageViewFirst());
    if (two)
        getPagesAnnoInfoByDocPage(view->getImageViewSecond());
    for (const auto& group : {view->getPreviousPageView(), view->getNextPageView()}) {
        if (!group)
            continue;
        group->SetFrame(view->getZoomedFrameFromOriginal(group->rcCellOriginal()));
        group->zoomToFitScale(view->dScale);
        getPagesAnnoInfoByDocPage(group->imageViewLeft());
        if (two)
            getPagesAnnoInfoByDocPage(group->imageViewRight());
    }
}

void CMKDocController::showAnnotationOnDocPageView(CMKDocPageView* view)
{
    if (view == nullptr || isClosing())
        return;
    if (pf::IsMainThread() || pf::MainRunLoop() == nullptr) {
        getPagesAnnoInfoByDocPage(view);
        return;
    }
    // The main thread may be waiting for the queue this runs on: the pass
    // goes there and nobody waits for it. A page view gone by then shows
    // nothing.
    std::weak_ptr<CMKDocController> self = weak_from_this();
    std::weak_ptr<pf::CView> page = view->weak_from_this();
    pf::PostToMain([self, page] {
        const auto controller = self.lock();
        const auto shown = std::static_pointer_cast<CMKDocPageView>(page.lock());
        if (controller && shown && shown->Superview() != nullptr)
            controller->getPagesAnnoInfoByDocPage(shown.get());
    });
}

void CMKDocController::getPagesAnnoInfoByDocPage(CMKDocPageView* view)
{
    if (view == nullptr || isClosing())
        return;
    const auto engine = Engine();
    const auto data = view->docPageData();
    if (!engine || !data)
        return;
    const std::shared_ptr<CMKAnnotationObjects> list = engine->getAnnObjectsfromPage(data.get());
    if (list && list->annObjects())
        drawPagesAnnInfoByDocPage(view, *list->annObjects());
}

void CMKDocController::drawPagesAnnInfoByDocPage(CMKDocPageView* view, const CMKAnnotationObjectArray& objects)
{
    if (view == nullptr || objects.empty())
        return;
    const auto engine = Engine();
    if (!engine)
        return;
    CMKAnnotationController& annotations = AnnotationController();
    const pf::CRect frame = view->Frame();
    pf::CView* superview = view->Superview();
    const bool fixed = getDocStrategy() == kMKStrategyFixed;
    const bool pdf = engine->docType() == kMKDocPDF;
    const std::string key = view->Description();
    for (const std::shared_ptr<CMKAnnotationObject>& a : objects) {
        if (!a)
            continue;
        const int32_t type = a->nType();
        // One view per annotation and page view, in both layouts: a
        // neighbour's pass and the pass after a draw may meet on one page
        // view, and stacked highlights would darken the text twice.
        if (annotations.alreadyDrawed(a, key))
            continue;
        // Drawings are strokes on the fixed page: reflow has no place for them.
        if (!fixed && type == kMKAnnTypePencil)
            continue;
        if (type == kMKAnnTypePencil) {
            auto* pencil = static_cast<CMKAnnPencilObject*>(a.get());
            std::vector<CMKGeometryValue> points;
            if (pdf) {
                for (const CMKGeometryValue& v : a->dataArray()) {
                    if (const pf::CPoint* p = std::get_if<pf::CPoint>(&v))
                        points.emplace_back(view->ConvertPointTo(*p, superview));
                }
            } else {
                pencil->setBDone(true);
                for (const pf::CPoint& p : pencil->arrayPoints())
                    points.emplace_back(
                        view->ConvertPointTo(engine->logicalToDevicePoint(p, frame, a->nPageNumber()), superview));
            }
            a->setDataArray(std::move(points));
        } else if (IsTextMark(type)) {
            std::vector<CMKGeometryValue> rects;
            if (pdf) {
                for (const CMKGeometryValue& v : a->dataArray()) {
                    if (const pf::CRect* r = std::get_if<pf::CRect>(&v))
                        rects.emplace_back(view->ConvertRectTo(Upright(*r), superview));
                }
            } else {
                const auto* mark = static_cast<const CMKAnnTextBlockObject*>(a.get());
                const auto found = mark->refObject()
                                       ? engine->getRectsfromRefContent(mark->refObject().get(), view,
                                                                        view->docPageData().get(), superview)
                                       : nullptr;
                if (found)
                    rects.assign(found->begin(), found->end());
            }
            // A mark whose text the page no longer has shows nothing (an
            // empty mark would cover the whole page).
            if (rects.empty())
                continue;
            a->setDataArray(std::move(rects));
        }
        ShowOnMain(a, view);
    }
}

void CMKDocController::ShowOnMain(const std::shared_ptr<CMKAnnotationObject>& object, CMKDocPageView* view)
{
    if (pf::IsMainThread() || pf::MainRunLoop() == nullptr) {
        showAnnObject(object, view);
        return;
    }
    std::weak_ptr<CMKDocController> self = weak_from_this();
    std::weak_ptr<pf::CView> page = view ? view->weak_from_this() : std::weak_ptr<pf::CView>();
    const std::string key = view ? view->Description() : std::string();
    pf::PostToMain([self, page, object, key] {
        const auto controller = self.lock();
        const auto shown = page.lock();
        if (!controller || !shown)
            return;
        pf::CValue request = pf::CValue::Dictionary();
        request.Set(u"object", pf::CValue::Object(object));
        request.Set(u"view", pf::CValue::Object(shown));
        request.Set(u"key", pf::CValue::TextUTF8(key));
        controller->showAnnObjectWithView(request);
    });
}

void CMKDocController::showAnnObjectWithView(const pf::CValue& request)
{
    const auto object = std::static_pointer_cast<CMKAnnotationObject>(request.Get(u"object").ObjectValue());
    const auto view = std::static_pointer_cast<CMKDocPageView>(request.Get(u"view").ObjectValue());
    // A page view that has left the view tree meanwhile shows nothing.
    if (!object || (view && view->Superview() == nullptr))
        return;
    showAnnObject(object, view.get());
}

void CMKDocController::showAnnObject(const std::shared_ptr<CMKAnnotationObject>& object, CMKDocPageView* view)
{
    if (!object || isClosing())
        return;
    CMKAnnotationController& annotations = AnnotationController();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    pf::CView* superview = view ? view->Superview() : nullptr;
    const int32_t type = object->nType();
    pf::CView* container = superview;
    // A new drawing lies over the whole scene while the reader draws.
    if (type == kMKAnnTypePencil && object->dataArray().empty())
        container = scene;
    if (container == nullptr)
        return;
    std::shared_ptr<pf::CView> layer;
    if (type == kMKAnnTypeHighlight && view != nullptr) {
        view->SetNeedsDisplay();
        layer = view->shared_from_this();
    }
    double scale = 1.0;
    const auto engine = Engine();
    if (getDocStrategy() == kMKStrategyFixed && engine && view && view->docPageData()) {
        engine->setDocZoomScale(view->docPageData().get());
        scale = view->docPageData()->dDocZoomScale();
    }
    if (!pf::CurrentDevice().IsTablet())
        scale /= 2;
    const pf::CPoint origin = superview && scene ? superview->ConvertPointFrom(pf::CPoint{}, scene) : pf::CPoint{};
    annotations.showAnnotationInView(container->shared_from_this(), origin, layer, view ? view->Frame() : pf::CRect{},
                                     float(scale), object, view ? view->Description() : std::string());
}

void CMKDocController::removeAnnotationViews()
{
    const auto view = ActiveView();
    if (_annotationController && view)
        _annotationController->removeAnnotationViewsInView(view->getAnimationView());
}
