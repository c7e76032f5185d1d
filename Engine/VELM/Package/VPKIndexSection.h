// One index section of a package in memory: reading its header and tables
// from the file, reading the block header of an entry when its data is first
// needed, and writing the section (tables, data area, blocks) at a save.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Package/VPKEntry.h"
#include "Engine/VELM/Package/VPKFormat.h"

class IEosStream;

class CVPKIndexSection {
public:
    // A part's identifier in the tables: its 16 bytes.
    using Identifier = std::array<uint8_t, VPKFormat::kIdentifierSize>;
    CVPKIndexSection(int index, int version, int offsetWidth, int reservedByte, uint8_t tableFlags);
    ~CVPKIndexSection();
    CVPKIndexSection(const CVPKIndexSection&) = delete;
    CVPKIndexSection& operator=(const CVPKIndexSection&) = delete;

    // Reads the section at offset: header, digest check, name and entry
    // tables (5010, 5021-5024). streamSize is the package's size; nothing is
    // read or allocated beyond it. Entries get this section's index.
    int Read(IEosStream* stream, int64_t offset, int64_t streamSize);

    // Reads the entry's block header in the package stream (codes, checksum,
    // length) and gives the entry a window on its data. 5025 when the block
    // or its data does not lie wholly inside the stream.
    int LoadBlock(IEosStream* stream, int64_t streamSize, CVPKEntry* entry) const;

    // Writing. The live entries in table order.
    std::vector<CVPKEntry*> LiveEntries() const;
    bool HasLiveEntries() const;
    // Block offsets of the live entries from 4, one block after another.
    void LayOutBlocks();
    // Writes the section header (with placeholders) and both tables at the
    // end of out, the next field set to next (5031, 5033, 5034).
    int WriteTables(IEosStream* out, int64_t nextOffset);
    // Writes the data area ("C.BS" and every live block at its layout offset)
    // at the end of out, then completes the section header (5035, 5032).
    // Blocks whose data lies in the package stream are copied from it.
    int Commit(IEosStream* out, IEosStream* package);
    // Streaming sections: writes the entry's block at the write position
    // from the encoded bytes, and ends the section by writing its tables
    // after the data area.
    int StartStreaming(IEosStream* out);
    int WriteStreamingBlock(IEosStream* out, CVPKEntry* entry, IEosStream* encoded);
    int Finish(IEosStream* out);
    // Rewrites the next field of a saved section (5036).
    int WriteNextField(IEosStream* out, int64_t nextOffset);
    // Writes one block at position from length bytes of the open source at
    // sourceOffset, or, with a negative length, from the whole source, which
    // is opened and closed here; sets the entry's checksum and length.
    int WriteBlock(IEosStream* out, int64_t position, CVPKEntry* entry, IEosStream* source, int64_t sourceOffset,
                   int64_t length) const;

    // The section is not (yet) in the file as it stands in memory.
    bool IsUnsaved() const { return !saved || streaming; }
    // After a save: the section reads from what it wrote.
    void MarkSaved();

    int index;
    int version;
    int offsetWidth;
    int reservedByte;
    uint8_t tableFlags;
    bool streaming = false;
    bool saved = false;
    std::vector<CVPKEntryPtr> entries;
    int64_t readOffset = 0;
    int64_t readBase = 0;
    int64_t base = 0;
    int64_t offset = 0;
    uint32_t length = 0;
    uint32_t nameTableSize = 0;
    int64_t next = 0;
    int64_t end = 0;
    int64_t nameTableStart = 0;
    int64_t nameTableEnd = 0;
    int64_t writePosition = 0; // streaming: where the next block goes
    int entryCount = 0;
    int nameCount = 0;
    uint8_t digest[16] = {};

private:
    // The name table as read: its records where they lie in the plain table.
    struct NameTable;
    int ReadNameTable(const uint8_t* stored, int64_t size, NameTable* names);
    int ReadEntryTable(const uint8_t* stored, int64_t size, const NameTable& names);
    // The section header with the current fields.
    std::vector<uint8_t> HeaderBytes() const;

    // The memory of the entries read from the file, made in one piece: a
    // book's open makes hundreds of them. Freed after the entries.
    struct BlockFree {
        void operator()(void* block) const { ::operator delete(block); }
    };
    std::unique_ptr<void, BlockFree> m_entryBlock;
    // The tables as read and the name table inflated: the names of entries
    // read from the file lie in one of them.
    std::unique_ptr<uint8_t[]> m_tables;
    std::vector<uint8_t> m_inflatedNames;
};
