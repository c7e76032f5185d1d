// The last-book record "oppointed.plist" in the history folder: an array
// holding one dictionary with the book that was open ("oppointedBook", its
// path or the empty text), the library's display type ("KLastBookMode", 0
// shelf, 1 list) and the group on display ("KLastBookGroupID"). It comes from
// the container, so a record of another shape is no record: not an array,
// another number of entries (for the library screen), an entry that is not
// a dictionary, a value of the wrong kind, a damaged or oversized file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LastBookRecord {
    static constexpr const char16_t* kBookKey = u"oppointedBook";
    static constexpr const char16_t* kModeKey = u"KLastBookMode";
    static constexpr const char16_t* kGroupKey = u"KLastBookGroupID";
    // Larger files are damaged: the record is a few hundred bytes.
    static constexpr size_t kMaxFileBytes = 64 * 1024;

    // Each absent when the entry has no such key.
    std::optional<std::u16string> book;
    std::optional<int64_t> mode;
    std::optional<int64_t> groupID;

    // The library screen's reading: exactly one well-formed entry.
    static std::optional<LastBookRecord> readForLibrary(const std::string& path);
    // The launch's reading: the first of any non-empty array, well formed.
    static std::optional<LastBookRecord> readForLaunch(const std::string& path);
    // The whole file written atomically; 0 or the writer's status.
    static int write(const std::string& path, const std::u16string& book, int64_t mode, int64_t groupID);
};
