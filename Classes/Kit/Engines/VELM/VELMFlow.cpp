// The VELM reflow strategy's settings and pages: the reader's settings in the
// style table, the render request, page images, neighbouring pages and the
// page numbers of reflow positions.
#include "Classes/Kit/Engines/VELM/VELMFlow.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/VELM/VELMFlowOption.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/VELMEngine.h"

#include <algorithm>
#include <cmath>

namespace {

// The style's paragraph values with the reader's spacing and colour.
void FlowRestyle(IXEKPieceStyle* style, const CMKSettingData& settings)
{
    if (style == nullptr)
        return;
    XEKPieceStyleText text;
    // The style's present values are read first, so a spacing left at kBookSpacing goes back as it
    // was and fields this function does not touch survive the SetText below.
    style->GetText(&text);
    if (settings.lineSpace() != CMKVELMFlow::kBookSpacing)
        text.lineGap = settings.lineSpace();
    if (settings.paraSpace() != CMKVELMFlow::kBookSpacing)
        text.paraSpacing = settings.paraSpace();
    const std::optional<pf::CColor>& colour = settings.textColor();
    // Colour parts are scaled from fractions to 0..255 and truncated, so 0.5 gives 127. With no
    // reader's colour the text is written as opaque black (0, 0, 0, 255).
    text.red = colour ? static_cast<int32_t>(colour->red * 255) : 0;
    text.green = colour ? static_cast<int32_t>(colour->green * 255) : 0;
    text.blue = colour ? static_cast<int32_t>(colour->blue * 255) : 0;
    text.alpha = colour ? static_cast<int32_t>(colour->alpha * 255) : 255;
    style->SetText(text);
}

} // namespace

CMKVELMFlow::CMKVELMFlow(IXEKVELMFile* file, IXEKDoc* doc, IXEKStructureDoc* structDoc, int32_t totalPageNumber)
    : _pXEKFile(file), _pXEKDoc(doc), _pStructDoc(structDoc)
{
    setNTotalNumber(totalPageNumber);
}

// Null when the engine is of another type, so the result needs a check before use.
CMKVELMEngine* CMKVELMFlow::Engine() const { return dynamic_cast<CMKVELMEngine*>(docEngine()); }

IXEKStructureDoc* CMKVELMFlow::Story()
{
    // A null answer is not remembered as final: the next call asks the document again. An empty
    // document stays in _pStructDoc but is reported as null here, so layouts go through this
    // method and not through structDoc().
    if (_pStructDoc == nullptr && _pXEKDoc != nullptr)
        _pStructDoc = _pXEKDoc->GetStructureDoc();
    return _pStructDoc != nullptr && _pStructDoc->IsEmpty() == 0 ? _pStructDoc : nullptr;
}

__EK_FLOWRENDEROPTION CMKVELMFlow::MakeRenderOption(void* target, int dpi, const __EK_BOX& paint, double scale,
                                                    bool textGamma)
{
    return MKVELMFlowRenderOption(target, dpi, paint, scale, textGamma);
}

void CMKVELMFlow::setBaseReflowRenderOption(__EK_FLOWRENDEROPTION* option, const __EK_BOX& paint, bool textGamma)
{
    if (option == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    option->targetKind = kBitmapTarget;
    option->dpi = settings->appDPI();
    option->paintBox = paint;
    // NaN is no scale at all: the smallest one is used.
    const float given = dScale();
    // A scale of 7.0 becomes 5.0 and 0.1 becomes 0.5. NaN is the one value unequal to itself, and
    // std::clamp would let it through because its comparisons are all false.
    const float scale = given == given ? std::clamp(given, kMinScale, kMaxScale) : kMinScale;
    // The clamped value is written back here and to the shared settings, so BreakKey and other
    // readers of the scale see the one the layout used.
    setDScale(scale);
    settings->setDScale(scale);
    option->scale = scale;
    option->renderFlags = kRenderFlags;
    if (textGamma)
        option->textGamma.gamma = kTextGamma;
}

std::optional<int> CMKVELMFlow::HyphenationOf(int32_t language)
{
    // The table numbers its languages differently from the setting: 1, 2 and 3 become 2, 3 and 1,
    // and only 0 keeps its number.
    switch (language) {
    case 0:
        return 0;
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 1;
    default:
        return std::nullopt;
    }
}

void CMKVELMFlow::applyReflowProperty()
{
    IXEKStructureDoc* story = Story();
    IXEKStyleTable* table = story != nullptr ? story->GetStyleTable() : nullptr;
    if (table == nullptr)
        return;
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    table->SetSizeLimit(kFontSizeLimit, 1);
    if (const std::optional<int> hyphenation = HyphenationOf(settings->nHyphenationLanguage()))
        table->SetHyphenation(*hyphenation);
    // kAllButColour is -17, every bit set but the one worth 16. The book's own text colour is
    // masked out only while the reader has chosen one.
    table->SetFlags(settings->textColor() ? kAllButColour : kAllAttributes);
    // kBookSpacing (100) is itself above kSpacingReset (50), so asking for the book's spacing also
    // resets. It has to: earlier calls wrote the reader's spacing into these same styles, and
    // FlowRestyle would otherwise keep that. With both spacings at 50 or below, the new values
    // simply overwrite the old.
    const bool reset = settings->lineSpace() > kSpacingReset || settings->paraSpace() > kSpacingReset;
    for (int index = 0; index < table->GetStyleCount(); ++index) {
        // The reset comes before the restyle, or it would wipe the reader's values just written.
        // If only one spacing is kBookSpacing, both are reset and FlowRestyle puts the other one
        // back.
        if (reset)
            table->ResetStyle(index);
        FlowRestyle(table->GetStyle(index), *settings);
    }
    if (reset)
        table->ResetDefaultStyle();
    // The default style is not reached through the loop's indexes, so it gets the same reset and
    // restyle on its own.
    FlowRestyle(table->GetDefaultStyle(), *settings);
}

int CMKVELMFlow::RunLayout(const CMKDocPageData* pageData, Layout& layout, __EK_FLOWRENDERRESULT* result)
{
    // Callers take 0 as success. Without a story, *result is left untouched, so it must not be
    // read after a failure.
    IXEKStructureDoc* story = Story();
    if (story == nullptr)
        return EngineResult::kFailed;
    // The settings are written into the style table before each layout, so a change made by the
    // reader shows in the next page laid out without any notification.
    applyReflowProperty();
    __EK_BOX paint{};
    int width = 0, height = 0;
    const pf::CSize size = pageData != nullptr ? pageData->rcPage().size : pf::CSize();
    CMKDocEngineBuilder::getRenderPageSize(size, &paint, &width, &height, kMKDocTypeVELM);
    __EK_BITMAPBUFFER_DEV device{0, 0, 0, 0, kDefaultDpi, nullptr};
    CMKDocEngineBuilder::setBaseDevOption(&device, width, height, layout.pixels);
    // The dpi and the scale of 1.0 given here do not last: setBaseReflowRenderOption replaces both
    // on the next line, so it must run before the request is used.
    __EK_FLOWRENDEROPTION option = MakeRenderOption(&device, kDefaultDpi, paint, 1.0, false);
    setBaseReflowRenderOption(&option, paint, false);
    option.start = layout.start;
    option.direction = layout.direction;
    // Drawing and measuring share this path, so a page measured for a turn breaks by the same
    // request as the page drawn later.
    option.measureOnly = layout.pixels == nullptr;
    switch (layout.anchor) {
    case Layout::kTop:
        option.startCoordinate = paint.top;
        break;
    case Layout::kBottom:
        option.startCoordinate = paint.bottom;
        break;
    case Layout::kThird:
        // On a page 900 high the start position is placed at 300, leaving text before it in view.
        option.startCoordinate = size.height / 3;
        break;
    case Layout::kZero:
        option.startCoordinate = 0;
        break;
    }
    *result = {};
    return story->RenderPage(&option, result);
}

void CMKVELMFlow::FindPageNumber(CMKVELMDocPageData* pageData)
{
    // The number follows posStart, so call this only once the start is settled. When no page is
    // found, the data keeps the number it had.
    const int32_t page = getPageNumberFromReflowPos({pageData->posStart().nParaIndex, pageData->posStart().nElemIndex});
    if (page >= 0)
        pageData->setNPageNumber(page);
}

void CMKVELMFlow::TakeResult(CMKVELMDocPageData* pageData, const __EK_FLOWRENDERRESULT& r, bool keepStart)
{
    const CMKFlowRenderResult result{r.nRowCount,
                                     {r.posStart.nParaIndex, r.posStart.nElemIndex},
                                     {r.posEnd.nParaIndex, r.posEnd.nElemIndex},
                                     r.bPageBreak,
                                     r.bDocBegin,
                                     r.bDocEnd};
    // The stored result holds the start the layout reported even with keepStart; only the page
    // data's own posStart is spared. getAnnObjectsfromPage reads the stored result.
    pageData->setRenderResult(result);
    if (!keepStart)
        pageData->setPosStart(result.posStart);
    pageData->setPosEnd(result.posEnd);
}

int32_t CMKVELMFlow::getPageNumberFromReflowPos(const __EK_FLOWPOSITION& position)
{
    IXEKStructureDoc* story = Story();
    if (story == nullptr)
        return -1;
    // The engine call takes a pointer to a non-const position, so it gets a copy of the caller's.
    __EK_FLOWPOSITION at = position;
    int page = 1;
    __EK_POS area{};
    return story->GetPageOfPosition(&at, &page, &area) == 0 ? page : -1;
}

CMKPageBuffer CMKVELMFlow::getPageImageBytes(CMKDocPageData* pageData)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    if (Story() == nullptr)
        return {};
    int width = 0, height = 0;
    const pf::CSize size = pageData != nullptr ? pageData->rcPage().size : pf::CSize();
    CMKDocEngineBuilder::getRenderPageSize(size, nullptr, &width, &height, kMKDocTypeVELM);
    // The page's bytes are width x height x 4 in 64 bits; a page past what
    // an image may hold is a failed render, not a short buffer.
    CMKPageBuffer buffer = CMKPageBuffer::AllocateUncleared(width, height);
    if (!buffer)
        return {};
    // The buffer comes uncleared, so the background must cover it before any text is drawn.
    CMKDocEngineBuilder::paintSettingsBackground(buffer);
    Layout layout;
    if (flowData != nullptr)
        layout.start = {flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
    layout.pixels = buffer.Data();
    __EK_FLOWRENDERRESULT result{};
    if (RunLayout(pageData, layout, &result) != 0)
        return {};
    if (flowData != nullptr) {
        // The start is kept because drawing must not move the page: the entries in m_startBefore
        // are looked up by the exact start.
        TakeResult(flowData, result, true);
        FindPageNumber(flowData);
    }
    return buffer;
}

pf::CImage CMKVELMFlow::getPageImage(CMKDocPageData* pageData)
{
    CMKPageBuffer buffer = getPageImageBytes(pageData);
    if (!buffer)
        return {};
    // The size is read before the call below, since Release() empties the buffer and C++ does not
    // fix the order in which arguments are evaluated.
    const int width = buffer.Width(), height = buffer.Height();
    const CMKVELMRenderHold hold;
    return CMKDocEngineBuilder::generateBMPDatafromBytes(buffer.Release(), 0, 0, width, height);
}

std::shared_ptr<CMKDocPageData> CMKVELMFlow::getDocPageDatafrom(CMKDocPageData* pageData, int32_t action)
{
    const auto* flowData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    const std::optional<CMKFlowRenderResult> last = flowData != nullptr ? flowData->renderResult() : std::nullopt;
    Layout layout;
    switch (action) {
    case 0:
        // Besides a page known to begin the book, a start equal to the default position also
        // counts as the beginning, so a page that was never laid out can be refused too.
        if (flowData == nullptr || flowData->posStart() == CMKFlowPosition() || (last && last->bDocBegin))
            return nullptr;
        layout.start = {flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
        layout.anchor = Layout::kBottom;
        layout.direction = kDirectionBackward;
        break;
    case 1:
        if (flowData == nullptr || (last && last->bDocEnd))
            return nullptr;
        // posEnd lies just after the page's last element, so starting there neither repeats nor
        // skips text.
        layout.start = {flowData->posEnd().nParaIndex, flowData->posEnd().nElemIndex};
        break;
    case 2:
        if (flowData != nullptr)
            layout.start = {flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
        break;
    case 3:
        if (pageData != nullptr && Story() != nullptr)
            Story()->GetPositionOfPage(pageData->nPageNumber(), &layout.start);
        break;
    default:
        layout.anchor = Layout::kZero;
        break;
    }
    const CMKVELMRenderHold hold;
    // Taken once, so the lookup and both notes below use the same key.
    const std::vector<double> key = BreakKey(pageData);
    __EK_FLOWRENDERRESULT result{};
    bool laid = false;
    CMKFlowPosition before;
    // Back to a page a turn made: that page again, laid out from its start
    // (the breaks are the same under the same key).
    if (action == 0 && StartBefore(key, flowData->posStart(), &before)) {
        // Example: a page starting at (10, 0) ends at (14, 3), and turning forward notes (14, 3)
        // with (10, 0). Turning back from (14, 3) then lays out forwards from (10, 0), whereas a
        // backward layout could begin elsewhere. flowData cannot be null here, as action 0
        // returned above in that case.
        Layout again;
        again.start = {before.nParaIndex, before.nElemIndex};
        laid = RunLayout(pageData, again, &result) == 0;
    }
    // Reached with no remembered start, or when laying it out failed; RunLayout clears the result
    // again before this second try.
    if (!laid && RunLayout(pageData, layout, &result) != 0)
        return nullptr;
    std::shared_ptr<CMKVELMDocPageData> made = CMKVELMDocPageData::initWithPageData(pageData);
    TakeResult(made.get(), result, false);
    // The requested start replaces the reported one, so later lookups by this position still
    // match. The same holds for a remembered start below.
    if (action == 2)
        made->setPosStart({layout.start.nParaIndex, layout.start.nElemIndex});
    if (laid)
        made->setPosStart(before);
    // A page must not be noted as its own predecessor, or turning back would stay on it for good.
    if (action == 1 && flowData != nullptr && !(made->posStart() == flowData->posStart()))
        NoteStartBefore(key, made->posStart(), flowData->posStart());
    // Pages found by turning back are noted as well, so the same turn gives the same page next
    // time.
    if (action == 0 && !(made->posStart() == flowData->posStart()))
        NoteStartBefore(key, flowData->posStart(), made->posStart());
    FindPageNumber(made.get());
    return made;
}

std::vector<double> CMKVELMFlow::BreakKey(const CMKDocPageData* pageData) const
{
    // Text colour is left out because it moves no line. A new setting that changes the layout must
    // be added here, or turning back would use starts made under other breaks.
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const pf::CSize size = pageData != nullptr ? pageData->rcPage().size : pf::CSize();
    return {size.width,
            size.height,
            static_cast<double>(settings->nMarginX()),
            static_cast<double>(settings->nMarginY()),
            static_cast<double>(settings->appDPI()),
            dScale(),
            settings->lineSpace(),
            settings->paraSpace(),
            settings->firstLineIndent(),
            static_cast<double>(settings->textAlign()),
            static_cast<double>(settings->nHyphenationLanguage())};
}

bool CMKVELMFlow::StartBefore(const std::vector<double>& key, const CMKFlowPosition& start,
                              CMKFlowPosition* before) const
{
    // The entries of another key are ignored but not dropped, so going back to the earlier
    // settings before a new turn is noted makes them usable again.
    if (key != m_breakKey)
        return false;
    const auto it = m_startBefore.find({start.nParaIndex, start.nElemIndex});
    if (it == m_startBefore.end())
        return false;
    *before = it->second;
    return true;
}

void CMKVELMFlow::NoteStartBefore(const std::vector<double>& key, const CMKFlowPosition& start,
                                  const CMKFlowPosition& before)
{
    // The map serves one key at a time, because a start taken from another size or zoom would not
    // be a page start now.
    if (key != m_breakKey) {
        m_startBefore.clear();
        m_breakKey = key;
    }
    m_startBefore[{start.nParaIndex, start.nElemIndex}] = before;
}

void CMKVELMFlow::getPageImageByPoint(CMKDocPageData* pageData, pf::CPoint point)
{
    auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData);
    const CMKVELMRenderHold hold;
    IXEKStructureDoc* story = Story();
    if (flowData == nullptr || story == nullptr)
        return;
    Layout layout;
    // The point is looked up on the fixed page the data names. Nothing in the page data has
    // changed yet, so this return and the next leave the reader's place alone.
    if (story->GetPositionAtPoint(pageData->nPageNumber(), point.x, point.y, &layout.start) != 0)
        return;
    layout.anchor = Layout::kThird;
    __EK_FLOWRENDERRESULT result{};
    if (RunLayout(pageData, layout, &result) != 0)
        return;
    // The start is taken from the layout, since the position hit sits a third of the way down and
    // is not the top of the page. No pixels are drawn; the caller gets the new place through the
    // page data.
    TakeResult(flowData, result, false);
    FindPageNumber(flowData);
}

bool CMKVELMFlow::reRenderBeforeSelect(const CMKDocPageData* pageData)
{
    const auto* flowData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    if (flowData == nullptr)
        return false;
    // This hold ends on return, so a caller that goes on to question the structure document needs
    // its own hold around both steps.
    const CMKVELMRenderHold hold;
    Layout layout;
    layout.start = {flowData->posStart().nParaIndex, flowData->posStart().nElemIndex};
    __EK_FLOWRENDERRESULT result{};
    return RunLayout(pageData, layout, &result) == 0;
}

bool CMKVELMFlow::switchStrategy(CMKDocPageData* pageData)
{
    if (auto* flowData = dynamic_cast<CMKVELMDocPageData*>(pageData)) {
        const CMKVELMRenderHold hold;
        // The page keeps its place; only its number is brought into line with its start.
        FindPageNumber(flowData);
    }
    return true;
}

bool CMKVELMFlow::canPageNext(CMKDocPageData* pageData)
{
    const auto* flowData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    // A page with no layout result yet counts as turnable, so true is no promise:
    // getDocPageDatafrom may still return null.
    return flowData == nullptr || !flowData->renderResult() || !flowData->renderResult()->bDocEnd;
}

bool CMKVELMFlow::canPagePrevious(CMKDocPageData* pageData)
{
    const auto* flowData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    return flowData == nullptr || !flowData->renderResult() || !flowData->renderResult()->bDocBegin;
}

// Reflowed text fills whatever room it is given, so the view's size is the page size whatever the
// page or fit type.
pf::CSize CMKVELMFlow::getPageSizeToView(int32_t, const pf::CRect& rect, int32_t) { return rect.size; }

std::shared_ptr<CMKAnnotationObjects> CMKVELMFlow::getAnnObjectsfromPage(CMKDocPageData* pageData)
{
    const std::shared_ptr<CMKDataBase> database = CMKDataBase::sharedDatabase();
    if (database == nullptr)
        return nullptr;
    const auto* flowData = dynamic_cast<const CMKVELMDocPageData*>(pageData);
    const std::optional<CMKFlowRenderResult> r = flowData != nullptr ? flowData->renderResult() : std::nullopt;
    if (!r)
        return database->getAnnotationsfromRange(0, 0, 0, 0);
    // Positions are unsigned; the table counts in signed words, and the
    // page that ends the book runs to its end.
    const auto word = [](uint32_t v) { return static_cast<int32_t>(std::min<uint32_t>(v, INT32_MAX)); };
    // An end paragraph of -1 stands for the end of the book. Larger positions are capped instead
    // of wrapping: 3000000000 becomes 2147483647, which keeps -1 from arising by accident.
    return database->getAnnotationsfromRange(word(r->posStart.nParaIndex), word(r->posStart.nElemIndex),
                                             r->bDocEnd ? -1 : word(r->posEnd.nParaIndex), word(r->posEnd.nElemIndex));
}
