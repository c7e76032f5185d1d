// Positions and percents of the EPUB strategy.
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubPage.h"
#include "Classes/Kit/Engines/EPUB/EPubPageParts.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A number of the position dictionary; absent when the key is missing or
// holds no number.
std::optional<double> NumberOf(const pf::CValue& position, std::u16string_view key)
{
    // Text goes through strtod, so a leading number is enough: "12abc" gives 12, while "abc"
    // consumes nothing and counts as absent. Infinite and NaN values count as absent too, which
    // lets callers compare and clamp the result without further tests.
    const pf::CValue value = position.Get(key);
    switch (value.Kind()) {
    case pf::EValueKind::kNull:
        return std::nullopt;
    case pf::EValueKind::kText: {
        const std::string text = value.AsUTF8();
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(parsed))
            return std::nullopt;
        return parsed;
    }
    default: {
        const double v = value.AsReal();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    }
}

// The cast drops the fraction, so 2.9 becomes 2. The clamp comes first because casting a double
// outside the int32_t range is undefined. NaN would pass through the clamp, so it has to be
// filtered out beforehand, as NumberOf does.
int32_t ClampedInt(double v) { return static_cast<int32_t>(std::clamp(v, -2147483647.0, 2147483647.0)); }

} // namespace

// Keys are the chapter numbers as decimal text: the sum of chapter 3 is found under "3".
pf::CValue CMKEPubPage::getPercentDic() const
{
    pf::CValue dictionary = pf::CValue::Dictionary();
    for (const auto& [chapter, sum] : m_chapterPercentDic)
        dictionary.Set(pf::FromUTF8(std::to_string(chapter)), pf::CValue::Real(sum));
    return dictionary;
}

// The chapter's own share of the book, not a running sum. A chapter that is missing or cannot tell
// its size has the share 0.
float CMKEPubPage::getSizePercentOfChapter(int32_t chapter)
{
    IEPKChapter* made = _erkBook != nullptr ? _erkBook->GetChapter(chapter) : nullptr;
    EPKChapterSizeInfo size;
    if (made == nullptr || made->GetSizeInfo(&size) != 0)
        return 0;
    return static_cast<float>(size.fraction);
}

// Adds up the chapters' shares until the running range holds percent. Both ends count, so a
// boundary goes to the earlier chapter: with shares 0.25, 0.5 and 0.25, percent 0.25 gives chapter
// 1 and 0.3 gives chapter 2. A chapter without a size is skipped and adds nothing. When rounding
// leaves the sum just below a percent of 1, the loop runs out and the last chapter is the answer.
int32_t CMKEPubPage::getChapterOfPercent(float percent)
{
    if (_erkBook == nullptr)
        return 1;
    float sum = 0;
    for (int32_t i = 1; i <= nTotalNumber(); ++i) {
        IEPKChapter* chapter = _erkBook->GetChapter(i);
        EPKChapterSizeInfo size;
        if (chapter == nullptr || chapter->GetSizeInfo(&size) != 0)
            continue;
        const float end = static_cast<float>(sum + size.fraction);
        if (sum <= percent && percent <= end)
            return i;
        sum = end;
    }
    return nTotalNumber();
}

__EKFLOWPOSITION CMKEPubPage::getFlowOfChapter(int32_t chapter, float share)
{
    IEPKChapter* made = _erkBook != nullptr ? _erkBook->GetChapter(chapter) : nullptr;
    if (made == nullptr)
        return {};
    const CHold hold(m_takesRenderLock);
    EPKPageInfo info;
    IXEKPage* page = made->GetPageAtPercent(static_cast<double>(share), &info);
    if (page == nullptr)
        return {};
    // The page was needed only to fill info, so it goes back to the chapter at once; the position
    // is returned by value and does not depend on it.
    made->ReleasePage(page);
    return info.position;
}

// Gives the share of the book that lies before the chapter, read from the running sum stored for
// its predecessor: chapter 5 reads entry 4. Chapter 1 has no predecessor and reads its own entry,
// so callers that need a start treat chapter 1 apart and take 0. The page plays no part in the
// result.
float CMKEPubPage::getPercentOfChapter(int32_t chapter, int32_t page, pf::CSize size)
{
    (void)page;
    if (_erkBook == nullptr)
        return 1.0f;
    const CHold hold(m_takesRenderLock);
    layoutPreamble(size);
    const auto found = m_chapterPercentDic.find(chapter <= 1 ? chapter : chapter - 1);
    return found != m_chapterPercentDic.end() ? found->second : 0.0f;
}

// Adds the start of the chapter to the part of its share already passed: with 0.4 before chapter
// 3, a share of 0.2 and a fraction of 0.5, the result is 0.4 + 0.5 * 0.2 = 0.5. The inner call
// takes the hold again, so CHold has to allow nesting on one thread. Failure gives 1, the same
// value as the end of the book.
float CMKEPubPage::getPercentOfChapter(int32_t chapter, const __EKFLOWPOSITION& flow, pf::CSize size)
{
    IEPKChapter* made = _erkBook != nullptr ? _erkBook->GetChapter(chapter) : nullptr;
    if (made == nullptr)
        return 1.0f;
    const CHold hold(m_takesRenderLock);
    layoutPreamble(size);
    EPKPageInfo info;
    if (!CMKEPubHeldPage(made, CMKEPubHeldPage::kAtPosition, flow, &info))
        return 1.0f;
    const double f = info.fraction;
    if (chapter == 1)
        return static_cast<float>(f * getSizePercentOfChapter(1));
    return static_cast<float>(getPercentOfChapter(chapter, 1, size) + f * getSizePercentOfChapter(chapter));
}

float CMKEPubPage::getPercentOfChapter(CMKDocPageData* pageData)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr)
        return 1.0f;
    return getPercentOfChapter(epub->nPageNumber(), epub->flowPos(), epub->rcPage().size);
}

// Same sum as for a flow position, but the page is looked up by its number and the caller brings
// the share, which must be that of this same chapter.
float CMKEPubPage::getPercentOfChapter(int32_t chapter, int32_t page, float chapterShare, pf::CSize size)
{
    if (_erkBook == nullptr || _erkBook->GetChapter(chapter) == nullptr)
        return 1.0f;
    const CHold hold(m_takesRenderLock);
    layoutPreamble(size);
    EPKPageInfo info;
    if (!CMKEPubHeldPage(_erkBook, chapter, page, &info))
        return 1.0f;
    const float within = static_cast<float>(chapterShare * info.fraction);
    return chapter != 1 ? within + getPercentOfChapter(chapter, 1, size) : within;
}

// Which entries count depends on percent. At 0 or absent, paragraph and element decide, or else
// the link tag. At exactly 1 the end of the book wins over everything else given. Otherwise a flow
// with a chapter or page comes first, then chapter and page alone, then the percent itself. A
// missing chapter returns before pageData is changed.
void CMKEPubPage::getDocPageDatafrom(CMKDocPageData* pageData, const pf::CValue& position)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (epub == nullptr || _erkBook == nullptr || position.IsNull())
        return;
    const CHold hold(m_takesRenderLock);
    const std::optional<double> percentGiven = NumberOf(position, u"percent");
    const float percent = static_cast<float>(percentGiven.value_or(0));
    const std::optional<double> chapterGiven = NumberOf(position, u"chapter");
    const std::optional<double> pageGiven = NumberOf(position, u"page");
    const std::optional<double> para = NumberOf(position, u"para");
    const std::optional<double> elem = NumberOf(position, u"elem");
    const bool hasFlow = para && elem;
    const bool hasPlace = chapterGiven || pageGiven;
    const int32_t chapterNumber = ClampedInt(chapterGiven.value_or(1));
    const int32_t pageNumber = ClampedInt(pageGiven.value_or(1));
    const pf::CSize size = epub->rcPage().size;
    layoutPreamble(size);

    int32_t used = chapterNumber;
    EPKPageInfo info;
    bool found = false;
    if (hasFlow && (percent == 0 || (percent != 1 && hasPlace))) {
        // getPositionfromData stores the chapter under "page" and writes no "chapter", so a
        // position it made is read back here with "page" as the chapter number.
        used = chapterGiven ? chapterNumber : pageNumber;
        IEPKChapter* chapter = _erkBook->GetChapter(used);
        if (chapter == nullptr)
            return;
        const __EKFLOWPOSITION flow{ClampedInt(*para), ClampedInt(*elem)};
        found = static_cast<bool>(CMKEPubHeldPage(chapter, CMKEPubHeldPage::kAtPosition, flow, &info));
    } else if (percent == 0) {
        IEPKChapter* chapter = _erkBook->GetChapter(used);
        if (chapter == nullptr)
            return;
        const pf::CValue tag = position.Get(u"tag");
        // Set ahead of the lookup, so that page 1 stands when nothing is found; a hit overwrites
        // it below.
        if (tag.IsNull())
            epub->setNPageNumberOfChapter(1);
        const std::wstring anchor = tag.TextValue() != nullptr ? pf::ToWide(*tag.TextValue()) : std::wstring();
        found = static_cast<bool>(CMKEPubHeldPage(chapter, CMKEPubHeldPage::kAtLink, anchor.c_str(), &info));
    } else if (percent != 1 && hasPlace) {
        if (_erkBook->GetChapter(used) == nullptr)
            return;
        // In this branch "page" is a page within the chapter. The number asked for is stored
        // rather than the one in info, and found stays false so that the common step below does
        // not replace it. A failed lookup leaves page and flow as they were, though the chapter is
        // still set.
        if (CMKEPubHeldPage(_erkBook, used, pageNumber, &info)) {
            epub->setFlowPos(info.position);
            epub->setNPageNumberOfChapter(pageNumber);
        }
    } else {
        used = getChapterOfPercent(percent);
        IEPKChapter* chapter = _erkBook->GetChapter(used);
        if (chapter == nullptr)
            return;
        if (percent >= 1) {
            // The end of the book is its last page (the one the percent 1
            // of a position names), not the page its last paragraph starts on.
            found = static_cast<bool>(CMKEPubHeldPage(_erkBook, used, -1, &info));
            if (found && info.pageCount > 0)
                info.pageNumber = info.pageCount;
        } else {
            // The reverse of getPercentOfChapter: with 0.4 before the chapter and a share of 0.2,
            // percent 0.5 lies (0.5 - 0.4) / 0.2 = 0.5 into it. The clamp catches rounding at the
            // chapter's edges, and a share of 0 leads to the chapter's start instead of a division
            // by zero.
            const float start = used == 1 ? 0.0f : getPercentOfChapter(used, pageNumber, size);
            const float share = getSizePercentOfChapter(used);
            const float within = share > 0 ? std::clamp((percent - start) / share, 0.0f, 1.0f) : 0.0f;
            const __EKFLOWPOSITION flow = getFlowOfChapter(used, within);
            found = static_cast<bool>(CMKEPubHeldPage(chapter, CMKEPubHeldPage::kAtPosition, flow, &info));
        }
    }
    if (found) {
        epub->setNPageNumberOfChapter(info.pageNumber);
        epub->setFlowPos(info.position);
    }
    epub->setNPageNumber(used);
}

// Returns a pointer to the caller's own list, which must therefore outlive it. A usable list has
// one entry per chapter, the book-wide number of that chapter's last page, so entries do not fall
// and the last one is the book's total. An empty list or one that begins with -1 is passed over
// without the warning.
const std::vector<int64_t>* CMKEPubPage::usableBreakList(const std::vector<int64_t>& list)
{
    const std::vector<int64_t>* info = &list;
    if (info->empty() || info->front() == -1)
        return nullptr;
    // A list made for another edition of the file (or for nothing real)
    // does not number this book's pages: it is left aside, said once.
    const bool fits = static_cast<int64_t>(info->size()) == nTotalNumber() && info->back() > 0 &&
                      std::is_sorted(info->begin(), info->end()) && info->front() >= 0;
    if (fits)
        return info;
    if (!m_breakListReported) {
        m_breakListReported = true;
        pf::Log(pf::ELogLevel::kWarning, "the page-break list (" + std::to_string(info->size()) +
                                             " entries) does not fit this book of " + std::to_string(nTotalNumber()) +
                                             " chapters: no book-wide page numbers");
    }
    return nullptr;
}

bool CMKEPubPage::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    auto* epub = dynamic_cast<CMKEPubDocPageData*>(pageData);
    if (nTotalNumber() < 1 || epub == nullptr)
        return false;
    const std::optional<std::vector<int64_t>> held = CMKSettingData::sharedSetting()->pagesBreakInfo();
    const int32_t c = epub->nPageNumber(), p = epub->nPageNumberOfChapter();
    int64_t total = 0, current = 0;
    float percent = 0;
    if (const std::vector<int64_t>* info = held ? usableBreakList(*held) : nullptr) {
        total = info->back();
        if (c <= 1) {
            current = p;
            percent = p == 1 ? 0.0f : static_cast<float>(p) / static_cast<float>(total);
        } else {
            const size_t index = static_cast<size_t>(std::min<int64_t>(c, static_cast<int64_t>(info->size())));
            // The entry of the chapter before is the number of pages ahead of this one. With the
            // list {10, 25, 40}, page 3 of chapter 2 is 10 + 3 = 13 and gives 13 / 40 = 0.325,
            // while page 15 of chapter 3 reaches 40 and gives exactly 1.
            current = (*info)[index - 2] + p;
            percent = c == static_cast<int64_t>(info->size()) && current == (*info)[index - 1]
                          ? 1.0f
                          : static_cast<float>(current) / static_cast<float>(total);
        }
    } else if (!canPagePrevious(epub)) {
        // Without a usable list the total and the current number stay 0 and only the percent is
        // worked out. The start is tested before the end, so a book of a single page reads 0 and
        // not 1.
        percent = 0;
    } else if (!canPageNext(epub)) {
        percent = 1.0f;
    } else {
        percent = getPercentOfChapter(c, p, getSizePercentOfChapter(c), epub->rcPage().size);
    }
    position.Set(u"para", pf::CValue::Integer(epub->flowPos().lMainIndex));
    position.Set(u"elem", pf::CValue::Integer(epub->flowPos().lSubIndex));
    position.Set(u"totalNumber", pf::CValue::Integer(total));
    position.Set(u"currentPageNumber", pf::CValue::Integer(current));
    position.Set(u"percent", pf::CValue::Real(percent));
    position.Set(u"page", pf::CValue::Integer(c));
    return true;
}
