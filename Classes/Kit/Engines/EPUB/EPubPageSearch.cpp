// Search and text selection of the EPUB strategy.
#include "Classes/Kit/Core/DocEngineBuilder.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubPage.h"
#include "Classes/Kit/Engines/EPUB/EPubPageParts.h"
#include "Classes/Kit/Engines/EPUB/EPubSelectPage.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr char16_t kEllipsis[] = u"...";
// Must match the number of units in kEllipsis, because SnippetOf shifts the match by it.
constexpr int32_t kEllipsisLength = 3;

// UTF-16 units of the first count characters of text.
int32_t UnitsOf(std::wstring_view text, int32_t count)
{
    // A character above 0xFFFF becomes a surrogate pair in UTF-16 and counts as two, so three
    // characters with one such among them give 4. A count past the end stops with the text.
    int32_t units = 0;
    for (int32_t i = 0; i < count && static_cast<size_t>(i) < text.size(); ++i)
        units += static_cast<uint32_t>(text[static_cast<size_t>(i)]) > 0xFFFF ? 2 : 1;
    return units;
}

// The intersection of the page's application and physical boxes.
bool PageFrame(IXEKPage* page, __EK_BOX* frame)
{
    CDoubleRect application, physical;
    if (page->GetPageBox(1, &application) != 0 || page->GetPageBox(0, &physical) != 0)
        return false;
    *frame =
        CMKDocEngineBuilder::getBoxIntersect({application.left, application.top, application.right, application.bottom},
                                             {physical.left, physical.top, physical.right, physical.bottom});
    return true;
}

// The hit's text with its ellipses; the match's place in UTF-16 units.
void SnippetOf(const XEKSearchHit& hit, const pf::CValue& entry)
{
    const std::wstring_view context = hit.context != nullptr ? std::wstring_view(hit.context) : std::wstring_view();
    const int32_t size = static_cast<int32_t>(std::min<size_t>(context.size(), 0x7FFFFFFF));
    // Offsets from the engine are held inside the context so that substr and the tail sum below
    // stay in range: with 20 characters, a begin of 18 and a length of 5, the length becomes 2.
    const int32_t offset = std::clamp<int32_t>(hit.matchBegin, 0, size);
    const int32_t length = std::clamp<int32_t>(hit.matchLength, 0, size - offset);
    std::u16string text = pf::FromWide(context);
    int32_t begin = UnitsOf(context, offset);
    // Exactly as many characters before the match as were asked for is taken as a sign that the
    // text was cut there; fewer get no ellipsis. The dots in front move the match by their length,
    // while those at the end leave its place alone.
    if (hit.matchBegin == CMKEPubPage::kSearchContext) {
        text.insert(0, kEllipsis);
        begin += kEllipsisLength;
    }
    if (size - offset - length == CMKEPubPage::kSearchContext)
        text += kEllipsis;
    entry.Set(u"contentText", pf::CValue::Text(std::move(text)));
    entry.Set(u"matchbegin", pf::CValue::Integer(begin));
    entry.Set(u"matchlength", pf::CValue::Integer(UnitsOf(context.substr(static_cast<size_t>(offset)), length)));
}

} // namespace

// Turns the engine's hits on one held page into dictionaries with rectangles in the units of
// pageSize. An empty keyword, unreadable page boxes or no hits give an empty array. The caller
// keeps the page held throughout.
pf::CValue CMKEPubPage::SearchPage(IXEKPage* page, const std::wstring& keyword, int32_t chapter, int32_t pageNumber,
                                   pf::CSize pageSize)
{
    pf::CValue results = pf::CValue::Array();
    __EK_BOX frame;
    if (keyword.empty() || !PageFrame(page, &frame))
        return results;
    const float left = static_cast<float>(frame.left), top = static_cast<float>(frame.top);
    // Page units per unit of pageSize, the smaller ratio of the two: a frame of 600 by 800 and a
    // page size of 300 by 200 give 2 and 4, hence 2.
    float scale = static_cast<float>(std::min(std::fabs(frame.right - frame.left) / pageSize.width,
                                              std::fabs(frame.bottom - frame.top) / pageSize.height));
    // A page size of no area maps page units one to one.
    if (!std::isfinite(scale) || !(scale > 0))
        scale = 1;
    XEKSearchOptions options;
    options.keyword = keyword.c_str();
    // SnippetOf compares against this same constant to decide on ellipses, so the two have to
    // change together.
    options.contextLength = kSearchContext;
    XEKSearchHit* hits = nullptr;
    uint32_t count = 0;
    if (page->Search(&options, &hits, &count) != XEKSearchResult::kFound || hits == nullptr || count == 0) {
        page->FreeRecords();
        return results;
    }
    std::optional<std::u16string> title;
    if (docEngineDelegate() != nullptr)
        title = docEngineDelegate()->getCatalogTextByNumber(chapter);
    // One percent serves the whole page, since it tells the page's place in the book and not the
    // match's. The call gives a fraction, so 0.5 is written as "50.00".
    const float percent = getPercentOfChapter(chapter, pageNumber, getSizePercentOfChapter(chapter), pageSize) * 100.0f;
    char percentText[32];
    std::snprintf(percentText, sizeof percentText, "%.2f", static_cast<double>(percent));
    for (uint32_t i = 0; i < count; ++i) {
        const XEKSearchHit& hit = hits[i];
        pf::CValue entry = pf::CValue::Dictionary();
        if (title)
            entry.Set(u"catalogInfo", pf::CValue::Text(*title));
        pf::CValue rects = pf::CValue::Array();
        for (int32_t r = 0; hit.rectangles != nullptr && r < hit.rectangleCount; ++r) {
            const XEKTextBox& box = hit.rectangles[r];
            // Corners are taken relative to the frame, sizes are only scaled: with a frame
            // starting at 20 and a scale of 2, a box from 120 to 180 starts at 50 and is 30 wide.
            rects.Append(pf::CValue::Rect({(box.left - left) / scale, (box.top - top) / scale,
                                           (box.right - box.left) / scale, (box.bottom - box.top) / scale}));
        }
        entry.Set(u"rects", rects);
        SnippetOf(hit, entry);
        entry.Set(u"page", pf::CValue::TextUTF8(std::to_string(pageNumber)));
        entry.Set(u"chapter", pf::CValue::TextUTF8(std::to_string(chapter)));
        entry.Set(u"percent", pf::CValue::TextUTF8(percentText));
        results.Append(entry);
    }
    // The hits are read up to this point, so their records may be freed only after the loop.
    page->FreeRecords();
    return results;
}

// Searches one page per call and uses the dictionary as its cursor: it reads title, chapter and
// page, then writes where the next call goes on, or isEnd after the last page of the last chapter.
// A missing chapter or page starts at 1. A missing title or a chapter outside the book ends the
// search at once.
void CMKEPubPage::searchingFor(const pf::CValue& search)
{
    const pf::CValue title = search.Get(u"title");
    const pf::CValue chapterGiven = search.Get(u"chapter");
    const int64_t chapter = chapterGiven.IsNull() ? 1 : chapterGiven.AsInteger();
    if (_erkBook == nullptr || title.TextValue() == nullptr || chapter < 1 || chapter > nTotalNumber() ||
        _erkBook->GetChapter(static_cast<int32_t>(chapter)) == nullptr) {
        search.Set(u"isEnd", pf::CValue::Boolean(true));
        return;
    }
    const int32_t c = static_cast<int32_t>(chapter);
    const pf::CValue pageGiven = search.Get(u"page");
    if (pageGiven.IsNull())
        search.Set(u"page", pf::CValue::Integer(1));
    // The upper bound is one below the int32_t maximum so that p + 1 further down cannot overflow;
    // 0 and negative pages become 1.
    const int32_t p =
        pageGiven.IsNull() ? 1 : static_cast<int32_t>(std::clamp<int64_t>(pageGiven.AsInteger(), 1, 0x7FFFFFFE));
    // Has to be asked before the page is fetched, because the search itself may lay the chapter
    // out and the answer decides whether that layout is dropped at the end.
    const bool wasParsed = isChapterParsed(c);
    const pf::CSize pageSize = CMKSettingData::sharedSetting()->pageSize();
    const CHold hold(m_takesRenderLock);
    layoutPreamble(pageSize);
    pf::CValue results;
    {
        // The block gives the page back before the next page is looked up and before the chapter's
        // layout may be released.
        const CMKEPubHeldPage page(_erkBook, c, p, nullptr);
        // A page that cannot be held counts as the end of its chapter. This path writes no
        // searchResultsArray, so callers cannot take an array found there as this call's result.
        if (!page) {
            if (c == nTotalNumber()) {
                search.Set(u"isEnd", pf::CValue::Boolean(true));
            } else {
                search.Set(u"chapter", pf::CValue::Integer(c + 1));
                search.Set(u"page", pf::CValue::Integer(1));
            }
            return;
        }
        results = SearchPage(page.get(), pf::ToWide(*title.TextValue()), c, p, pageSize);
    }
    EPKPageInfo info;
    // Probes for a following page, and info.pageCount is read even when the probe fails. In a
    // chapter of 5 pages, page 5 finds no page 6, matches the count and moves the cursor to page 1
    // of the next chapter.
    const bool hasNext = static_cast<bool>(CMKEPubHeldPage(_erkBook, c, p + 1, &info));
    if (hasNext) {
        search.Set(u"page", pf::CValue::Integer(p + 1));
    } else if (p == info.pageCount) {
        // A chapter laid out for the search alone is dropped again.
        if (!wasParsed && !isChapterParsed(c))
            _erkBook->GetChapter(c)->ReleaseLayout(0);
        if (c == nTotalNumber()) {
            search.Set(u"isEnd", pf::CValue::Boolean(true));
        } else {
            search.Set(u"chapter", pf::CValue::Integer(c + 1));
            search.Set(u"page", pf::CValue::Integer(1));
        }
    } else {
        // The probe failed although the count does not name this page as the last. The cursor
        // still moves on, and if that page cannot be held next time, the branch above goes to the
        // next chapter.
        search.Set(u"page", pf::CValue::Integer(p + 1));
    }
    search.Set(u"searchResultsArray", results);
}

// Common path of all selections: it lays out and holds the page, measures its frame and passes
// both rectangles to CMKEPubSelectPage. Only kLine reads to; kWord reads from alone, and kAll
// reads neither point. For kLine start and end are not written, so its callers may pass null.
std::shared_ptr<CMKPageTextObject> CMKEPubPage::Select(CMKDocPageData* pageData, ESelect kind, pf::CPoint from,
                                                       pf::CPoint to, pf::CPoint* start, pf::CPoint* end)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return nullptr;
    const CHold hold(m_takesRenderLock);
    const int32_t c = epub->nPageNumber(), p = epub->nPageNumberOfChapter();
    layoutPreamble(epub->rcPage().size);
    // The chapter is entered before its page is fetched, so that the page number is looked up in a
    // chapter that has been gone into.
    if (!isChapterParsed(c))
        EnterChapter(c);
    EPKPageInfo info;
    const CMKEPubHeldPage page(_erkBook, c, p, &info);
    __EK_BOX frame;
    if (!page || !PageFrame(page.get(), &frame))
        return nullptr;
    const pf::CRect pageRect =
        pf::MakeRect(static_cast<float>(frame.left), static_cast<float>(frame.top),
                     static_cast<float>(frame.right - frame.left), static_cast<float>(frame.bottom - frame.top));
    const pf::CRect viewRect = epub->rcPage();
    CMKEPubSelectPage select(_erkBook, c);
    pf::CPoint outStart, outEnd;
    switch (kind) {
    case ESelect::kLine:
        return select.hitTestByLine(p, pageRect, viewRect, from, to, &outStart, &outEnd);
    case ESelect::kWord:
        return select.getWordByPointFixed(p, pageRect, viewRect, from, start, end);
    case ESelect::kAll:
        return select.getSelectAll(p, pageRect, viewRect, start, end);
    }
    return nullptr;
}

std::shared_ptr<CMKPageTextObject> CMKEPubPage::hitTestByLine(CMKDocPageData* pageData, pf::CPoint start,
                                                              pf::CPoint end)
{
    return Select(pageData, ESelect::kLine, start, end, nullptr, nullptr);
}

std::shared_ptr<CMKPageTextObject> CMKEPubPage::selectTextFromPageStart(CMKDocPageData* pageData, pf::CPoint end)
{
    return Select(pageData, ESelect::kLine, pf::CPoint{0, 0}, end, nullptr, nullptr);
}

std::shared_ptr<CMKPageTextObject> CMKEPubPage::selectTextToPageEnd(CMKDocPageData* pageData, pf::CPoint start)
{
    // Tested here because the page rectangle is read before Select gets to check pageData.
    if (pageData == nullptr)
        return nullptr;
    const pf::CRect& page = pageData->rcPage();
    return Select(pageData, ESelect::kLine, start,
                  pf::CPoint{page.origin.x + page.size.width, page.origin.y + page.size.height}, nullptr, nullptr);
}

std::shared_ptr<CMKPageTextObject> CMKEPubPage::getWordByPoint(CMKDocPageData* pageData, pf::CPoint point,
                                                               pf::CPoint* start, pf::CPoint* end, bool isSelectAll)
{
    // The point is passed twice only to fill the parameter list, as neither of these two kinds
    // reads the second one.
    return Select(pageData, isSelectAll ? ESelect::kAll : ESelect::kWord, point, point, start, end);
}
