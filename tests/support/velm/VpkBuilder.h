// Builds VPK package files byte by byte from the format's tables (header,
// index sections with plain or coded name and entry tables, data areas and
// blocks), independently of the package writer, so that the reader and the
// writer are each checked against the format. Every field can be set to a
// damaged value; the layout of what was built is reported for patching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using VpkBytes = std::vector<uint8_t>;

struct VpkTestEntry {
    int kind = 1;               // stored in bits 0-3
    std::string name;           // UTF-8 as stored; its record goes into the name table
    VpkBytes data;              // the stored data of kinds 1-3 (already filtered)
    std::vector<uint8_t> codes; // ECS codes of the block
    bool digest = false;        // bit 4 of the kind byte
    // Damage and odd layouts.
    std::optional<uint8_t> checksum;      // default: the XOR of data
    std::optional<uint64_t> blockOffset;  // default: after the block before it
    std::optional<uint64_t> storedLength; // default: data.size()
    bool endCodes = true;                 // write the 0xFF after the codes
    std::optional<VpkBytes> identifier;   // default: the writer's rule (index, or the first of the name)
    bool noBlock = false;                 // kinds 1-3: write the entry but no block
};

struct VpkTestSection {
    std::vector<VpkTestEntry> entries;
    bool codedNames = false;
    bool codedEntries = false;
    bool dataFirst = false; // data area before the section's tables, as a streamed package
    bool endRecord = true;
    size_t gap = 0;         // 0xFF bytes left between blocks
    uint8_t extraFlags = 0; // set in bits 2-7 of the table flags
    // Replacements of the plain tables (coded when the flags say so).
    std::optional<VpkBytes> plainNames;
    std::optional<VpkBytes> plainEntries;
    // Replacements of stored header fields.
    std::optional<uint32_t> length;
    std::optional<uint32_t> nameTableSize;
    std::optional<uint64_t> next;
    std::optional<uint64_t> base;
    std::optional<uint8_t> flags; // the stored flags byte as it stands
    bool badDigest = false;
};

struct VpkTestPackage {
    int width = 4; // 2, 4 or 8; 0 is stored as 0 and means 4
    int major = 1;
    int minor = 1;
    std::vector<VpkTestSection> sections;
    std::optional<int32_t> count; // default: the number of sections
    uint8_t reserved = 0;
    std::optional<uint64_t> firstSection; // default: where the first section was put
    VpkBytes signatureTail;               // bytes 4-13; zeros when shorter
    VpkBytes trailer;                     // appended after everything
};

struct VpkTestLayout {
    struct Section {
        size_t offset = 0;          // the "C.En" signature
        size_t base = 0;            // the "C.BS" marker
        size_t namesStart = 0;      // stored name table
        size_t entriesStart = 0;    // stored entry table
        size_t end = 0;             // end of the entry table
        std::vector<size_t> blocks; // absolute block positions per entry (0: none)
        std::vector<size_t> data;   // absolute data positions per entry (0: none)
    };
    VpkBytes bytes;
    std::vector<Section> sections;
};

VpkTestLayout BuildVpk(const VpkTestPackage& package);

// The 16-byte identifier a writer gives record i (from 1).
VpkBytes VpkIdentifier(uint32_t record);
// A plain name table of the names, identifiers 1, 2, ... in order.
VpkBytes VpkNameTable(const std::vector<std::string>& names);
// One plain entry record.
VpkBytes VpkEntryRecord(int width, uint8_t kindByte, uint64_t blockOffset, const VpkBytes& identifier);
// The stored digest of section i recomputed over the bytes (after a patch of
// its tables).
void VpkFixDigest(VpkTestLayout& layout, size_t section, int width);
// A whole-part entry.
VpkTestEntry VpkPart(const std::string& name, const std::string& data, int kind = 1);

// The package bytes read back the plain way, for tests that check what the
// writer laid down: the header, every section of the chain with its entries
// in table order, and each block's codes and data.
struct VpkParsedEntry {
    int kind = 0;
    bool digest = false;
    uint64_t blockOffset = 0;
    std::string name;
    std::vector<uint8_t> codes;
    uint8_t checksum = 0;
    VpkBytes data;
};

struct VpkParsedSection {
    uint64_t offset = 0;
    uint64_t base = 0;
    uint64_t next = 0;
    uint32_t length = 0;
    uint8_t flags = 0;
    bool hasEndRecord = false;
    uint64_t endRecordOffset = 0;
    std::vector<VpkParsedEntry> entries;
};

struct VpkParsed {
    bool ok = false;     // everything named below could be read
    std::string problem; // what could not, when not ok
    int version = 0;
    int widthByte = 0;
    int32_t count = 0;
    uint64_t firstSection = 0;
    std::vector<VpkParsedSection> sections;
};

VpkParsed ParseVpk(const VpkBytes& bytes);
