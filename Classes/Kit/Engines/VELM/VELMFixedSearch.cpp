// The VELM fixed strategy's search (one page per call, through the search
// dictionary every strategy shares) and its switch to reflow.
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Core/WideOffsets.h"
#include "Classes/Kit/Engines/VELM/VELMEngine.h"
#include "Classes/Kit/Engines/VELM/VELMFixed.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/VELM/VELMEngine.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace {

using CMKVELMSearchPage = CMKVELMHeldPage<CMKVELMEngine, IXEKPage>;

constexpr char16_t kSearchEllipsis[] = u"...";
// Counts the three dots without the closing zero. It must match the text above, since the match
// start is moved by this amount.
constexpr size_t kSearchEllipsisLength = 3;

// The hit's context as the kit shows it: "..." marks a side the engine cut
// at the context length; the match start counts the platform text's units.
pf::CValue SearchHitOf(const XEKSearchHit& hit, int32_t page, const std::optional<std::u16string>& title)
{
    pf::CValue entry = pf::CValue::Dictionary();
    // Without a title the key is left out altogether, so a reader has to allow for its absence.
    if (title)
        entry.Set(u"catalogInfo", pf::CValue::Text(*title));
    pf::CValue rects = pf::CValue::Array();
    // A null list or a count below 1 gives an empty array, and "rects" is set either way.
    for (int32_t n = 0; hit.rectangles != nullptr && n < hit.rectangleCount; ++n) {
        const XEKTextBox& b = hit.rectangles[n];
        rects.Append(pf::CValue::Rect({b.left, b.top, b.right - b.left, b.bottom - b.top}));
    }
    entry.Set(u"rects", rects);
    const std::wstring_view context = hit.context != nullptr ? std::wstring_view(hit.context) : std::wstring_view();
    // Negative values become 0 before the cast; as unsigned numbers they would turn into huge
    // offsets.
    const size_t begin = static_cast<size_t>(std::max(hit.matchBegin, 0));
    const size_t length = static_cast<size_t>(std::max(hit.matchLength, 0));
    // The engine counts wide characters and the shown text counts UTF-16 units. Where wchar_t has
    // 32 bits, a character outside the basic plane is one of the first and two of the second, so a
    // match after one such character starts one unit later.
    const CMKTextRange range = MKUTF16RangeOfWide(context, begin, length);
    std::u16string text = pf::FromWide(std::wstring(context));
    size_t matchBegin = range.location;
    // Compares the engine's own offset, not the converted one, because the context length is
    // counted in the engine's characters. A match at 20 gets the leading dots and, without wide
    // pairs before it, now begins at 23. A match at 7 stands near the start of the text and gets
    // none.
    if (begin == static_cast<size_t>(CMKVELMFixed::kSearchContext)) {
        text.insert(0, kSearchEllipsis);
        matchBegin += kSearchEllipsisLength;
    }
    // Tests the engine's context, which the dots put in above have not lengthened. With begin 20
    // and length 5, a context of 45 characters gets the closing dots. They follow the match, so
    // its start does not move.
    if (context.size() == begin + length + CMKVELMFixed::kSearchContext)
        text += kSearchEllipsis;
    entry.Set(u"contentText", pf::CValue::Text(std::move(text)));
    entry.Set(u"matchbegin", pf::CValue::Integer(static_cast<int64_t>(matchBegin)));
    entry.Set(u"matchlength", pf::CValue::Integer(static_cast<int64_t>(range.length)));
    // Stored as text here, whereas "page" in the search dictionary itself is an integer.
    entry.Set(u"page", pf::CValue::TextUTF8(std::to_string(page)));
    return entry;
}

// "page" past the searched one, or "isEnd" on the last page.
void AdvanceSearch(const pf::CValue& search, int32_t page, int32_t total)
{
    // Page 3 of 10 sets "page" to 4. Page 10, or a number beyond it, keeps its own number and sets
    // "isEnd", which tells the caller to stop.
    if (page < total) {
        search.Set(u"page", pf::CValue::Integer(page + 1));
        return;
    }
    search.Set(u"page", pf::CValue::Integer(page));
    search.Set(u"isEnd", pf::CValue::Boolean(true));
}

} // namespace

// Appends to hits in the order the engine reports them. The title is looked up once and shared by
// every hit of the page; without a delegate the hits carry none.
void CMKVELMFixed::SearchPage(IXEKPage* page, int32_t number, const std::u16string& keyword, pf::CValue& hits)
{
    std::optional<std::u16string> title;
    if (CMKDocStrategyDelegate* to = docEngineDelegate())
        title = to->getCatalogTextByNumber(number);
    wchar_t* wide = CMKDocEngineBuilder::NSStringToWCharArray(keyword);
    if (wide == nullptr)
        return;
    XEKSearchOptions options;
    // The options point at the converted keyword, so it may be deleted only after the search has
    // run.
    options.keyword = wide;
    options.contextLength = kSearchContext;
    XEKSearchHit* found = nullptr;
    uint32_t count = 0;
    if (page->Search(&options, &found, &count) == XEKSearchResult::kFound && found != nullptr) {
        for (uint32_t n = 0; n < count; ++n)
            hits.Append(SearchHitOf(found[n], number, title));
    }
    CMKDocEngineBuilder::deleteWChar(wide);
}

void CMKVELMFixed::searchingFor(const pf::CValue& search)
{
    if (search.Kind() != pf::EValueKind::kDictionary)
        return;
    const pf::CValue given = search.Get(u"page");
    // A search without a page begins at page 1.
    const int64_t asked = given.IsNull() ? 1 : given.AsInteger();
    // Limited to the 32-bit range first, so an oversized number becomes the nearest limit instead
    // of wrapping round to some other page.
    const int32_t number = static_cast<int32_t>(std::clamp<int64_t>(asked, INT32_MIN, INT32_MAX));
    const CMKVELMRenderHold hold;
    const CMKVELMSearchPage page(Engine(), number);
    if (!page) {
        // No results array is set on this path, though the search still moves on, so a caller that
        // loops until "isEnd" does not stay on this page.
        AdvanceSearch(search, number, nTotalNumber());
        return;
    }
    const pf::CValue keyword = search.Get(u"title");
    if (keyword.Kind() != pf::EValueKind::kText)
        return;
    pf::CValue hits = pf::CValue::Array();
    SearchPage(page.get(), number, keyword.AsText(), hits);
    AdvanceSearch(search, number, nTotalNumber());
    // Set for a page without a match too, as an empty array.
    search.Set(u"searchResultsArray", hits);
}

void CMKVELMFixed::setBaseReflowRenderOption(__EK_FLOWRENDEROPTION* option, const __EK_BOX& paint, bool textGamma)
{
    if (option == nullptr)
        return;
    option->targetKind = 1;
    option->dpi = CMKSettingData::sharedSetting()->appDPI();
    option->paintBox = paint;
    // The limited scale is also written back to the strategy, so its own value and the laid-out
    // one agree: 0.2 becomes 0.5 and 8 becomes 5.
    const float scale = std::clamp(dScale(), kMinReflowScale, kMaxReflowScale);
    setDScale(scale);
    option->scale = scale;
    option->renderFlags = kRenderFlags;
    // With textGamma false the option keeps whatever gamma the caller put there.
    if (textGamma)
        option->textGamma.gamma = kReflowTextGamma;
}

// Finds where the fixed page begins in the flowing text, lays out one reflow page from there and
// stores the result in the descriptor. The returned true does not say that the layout worked, only
// that there is a structure document.
bool CMKVELMFixed::switchStrategy(CMKDocPageData* pageData)
{
    if (_pStructDoc == nullptr)
        return false;
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    // Also reached for a null descriptor: nothing is laid out, and the switch itself still counts
    // as done.
    if (flowData == nullptr)
        return true;
    __EK_BOX paint{};
    int width = 0, height = 0;
    CMKDocEngineBuilder::getRenderPageSize(flowData->rcPage().size, &paint, &width, &height, kMKDocTypeVELM);
    __EK_BITMAPBUFFER_DEV device{0, 0, 0, 0, 96, nullptr};
    CMKDocEngineBuilder::setBaseDevOption(&device, width, height, false);
    __EK_FLOWRENDEROPTION option{};
    option.targetKind = 0;
    option.target = &device;
    option.dpi = 96;
    option.direction = 2;
    option.overhang = 65536.0;
    option.scale = 1.0;
    option.renderFlags = 0;
    option.textGamma.gamma = 1.0;
    option.measureOnly = true;
    // Must follow the defaults above, since it replaces the target kind, resolution, scale and
    // render flags. The measure-only flag, the target and the gamma of 1 are left as set.
    setBaseReflowRenderOption(&option, paint, false);
    const CMKVELMRenderHold hold;
    __EK_FLOWPOSITION start{};
    if (_pStructDoc->GetPositionOfPage(flowData->nPageNumber(), &start) == 0) {
        // Start and end are set to the same place, an empty range that stands until a layout
        // supplies the real end.
        flowData->setPosStart({start.nParaIndex, start.nElemIndex});
        flowData->setPosEnd({start.nParaIndex, start.nElemIndex});
    }
    // Read back from the descriptor, so if the page's position could not be found the layout
    // begins at the start it already held.
    option.start = {flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
    option.startCoordinate = paint.top;
    option.direction = 2;
    __EK_FLOWRENDERRESULT result{};
    // The reflow strategy takes the laid-out page over; a layout that fails
    // leaves the start where the fixed page begins.
    if (_pStructDoc->RenderPage(&option, &result) == 0) {
        flowData->setRenderResult(CMKFlowRenderResult{result.nRowCount,
                                                      {result.posStart.nParaIndex, result.posStart.nElemIndex},
                                                      {result.posEnd.nParaIndex, result.posEnd.nElemIndex},
                                                      result.bPageBreak,
                                                      result.bDocBegin,
                                                      result.bDocEnd});
        // The layout's own start and end replace the provisional ones, so the descriptor describes
        // the page actually laid out.
        flowData->setPosStart({result.posStart.nParaIndex, result.posStart.nElemIndex});
        flowData->setPosEnd({result.posEnd.nParaIndex, result.posEnd.nElemIndex});
    }
    return true;
}
