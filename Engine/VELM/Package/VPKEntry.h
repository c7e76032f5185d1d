// One entry of one index section: a part's whole data, an appended piece, a
// replacement or a removal, with the filter codes of its block and a window
// on its stored bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Base/WideString.h"

class IEosStream;

// Entry kinds as the entry table stores them.
namespace VPKKind {
constexpr uint8_t kHidden = 0; // read like a removal, never written
constexpr uint8_t kWhole = 1;
constexpr uint8_t kAppend = 2;
constexpr uint8_t kReplace = 3;
constexpr uint8_t kRemove = 4;
constexpr uint8_t kEnd = 15;

// Kinds 1-3 carry a block.
inline bool HasBlock(uint8_t kind) { return kind >= kWhole && kind <= kReplace; }
} // namespace VPKKind

// The filter codes of a block, in the order in which they were applied.
class ECSList {
public:
    static constexpr int kCapacity = 8;

    int GetCount() const { return m_count; }
    // False (nothing added) once eight codes are held.
    bool Add(uint8_t code);
    // Throws std::out_of_range ("Exceed max allowed ECS count.") for an index
    // at or beyond the count.
    uint8_t Get(int index) const;
    void Clear() { m_count = 0; }
    bool operator==(const ECSList& other) const;

private:
    uint8_t m_codes[kCapacity] = {};
    int m_count = 0;
};

class CVPKEntry {
public:
    CVPKEntry() = default;
    CVPKEntry(const CVPKEntry&) = delete;
    CVPKEntry& operator=(const CVPKEntry&) = delete;
    virtual ~CVPKEntry();

    // A copy whose data stream is a clone of this one's; null when the clone
    // or the copy cannot be made.
    CVPKEntry* Copy() const;
    // Discards the data stream and clears presence, offsets, checksum,
    // digest flag and codes.
    void Reset();
    // Drops the data stream only (it is made again from the file when needed).
    void DropStream();

    // The part path. A plain ASCII name read from the file is not widened:
    // it stays in its section's name table (kept while the package is open)
    // and name is empty; Name gives it either way.
    CWideString Name() const;
    bool HasStoredName() const { return storedName != nullptr; }

    int sectionIndex = 0;
    int groupNumber = -1;
    int groupIndex = 0;
    uint8_t present = 1;
    uint8_t kind = VPKKind::kHidden;
    ECSList ecs;
    CWideString name;
    const char* storedName = nullptr; // ASCII bytes of the name in the name table
    uint32_t storedNameLength = 0;
    IEosStream* stream = nullptr; // read-only window on the stored data; owned
    int64_t storedOffset = 0;     // block offset as read, from the section's base
    int64_t layoutOffset = 0;     // block offset to be written
    uint8_t checksum = 0;
    uint8_t digestFlag = 0;
    // The block header was read (codes, checksum and length known), or the
    // data was encoded by this package.
    bool blockKnown = false;
    int64_t dataLength = 0;  // stored data bytes, once blockKnown
    int64_t dataOffset = -1; // where they begin in the package stream; -1 elsewhere
    // Made in the block of entries its section read from the file, which
    // frees the memory: only the entry's own destructor runs for it.
    bool inSectionBlock = false;
};

struct CVPKEntryDeleter {
    void operator()(CVPKEntry* entry) const;
};
using CVPKEntryPtr = std::unique_ptr<CVPKEntry, CVPKEntryDeleter>;
