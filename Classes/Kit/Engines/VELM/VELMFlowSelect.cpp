// The VELM reflow strategy's search and text selection: search hits through
// the shared dictionary, their rectangles, the text between two points, to
// either end of the page, the word under a finger or the whole page, and the
// box of an annotation's character. Every question lays its page out again
// and asks under the same hold of the render lock.
#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/WideOffsets.h"
#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "Classes/Kit/Engines/VELM/VELMFlowPage.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr char16_t kFlowEllipsis[] = u"...";
// The length leaves out the terminating zero of the array and has to change together with the
// dots, since it shifts the start of the match.
constexpr size_t kFlowEllipsisLength = 3;
// A position component the engine sets to all bits lies beyond the text.
constexpr uint32_t kFlowBeyondText = 0xFFFFFFFFu;

// The main screen's scale: 1 unless it is above 1.
double FlowScreenScale()
{
    // A NaN or an infinite scale also falls back to 1, so the divisions by this value elsewhere
    // always have a finite divisor of at least 1.
    const double s = pf::ScreenScale();
    return std::isfinite(s) && s > 1 ? s : 1.0;
}

bool FlowBeyond(const __EK_FLOWPOSITION& p)
{
    // One component with all bits set is enough to make the whole position unusable as an index.
    return p.nParaIndex == kFlowBeyondText || p.nElemIndex == kFlowBeyondText;
}

int64_t FlowKey(const pf::CValue& dictionary, const char16_t* key)
{
    // A missing key counts as 0, so a search request without a position starts at paragraph 0,
    // element 0.
    const pf::CValue v = dictionary.Get(key);
    return v.IsNull() ? 0 : v.AsInteger();
}

// Out-of-range numbers stop at the nearest end instead of wrapping to some other position: -1
// becomes 0, and 4294967296 becomes 4294967295.
uint32_t FlowIndexOf(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 0, UINT32_MAX)); }

pf::CValue FlowSearchHit(const __EK_FLOWSEARCHRESULT& hit, int32_t page, const std::optional<std::u16string>& title)
{
    pf::CValue entry = pf::CValue::Dictionary();
    const std::wstring_view context = hit.context != nullptr ? std::wstring_view(hit.context) : std::wstring_view();
    // Negative numbers from the engine become 0 before the cast, which would otherwise turn them
    // into huge sizes.
    const size_t begin = static_cast<size_t>(std::max(hit.offset, 0));
    const size_t length = static_cast<size_t>(std::max(hit.length, 0));
    // The engine's offsets count wide characters, while the entry's text is UTF-16, where a
    // character above U+FFFF takes two units. The match is therefore converted before its numbers
    // are stored.
    const CMKTextRange range = MKUTF16RangeOfWide(context, begin, length);
    std::u16string text = pf::FromWide(context);
    size_t matchBegin = range.location;
    // A match with the full amount of context before it is shown as cut off at the front. The dots
    // move the match along with the text, so a start of 20 becomes 23; without that the
    // highlighted part would be off by three.
    if (begin == static_cast<size_t>(CMKVELMFlow::kSearchContext)) {
        text.insert(0, kFlowEllipsis);
        matchBegin += kFlowEllipsisLength;
    }
    // The same test for the end: exactly the full context follows the match. It measures the wide
    // context, because begin and length count wide characters and the text may already have dots
    // in front.
    if (context.size() == begin + length + CMKVELMFlow::kSearchContext)
        text += kFlowEllipsis;
    entry.Set(u"contentText", pf::CValue::Text(std::move(text)));
    entry.Set(u"matchbegin", pf::CValue::Integer(static_cast<int64_t>(matchBegin)));
    entry.Set(u"matchlength", pf::CValue::Integer(static_cast<int64_t>(range.length)));
    entry.Set(u"para", pf::CValue::Integer(hit.startParagraph));
    entry.Set(u"elem", pf::CValue::Integer(hit.startElement));
    entry.Set(u"endPara", pf::CValue::Integer(hit.endParagraph));
    entry.Set(u"endElem", pf::CValue::Integer(hit.endElement));
    // The page is stored as text, unlike the positions, which are integers; whoever reads the
    // entry has to expect that.
    entry.Set(u"page", pf::CValue::TextUTF8(std::to_string(page)));
    if (title)
        entry.Set(u"catalogInfo", pf::CValue::Text(*title));
    return entry;
}

// The boxes of [start, end) in view points; false when the engine refuses.
bool FlowRangeRects(IXEKStructureDoc* story, __EK_FLOWPOSITION start, __EK_FLOWPOSITION end, double s, bool keepEmpty,
                    std::vector<pf::CRect>* out)
{
    __EK_BOX* boxes = nullptr;
    int count = 0;
    // The range is half-open, so the element at end itself has no box in the answer.
    const int status = story->GetRangeRects(&start, &end, &boxes, &count);
    for (int n = 0; status == 0 && boxes != nullptr && n < count; ++n) {
        const __EK_BOX& b = boxes[n];
        // Boxes without width are left out unless the caller wants them. Dividing by s turns
        // layout pixels into view points: at scale 2, a left edge of 300 becomes 150.
        if (keepEmpty || b.right - b.left != 0)
            out->push_back(pf::MakeRect(b.left / s, b.top / s, (b.right - b.left) / s, (b.bottom - b.top) / s));
    }
    if (boxes != nullptr)
        story->FreeRects(boxes);
    // Success can still come with an empty list, so callers that need a box test for that as well.
    return status == 0;
}

std::u16string FlowTextOf(IXEKStructureDoc* story, __EK_FLOWPOSITION start, __EK_FLOWPOSITION end, bool* got)
{
    wchar_t* text = nullptr;
    int length = 0;
    std::u16string out;
    *got = story->GetText(&start, &end, &text, &length) == 0 && text != nullptr;
    if (*got && length > 0)
        out = pf::FromWide(std::wstring_view(text, static_cast<size_t>(length)));
    if (text != nullptr)
        story->FreeText(text);
    return out;
}

__EK_FLOWPOSITION FlowPositionOf(const VELMFlowHit& hit) { return {hit.nParaIndex, hit.nElemIndex}; }

__EK_FLOWPOSITION FlowAfter(__EK_FLOWPOSITION p)
{
    // The step stays within the paragraph and stops at 0xFFFFFFFE, so it can never produce the
    // all-bits value that FlowBeyond takes for a position past the text.
    if (p.nElemIndex < kFlowBeyondText - 1)
        ++p.nElemIndex;
    return p;
}

} // namespace

// The dictionary is both request and answer: title, para and elem are read from it, and the
// position to go on from, its page and the hits are written back into it. Passing the same
// dictionary again continues the search.
void CMKVELMFlow::searchingFor(const pf::CValue& search)
{
    if (search.Kind() != pf::EValueKind::kDictionary)
        return;
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (story == nullptr)
        return;
    const pf::CValue title = search.Get(u"title");
    wchar_t* wide = CMKDocEngineBuilder::NSStringToWCharArray(title.Kind() == pf::EValueKind::kText ? title.AsText()
                                                                                                    : std::u16string());
    if (wide == nullptr)
        return;
    // The option holds the pointer to the wide title, so that buffer must live until Search has
    // returned; it is released at the very end.
    __EK_FLOWSEARCHOPTION option{wide, false, false, false, false, kSearchContext};
    __EK_FLOWPOSITION at{FlowIndexOf(FlowKey(search, u"para")), FlowIndexOf(FlowKey(search, u"elem"))};
    __EK_FLOWSEARCHRESULT* hits = nullptr;
    int count = 0;
    const int status = story->Search(&option, &at, &hits, &count);
    // This gives the answer a page even when there are no hits; each hit then replaces it with its
    // own.
    int32_t page = getPageNumberFromReflowPos(at);
    pf::CValue results = pf::CValue::Array();
    // Only the end is recorded. On any other status isEnd keeps the value the caller left in the
    // dictionary.
    if (status == 2 || status == 3)
        search.Set(u"isEnd", pf::CValue::Boolean(true));
    for (int n = 0; status == 0 && hits != nullptr && n < count; ++n) {
        const __EK_FLOWSEARCHRESULT& hit = hits[n];
        const int32_t hitPage = getPageNumberFromReflowPos({hit.startParagraph, hit.startElement});
        std::optional<std::u16string> chapter;
        if (CMKDocStrategyDelegate* to = docEngineDelegate())
            chapter = to->getCatalogTextByNumber(hitPage);
        results.Append(FlowSearchHit(hit, hitPage, chapter));
        // The next request goes on behind the last hit.
        at = {hit.endParagraph, hit.endElement};
        page = hitPage;
    }
    // With hits, this is the end of the last one: if it ended at paragraph 5, element 12, the next
    // request starts there. Without hits it is the position as Search left it.
    search.Set(u"elem", pf::CValue::Integer(at.nElemIndex));
    search.Set(u"para", pf::CValue::Integer(at.nParaIndex));
    search.Set(u"page", pf::CValue::Integer(page));
    search.Set(u"searchResultsArray", results);
    // The entries have copied their context and numbers by now, so the engine's array can be
    // released.
    story->FreeSearchResults(hits, count);
    CMKDocEngineBuilder::deleteWChar(wide);
}

pf::CValue CMKVELMFlow::getRectsfromPosition(const pf::CValue& position)
{
    if (position.Kind() != pf::EValueKind::kDictionary)
        return {};
    // The shared pointer is kept in a local so that the page data outlives the raw pointer taken
    // from it below.
    const std::shared_ptr<void> current = position.Get(u"Current").ObjectValue();
    // A void pointer cannot be cast dynamically, so it first goes back to the base class, which
    // must be what the dictionary stored. Page data of another engine then becomes null and is
    // refused below.
    auto* pageData = dynamic_cast<CMKVELMDocPageData*>(static_cast<CMKDocPageData*>(current.get()));
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (story == nullptr || pageData == nullptr || !reRenderBeforeSelect(pageData))
        return {};
    const __EK_FLOWPOSITION start{FlowIndexOf(FlowKey(position, u"para")), FlowIndexOf(FlowKey(position, u"elem"))};
    const __EK_FLOWPOSITION end{FlowIndexOf(FlowKey(position, u"endPara")), FlowIndexOf(FlowKey(position, u"endElem"))};
    std::vector<pf::CRect> rects;
    // Boxes without width are kept, so the array has one entry for each box the engine returned.
    // If the engine refuses, the array is empty rather than null.
    FlowRangeRects(story, start, end, FlowScreenScale(), true, &rects);
    pf::CValue array = pf::CValue::Array();
    for (const pf::CRect& r : rects)
        array.Append(pf::CValue::Rect({r.origin.x, r.origin.y, r.size.width, r.size.height}));
    return array;
}

std::unique_ptr<CMKVELMFlowPage> CMKVELMFlow::FlowPageOf(CMKVELMDocPageData* pageData, bool docEnd)
{
    // The layout starts where the page data says the page starts. Callers hold the render lock and
    // have made sure there is a structure document.
    Layout layout;
    layout.start = {pageData->posStart().nParaIndex, pageData->posStart().nElemIndex};
    __EK_FLOWRENDERRESULT result{};
    if (RunLayout(pageData, layout, &result) != 0)
        return nullptr;
    // The copy takes the rows of the layout just made: they are the ones
    // the engine can describe now.
    auto page = std::make_unique<CMKVELMFlowPage>(0, 1.0, pf::CRect(), result, Story());
    if (docEnd)
        page->setBDocEnd(true);
    return page;
}

bool CMKVELMFlow::EndOfText(CMKVELMDocPageData* pageData, __EK_FLOWPOSITION* position)
{
    // This lays the page out once more and leaves position alone on failure. The answer is the
    // last text element itself, so a caller that needs an exclusive end still has to step past it.
    const std::unique_ptr<CMKVELMFlowPage> page = FlowPageOf(pageData, true);
    VELMFlowHit last;
    if (page == nullptr || !page->getLastElem(&last))
        return false;
    *position = FlowPositionOf(last);
    return true;
}

std::shared_ptr<CMKRefPosObject> CMKVELMFlow::RefPosOf(const __EK_FLOWPOSITION& position)
{
    // The engine gets a copy to work on, so the reference object carries the very position that
    // was asked for.
    __EK_FLOWPOSITION at = position;
    int page = 1;
    __EK_GREFELEMPOS element{};
    if (Story()->GetPointOfPosition(&at, &page, &element) != 0)
        return nullptr;
    CMKVELMEngine* engine = Engine();
    // Without an engine the index is 0, and the reference is still made.
    const uint32_t index = engine != nullptr ? engine->getRefElemObjIndex(element, page) : 0;
    return std::make_shared<CMKRefPosObject>(static_cast<uint32_t>(element.objectId), static_cast<uint32_t>(page),
                                             index, position.nParaIndex, position.nElemIndex);
}

std::shared_ptr<CMKPageTextObject> CMKVELMFlow::TextObjectOf(__EK_FLOWPOSITION start, __EK_FLOWPOSITION end,
                                                             const __EK_FLOWPOSITION& refEnd, bool strictRects)
{
    // No lock is taken here: the caller holds it, has checked Story and has just laid the page
    // out. Boxes and text cover start up to but not including end, while refEnd is the last
    // element inside. Selecting elements 10 to 14 of a paragraph means end 15 and refEnd 14.
    IXEKStructureDoc* story = Story();
    auto rects = std::make_shared<std::vector<pf::CRect>>();
    // With strictRects a refusal by the engine gives no object at all; otherwise the selection
    // goes on without rectangles.
    if (!FlowRangeRects(story, start, end, FlowScreenScale(), false, rects.get()) && strictRects)
        return nullptr;
    bool got = false;
    std::u16string text = FlowTextOf(story, start, end, &got);
    auto object = std::make_shared<CMKPageTextObject>();
    object->setTextRectArray(rects);
    if (got)
        object->setStrContent(std::make_shared<std::u16string>(std::move(text)));
    std::shared_ptr<CMKRefPosObject> from = RefPosOf(start);
    // If the start has no place in the book's objects, the selection is returned with its text and
    // boxes but without a reference.
    if (from == nullptr)
        return object;
    auto reference = std::make_shared<CMKRefContentObject>();
    reference->setStartPos(std::move(from));
    reference->setEndPos(RefPosOf(refEnd));
    object->setRefContent(std::move(reference));
    return object;
}

std::shared_ptr<CMKPageTextObject> CMKVELMFlow::hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                              pf::CPoint end)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (flowData == nullptr || story == nullptr || !reRenderBeforeSelect(flowData))
        return nullptr;
    const double s = FlowScreenScale();
    // The points come in view units and are scaled to layout pixels with the smaller y first: at
    // scale 2, a drag from y = 300 up to y = 100 asks for 200 to 600.
    __EK_POS from{start.x * s, std::min(start.y, end.y) * s};
    __EK_POS to{end.x * s, std::max(start.y, end.y) * s};
    __EK_FLOWPOSITION first{}, after{};
    if (story->HitTestLine(&from, &to, &first, &after) != 0)
        return nullptr;
    // A line that runs past the book's text ends at its last element, which
    // the selection then takes in; the all-bits component is never used as
    // an index.
    if (FlowBeyond(first) && !EndOfText(flowData, &first))
        return nullptr;
    // EndOfText names the last element, but the range excludes its end, so one step is added: if
    // the text ends at element 30, after becomes 31 and element 30 is selected.
    if (FlowBeyond(after)) {
        if (!EndOfText(flowData, &after))
            return nullptr;
        after = FlowAfter(after);
    }
    // The structure document's last layout is still this page: the copy
    // above laid out the same one.
    __EK_FLOWPOSITION last = after;
    // Stepping back from the exclusive end gives the element on which the stored reference ends.
    story->GetPrevPosition(&last);
    return TextObjectOf(first, after, last, false);
}

std::shared_ptr<CMKPageTextObject> CMKVELMFlow::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (flowData == nullptr || story == nullptr || _pXEKDoc == nullptr || !reRenderBeforeSelect(flowData))
        return nullptr;
    __EK_FLOWPOSITION first{flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
    // The range from the first position to the next one covers a single element, whose box gives
    // the corner where the page's text begins.
    __EK_FLOWPOSITION next = first;
    story->GetNextPosition(&next);
    std::vector<pf::CRect> boxes;
    const double s = FlowScreenScale();
    // Boxes without width are kept, since an element that has no width still has a corner to start
    // from.
    if (!FlowRangeRects(story, first, next, s, true, &boxes) || boxes.empty())
        return nullptr;
    // The corner is already in view points, as hitTestByLine expects. That method takes the render
    // hold again while this one is still held, so the hold must allow nesting on one thread.
    return hitTestByLine(pageData, boxes.front().origin, end);
}

std::shared_ptr<CMKPageTextObject> CMKVELMFlow::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (flowData == nullptr || story == nullptr || _pXEKDoc == nullptr || !reRenderBeforeSelect(flowData))
        return nullptr;
    // The page's end position is exclusive, so the last element of the page is the one before it.
    __EK_FLOWPOSITION after{flowData->posEnd().nParaIndex, flowData->posEnd().nElemIndex};
    __EK_FLOWPOSITION last = after;
    // The book's last page ends past its text: its last element is taken
    // from the page itself.
    if (FlowBeyond(after)) {
        if (!EndOfText(flowData, &last))
            return nullptr;
        after = FlowAfter(last);
    } else {
        story->GetPrevPosition(&last);
    }
    std::vector<pf::CRect> boxes;
    // An element can have more than one box; the last one's lower right corner is where the
    // selection ends.
    if (!FlowRangeRects(story, last, after, FlowScreenScale(), true, &boxes) || boxes.empty())
        return nullptr;
    const pf::CRect& b = boxes.back();
    return hitTestByLine(pageData, start, pf::MakePoint(b.origin.x + b.size.width, b.origin.y + b.size.height));
}

std::shared_ptr<CMKPageTextObject> CMKVELMFlow::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                               pf::CPoint* start, pf::CPoint* end, bool selectAll)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (flowData == nullptr || story == nullptr)
        return nullptr;
    // FlowPageOf lays the page out itself, so reRenderBeforeSelect is not needed first, and the
    // engine calls below refer to that same layout.
    const std::unique_ptr<CMKVELMFlowPage> page = FlowPageOf(flowData, false);
    if (page == nullptr)
        return nullptr;
    const double s = FlowScreenScale();
    VELMFlowHit first, last;
    __EK_FLOWPOSITION rangeEnd{};
    if (selectAll) {
        if (!page->getSelectAll(&first, &last))
            return nullptr;
        rangeEnd = FlowPositionOf(last);
        // The engine is asked for the position after the last text. If it has none, the end is
        // worked out afresh from last, because the failed call may have changed rangeEnd.
        if (story->GetNextPosition(&rangeEnd) != 0)
            rangeEnd = FlowAfter(FlowPositionOf(last));
    } else {
        if (!page->getSentenceByPoint(pf::MakePoint(point.x * s, point.y * s), nullptr, &first, &last))
            return nullptr;
        // A word lies within one line and so within one paragraph, which makes adding 1 to its
        // last element enough.
        rangeEnd = FlowAfter(FlowPositionOf(last));
    }
    // The hit points are in layout pixels and go back to view points, undoing the scaling of the
    // tapped point.
    if (start != nullptr)
        *start = pf::MakePoint(first.point.x / s, first.point.y / s);
    if (end != nullptr)
        *end = pf::MakePoint(last.point.x / s, last.point.y / s);
    return TextObjectOf(FlowPositionOf(first), rangeEnd, FlowPositionOf(last), true);
}

bool CMKVELMFlow::getRectfromAnn(const CMKAnnSimpleTextObject* annotation, CMKDocPageData* pageData, pf::CRect* rect)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    if (annotation == nullptr || flowData == nullptr || Story() == nullptr)
        return false;
    // The annotation is looked up on a fresh copy of the page, so one that belongs to another page
    // is simply not found and the method returns false.
    const std::unique_ptr<CMKVELMFlowPage> page = FlowPageOf(flowData, false);
    pf::CRect box;
    // A stored position the book no longer has is on no line of the page.
    if (page == nullptr || !page->getPosbyParaIndexElemIndex(annotation->nParaIndex(), annotation->nElemIndex(), &box))
        return false;
    const double s = FlowScreenScale();
    // The copy's box is in layout pixels: at scale 2, a character 24 wide becomes 12 view points
    // wide.
    if (rect != nullptr)
        *rect = pf::MakeRect(box.origin.x / s, box.origin.y / s, box.size.width / s, box.size.height / s);
    return true;
}
