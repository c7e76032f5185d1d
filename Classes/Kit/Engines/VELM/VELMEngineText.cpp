// The VELM engine's text references: the text, rectangles and positions of
// a range on a fixed page, the points of referenced characters, the text of
// annotations and the rectangles that cover them on a page shown in either
// layout. References name their ends twice, on the fixed page (object,
// line, character) and in the story (paragraph, element), so that they
// survive a switch between the layouts.
#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Engines/Base/ViewGeometry.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "Classes/Kit/Engines/VELM/VELMPageLines.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using CMKVELMTextPage = CMKVELMHeldPage<CMKVELMEngine, IXEKPage>;

// The option GetTextInfo takes before its outputs: text in reading order.
constexpr int kReadingOrder = 1;
// An object hidden by the reader has no text to select.
constexpr int kHiddenObject = 1;

// Passes a null page through as a null distiller, so callers test one pointer for both a page that
// did not open and a page without the interface.
IXEKPageDistiller* DistillerOf(IXEKPage* page)
{
    return page != nullptr ? static_cast<IXEKPageDistiller*>(page->QueryInterface(IXEKPageDistiller::kInterfaceId))
                           : nullptr;
}

// A line of an object that can be read: the walk's line, or the last one
// before it when the index lies past the object's lines.
const XEKTextLine* ReadableLine(const CMKVELMPageLines& lines, uint32_t index)
{
    const uint32_t count = lines.lineCount();
    if (count == 0)
        return nullptr;
    return &lines.line(std::min(index, count - 1));
}

// Inserts r before the first rectangle whose top is at or below its own, so
// that lines read from top to bottom whatever order the engine gives.
void InsertByTop(std::vector<pf::CRect>& rects, const pf::CRect& r)
{
    // With tops 10 and 30 in the list, a rectangle at 20 goes between them. One lower than all the
    // others finds no match, and end() makes the insertion an append.
    const auto at =
        std::find_if(rects.begin(), rects.end(), [&](const pf::CRect& other) { return other.origin.y >= r.origin.y; });
    rects.insert(at, r);
}

// Joins the two names of one end: object, page and character index for the fixed page, paragraph
// and element for the story. The signed ids are stored unsigned, so a negative one becomes a value
// above INT32_MAX, which getPosfromRefPosObject refuses.
std::shared_ptr<CMKRefPosObject> RefPosOf(const __EK_GREFELEMPOS& element, int32_t page, uint32_t index,
                                          const __EK_FLOWPOSITION& flow)
{
    return std::make_shared<CMKRefPosObject>(static_cast<uint32_t>(element.objectId), static_cast<uint32_t>(page),
                                             index, flow.nParaIndex, flow.nElemIndex);
}

// The result is a divisor in FlowRectsOf, so it is kept at 1 or more; a screen scale of 0 or one
// that is not a number also gives 1.
double TextScreenScale()
{
    const double s = pf::ScreenScale();
    return s > 1 ? s : 1.0;
}

// The marked text's ends: text marks (highlights, underlines and the
// like) carry them; other annotations have none.
std::shared_ptr<CMKRefContentObject> ReferenceOf(const std::shared_ptr<CMKAnnotationObject>& object)
{
    // The cast of a null object gives null as well, so callers need no check of their own before
    // asking for the reference.
    const auto* mark = dynamic_cast<const CMKAnnTextBlockObject*>(object.get());
    return mark != nullptr ? mark->refObject() : nullptr;
}

// Both views exist only where the kit's views are linked, and they install
// their geometry before main.
pf::CRect BetweenViews(const pf::CRect& r, const pf::CView* from, const pf::CView* to)
{
    // Without both views and an installed geometry the rectangle comes back unchanged, still in
    // the coordinates of the view it came from.
    const CMKViewGeometry* geometry = CMKViewGeometry::installed();
    return from != nullptr && to != nullptr && geometry != nullptr ? geometry->convertRect(r, *from, *to) : r;
}

pf::CSize PageViewSizeOf(const pf::CView* view, const CMKDocPageData& pageData)
{
    // Falls back to the size the page data records when no view can be measured. The caller still
    // has to check the result for an empty size before dividing by it.
    const CMKViewGeometry* geometry = CMKViewGeometry::installed();
    return view != nullptr && geometry != nullptr ? geometry->boundsSize(*view) : pageData.rcPage().size;
}

} // namespace

uint32_t CMKVELMEngine::getRefElemObjIndex(const __EK_GREFELEMPOS& position, int32_t page)
{
    // The hold is declared before the page so that it is destroyed after it: the page is given
    // back while the lock is still held. Callers such as getTextInfofromElemPos already have a
    // hold of their own here, so holds must be able to nest on one thread.
    const CMKVELMRenderHold hold;
    const CMKVELMTextPage held(this, page);
    if (!held || held->GetObjectState(position.objectId) == kHiddenObject)
        return 0;
    const CMKVELMPageLines lines(held.get(), position.objectId);
    if (!lines.ok() || lines.lineCount() == 0)
        return 0;
    uint32_t index = 0;
    // A line index past the object stands on its last line. The check above guarantees at least
    // one line, so the subtraction cannot wrap.
    const uint32_t line = std::min(position.runIndex, lines.lineCount() - 1);
    for (uint32_t n = 0; n < line; ++n)
        index += static_cast<uint32_t>(lines.line(n).length);
    // An end counts one past its line's last character, never further.
    return index + std::min<uint32_t>(position.charIndex, static_cast<uint32_t>(lines.line(line).length));
}

// Builds the reference first and the rectangles and text after it, all under one hold. Null means
// that the page has no distiller; when only the text query fails, the object still comes back with
// its reference, but without rectangles or text.
std::shared_ptr<CMKPageTextObject> CMKVELMEngine::getTextInfofromElemPos(const __EK_GREFELEMPOS& start,
                                                                         const __EK_GREFELEMPOS& end, int32_t page,
                                                                         float scale, const __EK_POS& startPoint,
                                                                         const __EK_POS& endPoint,
                                                                         const pf::CRect& rcOriginal, bool isAll)
{
    const CMKVELMRenderHold hold;
    const CMKVELMTextPage held(this, page);
    IXEKPageDistiller* distiller = DistillerOf(held.get());
    if (distiller == nullptr)
        return nullptr;
    // Without a story both flow positions stay at 0, 0 and the reference is good for the fixed
    // page only.
    __EK_FLOWPOSITION from{0, 0}, to{0, 0};
    if (HasStory()) {
        // The calls get copies, so the caller's ends stay as given whatever is written through the
        // pointers.
        __EK_GREFELEMPOS s = start, e = end;
        // A start element that the story cannot place falls back to the start of its page.
        if (isAll || _pStructDoc->GetPositionOfElement(page, &s, &from) != 0)
            _pStructDoc->GetPositionOfPage(page, &from);
        // A whole page ends where the next one begins: of 12 pages, page 11 ends at the start of
        // page 12. The last page has no successor, so it takes the branch below and ends at its
        // end element, or at the end point when that element has no place in the story.
        if (isAll && page < _nTotalNumber) {
            _pStructDoc->GetPositionOfPage(page + 1, &to);
        } else if (_pStructDoc->GetPositionOfElement(page, &e, &to) != 0) {
            _pStructDoc->GetPositionAtPoint(page, endPoint.x, endPoint.y, &to);
        }
    }
    auto reference = std::make_shared<CMKRefContentObject>();
    // The character index is worked out now, while the line and character of the element are
    // known; the reference keeps only the flattened index.
    reference->setStartPos(RefPosOf(start, page, getRefElemObjIndex(start, page), from));
    reference->setEndPos(RefPosOf(end, page, getRefElemObjIndex(end, page), to));
    auto object = std::make_shared<CMKPageTextObject>();
    object->setRefContent(reference);
    const XEKTextBox* boxes = nullptr;
    const wchar_t* text = nullptr;
    int count = 0, length = 0;
    if (distiller->GetTextInfo(startPoint, endPoint, kReadingOrder, &boxes, &count, &text, &length, 1, 1, 1) != 0)
        return object;
    // A scale of 0 or less would make the divisions below meaningless, so the rectangle array is
    // then left unset, as it is when there are no boxes.
    if (boxes != nullptr && count > 0 && scale > 0) {
        auto rects = std::make_shared<std::vector<pf::CRect>>();
        for (int n = 0; n < count; ++n) {
            const XEKTextBox& b = boxes[n];
            // Moves a box from document units to the view: subtract the page's origin, then divide
            // by the scale. With an origin of 50 and a scale of 2, a box from 150 to 250 starts at
            // 50 and is 50 wide.
            InsertByTop(*rects,
                        pf::MakeRect((b.left - rcOriginal.origin.x) / scale, (b.top - rcOriginal.origin.y) / scale,
                                     (b.right - b.left) / scale, (b.bottom - b.top) / scale));
        }
        object->setTextRectArray(rects);
    }
    // The length is tested before the cast, because a negative one would turn into a huge size.
    // Missing text becomes an empty string, so after a successful query the content is never null.
    const std::wstring_view wide =
        text != nullptr && length > 0 ? std::wstring_view(text, static_cast<size_t>(length)) : std::wstring_view();
    object->setStrContent(std::make_shared<std::u16string>(pf::FromWide(std::wstring(wide))));
    return object;
}

// Joins the selections of two pages. The arguments must come in reading order: the start is taken
// from the first, the end from the second, and the texts are put together with nothing between
// them. Rectangles are not carried over, as each set is relative to its own page.
std::shared_ptr<CMKPageTextObject> CMKVELMEngine::mergeTextInfo(const std::shared_ptr<CMKPageTextObject>& first,
                                                                const std::shared_ptr<CMKPageTextObject>& second)
{
    auto merged = std::make_shared<CMKPageTextObject>();
    std::u16string text;
    if (first != nullptr && first->strContent() != nullptr)
        text += *first->strContent();
    if (second != nullptr && second->strContent() != nullptr)
        text += *second->strContent();
    merged->setStrContent(std::make_shared<std::u16string>(std::move(text)));
    auto reference = std::make_shared<CMKRefContentObject>();
    // A part that is null or has no reference leaves its end unset; getContentOfAnnObject answers
    // null for such a reference.
    if (first != nullptr && first->refContent() != nullptr)
        reference->setStartPos(first->refContent()->startPos());
    if (second != nullptr && second->refContent() != nullptr)
        reference->setEndPos(second->refContent()->endPos());
    merged->setRefContent(reference);
    return merged;
}

// Finds the centre of the referenced character, a point that can be handed to the text query as an
// end of a range. The point 0, 0 stands for every failure, so callers cannot tell a failure from
// that corner.
__EK_POS CMKVELMEngine::getPosfromRefPosObject(const CMKRefPosObject* position)
{
    // Both numbers are stored unsigned but used as signed 32-bit values below; larger ones are
    // refused before the casts.
    if (position == nullptr || position->nRefID() > static_cast<uint32_t>(INT32_MAX) ||
        position->nPageNumber() > static_cast<uint32_t>(INT32_MAX))
        return {0, 0};
    const int32_t page = static_cast<int32_t>(position->nPageNumber());
    const auto objectId = static_cast<int32_t>(position->nRefID());
    const CMKVELMRenderHold hold;
    const CMKVELMTextPage held(this, page);
    if (!held || held->GetObjectState(objectId) == kHiddenObject)
        return {0, 0};
    const CMKVELMPageLines lines(held.get(), objectId);
    uint64_t k = position->nObjectElemIndex();
    uint32_t at = 0;
    for (; at < lines.lineCount(); ++at) {
        const auto length = static_cast<uint64_t>(lines.line(at).length);
        if (k < length)
            break;
        k -= length;
    }
    const XEKTextLine* line = ReadableLine(lines, at);
    // An index from a stored annotation may lie past its text: it stands on
    // the last character; an empty line has no character to stand on.
    if (line == nullptr || line->length < 1)
        return {0, 0};
    // Each entry is the right edge of one character, so character k runs from r[k - 1] to r[k],
    // and the first one starts at the left of the line's box.
    const double* r = line->rightEdges;
    const uint64_t last = static_cast<uint64_t>(line->length) - 1;
    // When the walk ran out of lines, k is only what was left over and says nothing about the last
    // line, so it is set to that line's last character.
    if (at >= lines.lineCount() || k > last)
        k = last;
    const double left = line->box[0], right = line->box[2];
    // The middle of the character is used, which keeps the point off the border with its
    // neighbour. With the left at 100 and edges at 110 and 130, character 0 gives 105 and
    // character 1 gives 120. A line of one character uses its box instead of the edge.
    double x = 0;
    if (k > 0)
        x = r[k - 1] + (r[k] - r[k - 1]) * 0.5;
    else if (line->length == 1)
        x = left + std::fabs(right - left) * 0.5;
    else
        x = left + (r[0] - left) * 0.5;
    return {x, line->box[1] + std::fabs(line->box[3] - line->box[1]) * 0.5};
}

// Goes from the story position to an element of a fixed page, then to the top left corner of that
// character. The page data is not used.
bool CMKVELMEngine::getPointfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData*, int32_t* page,
                                    pf::CPoint* point)
{
    if (annotation == nullptr || _pStructDoc == nullptr)
        return false;
    __EK_FLOWPOSITION flow{annotation->nParaIndex(), annotation->nElemIndex()};
    int pageIndex = 0;
    __EK_GREFELEMPOS element;
    if (_pStructDoc->GetPointOfPosition(&flow, &pageIndex, &element) != 0)
        return false;
    // The page is written as soon as the story has placed the annotation, so it may be set even
    // when the method returns false later; the point is written only on success.
    if (page != nullptr)
        *page = pageIndex;
    const CMKVELMRenderHold hold;
    const CMKVELMTextPage held(this, pageIndex);
    if (DistillerOf(held.get()) == nullptr)
        return false;
    const CMKVELMPageLines lines(held.get(), element.objectId);
    const XEKTextLine* line = ReadableLine(lines, element.runIndex);
    if (line == nullptr)
        return false;
    // An index equal to the line's length is allowed and gives the right edge of the last
    // character; index 0, also on an empty line, gives the left of the box.
    const uint32_t k = std::min<uint32_t>(element.charIndex, static_cast<uint32_t>(line->length));
    const double x = k > 0 ? line->rightEdges[k - 1] : line->box[0];
    if (point != nullptr)
        *point = pf::MakePoint(x, line->box[1]);
    return true;
}

// Either output may be null when the caller does not want it. Both are appended to rather than
// replaced, which lets getContentOfAnnObject collect two pages in one string. The boxes stay in
// document units. True means that the query succeeded, even if it found no text.
bool CMKVELMEngine::PageTextBetween(int32_t page, const __EK_POS& from, const __EK_POS& to, int lineBreaks,
                                    std::u16string* text, std::vector<pf::CRect>* boxes)
{
    const CMKVELMRenderHold hold;
    const CMKVELMTextPage held(this, page);
    IXEKPageDistiller* distiller = DistillerOf(held.get());
    if (distiller == nullptr)
        return false;
    const XEKTextBox* found = nullptr;
    const wchar_t* wide = nullptr;
    int count = 0, length = 0;
    if (distiller->GetTextInfo(from, to, kReadingOrder, &found, &count, &wide, &length, lineBreaks, 1, 1) != 0)
        return false;
    if (text != nullptr && wide != nullptr && length > 0)
        *text += pf::FromWide(std::wstring(wide, static_cast<size_t>(length)));
    for (int n = 0; boxes != nullptr && found != nullptr && n < count; ++n)
        boxes->push_back(
            pf::MakeRect(found[n].left, found[n].top, found[n].right - found[n].left, found[n].bottom - found[n].top));
    return true;
}

// Uses the crop setting in force, or 0 when there is none. Without a fixed strategy the rectangle
// is empty, which getRectsfromRefContent checks before it divides.
pf::CRect CMKVELMEngine::FixedPageRect(int32_t page)
{
    const int32_t crops = cropsInfo() != nullptr ? cropsInfo()->eCropsType() : 0;
    return _fixed != nullptr ? _fixed->getPageRectByPageNumber(crops, page) : pf::CRect();
}

// Reads the text through the fixed page, by turning both stored ends into points. A mark that
// starts and ends on different pages is read in two queries, one on each of those pages.
std::shared_ptr<CMKPageTextObject>
CMKVELMEngine::getContentOfAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    const std::shared_ptr<CMKRefContentObject> reference = ReferenceOf(object);
    if (reference == nullptr || reference->startPos() == nullptr || reference->endPos() == nullptr)
        return nullptr;
    const CMKRefPosObject& start = *reference->startPos();
    const CMKRefPosObject& end = *reference->endPos();
    if (start.nPageNumber() > static_cast<uint32_t>(INT32_MAX) || end.nPageNumber() > static_cast<uint32_t>(INT32_MAX))
        return nullptr;
    const auto startPage = static_cast<int32_t>(start.nPageNumber());
    const auto endPage = static_cast<int32_t>(end.nPageNumber());
    std::u16string text;
    bool found = false;
    if (startPage == endPage) {
        // Without line breaks: the text of a mark reads as one line.
        found =
            PageTextBetween(startPage, getPosfromRefPosObject(&start), getPosfromRefPosObject(&end), 0, &text, nullptr);
    } else {
        // The start page is read down to its bottom right corner and the end page from its top
        // left corner. A first page at 20, 30 of size 500 by 700 ends at 520, 730.
        const pf::CRect first = FixedPageRect(startPage);
        const pf::CRect last = FixedPageRect(endPage);
        const __EK_POS firstEnd{first.origin.x + first.size.width, first.origin.y + first.size.height};
        const __EK_POS lastStart{last.origin.x, last.origin.y};
        // One page that answers is enough for a result, so the text of a page is kept when the
        // other one fails.
        found |= PageTextBetween(startPage, getPosfromRefPosObject(&start), firstEnd, 1, &text, nullptr);
        found |= PageTextBetween(endPage, lastStart, getPosfromRefPosObject(&end), 1, &text, nullptr);
    }
    // Tests the answer and not the text: a range that was read but holds no characters gives an
    // object with an empty string.
    if (!found)
        return nullptr;
    auto out = std::make_shared<CMKPageTextObject>();
    out->setRefContent(reference);
    out->setStrContent(std::make_shared<std::u16string>(std::move(text)));
    return out;
}

// The layout on screen decides which names of the ends are used: points on the fixed page, or
// paragraph and element in the story.
std::shared_ptr<CMKPageTextObject>
CMKVELMEngine::getContentTextforAnnObject(const std::shared_ptr<CMKAnnotationObject>& object)
{
    if (object == nullptr || _pXEKDoc == nullptr)
        return nullptr;
    if (FixedIsCurrent())
        return getContentOfAnnObject(object);
    const std::shared_ptr<CMKRefContentObject> reference = ReferenceOf(object);
    if (_pStructDoc == nullptr || reference == nullptr || reference->startPos() == nullptr ||
        reference->endPos() == nullptr)
        return nullptr;
    __EK_FLOWPOSITION from{reference->startPos()->nParaIndex(), reference->startPos()->nParaElemIndex()};
    // The stored end names the last element of the mark, while the range ends before its limit,
    // hence the 1: elements 4 to 9 are asked for as 4 to 10.
    __EK_FLOWPOSITION to{reference->endPos()->nParaIndex(), reference->endPos()->nParaElemIndex() + 1};
    wchar_t* text = nullptr;
    int length = 0;
    const CMKVELMRenderHold hold;
    const int got = _pStructDoc->GetText(&from, &to, &text, &length);
    std::shared_ptr<CMKPageTextObject> out;
    if (got == 0 && text != nullptr) {
        out = std::make_shared<CMKPageTextObject>();
        out->setRefContent(reference);
        out->setStrContent(std::make_shared<std::u16string>(
            pf::FromWide(std::wstring(text, static_cast<size_t>(std::max(length, 0))))));
    }
    // The text belongs to the structure document and was copied above. It is given back whenever a
    // pointer was set, even if the call reported a failure.
    if (text != nullptr)
        _pStructDoc->FreeText(text);
    return out;
}

// Clips the reference to the part of the story on this page and asks for its boxes. The caller
// must have checked both ends and the structure document, which are used here without a test. The
// result is never null; an empty list means nothing to show.
std::shared_ptr<std::vector<pf::CRect>> CMKVELMEngine::FlowRectsOf(const CMKRefContentObject& reference,
                                                                   const CMKVELMDocPageData& pageData)
{
    const CMKRefPosObject& rs = *reference.startPos();
    const CMKRefPosObject& re = *reference.endPos();
    // The positions of the actual rendering are preferred to those noted in the page data, which
    // serve until there is a result.
    const CMKFlowPosition pageStart = pageData.renderResult() ? pageData.renderResult()->posStart : pageData.posStart();
    const CMKFlowPosition pageEnd = pageData.renderResult() ? pageData.renderResult()->posEnd : pageData.posEnd();
    // The range starts at the later of the reference's start and the page's start, comparing
    // paragraphs first and elements only within the same paragraph. For a page from 5, 0 to 8, 20,
    // a mark from 4, 7 to 6, 3 is cut to 5, 0 up to 6, 4.
    __EK_FLOWPOSITION from{rs.nParaIndex(), rs.nParaElemIndex()};
    if (pageStart.nParaIndex > from.nParaIndex ||
        (pageStart.nParaIndex == from.nParaIndex && pageStart.nElemIndex > from.nElemIndex))
        from = {pageStart.nParaIndex, pageStart.nElemIndex};
    __EK_FLOWPOSITION to{re.nParaIndex(), re.nParaElemIndex() + 1};
    // The page's end is itself a limit that is not included, so it is taken over without adding 1.
    if (re.nParaIndex() > pageEnd.nParaIndex ||
        (re.nParaIndex() == pageEnd.nParaIndex && pageEnd.nElemIndex <= re.nParaElemIndex()))
        to = {pageEnd.nParaIndex, pageEnd.nElemIndex};
    auto rects = std::make_shared<std::vector<pf::CRect>>();
    // A reference wholly before the page is clipped to nothing.
    if (to.nParaIndex < from.nParaIndex || (to.nParaIndex == from.nParaIndex && to.nElemIndex <= from.nElemIndex))
        return rects;
    // The structure document answers boxes about the page it laid out last:
    // the page is laid out again, and asked, under one hold of the lock.
    const CMKVELMRenderHold hold;
    auto* flow = dynamic_cast<CMKVELMFlow*>(flowStrategy());
    if (flow != nullptr && !flow->reRenderBeforeSelect(&pageData))
        return rects;
    __EK_BOX* boxes = nullptr;
    int count = 0;
    if (_pStructDoc->GetRangeRects(&from, &to, &boxes, &count) == 0 && boxes != nullptr) {
        // Boxes come in screen pixels and views use points: at a scale of 2, a box from 100 to 300
        // starts at 50 and is 100 wide. Boxes without width are dropped, as they would draw
        // nothing.
        const double s = TextScreenScale();
        for (int n = 0; n < count; ++n) {
            const __EK_BOX& b = boxes[n];
            if (b.right - b.left != 0)
                rects->push_back(pf::MakeRect(b.left / s, b.top / s, (b.right - b.left) / s, (b.bottom - b.top) / s));
        }
    }
    if (boxes != nullptr)
        _pStructDoc->FreeRects(boxes);
    return rects;
}

// Gives the rectangles in the coordinates of toView for either layout. Null means that the
// question could not be answered; an empty list means that it was and nothing lies on this page.
std::shared_ptr<std::vector<pf::CRect>> CMKVELMEngine::getRectsfromRefContent(const CMKRefContentObject* reference,
                                                                              const pf::CView* pageView,
                                                                              CMKDocPageData* pageData,
                                                                              const pf::CView* toView)
{
    // The cast also turns a null page data into null, so the one test below covers both that and
    // data of another engine.
    const auto* velmData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    if (velmData == nullptr || reference == nullptr || reference->startPos() == nullptr ||
        reference->endPos() == nullptr || _pXEKDoc == nullptr)
        return nullptr;
    if (!FixedIsCurrent()) {
        if (_pStructDoc == nullptr)
            return nullptr;
        std::shared_ptr<std::vector<pf::CRect>> rects = FlowRectsOf(*reference, *velmData);
        for (pf::CRect& r : *rects)
            r = BetweenViews(r, pageView, toView);
        return rects;
    }
    const int32_t page = pageData->nPageNumber();
    const pf::CRect R = FixedPageRect(page);
    const pf::CSize view = PageViewSizeOf(pageView, *pageData);
    // Written as "not greater than 0" so that a size that is not a number is refused too; these
    // sizes are about to be divided.
    if (!(R.size.width > 0) || !(R.size.height > 0) || !(view.width > 0) || !(view.height > 0))
        return nullptr;
    // Document units for each unit of the view. A page of 600 by 800 in a view of 300 by 500 gives
    // 2 and 1.6, so m is 1.6 and a box 160 from the page's left lands at 100.
    const double m = std::min(R.size.width / view.width, R.size.height / view.height);
    const CMKRefPosObject& start = *reference->startPos();
    const CMKRefPosObject& end = *reference->endPos();
    // Begins with the whole page, then replaces the ends that the mark has on it: a start page
    // keeps its bottom right corner as the limit, an end page its top left corner.
    __EK_POS from{R.origin.x, R.origin.y};
    __EK_POS to{R.origin.x + R.size.width, R.origin.y + R.size.height};
    if (start.nPageNumber() == end.nPageNumber()) {
        from = getPosfromRefPosObject(&start);
        to = getPosfromRefPosObject(&end);
    } else if (start.nPageNumber() == static_cast<uint32_t>(page)) {
        from = getPosfromRefPosObject(&start);
    } else {
        to = getPosfromRefPosObject(&end);
    }
    std::vector<pf::CRect> boxes;
    if (!PageTextBetween(page, from, to, 1, nullptr, &boxes))
        return nullptr;
    auto rects = std::make_shared<std::vector<pf::CRect>>();
    for (const pf::CRect& b : boxes)
        rects->push_back(BetweenViews(pf::MakeRect((b.origin.x - R.origin.x) / m, (b.origin.y - R.origin.y) / m,
                                                   b.size.width / m, b.size.height / m),
                                      pageView, toView));
    return rects;
}

// Only the flow strategy can answer this; with any other strategy the result is false and the
// rectangle is left as it was.
bool CMKVELMEngine::getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, pf::CRect* rect)
{
    auto* flow = dynamic_cast<CMKVELMFlow*>(flowStrategy());
    return flow != nullptr && flow->getRectfromAnn(annotation, pageData, rect);
}
