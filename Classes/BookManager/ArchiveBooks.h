// The books inside a ZIP or RAR archive handed in by another application,
// unpacked into a folder (Documents) through libarchive, which reads both.
//
// An archive comes from outside, so every entry is distrusted: only the last
// component of its name is used, and "", ".", "..", names with control
// characters, links, devices, folders and entries that fail to read
// (encrypted, damaged) are skipped. Each entry is streamed into a temporary
// file in the folder, never whole in memory, with a cap per entry and one
// for the whole archive (a small archive may unpack to gigabytes), and then
// put in place under a name nothing has: a book already there is never
// replaced, the newcomer takes the " n" name a copied file would.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// An entry that did not come out, and why; an empty name stands for the
// archive itself (it cannot be read, or its reading stopped early).
struct CArchiveSkip {
    std::string name;
    std::string reason;
};

struct CArchiveLimits {
    // Bytes one entry may unpack to, and all entries together.
    uint64_t entryBytes = uint64_t(1) << 30;
    uint64_t totalBytes = uint64_t(4) << 30;
};

class CArchiveBooks {
public:
    // Entries of at most this many bytes are not books.
    static constexpr uint64_t kSmallestBook = 201;

    // The caps in force for every unpacking (a test or fuzzer lowers them).
    static CArchiveLimits Limits();
    static void SetLimits(const CArchiveLimits& limits);

    // Unpacks the entries whose decoded name keep() accepts into folder and
    // appends the names they were given there (UTF-8), in archive order;
    // the regular files that did not come out go to skipped when given.
    // false when the archive cannot be opened as a ZIP or a RAR.
    static bool Unpack(const std::string& archive, const std::string& folder,
                       const std::function<bool(const std::u16string&)>& keep, std::vector<std::string>& placed,
                       std::vector<CArchiveSkip>* skipped = nullptr);

    // A file's bytes copied into folder under name, or the first free
    // " n" name; the name given, empty when the copy failed (why in error).
    static std::string CopyInto(const std::string& file, const std::string& folder, const std::string& name,
                                std::string& error);

    // The entry's name as text: UTF-8, else GB18030; empty when neither.
    static std::u16string DecodeName(const std::string& raw);
    // The last component of a decoded entry name, empty when it is no file
    // name of ours ("", ".", "..", control characters).
    static std::u16string SafeLeafName(const std::u16string& name);
    // name with " n" before its last "." (appended without one).
    static std::string NumberedName(const std::string& name, int n);
    // Moves the temporary file to folder/name or the first free numbered
    // name, never replacing anything; the name given, empty on failure (the
    // temporary file is then removed).
    static std::string PlaceWithoutReplacing(const std::string& temp, const std::string& folder,
                                             const std::string& name);
};
