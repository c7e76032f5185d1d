// The document controller's positions, bookmarks, page breaks and the
// uncropped page images of the crop editor.
#include "Classes/Kit/Controller/DocController.h"

#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Views/ReadingFixedDocView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"

#include <algorithm>

namespace {

// Passed to PerformAfter with the controller's address to label the delayed highlight call.
constexpr const char* kHighlightKey = "highlightPosition";
// How long a found position waits for the jump's draw to be on screen.
constexpr double kHighlightDelay = 1.0;

// The application's wording for a page no table-of-contents entry covers;
// "" when its string table has none.
std::u16string NoTitle()
{
    const std::u16string key = u"STRING_NO_TITLE";
    // A lookup that finds nothing may hand back the key itself. That is treated as no text, so the
    // raw key never becomes a bookmark's title.
    std::u16string text = pf::CBundle::Main().LocalizedString(key, u"");
    return text == key ? std::u16string() : text;
}

} // namespace

// Gives the paragraph and element that identify a bookmark along with its page. Adding, deleting
// and the hasBookMark test must all use these values, or a bookmark would not be found again.
void CMKDocController::CurrentIndexes(CMKDocEngine& engine, int64_t* para, int64_t* elem)
{
    *para = 0;
    *elem = 0;
    if (!_currentDocPageData)
        return;
    // In the fixed layout a VELM page is identified by its number alone, so both indexes stay 0.
    // gotoPosition relies on this when it opens such a bookmark.
    if (engine.docType() == kMKDocVELM && engine.getCurrentStrategy() == kMKStrategyFixed)
        return;
    *para = engine.getReflowParaIndex(_currentDocPageData.get());
    *elem = engine.getReflowElemIndex(_currentDocPageData.get());
}

void CMKDocController::gotoPosition(const pf::CValue& given)
{
    const auto engine = Engine();
    if (!engine)
        return;
    // An open book always shows a page: a position that names nothing
    // (another type, a damaged history) opens the first page when none is
    // shown yet, and is ignored once one is.
    const bool named = given.Kind() == pf::EValueKind::kDictionary;
    if (!named && _currentDocPageData)
        return;
    const pf::CValue position = named ? given : pf::CValue::Dictionary();
    // The scale is applied before any page data is made or the position is resolved, so both use
    // the layout it produces.
    const pf::CValue scale = position.Get(u"flowScale");
    if (!scale.IsNull())
        engine->setFlowScale(static_cast<float>(scale.AsReal()));
    if (engine->docType() == kMKDocTXT)
        engine->updateBookSettings();
    if (!_currentDocPageData)
        setCurrentPageData();
    if (!_currentDocPageData)
        return;
    pf::CValue target = position;
    if (position.Get(u"bookMark").AsBool()) {
        // The clamp comes before the narrowing cast. A page number of 5000000000 becomes
        // 2147483647, where the cast alone would wrap it to 705032704.
        const int64_t page =
            static_cast<int32_t>(std::clamp<int64_t>(position.Get(u"pageNo").AsInteger(), INT32_MIN, INT32_MAX));
        const int64_t para = position.Get(u"paraIndex").AsInteger();
        const int64_t elem = position.Get(u"elemIndex").AsInteger();
        // The bookmark is translated into a new dictionary, which leaves the caller's record
        // unchanged.
        target = pf::CValue::Dictionary();
        switch (engine->docType()) {
        case kMKDocTXT:
            // A plain-text bookmark keeps its text offset as its paragraph.
            target.Set(u"startOffset", pf::CValue::Integer(para));
            break;
        case kMKDocVELM:
            // A pair of zeros is what CurrentIndexes records in the fixed layout. Such a bookmark
            // opened in reflow is therefore found by its page instead of being sent to the start
            // of the text.
            if (engine->getCurrentStrategy() == kMKStrategyReflow && (para != 0 || elem != 0)) {
                target.Set(u"para", pf::CValue::Integer(para));
                target.Set(u"elem", pf::CValue::Integer(elem));
            }
            target.Set(u"page", pf::CValue::Integer(page));
            break;
        default:
            target.Set(u"para", pf::CValue::Integer(para));
            target.Set(u"elem", pf::CValue::Integer(elem));
            target.Set(u"page", pf::CValue::Integer(page));
            break;
        }
    }
    // The engine moves the current page data in place, and the code below then corrects its page
    // number.
    engine->gotoPosition(_currentDocPageData.get(), target);
    // A history file may name a page the book does not have: a fixed page
    // out of range shows the nearest one rather than nothing.
    // Reflowed pages are counted by their layout: only the first bound is
    // known there.
    const int64_t total = engine->getCurrentStrategy() == kMKStrategyFixed && engine->totalPageNumber() > 0
                              ? int64_t(engine->totalPageNumber())
                              : int64_t(INT32_MAX);
    {
        // In a fixed book of 300 pages, page 0 becomes 1 and page 450 becomes 300. In reflow only
        // the lower bound applies, so 450 stays as it is.
        const int64_t page = std::clamp<int64_t>(_currentDocPageData->nPageNumber(), 1, total);
        if (page != _currentDocPageData->nPageNumber()) {
            _currentDocPageData->setNPageNumber(static_cast<int32_t>(page));
            // If no page data can be placed for the corrected number, the old object is kept with
            // that number set.
            if (auto placed = resetCurrentPageDatafrom(_currentDocPageData))
                _currentDocPageData = std::move(placed);
        }
    }
    // The selection and the cached pages belong to the place being left, so both go before the new
    // page is drawn.
    removeSelections();
    if (const auto view = ActiveView())
        view->clearCachePages();
    drawPageImage();
}

void CMKDocController::getCurrentPosition(const pf::CValue& position)
{
    const auto engine = Engine();
    if (!engine || position.Kind() != pf::EValueKind::kDictionary)
        return;
    if (!_currentDocPageData)
        setCurrentPageData();
    if (!_currentDocPageData)
        return;
    // The engine fills the caller's dictionary, and the bookmark flag is then added to it using
    // the same page, paragraph and element that addBookMark records.
    engine->getPositionfromData(_currentDocPageData.get(), position);
    int64_t para = 0, elem = 0;
    CurrentIndexes(*engine, &para, &elem);
    position.Set(u"hasBookMark",
                 pf::CValue::Boolean(engine->hasBookMark(_currentDocPageData->nPageNumber(), para, elem)));
}

void CMKDocController::getPosfromPercent(float percent, const pf::CValue& position)
{
    const auto engine = Engine();
    if (!engine || position.Kind() != pf::EValueKind::kDictionary)
        return;
    // The page data is prepared if it is missing, but a failure does not stop the call: the engine
    // is not passed that data here.
    if (!_currentDocPageData)
        setCurrentPageData();
    engine->getPosfromPercent(percent, position);
}

void CMKDocController::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    const auto engine = Engine();
    if (!engine || position.Kind() != pf::EValueKind::kDictionary)
        return;
    if (!_currentDocPageData)
        setCurrentPageData();
    engine->getPosfromPagesInfo(pages, position);
}

void CMKDocController::highlightPosition(const pf::CValue& position)
{
    if (!_currentDocPageData || position.Kind() != pf::EValueKind::kDictionary)
        return;
    // The list holds the current page first and, in a spread, the page of the second view. It is
    // added to the caller's own dictionary under "PageDatas".
    pf::CValue pages = pf::CValue::Array();
    pages.Append(pf::CValue::Object(_currentDocPageData));
    if (const auto view = ActiveView()) {
        CMKDocPageView* second = view->getImageViewSecond();
        if (second && second->docPageData())
            pages.Append(pf::CValue::Object(second->docPageData()));
    }
    position.Set(u"PageDatas", pages);
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (!loop)
        return;
    // The pending call holds only a weak pointer, so it does not keep a closed controller alive.
    // If the controller is gone after the delay, nothing is marked.
    std::weak_ptr<CMKDocController> weak = weak_from_this();
    loop->PerformAfter(
        kHighlightDelay, this, kHighlightKey,
        [weak, position] {
            if (const auto self = weak.lock())
                self->markPosition(position);
        },
        weak_from_this());
}

// Stores a bookmark for the current page and returns its record, or an empty value when there is
// no engine or no page.
pf::CValue CMKDocController::addBookMark()
{
    const auto engine = Engine();
    if (!engine)
        return {};
    if (!_currentDocPageData)
        setCurrentPageData();
    if (!_currentDocPageData)
        return {};
    // The title comes from the engine's content for this page. When that is missing or empty the
    // application's wording is used, so the record has a title entry in either case, if perhaps an
    // empty one.
    std::optional<std::u16string> title = engine->getBookMarkContentfromPage(_currentDocPageData.get());
    if (!title || title->empty())
        title = NoTitle();
    int64_t para = 0, elem = 0;
    CurrentIndexes(*engine, &para, &elem);
    pf::CValue record = pf::CValue::Dictionary();
    record.Set(u"date", pf::CValue::Date(pf::ProcessClock().DateNow()));
    record.Set(u"title", pf::CValue::Text(*title));
    record.Set(u"pageNo", pf::CValue::Integer(_currentDocPageData->nPageNumber()));
    record.Set(u"isReflow", pf::CValue::Boolean(getDocStrategy() == kMKStrategyReflow));
    // For plain text this value is read back as the start offset when gotoPosition opens the
    // bookmark.
    record.Set(u"paraIndex", pf::CValue::Integer(para));
    record.Set(u"elemIndex", pf::CValue::Integer(elem));
    engine->addBookMark(record);
    return record;
}

// A stored record has six entries and a failed call returns a value with none, so the count tells
// them apart.
bool CMKDocController::addBookMarkWhenReading() { return addBookMark().Count() > 0; }

void CMKDocController::deleteBookMark(int index)
{
    const auto engine = Engine();
    if (!engine)
        return;
    // An index of -1 asks for the bookmark at the current page. Any other value is handled here
    // and returns, with values below -1 ignored.
    if (index != -1) {
        // No bookmark has a negative index.
        if (index >= 0)
            engine->deleteBookMark(static_cast<size_t>(index));
        return;
    }
    if (!_currentDocPageData)
        setCurrentPageData();
    if (!_currentDocPageData)
        return;
    int64_t para = 0, elem = 0;
    CurrentIndexes(*engine, &para, &elem);
    engine->deleteBookMark(static_cast<int64_t>(_currentDocPageData->nPageNumber()), para, elem);
}

void CMKDocController::startProcessPagesBreak()
{
    const auto engine = Engine();
    const auto settings = CMKSettingData::sharedSetting();
    if (!engine || !settings || isClosing())
        return;
    // Only EPUB and plain-text books are paginated this way, and only when the settings allow it.
    if ((engine->docType() != kMKDocEPUB && engine->docType() != kMKDocTXT) || !settings->bEnablePagesBreak())
        return;
    // The old result is cleared before the thread starts, so that it cannot be taken for the new
    // one or overwrite it.
    settings->setPagesBreakInfo(std::nullopt);
    // The page data is made here, on the calling thread. The thread's function holds its own
    // references to the engine and the argument, so both stay alive while it runs.
    const auto data = getResetPageData();
    const pf::CValue argument = pf::CValue::Object(data);
    // The engine paginates on its own second instance and reports through
    // its delegate; a close waits for it.
    pf::DetachThread([engine, argument] { engine->getPagesBreak(argument); });
}

pf::CImage CMKDocController::getPageImage(int page, pf::CSize size)
{
    const auto engine = Engine();
    if (!engine)
        return {};
    // The crop editor shows the whole page: crops stay off until the
    // application sets them again.
    engine->setCropsInfo(nullptr);
    // Page data is made for the document's format. If there is none for it, a plain one is used so
    // that the engine still gets the page number and rectangles below.
    std::shared_ptr<CMKDocPageData> data = CMKDocPageData::sharedWithDocFormat(engine->docType(), size);
    if (!data)
        data = std::make_shared<CMKDocPageData>();
    const pf::CRect rect = pf::MakeRect(0, 0, size.width, size.height);
    data->setNPageNumber(page);
    // Part and page are set to the same full rectangle, from the origin to the requested size, so
    // the image shows the page uncut.
    data->setRcPart(rect);
    data->setRcPage(rect);
    return engine->getPageImage(data.get());
}

pf::CRect CMKDocController::getPageRect(int page, int cropsType)
{
    const auto engine = Engine();
    return engine ? engine->getPageRect(page, cropsType) : pf::CRect{};
}

// Passing null turns the crops off, as getPageImage does before it draws.
void CMKDocController::setCropsInfo(CMKBookCropsInfo* info)
{
    if (const auto engine = Engine())
        engine->setCropsInfo(info);
}
