// The page's text queries: the text page built by a text run, and the
// plain records made from it (the whole text, a selection's rectangles and
// text, a search's matches).
#include <cmath>
#include <new>

#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Resource/ResourceCache.h"

namespace {

constexpr int kContentOrderText = 1;
constexpr int kVisibleBoxText = 2;

int32_t RoundHalfAway(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(std::lround(value));
}

// A selection span starts a new line when it lies lower (or, for any other
// direction than rightward, further along x) by more than three quarters of
// its own size.
bool StartsNewLine(const CDPKTextSpan& previous, const CDPKTextSpan& span)
{
    if (span.rotation == kDPKTextRightward) {
        const double height = std::fabs(span.rect[1] - span.rect[3]);
        return std::fabs(previous.rect[3] - span.rect[3]) > 0.75 * height;
    }
    const double width = std::fabs(span.rect[2] - span.rect[0]);
    return std::fabs(previous.rect[2] - span.rect[2]) > 0.75 * width;
}

} // namespace

CDPKTextPage* CDPKPage::GetTextPage()
{
    if (m_textPage != nullptr)
        return m_textPage.get();
    auto page = std::unique_ptr<CDPKTextPage>(new (std::nothrow) CDPKTextPage(this));
    if (page == nullptr)
        return nullptr;
    page->Reset();
    // The visible size is (0, H, W, 0) in page points; text y runs from -H
    // at the bottom to 0 at the top.
    DPKRect box;
    if (GetBox(kDPKBoxVisibleSize, &box) != 0)
        page->Store().SetVisibleArea(box.left, -box.top, box.right, box.bottom);
    if (m_sharedResources != nullptr)
        m_sharedResources->BeginFontUse();
    m_interpreter.SetTextPage(page.get());
    const int result = Interpret(DPK_MODE_TEXT);
    m_interpreter.SetTextPage(nullptr);
    if (result == 0)
        return nullptr;
    page->Build();
    m_textPage = std::move(page);
    // The document would otherwise hold every font a text run over a whole
    // book meets, with its program. The fonts this page used stay, as the
    // next page most likely uses them again (reading a large program for
    // every page costs far more than the text); the others go, and live on
    // only where something still holds them.
    if (m_sharedResources != nullptr)
        m_sharedResources->ReleaseFontsNotUsed();
    return m_textPage.get();
}

CDPKTextPage* CDPKPage::GetTextAnalysis() { return GetTextPage(); }

int CDPKPage::GetTextSpan(const wchar_t** text, int* length, int lineFeeds, int kind)
{
    CDPKTextPage* page = GetTextPage();
    if (page == nullptr)
        return 0;
    CWideString result;
    if (kind == kContentOrderText) {
        page->Store().GetContentText(lineFeeds, result);
    } else if (kind == kVisibleBoxText) {
        // The visible size is (0, H, W, 0) in page points; text y runs from
        // -H at the bottom to 0 at the top.
        DPKRect box;
        if (GetBox(kDPKBoxVisibleSize, &box) != 0)
            page->Store().GetTextInRect(box.left, -box.top, box.right, box.bottom, result);
    }
    m_textBuffer.Swap(result);
    if (text != nullptr)
        *text = m_textBuffer.GetString();
    if (length != nullptr)
        *length = m_textBuffer.GetLength();
    return 1;
}

int CDPKPage::SelectText(int x1, int y1, int x2, int y2, int mode, int, __DPK_IRECT** rects, int* count,
                         const wchar_t** text, int* length)
{
    if (rects != nullptr)
        *rects = nullptr;
    if (count != nullptr)
        *count = 0;
    if (text != nullptr)
        *text = nullptr;
    if (length != nullptr)
        *length = 0;
    CDPKTextPage* page = GetTextPage();
    if (page == nullptr)
        return 0;
    const CDPKTextSpanList* list = page->Store().SelectText(x1, y1, x2, y2, mode);
    const int spans = list != nullptr ? list->GetCount() : 0;
    if (count != nullptr)
        *count = spans;
    if (spans == 0)
        return 0;
    std::vector<__DPK_IRECT> boxes;
    CWideString joined;
    try {
        boxes.reserve(static_cast<size_t>(spans));
        const CDPKTextSpan* previous = nullptr;
        for (int i = 0; i < spans; ++i) {
            const CDPKTextSpan& span = *list->GetAt(i);
            // The span's rectangle is read as left, top, right, bottom.
            boxes.push_back({RoundHalfAway(span.rect[0]), RoundHalfAway(span.rect[3]), RoundHalfAway(span.rect[2]),
                             RoundHalfAway(span.rect[1])});
            if (previous != nullptr && StartsNewLine(*previous, span))
                joined += L'\n';
            joined += span.text;
            previous = &span;
        }
    } catch (const std::bad_alloc&) {
        if (count != nullptr)
            *count = 0;
        return 0;
    }
    m_rectBuffer = std::move(boxes);
    m_textBuffer = joined;
    if (rects != nullptr)
        *rects = m_rectBuffer.data();
    if (text != nullptr)
        *text = m_textBuffer.GetString();
    if (length != nullptr)
        *length = m_textBuffer.GetLength();
    return 1;
}

int CDPKPage::FindText(const __DPK_SEARCHOPTION* options, __DPK_SEARCHRESULT** results, int* count)
{
    m_searchResults.clear();
    m_searchRects.clear();
    m_searchTexts.clear();
    if (results != nullptr)
        *results = nullptr;
    if (count != nullptr)
        *count = 0;
    CDPKTextPage* page = GetTextPage();
    if (page == nullptr)
        return 2;
    if (options == nullptr || options->pattern == nullptr)
        return 0;
    DPKTextSearchOptions search;
    search.caseSensitive = options->caseSensitive != 0;
    search.wholeWord = options->wholeWord != 0;
    search.splitWords = options->splitWords != 0;
    search.context = options->context;
    std::vector<DPKTextMatch> matches;
    const int status = page->CollectMatches(CWideString(options->pattern), search, matches);
    if (status == 0)
        return 0;
    try {
        m_searchRects.reserve(matches.size());
        m_searchTexts.reserve(matches.size());
        m_searchResults.reserve(matches.size());
        for (const DPKTextMatch& match : matches) {
            std::vector<DPKRect>& rects = m_searchRects.emplace_back();
            rects.reserve(match.rects.size());
            for (const auto& r : match.rects)
                rects.push_back(DPKRect{r[0], r[1], r[2], r[3]});
            const CWideString& text = m_searchTexts.emplace_back(match.text);
            __DPK_SEARCHRESULT result;
            result.rects = rects.data();
            result.rectCount = static_cast<int32_t>(rects.size());
            result.text = text.GetString();
            result.matchOffset = match.matchOffset;
            result.matchLength = match.matchLength;
            m_searchResults.push_back(result);
        }
    } catch (const std::bad_alloc&) {
        m_searchResults.clear();
        m_searchRects.clear();
        m_searchTexts.clear();
        return 0;
    }
    if (results != nullptr)
        *results = m_searchResults.empty() ? nullptr : m_searchResults.data();
    if (count != nullptr)
        *count = static_cast<int>(m_searchResults.size());
    return m_searchResults.empty() ? 2 : 1;
}
