/*
 * Keeps one list of page breaks for each key in kKeys and carries the lists to and from versioned
 * JSON text. ReadFile loads the text and Parse checks it, turning an unusable list into the lone
 * kNotPaginated entry that also marks a key as not yet paginated. For an EPUB a list holds running
 * page totals by chapter; otherwise it holds the place where each page starts. ShownPage reads
 * either kind to turn a stored place into a page number counted from 1.
 */
#include "Classes/BookManager/Library/PageBreakCache.h"

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/JsonCodec.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Cache files are a few hundred kilobytes at most (a TXT book of 100,000
// pages); nesting beyond the document's own two levels is not a cache.
constexpr int kDeepestCache = 4;
// A cache file is a few hundred kilobytes even for a long TXT book; a larger
// one is not ours.
constexpr size_t kLargestCacheFile = 16u << 20;

// Static, so that Breaks can return a reference to it for an unknown key.
const std::vector<int64_t>& NotPaginated()
{
    static const std::vector<int64_t> none{CPageBreakCache::kNotPaginated};
    return none;
}

// The array as breaks the kit may page by, else [-1].
std::vector<int64_t> CheckedBreaks(const pf::CValue& array, bool epub)
{
    if (array.Kind() != pf::EValueKind::kArray || array.Count() == 0)
        return NotPaginated();
    std::vector<int64_t> breaks;
    breaks.reserve(array.Count());
    for (size_t i = 0; i < array.Count(); ++i) {
        const pf::CValue item = array.At(i);
        // An unsigned value above INT64_MAX has no int64_t equivalent, so it rejects the whole
        // list.
        if (item.Kind() != pf::EValueKind::kInteger || (item.IsUnsigned() && item.AsUnsigned() > INT64_MAX))
            return NotPaginated();
        breaks.push_back(item.AsInteger());
    }
    if (breaks.size() == 1 && breaks[0] == CPageBreakCache::kNotPaginated)
        return breaks;
    for (size_t i = 0; i < breaks.size(); ++i) {
        // Running totals may repeat but not fall: {3, 8, 8} passes, while {3, 2} is refused.
        if (breaks[i] < 0 || (epub && i > 0 && breaks[i] < breaks[i - 1]))
            return NotPaginated();
    }
    return breaks;
}

} // namespace

CPageBreakCache::CPageBreakCache() { Reset(); }

void CPageBreakCache::Reset()
{
    for (auto& breaks : m_breaks)
        breaks = NotPaginated();
}

// The index found here is also the key's position in m_breaks, so both must keep the same order.
std::optional<size_t> CPageBreakCache::IndexOf(std::u16string_view key)
{
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (kKeys[i] == key)
            return i;
    }
    return std::nullopt;
}

// Malformed JSON, another version or a missing pageBreaks dictionary rejects the whole cache.
std::optional<CPageBreakCache> CPageBreakCache::Parse(std::string_view text, bool epub)
{
    pf::CValue root;
    if (pf::ReadJson(text, root, kDeepestCache) != 0 || root.Kind() != pf::EValueKind::kDictionary)
        return std::nullopt;
    const pf::CValue version = root.Get(u"version");
    const pf::CValue pages = root.Get(u"pageBreaks");
    if (version.Kind() != pf::EValueKind::kText || version.AsUTF8() != kVersion ||
        pages.Kind() != pf::EValueKind::kDictionary)
        return std::nullopt;
    CPageBreakCache cache;
    // A bad list costs only its own key; the other keys keep theirs.
    for (size_t i = 0; i < kKeys.size(); ++i)
        cache.m_breaks[i] = CheckedBreaks(pages.Get(kKeys[i]), epub);
    return cache;
}

std::optional<CPageBreakCache> CPageBreakCache::ReadFile(const std::string& path, bool epub)
{
    std::string text;
    if (pf::ReadWholeFile(path, kLargestCacheFile, text) != 0)
        return std::nullopt;
    return Parse(text, epub);
}

// Only the part of the book's path after its last slash enters the result; a path without a slash
// is used whole.
std::string CPageBreakCache::BookFolder(const std::string& libraryPath, const std::u16string& bookPath,
                                        int32_t classifier)
{
    const size_t slash = bookPath.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? bookPath : bookPath.substr(slash + 1);
    return libraryPath + "/UserData/PagesBreak/" + (classifier != 0 ? "Caches" : "LocalBooks") + "/" + pf::ToUTF8(name);
}

std::optional<int64_t> CPageBreakCache::ShownPage(const std::vector<int64_t>& breaks, bool epub, int64_t storedPage,
                                                  double progress)
{
    if (!IsPaginated(breaks))
        return std::nullopt;
    // With starts {0, 500, 900}, place 500 gives page 2; a place before the first start still
    // gives page 1.
    if (!epub) {
        // The page whose start is the last at or before the place.
        const auto after = std::upper_bound(breaks.begin(), breaks.end(), storedPage);
        return std::max<int64_t>(after - breaks.begin(), 1);
    }
    // The running totals: the chapter's pages lie after the one before.
    const int64_t total = breaks.back();
    if (total < 1)
        return std::nullopt;
    // For an EPUB the stored page is a chapter number counted from 1, held within the list.
    const size_t chapter = static_cast<size_t>(std::clamp<int64_t>(storedPage, 1, int64_t(breaks.size())));
    const int64_t first = chapter >= 2 ? breaks[chapter - 2] + 1 : 1;
    // Raised to first for a chapter without pages, because std::clamp needs a low bound no greater
    // than its high one.
    const int64_t last = std::max(breaks[chapter - 1], first);
    // A NaN would pass through std::clamp unchanged and give llround nothing valid to round, so it
    // counts as 0.
    const double fraction = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    // The progress is that of the whole book, and the chapter bounds correct it. With totals {3,
    // 8}, chapter 2 and progress 0.25, the rounded page 2 becomes 4, the chapter's first.
    return std::clamp<int64_t>(std::llround(fraction * double(total)), first, last);
}

std::string CPageBreakCache::FileName(const std::string& folder, const std::string& bookName, float scale)
{
    // "%0.2f" without the C library's locale, which would print a comma
    // under some: the file of one scale must keep one name.
    const double value = std::isfinite(scale) ? double(scale) : 1.0;
    // The largest float has 39 digits before the point, so the text fits with room for the
    // terminator.
    char number[64];
    const std::to_chars_result printed =
        std::to_chars(number, number + sizeof number - 1, value, std::chars_format::fixed, 2);
    *printed.ptr = '\0';
    return folder + "/" + pf::FitFileName(bookName, "_" + std::string(number) + ".json");
}

// A single entry other than kNotPaginated counts as paginated: {0} is a one-page list.
bool CPageBreakCache::IsPaginated(const std::vector<int64_t>& breaks)
{
    if (breaks.empty())
        return false;
    return breaks.size() >= 2 || breaks[0] != kNotPaginated;
}

const std::vector<int64_t>& CPageBreakCache::Breaks(std::u16string_view key) const
{
    const std::optional<size_t> index = IndexOf(key);
    return index ? m_breaks[*index] : NotPaginated();
}

// An unknown key returns false and changes nothing.
bool CPageBreakCache::Store(std::u16string_view key, std::vector<int64_t> breaks)
{
    const std::optional<size_t> index = IndexOf(key);
    if (!index)
        return false;
    m_breaks[*index] = std::move(breaks);
    return true;
}

// Writes every key, including those not paginated, in the form Parse reads; a failed write gives
// an empty string.
std::string CPageBreakCache::Serialise() const
{
    const pf::CValue pages = pf::CValue::Dictionary();
    for (size_t i = 0; i < kKeys.size(); ++i) {
        const pf::CValue array = pf::CValue::Array();
        for (const int64_t entry : m_breaks[i])
            array.Append(pf::CValue::Integer(entry));
        pages.Set(kKeys[i], array);
    }
    const pf::CValue root = pf::CValue::Dictionary();
    root.Set(u"version", pf::CValue::TextUTF8(kVersion));
    root.Set(u"pageBreaks", pages);
    std::string text;
    if (pf::WriteJson(root, text) != 0)
        return {};
    return text;
}
