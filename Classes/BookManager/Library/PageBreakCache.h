// The page breaks of one reflowed book at one text scale, as the reading
// screen keeps them in a small JSON file per book and scale:
//   {"version": "1.0", "pageBreaks": {"portrait": [...],
//    "landscape@single": [...], "landscape@double": [...]}}
// An array holding only -1 means the orientation is not paginated yet. TXT
// books keep one file offset per page, EPUB books the running page count
// after each chapter.
//
// The file comes back from disk, so whatever it holds is checked before any
// of it reaches the kit: a file that is not such a document (a write cut
// short included) reads as no document at all, and an array that holds
// anything but non-negative integers (for EPUB also totals that never go
// down) reads as not paginated.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CPageBreakCache {
public:
    static constexpr const char* kVersion = "1.0";
    // The three orientation keys, in the order they are written.
    static constexpr std::array<std::u16string_view, 3> kKeys = {u"portrait", u"landscape@single", u"landscape@double"};
    // The kit's one-entry answers of a pagination pass.
    static constexpr int64_t kStalled = -1001;
    static constexpr int64_t kSwitchedOff = -1002;
    static constexpr int64_t kCacheExists = -1003;
    static constexpr int64_t kNotPaginated = -1;

    // A fresh document: [-1] under every key.
    CPageBreakCache();

    // The document in text; nullopt for text that is not a cache document.
    static std::optional<CPageBreakCache> Parse(std::string_view text, bool epub);
    // The document in a file; nullopt for a file that cannot be read, is
    // larger than any cache, or is no cache document.
    static std::optional<CPageBreakCache> ReadFile(const std::string& path, bool epub);
    // The folder of a book's files: "<library>/UserData/PagesBreak/" then
    // "LocalBooks" or, for a downloaded book (classifier not 0), "Caches",
    // then the book's file name.
    static std::string BookFolder(const std::string& libraryPath, const std::u16string& bookPath, int32_t classifier);
    // "<folder>/<book name>_<scale with two decimals>.json", the scale
    // printed with a point whatever the locale.
    static std::string FileName(const std::string& folder, const std::string& bookName, float scale);
    // The page number the reader shows for a stored place, by these breaks
    // (paginated ones): a TXT book's place is the offset its page starts
    // at; an EPUB book's is its chapter (1 for the first) and the fraction
    // of the book read, the shown page over the page count. Null for
    // breaks that do not paginate.
    static std::optional<int64_t> ShownPage(const std::vector<int64_t>& breaks, bool epub, int64_t storedPage,
                                            double progress);
    // Whether breaks are a usable pagination: two or more entries, or one
    // that is not -1.
    static bool IsPaginated(const std::vector<int64_t>& breaks);

    // The breaks under key ([-1] for a key that is not one of the three).
    const std::vector<int64_t>& Breaks(std::u16string_view key) const;
    // Stores breaks under key; false (nothing stored) for another key.
    bool Store(std::u16string_view key, std::vector<int64_t> breaks);
    // Every key back to [-1].
    void Reset();
    // The document as JSON text (empty only when it cannot be written).
    std::string Serialise() const;

private:
    static std::optional<size_t> IndexOf(std::u16string_view key);

    std::array<std::vector<int64_t>, 3> m_breaks;
};
