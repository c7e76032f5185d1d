/*
 * Turns presses, handle drags and search positions into marked text on the page. A point arrives
 * in scene or animation view coordinates, is converted to the page under it, and the engine
 * answers with text and rectangles, which go back to the animation view for display. _pageObject
 * holds the text found on a single page, while the text controller, made on first use, holds the
 * highlight, the handles and the text that copy takes. A drag switches scrolling off when it
 * begins and setSelectionPoint switches it on again, so the two belong together.
 */
#include "Classes/Kit/Controller/SelectionController.h"

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Classes/Kit/Views/SearchResultView.h"
#include "Classes/Kit/Views/SelectionGeometry.h"
#include "Platform/Views/Pasteboard.h"

#include <algorithm>
#include <cmath>

// Gathered anew for each operation and not stored. The view and the engine are held for its
// duration, while scene and animation are plain pointers that this struct does not own.
struct CMKSelectionController::Space {
    std::shared_ptr<CMKReadingFixedDocView> view;
    std::shared_ptr<CMKDocEngine> engine;
    pf::CView* scene = nullptr;
    CMKDocPageGroupView* animation = nullptr;
};

namespace {

// Returns a copy, so the caller can still convert the page rectangles after the text object has
// been given others. Missing text or a missing array gives an empty list.
std::vector<pf::CRect> RectsOf(const std::shared_ptr<CMKPageTextObject>& text)
{
    if (!text || !text->textRectArray())
        return {};
    return *text->textRectArray();
}

// One null check on the result covers both a missing page and a page without data.
CMKDocPageData* DataOf(CMKDocPageView* page) { return page ? page->docPageData().get() : nullptr; }

} // namespace

CMKSelectionController::~CMKSelectionController()
{
    // The text controller was given a plain pointer to this object. It is taken away before the
    // selection is removed, so the removal cannot call back into an object that is being
    // destroyed.
    if (_selectTextController) {
        _selectTextController->setSelectControllerDelegate(nullptr);
        _selectTextController->removeAllSelection();
    }
}

// Succeeds only with all four parts present, so callers use them without further checks. After
// false some fields may be filled and none should be relied on.
bool CMKSelectionController::Spaces(Space* space) const
{
    const auto d = delegate();
    if (!d)
        return false;
    space->view = d->getActiveDocView();
    space->engine = d->getDocEngine();
    space->scene = d->getSceneView();
    space->animation = space->view ? space->view->getAnimationView() : nullptr;
    return space->view && space->engine && space->scene && space->animation;
}

// Creates the text controller if there is none. Code that only reads or clears tests the member
// instead, so that it does not create one just to empty it.
CMKSelectionTextController& CMKSelectionController::TextController()
{
    if (!_selectTextController) {
        _selectTextController = std::make_unique<CMKSelectionTextController>();
        _selectTextController->setSelectControllerDelegate(this);
    }
    return *_selectTextController;
}

std::vector<pf::CRect> CMKSelectionController::ReadyForScreen(const std::vector<pf::CRect>& rects,
                                                              const CMKDocPageView& page, const pf::CView& animation,
                                                              bool normalise)
{
    std::vector<pf::CRect> out;
    out.reserve(rects.size());
    for (pf::CRect r : rects) {
        // A negative height is turned round without moving the area: y 100 with height -20 becomes
        // y 80 with height 20. The output keeps the number and order of the input.
        if (normalise && r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        // A rectangle that is not finite stays so; the view leaves it out.
        out.push_back(MKIsFiniteRect(r) ? page.ConvertRectTo(r, &animation) : r);
    }
    return out;
}

std::shared_ptr<CMKPageObject> CMKSelectionController::selectObject(const pf::CPoint& point)
{
    // The old selection goes before the new search, so a press that finds nothing leaves nothing
    // selected.
    _pageObject.reset();
    if (_selectTextController)
        _selectTextController->removeAllSelection();
    if (!selectTextByPoint(point, false))
        return nullptr;
    if (const auto d = delegate(); d && d->getSceneView() && _selectTextController)
        _selectTextController->setMagnifyVisible(false, *d->getSceneView());
    return _pageObject;
}

bool CMKSelectionController::selectTextByPoint(const pf::CPoint& point, bool selectAll)
{
    // Stored before any check, so a press that finds no text still moves the point that select-all
    // and the menu after a handle drag use.
    _ptStart = point;
    Space s;
    if (!Spaces(&s))
        return false;
    const pf::CPoint inAnimation = s.animation->ConvertPointFrom(point, s.scene);
    CMKDocPageView* page = s.view->getReadingDocPageByAniPoint(inAnimation);
    // A press while the page is being turned may find no page yet.
    if (DataOf(page) == nullptr)
        return false;
    pf::CPoint q = page->ConvertPointFrom(inAnimation, s.animation);
    pf::CPoint start, end;
    std::shared_ptr<CMKPageTextObject> text = s.engine->getWordByPoint(DataOf(page), q, &start, &end, selectAll);
    // A press just beside a line: tried again a few points lower and higher.
    for (int i = 0; !text && i <= kWordRetries; ++i) {
        for (const int sign : {1, -1}) {
            const pf::CPoint moved = pf::MakePoint(q.x, double(q.y) + sign * i);
            // Cleared for each try, so that points left by a failed one cannot be taken for the
            // handles of the word found later.
            start = end = pf::CPoint{};
            text = s.engine->getWordByPoint(DataOf(page), moved, &start, &end, selectAll);
            if (text) {
                q = moved;
                break;
            }
        }
    }
    if (!text) {
        // Clearing the text info makes a later copy do nothing instead of taking the text of an
        // earlier selection.
        if (_selectTextController)
            _selectTextController->setTextInfo(nullptr);
        return false;
    }
    const std::vector<pf::CRect> rects = RectsOf(text);
    if (!rects.empty()) {
        CMKSelectionTextController& tc = TextController();
        auto shown = std::make_shared<std::vector<pf::CRect>>(ReadyForScreen(rects, *page, *s.animation));
        tc.addSelectionText(s.animation->Frame(), *shown, *s.animation);
        tc.setPtStart(page->ConvertPointTo(start, s.animation));
        tc.setPtEnd(page->ConvertPointTo(end, s.animation));
        tc.setNPageNumber(DataOf(page)->nPageNumber());
        tc.setFirstDocPageView(page);
        tc.setSecondDocPageView(nullptr);
        tc.setTextInfo(text);
        // From here on the text object carries animation view rectangles in place of the engine's
        // page rectangles. They must not go through ReadyForScreen a second time.
        text->setTextRectArray(shown);
    }
    // Text without rectangles still counts as found: it is kept and reported, but no highlight is
    // added for it.
    _pageObject = text;
    return true;
}

bool CMKSelectionController::SelectBothPages(const Space& s, const pf::CPoint& start, const pf::CPoint& end)
{
    CMKSelectionTextController& tc = TextController();
    // On a spread the horizontal position decides the order. The smaller x belongs to the left
    // page, whichever handle is being dragged.
    const pf::CPoint first = end.x < start.x ? end : start;
    const pf::CPoint second = end.x < start.x ? start : end;
    CMKDocPageView* left = s.view->getReadingDocPageByAniPoint(first);
    CMKDocPageView* right = s.view->getReadingDocPageByAniPoint(second);
    // A missing page clears the text but still answers true, unlike the single page case in
    // selectTextInView, which answers false.
    if (DataOf(left) == nullptr || DataOf(right) == nullptr) {
        tc.setTextInfo(nullptr);
        return true;
    }
    // The left page gives its text from the first point to its end, the right page from its start
    // to the second point. The texts are merged and the rectangles joined in that same order.
    const auto toEnd = s.engine->selectTextToPageEnd(DataOf(left), left->ConvertPointFrom(first, s.animation));
    const auto fromStart =
        s.engine->selectTextFromPageStart(DataOf(right), right->ConvertPointFrom(second, s.animation));
    const auto merged = s.engine->mergeTextInfo(toEnd, fromStart);
    auto rects = std::make_shared<std::vector<pf::CRect>>(ReadyForScreen(RectsOf(toEnd), *left, *s.animation));
    // The right page's part arrives as the engine gives it.
    const std::vector<pf::CRect> more = ReadyForScreen(RectsOf(fromStart), *right, *s.animation, false);
    rects->insert(rects->end(), more.begin(), more.end());
    if (merged)
        merged->setTextRectArray(rects);
    if (merged && !rects->empty()) {
        tc.addSelectionText(s.animation->Frame(), *rects, *s.animation);
        // The handles are stored as they came in, not sorted. setSelectionPoint puts them in order
        // when the drag ends.
        tc.setPtStart(start);
        tc.setPtEnd(end);
        tc.setTextInfo(merged);
    } else {
        tc.setTextInfo(nullptr);
    }
    return true;
}

bool CMKSelectionController::selectTextInView(const pf::CPoint& start, const pf::CPoint& end)
{
    Space s;
    if (!Spaces(&s))
        return false;
    CMKSelectionTextController& tc = TextController();
    // The answer depends on the text controller's state, so the drag methods set its two pages
    // before they call this.
    if (tc.crossLeftAndRightPage())
        return SelectBothPages(s, start, end);
    CMKDocPageView* page = s.view->getReadingDocPageByAniPoint(start);
    if (DataOf(page) == nullptr) {
        tc.setTextInfo(nullptr);
        return false;
    }
    // The engine gets the higher point first, so dragging one handle past the other still selects
    // the text between them. With equal y the points keep their order.
    const pf::CPoint from = end.y < start.y ? end : start;
    const pf::CPoint to = end.y < start.y ? start : end;
    const auto text = s.engine->hitTestByLine(DataOf(page), page->ConvertPointFrom(from, s.animation),
                                              page->ConvertPointFrom(to, s.animation));
    if (!text) {
        tc.setTextInfo(nullptr);
        return false;
    }
    const std::vector<pf::CRect> rects = RectsOf(text);
    if (!rects.empty()) {
        auto shown = std::make_shared<std::vector<pf::CRect>>(ReadyForScreen(rects, *page, *s.animation));
        tc.addSelectionText(s.animation->Frame(), *shown, *s.animation);
        tc.setPtStart(start);
        tc.setPtEnd(end);
        tc.setTextInfo(text);
        text->setTextRectArray(shown);
    }
    _pageObject = text;
    return true;
}

std::shared_ptr<std::u16string> CMKSelectionController::getSelectText() const
{
    // Over both pages of a spread the text is the merged one that copy and
    // the annotations take too, so share and search see the same text.
    if (_selectTextController && _selectTextController->crossLeftAndRightPage()) {
        if (const auto& merged = _selectTextController->textInfo(); merged && merged->strContent())
            return merged->strContent();
    }
    // _pageObject is held as the general page object type, so the cast yields null both for
    // another kind of object and for no object at all.
    const auto text = std::dynamic_pointer_cast<CMKPageTextObject>(_pageObject);
    return text ? text->strContent() : nullptr;
}

void CMKSelectionController::removeAllObject()
{
    // Search marks can be removed only while the views are there, but the text selection is
    // dropped in either case. The next use makes a new text controller.
    _pageObject.reset();
    Space s;
    if (Spaces(&s))
        CMKSearchResultObject::removeSearchResult(*s.animation);
    if (_selectTextController) {
        _selectTextController->removeAllSelection();
        _selectTextController.reset();
    }
}

// ---- handle drags ----

void CMKSelectionController::SetScrolling(bool on)
{
    const auto d = delegate();
    if (const auto view = d ? d->getActiveDocView() : nullptr) {
        view->delaysContentTouches = on;
        view->scrollEnabled = on;
    }
}

void CMKSelectionController::beginchangeStartPoint(const pf::CPoint&, const pf::CPoint&) { SetScrolling(false); }

void CMKSelectionController::beginchangeEndPoint(const pf::CPoint&, const pf::CPoint&) { SetScrolling(false); }

void CMKSelectionController::changeStartPoint(const pf::CPoint& start, const pf::CPoint& end)
{
    Space s;
    if (!Spaces(&s))
        return;
    s.view->delaysContentTouches = false;
    CMKSelectionTextController& tc = TextController();
    // The pages under both handles are renewed before selectTextInView, which asks the text
    // controller whether the selection crosses from one page to the other. With the old pages it
    // could take the wrong branch.
    tc.setFirstDocPageView(s.view->getReadingDocPageByAniPoint(start));
    tc.setSecondDocPageView(s.view->getReadingDocPageByAniPoint(end));
    selectTextInView(start, end);
    tc.setPtMagnify(start);
}

void CMKSelectionController::changeEndPoint(const pf::CPoint& start, const pf::CPoint& end)
{
    Space s;
    if (!Spaces(&s))
        return;
    s.view->delaysContentTouches = false;
    CMKSelectionTextController& tc = TextController();
    tc.setFirstDocPageView(s.view->getReadingDocPageByAniPoint(start));
    tc.setSecondDocPageView(s.view->getReadingDocPageByAniPoint(end));
    selectTextInView(start, end);
    // The magnifier follows the handle being dragged, here the end; in changeStartPoint it is the
    // start.
    tc.setPtMagnify(end);
}

void CMKSelectionController::didChangedStartPoint(const pf::CPoint& start, const pf::CPoint& end)
{
    setSelectionPoint(start, end);
}

void CMKSelectionController::didChangedEndPoint(const pf::CPoint& start, const pf::CPoint& end)
{
    setSelectionPoint(start, end);
}

void CMKSelectionController::setSelectionPoint(const pf::CPoint& a, const pf::CPoint& b)
{
    CMKSelectionTextController& tc = TextController();
    if (tc.crossLeftAndRightPage()) {
        tc.setPtStart(b.x < a.x ? b : a);
        tc.setPtEnd(b.x < a.x ? a : b);
    } else if (b.x != 0 && b.y != 0) {
        // Within one line the handle further left starts the selection,
        // over several lines the higher one.
        const bool byX = tc.dataArray().size() < 2;
        // On one line a at (300, 50) and b at (100, 52) make b the start, as 100 < 300. Over
        // several lines a at (50, 200) and b at (300, 120) also make b the start, as 120 < 200.
        const bool bFirst = byX ? b.x < a.x : b.y < a.y;
        tc.setPtStart(bFirst ? b : a);
        tc.setPtEnd(bFirst ? a : b);
    }
    Space s;
    if (Spaces(&s)) {
        // The pages are looked up from the sorted points, so the first page belongs to the start
        // handle even if the handles have changed places.
        tc.setFirstDocPageView(s.view->getReadingDocPageByAniPoint(tc.ptStart()));
        tc.setSecondDocPageView(s.view->getReadingDocPageByAniPoint(tc.ptEnd()));
    }
    showMainMenuOnText(_ptStart);
    SetScrolling(true);
}

void CMKSelectionController::cancelSelectText(pf::CView*)
{
    if (!_selectTextController)
        return;
    // Only the highlight goes here. _pageObject stays, so getSelectText still finds the text, and
    // the flag tells hitOnText to end the selection at the next tap.
    bEnableDeleting = true;
    _selectTextController->removeAllSelection();
}

// ---- copy and select-all ----

void CMKSelectionController::copyTextMenuItem()
{
    if (!_selectTextController || !_selectTextController->textInfo())
        return;
    const std::shared_ptr<std::u16string> text = _selectTextController->textInfo()->strContent();
    if (!text)
        return;
    wchar_t* wide = CMKDocEngine::allocWCharWithString(*text);
    if (wide == nullptr)
        return;
    std::u32string copied;
    // Copying stops at the first zero, so text after an embedded null would not reach the
    // pasteboard. Each wchar_t becomes one char32_t.
    for (const wchar_t* c = wide; *c != 0; ++c)
        copied.push_back(static_cast<char32_t>(*c));
    // The buffer comes from the engine's own allocator and has to go back through its counterpart.
    // No path between the two calls returns early.
    CMKDocEngine::deallocWChar(wide);
    pf::CPasteboard::General().SetString(std::move(copied));
}

void CMKSelectionController::selectAllTextItem()
{
    Space s;
    if (!Spaces(&s))
        return;
    // The point converted into the animation view is taken as a scene
    // point again, as the press point it replaces.
    if (selectTextByPoint(s.animation->ConvertPointFrom(_ptStart, s.scene), true))
        showMainMenuOnText(_ptStart);
    if (_selectTextController)
        _selectTextController->setMagnifyVisible(false, *s.scene);
}

// ---- search hit ----

void CMKSelectionController::highlightPosition(const pf::CValue& position)
{
    const pf::CValue pages = position.Get(u"PageDatas");
    if (pages.Count() == 0)
        return;
    Space s;
    if (!Spaces(&s))
        return;
    const auto dataAt = [&pages](size_t i) {
        // The cast is not checked at run time, so each entry of PageDatas has to hold a
        // CMKDocPageData.
        return std::static_pointer_cast<CMKDocPageData>(pages.At(i).ObjectValue());
    };
    // Current tells the engine which page to answer for, so it is set before each query. It is
    // written into the position passed in.
    position.Set(u"Current", pages.At(0));
    pf::CValue first = position.Get(u"rects");
    pf::CValue second;
    // Rectangles that come with the position are used as they are and the engine is not asked.
    // second then stays null, and only the first page is marked.
    if (first.IsNull()) {
        first = s.engine->getRectsfromPosition(position);
        if (pages.Count() == 2) {
            position.Set(u"Current", pages.At(1));
            second = s.engine->getRectsfromPosition(position);
        }
    }
    const bool reflow = s.engine->getCurrentStrategy() == kMKStrategyReflow;
    CMKDocPageGroupView* group = s.view->getCurrentReadingPageView();
    std::vector<pf::CRect> marks;
    const auto mark = [&](const pf::CValue& rects, CMKDocPageView* page, int number) {
        if (page == nullptr)
            return;
        for (size_t i = 0; i < rects.Count(); ++i) {
            const pf::CValue item = rects.At(i); // the rectangle lives in the value
            const pf::CRectValue* v = item.RectValue();
            if (v == nullptr)
                continue;
            // Rectangles that are missing or not finite are left out one by one, and the others
            // are still marked. The rest end up in animation view coordinates, so marks from both
            // pages can share one list.
            pf::CRect r = pf::MakeRect(v->x, v->y, v->width, v->height);
            if (!MKIsFiniteRect(r))
                continue;
            // In fixed layout the engine answers document units.
            if (!reflow)
                r = s.engine->logicalToDeviceRect(r, page->Frame(), number);
            marks.push_back(page->ConvertRectTo(r, s.animation));
        }
    };
    const int64_t page = position.Get(u"page").AsInteger();
    // The page is limited to the 32-bit range before it is narrowed: 3000000000 becomes 2147483647
    // instead of wrapping to a negative number.
    const int number = int(std::clamp<int64_t>(page, INT32_MIN, INT32_MAX));
    // Reflow marks the group's left image view, while fixed layout looks the view up by page
    // number. If there is none, mark receives null and adds nothing.
    mark(first, reflow ? (group ? group->imageViewLeft() : nullptr) : s.view->getImageViewByNumber(number), number);
    if (!second.IsNull() && group && group->imageViewRight()) {
        const auto right = dataAt(1);
        // The right page takes its number from its own data. Without data it counts as the
        // following page, so 4 on the left gives 5.
        mark(second, group->imageViewRight(), right ? right->nPageNumber() : number + 1);
    }
    CMKSearchResultObject::showSearchResult(marks, getBoundaryBoxfromArray(marks), *s.animation, true);
}
