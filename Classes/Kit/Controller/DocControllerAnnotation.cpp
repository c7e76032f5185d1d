// The document controller's annotations made from the edit menu, the
// events of the annotation views (it is the editing controller's
// delegate), and the annotation list's navigation.
#include "Classes/Annotation/Views/AnnNoteView.h"
#include "Classes/Annotation/Views/AnnPencilView.h"
#include "Classes/Annotation/Views/AnnotationController.h"
#include "Classes/Annotation/Views/AnnotationViewController.h"
#include "Classes/Kit/Controller/DocController.h"
#include "Classes/Kit/Controller/SelectionController.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"

namespace {

// What the delegate hears for each stored kind; -1: nothing.
int AnnotatedCode(int32_t type)
{
    // These numbers are the ones didAnnotated documents, not the values of the kind constants. A
    // new kind needs a case here; without one insertAnnObject stores it and the delegate hears
    // nothing.
    switch (type) {
    case kMKAnnTypeNote:
        return 4;
    case kMKAnnTypeHighlight:
        return 0;
    case kMKAnnTypeUnderline:
        return 1;
    case kMKAnnTypeCrossline:
        return 2;
    case kMKAnnTypePencil:
        return 3;
    default:
        return -1;
    }
}

// The style of a kind in the kit settings, or null.
std::shared_ptr<OrviaKitAnnObjectStyle> StyleOfKind(int32_t type)
{
    // Notes fall to the default with every other unlisted kind, so callers get null for them and
    // must test the result before use.
    const auto settings = CMKSettingData::sharedSetting();
    if (!settings)
        return nullptr;
    switch (type) {
    case kMKAnnTypeHighlight:
        return settings->highlightStyle();
    case kMKAnnTypeUnderline:
        return settings->underlineStyle();
    case kMKAnnTypeCrossline:
        return settings->deletelineStyle();
    case kMKAnnTypePencil:
        return settings->freehandStyle();
    default:
        return nullptr;
    }
}

// A new annotation's look from the style of its kind: the colour, the
// line style of text lines, the width of drawings.
void ApplyStyle(CMKAnnotationObject& object)
{
    // The object's own kind picks the style, so the caller only has to build the right class.
    // Without a style the object keeps the look it was constructed with.
    const auto style = StyleOfKind(object.nType());
    if (!style)
        return;
    // A style without a colour leaves the object's colour alone. The alpha comes along here,
    // whereas updateAnnObject never writes the reader's alpha back.
    if (const auto& c = style->color())
        object.setColor(pf::MakeColor(c->red, c->green, c->blue, c->alpha));
    if (auto* line = dynamic_cast<CMKAnnLineMarkObject*>(&object))
        line->setStyle(style->lineStyle());
    if (auto* pencil = dynamic_cast<CMKAnnPencilObject*>(&object))
        pencil->setWidth(style->lineWidth());
}

} // namespace

// Built on first use and then kept for the controller's life. shared_from_this needs a shared
// owner, so this must not be called from the constructor. Code that only wants to clean up tests
// _annotationController instead, which avoids building one for nothing.
CMKAnnotationController& CMKDocController::AnnotationController()
{
    if (!_annotationController) {
        _annotationController = CMKAnnotationController::Create();
        _annotationController->delegate = std::static_pointer_cast<CMKAnnotationControllerDelegate>(shared_from_this());
    }
    return *_annotationController;
}

// ---- annotations from the edit menu ----

void CMKDocController::noteMenuItem()
{
    // Called for its effect: the annotation controller exists and has its delegate before the note
    // is shown, even though the returned reference is not used.
    AnnotationController();
    const auto engine = Engine();
    const auto view = ActiveView();
    CMKSelectionTextController* text = selectionController().getSelectTextController();
    if (!engine || !view || text == nullptr)
        return;
    const std::shared_ptr<CMKPageTextObject>& info = text->textInfo();
    auto note = std::make_shared<CMKAnnNoteObject>();
    // The note starts with the selected text. With no selection, or one without text, it starts as
    // an empty string.
    note->setStrContent(info && info->strContent() ? *info->strContent() : std::u16string());
    CMKDocPageView* first = text->firstDocPageView();
    if (engine->docType() != kMKDocVELM) {
        // Outside VELM the anchor is the origin of the first source rectangle, on the first
        // selected page. If any part of that is absent the note is still made and keeps its
        // default page and point.
        if (info && info->srcRectArray() && !info->srcRectArray()->empty() && first && first->docPageData()) {
            note->setNPageNumber(first->docPageData()->nPageNumber());
            note->setPtPosition(info->srcRectArray()->front().origin);
        }
    } else {
        // A VELM note is anchored at the start of the selected text's
        // reference: without one no note is made.
        if (!info || text->dataArray().empty() || !info->refContent() || !info->refContent()->startPos())
            return;
        // Paragraph and element are set in both layouts, since getNotePosition and the annotation
        // list look a reflowed note up by them. Page and point are then worked out for the layout
        // on show.
        const CMKRefPosObject& start = *info->refContent()->startPos();
        note->setNParaIndex(start.nParaIndex());
        note->setNElemIndex(start.nParaElemIndex());
        CMKDocPageGroupView* animation = view->getAnimationView();
        if (getDocStrategy() == kMKStrategyReflow) {
            // In reflow the page view holding the anchor's paragraph and element is looked up
            // first, and the engine then gives the page number and point for it.
            CMKDocPageView* page = view->getImageViewByReflowPos(view->getCurrentReadingPageView(),
                                                                 int(start.nParaIndex()), int(start.nParaElemIndex()));
            // These defaults stand when no page view holds the anchor: the note then goes to page
            // 1 at the default point.
            int32_t number = 1;
            pf::CPoint at;
            if (page && page->docPageData())
                engine->getPointfromAnn(note.get(), page->docPageData().get(), &number, &at);
            note->setNPageNumber(number);
            note->setPtPosition(at);
        } else {
            const auto number = static_cast<int32_t>(start.nPageNumber());
            note->setNPageNumber(number);
            pf::CPoint origin;
            if (info->textRectArray() && !info->textRectArray()->empty())
                origin = info->textRectArray()->front().origin;
            // The rectangle's origin is in the animation view's space. It goes to the page view's
            // space first, because deviceToLogicalPoint is given that page's frame. When the page
            // is not on show the point keeps its default.
            if (CMKDocPageView* page = view->getImageViewByNumber(number); page && animation) {
                const pf::CPoint inPage = page->ConvertPointFrom(origin, animation);
                note->setPtPosition(engine->deviceToLogicalPoint(inPage, page->Frame(), number));
            }
        }
    }
    // The note is shown open but not stored here. Storing waits for closingNoteBegin, which
    // inserts a note whose bAddedNew() is set.
    m_bOpenNote = true;
    note->setBOpened(true);
    showAnnObject(note, first);
    // This comes last because the text info and the first page view used above both come from the
    // text controller's selection.
    text->removeAllSelection();
}

// Shared by the three text marks, which differ only in the class of the object passed in. It
// copies the selection into the object, styles it, shows it, stores it and then drops the
// selection. The object must not be null.
void CMKDocController::MakeTextMark(const std::shared_ptr<CMKAnnTextBlockObject>& object)
{
    CMKSelectionController& selection = selectionController();
    // The text controller's rectangles and text info are read after this call, so clearSelectText
    // must not empty them. removeAllSelection at the end is the step that gives them up.
    selection.clearSelectText();
    CMKSelectionTextController* text = selection.getSelectTextController();
    if (text == nullptr)
        return;
    // The mark gets its own copy of the rectangles, so it does not depend on the selection that is
    // removed below.
    std::vector<CMKGeometryValue> rects(text->dataArray().begin(), text->dataArray().end());
    object->setDataArray(std::move(rects));
    if (const auto& info = text->textInfo()) {
        // The reference gives the mark its place in the text. annotationViewController later reads
        // its start to find the page, or the paragraph and element, to jump to.
        if (info->refContent())
            object->setRefObject(info->refContent());
        if (info->srcRectArray())
            object->setRectsArray(*info->srcRectArray());
    }
    // The style is applied before showAnnObject and insertAnnObject, so the view and the stored
    // record both get the final colour and line style.
    ApplyStyle(*object);
    CMKDocPageView* first = text->firstDocPageView();
    // A mark that crosses a spread is filed under the page where the selection starts, even though
    // it is shown on both.
    if (first && first->docPageData())
        object->setNPageNumber(first->docPageData()->nPageNumber());
    showAnnObject(object, first);
    // A mark over both pages of a spread shows on both and is stored once.
    if (text->crossLeftAndRightPage())
        showAnnObject(object, text->secondDocPageView());
    insertAnnObject(object);
    text->removeAllSelection();
}

void CMKDocController::highlightMenuItem() { MakeTextMark(std::make_shared<CMKAnnHighlightObject>()); }

void CMKDocController::underlineMenuItem() { MakeTextMark(std::make_shared<CMKAnnUnderlineObject>()); }

void CMKDocController::crosslineMenuItem() { MakeTextMark(std::make_shared<CMKAnnCrosslineObject>()); }

// Puts an empty drawing on the page under the selection's start point. Nothing is stored yet: the
// strokes are added by touch, and doneAnnOjectWithView inserts the drawing or discards it.
void CMKDocController::drawMenuItem()
{
    const auto view = ActiveView();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    CMKDocPageGroupView* animation = view ? view->getAnimationView() : nullptr;
    if (!view || scene == nullptr || animation == nullptr)
        return;
    CMKSelectionController& selection = selectionController();
    const pf::CPoint start = selection.getStartPoint();
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(view->getPageNumberfromPoint(start));
    ApplyStyle(*pencil);
    // The start point is in the scene's space, while getReadingDocPageByAniPoint takes a point of
    // the animation view, hence the conversion.
    CMKDocPageView* page = view->getReadingDocPageByAniPoint(animation->ConvertPointFrom(start, scene));
    showAnnObject(pencil, page);
    if (CMKSelectionTextController* text = selection.getSelectTextController())
        text->removeAllSelection();
}

// ---- the stores ----

void CMKDocController::insertAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const auto engine = Engine();
    if (!engine || !object)
        return;
    // The engine has the annotation before the delegate is told, so a delegate that reads the
    // annotations back in didAnnotated already finds the new one.
    engine->addAnnot(object);
    const int code = AnnotatedCode(object->nType());
    if (const auto d = delegate(); d && code >= 0)
        d->didAnnotated(code);
}

// Saves a change to an annotation already in the store. Unlike insertAnnObject it sends no
// didAnnotated, which is for new annotations.
void CMKDocController::updateAnnObjectData(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (const auto engine = Engine(); engine && object)
        engine->updateAnnObject(object);
}

void CMKDocController::updateAnnObject(AnnotationView& view)
{
    const auto& object = view.dataObject();
    if (!object)
        return;
    // The reader's choice becomes the look of the kind's next annotation;
    // the style's alpha stays.
    const auto style = StyleOfKind(object->nType());
    // Only red, green and blue are taken from the object. If the style's alpha is 0.5 and the
    // reader picks pure red, the style becomes (1, 0, 0, 0.5); a style that had no colour gets
    // alpha 1.
    if (style && object->color()) {
        const pf::CColor& c = *object->color();
        const float alpha = style->color() ? style->color()->alpha : 1.0f;
        style->setColor(OrviaKitColor::initStyleWithRed(float(c.red), float(c.green), float(c.blue), alpha));
    }
    // This mirrors ApplyStyle in the other direction: line style from text marks, width from
    // drawings. The two must cover the same properties, or a choice would not reach the next
    // annotation.
    if (style) {
        if (const auto* line = dynamic_cast<const CMKAnnLineMarkObject*>(object.get()))
            style->setLineStyle(line->style());
        if (const auto* pencil = dynamic_cast<const CMKAnnPencilObject*>(object.get()))
            style->setLineWidth(pencil->width());
    }
    // The object is saved whether or not its kind has a style, so changes to a note are stored
    // too.
    updateAnnObjectData(object);
}

void CMKDocController::deleteAnnObject(AnnotationView& view)
{
    m_bOpenNote = false;
    _isIgnoringSingleTap = false;
    // A copy of the pointer, not a reference: the index and page number are still read after the
    // engine has deleted the annotation, and the view that holds the object may go with
    // removeAnnotAtIndex.
    const auto object = view.dataObject();
    if (!object)
        return;
    if (const auto engine = Engine())
        engine->deleteAnnot(object);
    // The member is tested directly. If no annotation controller was ever built it holds no views,
    // and calling AnnotationController() would create one just to remove something from it.
    if (_annotationController)
        _annotationController->removeAnnotAtIndex(object->nIndex(), object->nPageNumber());
}

// ---- drawings and notes ----

void CMKDocController::doneAnnOjectWithView(AnnotationView& view)
{
    // The flags and the selection are reset for every kind of annotation, before the early return
    // that lets only drawings through.
    _isIgnoringSingleTap = false;
    m_bOpenNote = false;
    if (_selectionController)
        _selectionController->clearSelectText();
    const auto object = view.dataObject();
    if (!object || object->nType() != kMKAnnTypePencil)
        return;
    // The kind was checked just above, which is what allows a static_cast here.
    auto* pencil = static_cast<CMKAnnPencilObject*>(object.get());
    const auto active = ActiveView();
    const auto engine = Engine();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    CMKDocPageGroupView* animation = active ? active->getAnimationView() : nullptr;
    // A reference into the object: the filtering and the conversion below change the drawing's own
    // stroke, which its view draws from.
    std::vector<CMKGeometryValue>& stroke = object->dataArray();
    // The finger's lift repeats its last point: a tap leaves the same
    // point twice, which is still one point.
    std::vector<CMKGeometryValue> points;
    // Values that are not points are dropped, and so is a point equal to the one before it. A tap
    // stored as A, A leaves one point, while A, B, B leaves A, B. Because only points remain, the
    // get_if in the conversion loop cannot return null.
    for (const CMKGeometryValue& value : stroke) {
        if (std::holds_alternative<pf::CPoint>(value) && (points.empty() || !(points.back() == value)))
            points.push_back(value);
    }
    stroke = std::move(points);
    // A null active view makes animation null as well, so this test also covers the later uses of
    // active.
    if (stroke.size() < 2 || !engine || animation == nullptr || scene == nullptr) {
        // A dot is no drawing: its view goes and nothing is stored.
        AnnotationController().removeAnnfromArray(view);
        return;
    }
    const int32_t number = object->nPageNumber();
    const pf::CRect pageRect = active->getRectFromPageNumber(number);
    std::vector<pf::CPoint> logical;
    logical.reserve(stroke.size());
    // Each scene point is converted twice: to logical page coordinates for the store, and to the
    // animation view's space for drawing. The logical one is computed first, because p points into
    // the value that the second conversion overwrites.
    for (CMKGeometryValue& value : stroke) {
        const pf::CPoint* p = std::get_if<pf::CPoint>(&value);
        logical.push_back(engine->deviceToLogicalPoint(active->convertPointFromSuperView(*p), pageRect, number));
        value = animation->ConvertPointFrom(*p, scene);
    }
    // The stroke is now in the animation view's space, so the drawing's view has to become its
    // child before it is redrawn.
    animation->AddSubview(view.shared_from_this());
    view.SetNeedsDisplay();
    // The logical points must be in the object before insertAnnObject hands it to the engine.
    pencil->setArrayPoints(std::move(logical));
    insertAnnObject(object);
}

void CMKDocController::touchPencilBegan(AnnPencilView&)
{
    if (getDocStrategy() != kMKStrategyFixed)
        return;
    // Scrolling is held off while the drawing is touched, so that a drag does not also move the
    // page. The last lines of touchPencilEnd turn both settings back on.
    if (const auto view = ActiveView()) {
        view->delaysContentTouches = false;
        view->scrollEnabled = false;
    }
    _isIgnoringSingleTap = true;
}

void CMKDocController::touchPencilEnd(AnnPencilView& view)
{
    // Single taps stay ignored after the finger lifts. The flag comes down later, for example in
    // doneAnnOjectWithView, deleteAnnObject or shareMenu.
    _isIgnoringSingleTap = true;
    if (getDocStrategy() == kMKStrategyReflow)
        return;
    const auto object = view.dataObject();
    const auto active = ActiveView();
    const auto engine = Engine();
    CMKDocPageGroupView* animation = active ? active->getAnimationView() : nullptr;
    if (!object || !active || !engine || animation == nullptr)
        return;
    const int32_t number = object->nPageNumber();
    const pf::CRect frame = view.Frame();
    const pf::CRect pageRect = active->getRectFromPageNumber(number);
    CMKDocPageView* page = active->getImageViewByNumber(number);
    std::vector<pf::CPoint> logical;
    for (const CMKGeometryValue& value : object->dataArray()) {
        const pf::CPoint* p = std::get_if<pf::CPoint>(&value);
        if (p == nullptr || page == nullptr)
            continue;
        // Here the points are relative to the drawing's own view, so its frame origin is added to
        // get the animation view's space. A point (5, 7) in a view at (100, 200) becomes (105,
        // 207), and is then converted to the page and to logical coordinates.
        const pf::CPoint moved = pf::MakePoint(double(p->x) + frame.origin.x, double(p->y) + frame.origin.y);
        logical.push_back(engine->deviceToLogicalPoint(page->ConvertPointFrom(moved, animation), pageRect, number));
    }
    // With no page view or no points nothing could be computed, and the logical points already in
    // the object are kept rather than replaced by an empty list.
    if (!logical.empty()) {
        if (auto* pencil = dynamic_cast<CMKAnnPencilObject*>(object.get()))
            pencil->setArrayPoints(std::move(logical));
    }
    updateAnnObjectData(object);
    active->delaysContentTouches = true;
    active->scrollEnabled = true;
}

// Lifts the note's view out of its page and into the scene without changing where it appears. It
// returns the scene's frame in the old parent's space. Without a scene the view stays where it is
// and the zero rectangle is returned, though the flags are already set.
pf::CRect CMKDocController::openNoteBegin(AnnNoteView& view)
{
    m_bOpenNote = true;
    _isIgnoringSingleTap = true;
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    const auto active = ActiveView();
    std::shared_ptr<pf::CView> parent = view.parentView.lock();
    // The view's frame is expressed in its parent's space. When parentView is gone the animation
    // view stands in for it.
    pf::CView* from = parent ? parent.get() : (active ? active->getAnimationView() : nullptr);
    if (scene == nullptr)
        return {};
    // Converted before AddSubview, while the frame still refers to the old parent. The local
    // parent pointer keeps that parent alive until the return value has been computed from it.
    const pf::CRect frame = from ? from->ConvertRectTo(view.Frame(), scene) : view.Frame();
    const auto keep = view.shared_from_this();
    scene->AddSubview(keep);
    view.SetFrame(frame);
    return from ? scene->ConvertRectTo(scene->Frame(), from) : scene->Frame();
}

void CMKDocController::openNoteEnd(AnnNoteView&) { _isIgnoringSingleTap = true; }

// The reverse of openNoteBegin: the view goes back to its remembered parent, or to the animation
// view, at the same place on screen. Then the note's data is stored.
void CMKDocController::closingNoteBegin(AnnNoteView& view)
{
    m_bOpenNote = false;
    _isIgnoringSingleTap = false;
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    const auto active = ActiveView();
    std::shared_ptr<pf::CView> parent = view.parentView.lock();
    pf::CView* to = parent ? parent.get() : (active ? active->getAnimationView() : nullptr);
    if (to != nullptr) {
        // The frame is read in the scene's space before the view changes parent, and set again
        // afterwards in the new parent's space.
        const pf::CRect frame = scene ? scene->ConvertRectTo(view.Frame(), to) : view.Frame();
        const auto keep = view.shared_from_this();
        to->AddSubview(keep);
        view.SetFrame(frame);
    }
    const auto object = view.dataObject();
    auto* note = dynamic_cast<CMKAnnNoteObject*>(object.get());
    if (note == nullptr)
        return;
    // A note fresh from the menu is inserted here for the first time, and the delegate hears code
    // 4. An existing note is only updated, without a notice.
    if (note->bAddedNew())
        insertAnnObject(object);
    else
        updateAnnObjectData(object);
}

// Only resets the controller's state. Neither the engine's store nor the annotation views are
// touched here; deleteAnnObject does that.
void CMKDocController::deleteNote(AnnNoteView&)
{
    m_bOpenNote = false;
    _isIgnoringSingleTap = false;
    if (_selectionController)
        _selectionController->clearSelectText();
}

pf::CRect CMKDocController::getInitNoteRect(pf::CView* view)
{
    const auto active = ActiveView();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    if (!active || view == nullptr)
        return {};
    // rcInitFrame is taken as a rectangle in the scene's space. Without a scene it is returned
    // unconverted.
    return scene ? scene->ConvertRectTo(active->rcInitFrame, view) : active->rcInitFrame;
}

// Writes the note's position, in the given group's space, under "point" in the caller's
// dictionary. On false the dictionary is left as it was. The view must be a page group, or the
// answer is false.
bool CMKDocController::getNotePosition(const std::shared_ptr<CMKAnnotationObject>& object, pf::CView* view,
                                       const pf::CValue& dictionary)
{
    const auto engine = Engine();
    auto* note = dynamic_cast<CMKAnnNoteObject*>(object.get());
    auto* group = dynamic_cast<CMKDocPageGroupView*>(view);
    if (!engine || note == nullptr || group == nullptr)
        return false;
    const int32_t number = note->nPageNumber();
    if (engine->docType() == kMKDocPDF || getDocStrategy() == kMKStrategyFixed) {
        // The left page is used when it shows the note's page, or when there is no right page to
        // use instead.
        CMKDocPageView* page = group->imageViewLeft();
        if (!page || !page->docPageData() || page->docPageData()->nPageNumber() != number)
            page = group->imageViewRight() ? group->imageViewRight() : page;
        if (page == nullptr)
            return false;
        // The inverse of the fixed-layout branch in noteMenuItem: the logical point is scaled by
        // the page's current frame and then moved into the group's space.
        const pf::CPoint p = engine->logicalToDevicePoint(note->ptPosition(), page->Frame(), number);
        const pf::CPoint inGroup = page->ConvertPointTo(p, group);
        dictionary.Set(u"point", pf::CValue::Point({inGroup.x, inGroup.y}));
        return true;
    }
    // In reflow the stored point depends on a layout that may have changed, so the place is found
    // again from the paragraph and element.
    const auto active = ActiveView();
    CMKDocPageView* page =
        active ? active->getImageViewByReflowPos(group, int(note->nParaIndex()), int(note->nElemIndex())) : nullptr;
    pf::CRect box;
    if (page == nullptr || !page->docPageData() || !engine->getRectfromAnn(note, page->docPageData().get(), &box))
        return false;
    const pf::CPoint inGroup = page->ConvertPointTo(box.origin, group);
    dictionary.Set(u"point", pf::CValue::Point({inGroup.x, inGroup.y}));
    return true;
}

bool CMKDocController::isNeedHandleCrossPageAnnot()
{
    const auto engine = Engine();
    return engine && engine->docType() == kMKDocVELM;
}

void CMKDocController::shareMenu(AnnotationView& view)
{
    _isIgnoringSingleTap = false;
    const auto engine = Engine();
    if (!engine || !view.dataObject())
        return;
    // The engine supplies the text for the annotation. If there is none, no share request reaches
    // the delegate.
    const auto text = engine->getContentTextforAnnObject(view.dataObject());
    if (!text || !text->strContent())
        return;
    if (const auto d = delegate())
        d->shareSelectItem(pf::CValue::Text(*text->strContent()));
}

// ---- the annotation list ----

std::shared_ptr<AnnotationViewController> CMKDocController::getAnnotationViewController()
{
    // Plain-text and EPUB books have no annotation list, so callers must expect null.
    const auto engine = Engine();
    if (!engine || engine->docType() == kMKDocTXT || engine->docType() == kMKDocEPUB)
        return nullptr;
    auto list = AnnotationViewController::Create();
    // The list reports back here in two roles: jumps, deletions and closing through one delegate,
    // scene matters through the other.
    list->delegate = std::static_pointer_cast<GotoAnnotationDelegate>(shared_from_this());
    list->sceneDelegate = std::static_pointer_cast<CMKSceneDelegate>(shared_from_this());
    return list;
}

std::shared_ptr<CMKAnnotationObjects> CMKDocController::getAnnotationsByPageNumber(int32_t page)
{
    const auto engine = Engine();
    const auto d = delegate();
    pf::CView* scene = d ? d->getSceneView() : nullptr;
    if (!engine)
        return nullptr;
    // Without a scene the engine gets the zero rectangle. Only a missing engine gives null here.
    return engine->getAnnObjectsfromPageNumber(page, scene ? scene->Bounds() : pf::CRect{});
}

std::vector<int32_t> CMKDocController::getAnnotatedPageNumbers()
{
    const auto engine = Engine();
    return engine ? engine->getAnnotatedPageNumbers() : std::vector<int32_t>();
}

void CMKDocController::annotationViewController(AnnotationViewController&,
                                                const std::shared_ptr<CMKAnnotationObject>& object)
{
    const auto engine = Engine();
    const auto d = delegate();
    if (!engine || !object)
        return;
    const int32_t type = object->nType();
    int64_t page = object->nPageNumber();
    const auto* mark = dynamic_cast<const CMKAnnTextBlockObject*>(object.get());
    // Only text marks can have a start. For notes, drawings and marks without a reference it stays
    // null, and the branches below test for that. It points into the object, which the caller
    // keeps alive for the call.
    const CMKRefPosObject* start = mark && mark->refObject() ? mark->refObject()->startPos().get() : nullptr;
    if (type == kMKAnnTypePencil) {
        // Drawings show in the fixed layout only.
        if (d && d->getDocStrategy() == kMKStrategyReflow) {
            d->switchStrategy();
            d->changedStrategy();
        }
    } else if (type == kMKAnnTypeHighlight || type == kMKAnnTypeUnderline || type == kMKAnnTypeCrossline) {
        // For a VELM mark the page comes from the start of its text reference, not from the page
        // number kept in the object.
        if (engine->docType() == kMKDocVELM && start != nullptr)
            page = start->nPageNumber();
    } else if (type != kMKAnnTypeNote) {
        return;
    }
    pf::CValue position = pf::CValue::Dictionary();
    position.Set(u"page", pf::CValue::Integer(page));
    // The engine is asked only now because the branch for drawings may just have switched the
    // layout. A note on page 5 at paragraph 12, element 3 gives page 5 alone in the fixed layout,
    // and all three values in reflow.
    if (engine->getCurrentStrategy() == kMKStrategyReflow) {
        if (const auto* note = dynamic_cast<const CMKAnnNoteObject*>(object.get())) {
            position.Set(u"para", pf::CValue::Integer(note->nParaIndex()));
            position.Set(u"elem", pf::CValue::Integer(note->nElemIndex()));
        } else if (start != nullptr) {
            position.Set(u"para", pf::CValue::Integer(start->nParaIndex()));
            position.Set(u"elem", pf::CValue::Integer(start->nParaElemIndex()));
        }
    }
    // The jump is made before the delegate is told, so the reading view is already at the
    // annotation when the application reacts.
    gotoPosition(position);
    if (d)
        d->didSelectedAnnotationViewController();
}

void CMKDocController::deleteAnnotation(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const auto engine = Engine();
    if (!engine || !object)
        return;
    engine->deleteAnnot(object);
    if (_annotationController)
        _annotationController->removeAnnotAtIndex(object->nIndex(), object->nPageNumber());
    // Deleting from the list has no annotation view to start from, so the page is redrawn here;
    // deleteAnnObject, which starts from a view, does not redraw.
    drawPageImage();
}

void CMKDocController::popAnnotationViewController(AnnotationViewController&)
{
    if (const auto d = delegate())
        d->popAnnotationViewController();
}
