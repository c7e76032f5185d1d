/*
 * Reads and writes one section of a package: its header, its name and entry tables, and the data
 * area with the blocks its entries point to. Read checks bounds and digest, then resolves names
 * and builds the entries, while LoadBlock opens a single block later on demand. An ordinary save
 * runs LayOutBlocks, WriteTables and Commit in that order, because the tables store block offsets
 * before the blocks exist. Streaming runs StartStreaming, WriteStreamingBlock for each part and
 * then Finish, which puts the tables behind the data. In both cases the section header is first
 * written with a length of zero and completed last. MarkSaved then makes the written positions the
 * ones that are read from.
 */
#include "Engine/VELM/Package/VPKIndexSection.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/MD5.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/VPKFormat.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;
using namespace VPKFormat;

namespace {

constexpr int kVPKIndexSectionFile = EngineResult::LocationFile::kVPKIndexSection;
constexpr int kBlockWindowFailed = Location(kVPKIndexSectionFile, 40);
constexpr int kBlockSourceOpenFailed = Location(kVPKIndexSectionFile, 50);
constexpr int kBlockLengthMismatch = Location(kVPKIndexSectionFile, 51);
constexpr int kTableCodingFailed = Location(kVPKIndexSectionFile, 60);
constexpr int kSectionTooLong = Location(kVPKIndexSectionFile, 61);
constexpr int kStreamingMarkerFailed = Location(kVPKIndexSectionFile, 70);

using Identifier = CVPKIndexSection::Identifier;

Identifier IdentifierAt(const uint8_t* bytes)
{
    Identifier id;
    std::memcpy(id.data(), bytes, id.size());
    return id;
}

// Inflates a coded table, refusing to produce more than bound bytes.
bool InflateTable(const uint8_t* stored, int64_t size, int64_t bound, std::vector<uint8_t>* plain)
{
    plain->clear();
    // An empty table is given the address of this byte rather than a pointer that may be null. It
    // is declared before the inflater and so outlives it.
    uint8_t none = 0;
    IEosStream* inner = CEosMemoryStream::Create(size > 0 ? const_cast<uint8_t*>(stored) : &none, size, size);
    if (inner == nullptr)
        return false;
    std::unique_ptr<CEosDeflateStream> inflater;
    try {
        inflater.reset(new CEosDeflateStream(&inner, false));
    } catch (...) {
        // When the constructor throws there is no inflater to own the inner stream, so it is
        // released here.
        ReleaseStream(&inner);
        return false;
    }
    // The limit must be set before reading starts. The callers pass 1032 times the stored size, so
    // a 100-byte table may grow to 103,200 bytes at most.
    inflater->SetOutputLimit(bound);
    if (inflater->Open(kEosOpenRead) != kOk)
        return false;
    uint8_t piece[65536];
    for (;;) {
        int64_t got = 0;
        if (inflater->Read(piece, sizeof piece, &got) != kOk)
            return false;
        if (got <= 0)
            break;
        try {
            plain->insert(plain->end(), piece, piece + got);
        } catch (...) {
            return false;
        }
    }
    return true;
}

// Deflates a table at level 9 in the zlib format. The whole table is at
// hand, so it is compressed in one call: the index of a book of some
// thousand parts took a fifth of a save-as through a stream.
bool DeflateTable(const std::vector<uint8_t>& plain, std::vector<uint8_t>* stored)
{
    // The output is cleared first, so plain and stored must not be the same vector. WriteTables
    // passes a copy of its table for this reason.
    stored->clear();
    struct CompressorFree {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(9));
    if (compressor == nullptr)
        return false;
    try {
        // The buffer gets the worst-case size, so the single call has room even for data that
        // doesn't shrink; it is cut to the real size afterwards.
        stored->resize(libdeflate_zlib_compress_bound(compressor.get(), plain.size()));
    } catch (...) {
        return false;
    }
    const size_t made =
        libdeflate_zlib_compress(compressor.get(), plain.data(), plain.size(), stored->data(), stored->size());
    if (made == 0)
        return false;
    stored->resize(made);
    return true;
}

} // namespace

// The name table kept as read: each record is where it lies in the plain
// table; an entry names its part with the record's bytes in place when they
// are plain ASCII, else with the name widened (separators made '/'). A
// writer numbers the identifiers 1, 2, 3... in record order; such a table is
// looked up by that number, any other through its identifiers sorted.
struct CVPKIndexSection::NameTable {
    struct Record {
        uint32_t offset = 0; // of the name's bytes in the plain table
        uint32_t length = 0;
        bool usable = false;    // left out: not UTF-8
        bool backslash = false; // separators to be made '/'
        int32_t wide = -1;      // a non-ASCII name: its index in converted
    };
    // Holds the bytes behind plain when the table was stored coded; otherwise plain looks straight
    // into the section's table buffer.
    std::vector<uint8_t> inflated;
    CByteSpan plain;
    std::vector<Record> records;
    std::vector<CWideString> converted;
    // Starts true and is cleared by the first identifier that differs from its record's number.
    bool sequential = true;
    // Otherwise: (identifier, record) of the usable records, by identifier;
    // among equal identifiers the first record comes first and wins.
    std::vector<std::pair<Identifier, uint32_t>> sorted;

    const Record* Find(const uint8_t* id) const;
    int NameOf(const Record& record, CWideString* out) const;
};

// Flag bits other than the two for coded tables are dropped, as Read also does with the stored
// flags.
CVPKIndexSection::CVPKIndexSection(int index_, int version_, int offsetWidth_, int reservedByte_, uint8_t tableFlags_)
    : index(index_), version(version_), offsetWidth(offsetWidth_), reservedByte(reservedByte_),
      tableFlags(static_cast<uint8_t>(tableFlags_ & kTableFlagMask))
{
}

CVPKIndexSection::~CVPKIndexSection()
{
    // Entries made in the block go before the block.
    entries.clear();
}

int CVPKIndexSection::Read(IEosStream* stream, int64_t offset_, int64_t streamSize)
{
    if (version != kVersion10 && version != kVersion11)
        return VPKResult::kSectionFormat;
    // The width decides the header's size: 33, 37 or 45 bytes. The buffer below has room for the
    // largest, so other widths must be refused first.
    if (offsetWidth != 2 && offsetWidth != 4 && offsetWidth != 8)
        return VPKResult::kSectionFormat;
    if (stream == nullptr || offset_ < 0)
        return kInvalidArgument;

    // With W = 4 the fields lie at 4 (length), 8 (base), 12 (next), 16 (flags), 17 (digest) and 33
    // (name table size), and the tables start at 37. HeaderBytes writes the same layout, so a
    // change to one needs the same change in the other.
    const int64_t W = offsetWidth;
    const int64_t headerSize = kSectionFixedSize + 2 * W;
    uint8_t header[kSectionFixedSize + 16] = {};
    if (streamSize < 0 || offset_ > streamSize - headerSize || !ReadAt(stream, offset_, header, headerSize))
        return VPKResult::kBadSectionHeader;
    CByteSpan span(header, static_cast<size_t>(headerSize));
    if (std::memcmp(header, kSectionSignature, 4) != 0)
        return VPKResult::kBadSectionHeader;
    const uint32_t sectionLength = span.U32LE(4);
    const uint64_t readBaseField = span.LE(8, static_cast<size_t>(W));
    const uint64_t nextField = span.LE(static_cast<size_t>(8 + W), static_cast<size_t>(W));
    const uint8_t flags = static_cast<uint8_t>(span.U8(static_cast<size_t>(8 + 2 * W)) & kTableFlagMask);
    const uint32_t namesSize = span.U32LE(static_cast<size_t>(25 + 2 * W));
    // Larger values would turn negative when they are stored as signed offsets below.
    if (readBaseField > static_cast<uint64_t>(INT64_MAX) || nextField > static_cast<uint64_t>(INT64_MAX))
        return VPKResult::kBadSectionHeader;
    // A length of zero always fails here, so a section whose header was never completed is
    // refused.
    if (namesSize >= sectionLength)
        return VPKResult::kBadSectionHeader;
    // The section lies in the file: its end is computed in 64 bits from a
    // 32-bit length, and both tables must be there to be read.
    const int64_t sectionEnd = offset_ + static_cast<int64_t>(sectionLength);
    const int64_t tablesStart = offset_ + headerSize;
    const int64_t namesEnd = tablesStart + static_cast<int64_t>(namesSize);
    // For a section at 100 with W = 4, length 60 and 20 bytes of names, the tables start at 137,
    // the names end at 157 and the section ends at 160, leaving 3 bytes for the entry table. An
    // entry table of no bytes also passes this check.
    if (namesEnd > sectionEnd || tablesStart >= sectionEnd || sectionEnd > streamSize)
        return VPKResult::kBadSectionHeader;

    // Every byte is read over: the buffer is not cleared first.
    const int64_t tablesSize = sectionEnd - tablesStart;
    // The size was checked against the stream's size above, so a wrong length field cannot ask for
    // more memory than the file has bytes.
    std::unique_ptr<uint8_t[]> tables(new (std::nothrow) uint8_t[static_cast<size_t>(tablesSize)]);
    if (!tables)
        return kOutOfMemory;
    if (!ReadAt(stream, tablesStart, tables.get(), tablesSize))
        return VPKResult::kBadSectionHeader;
    uint8_t computed[kDigestSize];
    // The digest covers both tables as stored, before any inflating, and leaves out the header.
    // WriteTables computes it over the same bytes.
    MD5Digest(tables.get(), tablesSize, computed);
    if (std::memcmp(computed, header + 9 + 2 * W, kDigestSize) != 0)
        return VPKResult::kDigestMismatch;

    // Set ahead of the other fields because both table readers consult it.
    tableFlags = flags;
    // The records serve only during this call. What has to outlast it is the buffer with the name
    // bytes, which is moved into the object below.
    NameTable names;
    int result = ReadNameTable(tables.get(), namesSize, &names);
    if (result != kOk)
        return result;
    result = ReadEntryTable(tables.get() + namesSize, tablesSize - static_cast<int64_t>(namesSize), names);
    if (result != kOk) {
        // The entries live inside the block, so they must be destroyed before its memory goes, in
        // the same order as in the destructor.
        entries.clear();
        m_entryBlock.reset();
        return result;
    }
    // Entries name their parts in place: the buffers stay (moving them
    // keeps their bytes where they are).
    if (tableFlags & kTableFlagNames)
        m_inflatedNames = std::move(names.inflated);
    else
        m_tables = std::move(tables);

    // readOffset and readBase tell where the section is read from, offset and base where it was
    // last written. They are equal here and may part during a save, so that LoadBlock still finds
    // the old blocks until MarkSaved.
    readOffset = offset_;
    offset = offset_;
    readBase = static_cast<int64_t>(readBaseField);
    base = readBase;
    next = static_cast<int64_t>(nextField);
    length = sectionLength;
    nameTableSize = namesSize;
    end = sectionEnd;
    nameTableStart = tablesStart;
    nameTableEnd = namesEnd;
    std::memcpy(digest, computed, kDigestSize);
    saved = true;
    return kOk;
}

namespace {

// The identifier a writer gives record number n (from 1): n as a 32-bit
// little-endian integer and twelve zero bytes.
bool IsNumberedIdentifier(const uint8_t* id, uint32_t number)
{
    const CByteSpan span(id, kIdentifierSize);
    return span.U32LE(0) == number && span.U32LE(4) == 0 && span.U64LE(8) == 0;
}

// Eight bytes at a time: names are read at every open.
bool IsASCII(const uint8_t* text, size_t length)
{
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // Copied rather than read through a cast pointer, because a name can start at any address.
        std::memcpy(&word, text + i, 8);
        high |= word;
    }
    for (; i < length; ++i)
        high |= text[i];
    // All bytes were OR-ed together, so a single byte of 0x80 or more leaves its top bit set: 0x41
    // and 0xC3 give 0xC3, and the text is not ASCII.
    return (high & 0x8080808080808080ULL) == 0;
}

} // namespace

const CVPKIndexSection::NameTable::Record* CVPKIndexSection::NameTable::Find(const uint8_t* id) const
{
    const Record* record = nullptr;
    if (sequential) {
        const uint32_t number = CByteSpan(id, kIdentifierSize).U32LE(0);
        // The number is a position counted from 1: 3 followed by twelve zero bytes picks
        // records[2]. Zero, a number past the last record, or other bytes behind it find nothing.
        if (number == 0 || number > records.size() || !IsNumberedIdentifier(id, number))
            return nullptr;
        record = &records[number - 1];
    } else {
        const Identifier key = IdentifierAt(id);
        // lower_bound stops at the first of several equal identifiers, which after the stable sort
        // is the one that came first in the table.
        const auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                                         [](const std::pair<Identifier, uint32_t>& a, const Identifier& b) {
                                             return a.first < b;
                                         });
        if (it == sorted.end() || it->first != key)
            return nullptr;
        record = &records[it->second];
    }
    // A name that could not be decoded keeps its slot so that the numbering holds, but it counts
    // as not found, and an entry that refers to it makes the entry table bad.
    return record->usable ? record : nullptr;
}

int CVPKIndexSection::NameTable::NameOf(const Record& record, CWideString* out) const
{
    if (record.wide >= 0) {
        *out = converted[static_cast<size_t>(record.wide)];
        // Comparing the lengths is how a copy that ran out of memory is noticed.
        return out->GetLength() == converted[static_cast<size_t>(record.wide)].GetLength() ? kOk : kOutOfMemory;
    }
    if (!out->AssignUTF8(reinterpret_cast<const char*>(plain.Data() + record.offset), record.length))
        return kOutOfMemory;
    if (record.backslash) {
        // Only ASCII names come this far, and they have one wide character per byte, so the byte
        // length also bounds the wide index.
        for (uint32_t i = 0; i < record.length; ++i)
            if ((*out)[i] == L'\\')
                out->SetAt(i, L'/');
    }
    return kOk;
}

int CVPKIndexSection::ReadNameTable(const uint8_t* stored, int64_t size, NameTable* names)
{
    names->plain = CByteSpan(stored, static_cast<size_t>(size));
    if (tableFlags & kTableFlagNames) {
        if (!InflateTable(stored, size, size * kMaxTableInflation, &names->inflated))
            return VPKResult::kBadNameTable;
        names->plain = CByteSpan(names->inflated);
    }
    const CByteSpan& plain = names->plain;
    // Records keep their offsets in 32 bits, so a larger table cannot be described.
    if (plain.Size() < 4 || plain.Size() > UINT32_MAX)
        return VPKResult::kBadNameTable;
    const int32_t count = plain.I32LE(0);
    // Each record takes at least its 16 identifier bytes, which bounds the count before memory is
    // reserved for it. A 100-byte table may claim 6 records (96 bytes) but not 7 (112). The
    // product is computed in 64 bits so that it cannot wrap.
    if (count < 0 || int64_t(16) * count >= static_cast<int64_t>(plain.Size()))
        return VPKResult::kBadNameTable;
    try {
        names->records.resize(static_cast<size_t>(count));
    } catch (...) {
        return kOutOfMemory;
    }
    size_t position = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (!plain.Has(position, kIdentifierSize))
            return VPKResult::kBadNameTable;
        const size_t nameStart = position + kIdentifierSize;
        const uint8_t* text = plain.Ptr(nameStart, 0);
        const size_t left = plain.Size() - nameStart;
        // The search covers only the bytes left in the table, so a name without its closing zero
        // is refused instead of being read past the end.
        const void* zero = text != nullptr ? std::memchr(text, 0, left) : nullptr;
        if (zero == nullptr)
            return VPKResult::kBadNameTable;
        const size_t nameLength = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
        // An empty name or a single character, such as a lone slash, is refused.
        if (nameLength < 2)
            return VPKResult::kBadNameTable;
        NameTable::Record& record = names->records[static_cast<size_t>(i)];
        record.offset = static_cast<uint32_t>(nameStart);
        record.length = static_cast<uint32_t>(nameLength);
        record.usable = true;
        record.backslash = std::memchr(text, '\\', nameLength) != nullptr;
        if (!IsASCII(text, nameLength)) {
            // Other text must be whole UTF-8, or the name is left out.
            std::string utf8(reinterpret_cast<const char*>(text), nameLength);
            // The separators can be replaced byte by byte before decoding, because in UTF-8 the
            // backslash byte never occurs inside a longer character.
            for (char& c : utf8)
                if (c == '\\')
                    c = '/';
            wchar_t* wide = nullptr;
            const bool decoded = UTF8ToWideAlloc(&wide, utf8.c_str(), static_cast<int>(nameLength)) > 0;
            // Takes over the decoded buffer at once, so it is freed on every way out, also when
            // the append below throws.
            std::unique_ptr<wchar_t[]> hold(wide);
            record.usable = decoded;
            if (decoded) {
                try {
                    names->converted.emplace_back(wide);
                } catch (...) {
                    return kOutOfMemory;
                }
                // An index is kept rather than a pointer, since converted may move its strings as
                // it grows.
                record.wide = static_cast<int32_t>(names->converted.size() - 1);
            }
        }
        // Identifiers 1, 2, 4 end the numbering at the third record, where 3 was due. From then on
        // the whole table is looked up through the sorted list.
        if (names->sequential && !IsNumberedIdentifier(plain.Data() + position, static_cast<uint32_t>(i) + 1))
            names->sequential = false;
        // Steps over the closing zero. A first record at 4 has its name at 20; with a 6-byte name
        // the next record starts at 27.
        position = nameStart + nameLength + 1;
    }
    if (names->sequential)
        return kOk;
    try {
        for (size_t i = 0; i < names->records.size(); ++i) {
            const NameTable::Record& record = names->records[i];
            // The identifier lies directly before its name, so it is found 16 bytes ahead of the
            // record's offset.
            if (record.usable)
                names->sorted.emplace_back(IdentifierAt(plain.Data() + record.offset - kIdentifierSize),
                                           static_cast<uint32_t>(i));
        }
    } catch (...) {
        return kOutOfMemory;
    }
    // The sort has to be stable: equal identifiers must stay in record order for Find to return
    // the first one.
    std::stable_sort(names->sorted.begin(), names->sorted.end(),
                     [](const std::pair<Identifier, uint32_t>& a, const std::pair<Identifier, uint32_t>& b) {
                         return a.first < b.first;
                     });
    return kOk;
}

int CVPKIndexSection::ReadEntryTable(const uint8_t* stored, int64_t size, const NameTable& names)
{
    std::vector<uint8_t> inflated;
    CByteSpan plain(stored, static_cast<size_t>(size));
    if (tableFlags & kTableFlagEntries) {
        if (!InflateTable(stored, size, size * kMaxTableInflation, &inflated))
            return VPKResult::kBadEntryTable;
        plain = CByteSpan(inflated);
    }
    const size_t W = static_cast<size_t>(offsetWidth);
    // One byte of kind and flags, W bytes of offset and 16 of identifier: 21 bytes when W is 4.
    const size_t recordSize = W + kEntryFixedSize;
    // Every record up to the end record is checked, and its name found,
    // before any entry is made; then all are made in one block.
    std::vector<const NameTable::Record*> found;
    try {
        // An upper bound on the records, so the push_back calls below never need to allocate.
        found.reserve(plain.Size() / recordSize);
    } catch (...) {
        return kOutOfMemory;
    }
    // The end record is not required: the loop also stops when less than a full record is left,
    // and such a remainder is ignored.
    for (size_t position = 0; plain.Has(position, recordSize); position += recordSize) {
        const uint8_t kind = plain.U8(position) & kEntryKindMask;
        if (kind == VPKKind::kEnd)
            break;
        if (kind > VPKKind::kRemove)
            return VPKResult::kBadEntryTable;
        // The offset is kept as a signed number, so values that would turn negative are refused.
        if (plain.LE(position + 1, W) > static_cast<uint64_t>(INT64_MAX))
            return VPKResult::kBadEntryTable;
        const NameTable::Record* name = names.Find(plain.Ptr(position + 1 + W, kIdentifierSize));
        if (name == nullptr)
            return VPKResult::kBadEntryTable;
        found.push_back(name); // room reserved above
    }
    if (found.empty())
        return kOk;
    try {
        entries.reserve(found.size());
    } catch (...) {
        return kOutOfMemory;
    }
    // Raw memory for all entries at once; each is constructed in its place below, and m_entryBlock
    // owns the storage.
    m_entryBlock.reset(::operator new(found.size() * sizeof(CVPKEntry), std::nothrow));
    if (!m_entryBlock)
        return kOutOfMemory;
    CVPKEntry* block = static_cast<CVPKEntry*>(m_entryBlock.get());
    for (size_t i = 0; i < found.size(); ++i) {
        // The first pass skipped no record before it stopped, so found[i] belongs to record i and
        // its position can be computed.
        const size_t position = i * recordSize;
        const uint8_t head = plain.U8(position);
        // Room reserved above: neither the entry nor its place can fail.
        CVPKEntry* entry = new (block + i) CVPKEntry();
        // Marks the entry as part of the shared block: its memory must not be freed on its own.
        entry->inSectionBlock = true;
        entries.push_back(CVPKEntryPtr(entry));
        entry->sectionIndex = index;
        entry->kind = head & kEntryKindMask;
        entry->digestFlag = (head & kEntryDigestBit) ? 1 : 0;
        entry->storedOffset = static_cast<int64_t>(plain.LE(position + 1, W));
        entry->layoutOffset = entry->storedOffset;
        const NameTable::Record& name = *found[i];
        if (name.wide < 0 && !name.backslash) {
            // ASCII as it stands, as part names mostly are: read in place.
            entry->storedName = reinterpret_cast<const char*>(names.plain.Data() + name.offset);
            entry->storedNameLength = name.length;
        } else if (names.NameOf(name, &entry->name) != kOk) {
            // The entries made so far are already in the list; Read clears them and then the
            // block.
            return kOutOfMemory;
        }
    }
    return kOk;
}

int CVPKIndexSection::LoadBlock(IEosStream* stream, int64_t streamSize, CVPKEntry* entry) const
{
    // A block that was already opened, or an entry that was given its data otherwise, is left
    // alone.
    if (entry->stream != nullptr)
        return kOk;
    const int64_t W = offsetWidth;
    // Stored offsets count from the section's base. Zero is what entries without a block carry, so
    // it is refused along with negative values, and the addition is checked for overflow.
    int64_t position;
    // The block and its header must lie inside the file before anything is
    // read, whatever width the offsets were stored with.
    if (entry->storedOffset <= 0 || __builtin_add_overflow(readBase, entry->storedOffset, &position) ||
        streamSize < 0 || position > streamSize - (2 + W))
        return VPKResult::kUnreadableData;
    // Large enough for the longest block header: checksum, 8 bytes of length, 7 codes and the end
    // mark. One read therefore fetches all of it, usually with some data behind it.
    uint8_t head[1 + 8 + kMaxBlockCodes + 1] = {};
    const int64_t available = streamSize - position;
    // Close to the end of the file fewer bytes are there. The check above guarantees at least the
    // checksum, the length and one byte more, so the length can be read without another test.
    const int64_t want = available < int64_t(sizeof head) ? available : int64_t(sizeof head);
    if (!ReadAt(stream, position, head, want))
        return VPKResult::kUnreadableData;
    CByteSpan span(head, static_cast<size_t>(want));
    const uint64_t dataLength = span.LE(1, static_cast<size_t>(W));
    ECSList codes;
    int64_t cursor = 1 + W;
    for (;;) {
        // With W = 4 the codes start at 5. The bytes 01 FF give one code and leave the cursor at
        // 7, where the data begins. Running out of bytes before the end mark is an error.
        if (cursor >= want)
            return VPKResult::kUnreadableData;
        const uint8_t code = span.U8(static_cast<size_t>(cursor++));
        if (code == kCodesEnd)
            break;
        if (code == 0 || codes.GetCount() >= kMaxBlockCodes)
            return VPKResult::kUnreadableData;
        codes.Add(code);
    }
    const int64_t dataStart = position + cursor;
    // The cursor never passes the bytes that were read, so dataStart is at most streamSize and the
    // difference cannot be negative.
    if (dataLength > static_cast<uint64_t>(streamSize - dataStart))
        return VPKResult::kUnreadableData;

    // The window is put over a clone, not over the caller's stream itself.
    IEosStream* inner = stream->Clone();
    if (inner == nullptr)
        return kBlockWindowFailed;
    EosSubStreamParam param{inner, dataStart, static_cast<int64_t>(dataLength)};
    IEosStream* window = nullptr;
    const int result = CreateStream(&window, kEosStreamSubStream, &param, kEosOpenNone);
    if (result != kOk)
        return Propagate(result, kBlockWindowFailed);
    // The entry is changed only once everything has succeeded, so after a failure it still counts
    // as not loaded. dataOffset is an absolute position, which lets Commit copy the data straight
    // from the package.
    entry->stream = window;
    entry->ecs = codes;
    entry->checksum = span.U8(0);
    entry->dataLength = static_cast<int64_t>(dataLength);
    entry->dataOffset = dataStart;
    entry->blockKnown = true;
    return kOk;
}

// Keeps the order of entries, which fixes the order of blocks, name records and entry records
// alike. The pointers stay owned by entries.
std::vector<CVPKEntry*> CVPKIndexSection::LiveEntries() const
{
    std::vector<CVPKEntry*> live;
    for (const auto& entry : entries)
        if (entry->present)
            live.push_back(entry.get());
    return live;
}

bool CVPKIndexSection::HasLiveEntries() const
{
    for (const auto& entry : entries)
        if (entry->present)
            return true;
    return false;
}

void CVPKIndexSection::LayOutBlocks()
{
    // Offsets count from the data area's marker, so the first block starts at 4. With W = 4, one
    // code and 100 data bytes it takes 107 bytes, and the next block starts at 111.
    int64_t position = kFirstBlockOffset;
    for (CVPKEntry* entry : LiveEntries()) {
        if (!VPKKind::HasBlock(entry->kind)) {
            entry->layoutOffset = 0;
            continue;
        }
        entry->layoutOffset = position;
        // Needs the codes and the data length to be final already. WriteBlock later refuses data
        // of another length.
        position += BlockSize(offsetWidth, entry->ecs.GetCount(), entry->dataLength);
    }
}

std::vector<uint8_t> CVPKIndexSection::HeaderBytes() const
{
    // The fields must stay in the order in which Read takes them apart; together they make 29 + 2W
    // bytes.
    std::vector<uint8_t> bytes(kSectionSignature, kSectionSignature + 4);
    AppendLE(bytes, length, 4);
    AppendLE(bytes, static_cast<uint64_t>(base), offsetWidth);
    AppendLE(bytes, static_cast<uint64_t>(next), offsetWidth);
    bytes.push_back(tableFlags);
    bytes.insert(bytes.end(), digest, digest + kDigestSize);
    AppendLE(bytes, nameTableSize, 4);
    return bytes;
}

int CVPKIndexSection::WriteTables(IEosStream* out, int64_t nextOffset)
{
    const std::vector<CVPKEntry*> live = LiveEntries();
    // Name records in entry order; an entry whose name came before uses the
    // identifier of that first record.
    std::vector<uint8_t> names;
    std::vector<uint8_t> table;
    std::map<std::string, uint32_t> identifiers; // by the name's UTF-8
    int64_t digestStart = 0;
    try {
        AppendLE(names, live.size(), 4);
        uint32_t record = 0;
        for (CVPKEntry* entry : live) {
            // Counting from 1 produces the plain numbering that Find can look up without a search.
            ++record;
            AppendLE(names, record, 4);
            names.insert(names.end(), kIdentifierSize - 4, 0);
            std::string utf8;
            if (entry->HasStoredName()) {
                utf8.assign(entry->storedName, entry->storedNameLength);
            } else {
                const char* text = entry->name.GetMultiByte(kCodePageUTF8);
                if (text == nullptr)
                    return kOutOfMemory;
                utf8 = text;
            }
            names.insert(names.end(), utf8.begin(), utf8.end());
            names.push_back(0);
            // emplace keeps an existing element, so a repeated name gets the number of its first
            // record: names A, B, A yield records 1, 2, 3, but the entries refer to 1, 2, 1.
            const uint32_t id = identifiers.emplace(std::move(utf8), record).first->second;

            uint8_t head = entry->kind;
            if (entry->digestFlag && version == kVersion11) {
                head |= kEntryDigestBit;
                // Remembers the first flagged entry that has a block. Zero can mean "none yet"
                // because no block starts before offset 4.
                if (digestStart == 0 && VPKKind::HasBlock(entry->kind))
                    digestStart = entry->layoutOffset;
            }
            table.push_back(head);
            AppendLE(table, VPKKind::HasBlock(entry->kind) ? static_cast<uint64_t>(entry->layoutOffset) : 0,
                     offsetWidth);
            AppendLE(table, id, 4);
            table.insert(table.end(), kIdentifierSize - 4, 0);
        }
        // The end record has the full record size too. Its offset field carries the start of the
        // first flagged block, or zero if there is none.
        table.push_back(VPKKind::kEnd);
        AppendLE(table, static_cast<uint64_t>(digestStart), offsetWidth);
        table.insert(table.end(), kIdentifierSize, 0);
        if ((tableFlags & kTableFlagNames) && !DeflateTable(std::vector<uint8_t>(names), &names))
            return kTableCodingFailed;
        if ((tableFlags & kTableFlagEntries) && !DeflateTable(std::vector<uint8_t>(table), &table))
            return kTableCodingFailed;
    } catch (...) {
        return kOutOfMemory;
    }

    const int64_t headerSize = kSectionFixedSize + 2 * offsetWidth;
    const int64_t total = headerSize + static_cast<int64_t>(names.size() + table.size());
    // The length field has 32 bits and counts the header as well as both tables.
    if (total > UINT32_MAX || names.size() > UINT32_MAX)
        return kSectionTooLong;
    // Only the next offset and the flags are real in this first header. The zero length keeps Read
    // from accepting the section until Commit or Finish writes the header again.
    next = nextOffset;
    length = 0;
    base = 0;
    nameTableSize = 0;
    std::memset(digest, 0, sizeof digest);
    const std::vector<uint8_t> placeholder = HeaderBytes();
    if (!AppendAt(out, placeholder.data(), headerSize, &offset))
        return VPKResult::kSectionHeaderWrite;
    if (out->Write(names.data(), static_cast<int64_t>(names.size())) != kOk)
        return VPKResult::kNameTableWrite;
    if (out->Write(table.data(), static_cast<int64_t>(table.size())) != kOk)
        return VPKResult::kEntryTableWrite;

    // The digest is taken over the bytes as written, after any coding, which is what Read checks.
    CMD5Context md5;
    MD5Init(&md5);
    MD5Update(&md5, names.data(), static_cast<int64_t>(names.size()));
    MD5Update(&md5, table.data(), static_cast<int64_t>(table.size()));
    MD5Final(&md5);
    std::memcpy(digest, md5.digest, kDigestSize);
    // From here on the true values exist in memory only. base is still zero, since the place of
    // the data is for the caller to fill in.
    length = static_cast<uint32_t>(total);
    nameTableSize = static_cast<uint32_t>(names.size());
    nameTableStart = offset + headerSize;
    nameTableEnd = nameTableStart + nameTableSize;
    end = offset + total;
    entryCount = static_cast<int>(live.size());
    // Each live entry wrote its own name record, repeated names included, so both counts are
    // equal.
    nameCount = entryCount;
    return kOk;
}

int CVPKIndexSection::WriteBlock(IEosStream* out, int64_t position, CVPKEntry* entry, IEosStream* source,
                                 int64_t sourceOffset, int64_t length) const
{
    // Checksum and length are known only after the copy, so zeros hold their place. With W = 4 and
    // one code the head is 7 bytes: five zeros, the code and the end mark.
    std::vector<uint8_t> head(static_cast<size_t>(1 + offsetWidth), 0);
    for (int i = 0; i < entry->ecs.GetCount(); ++i)
        head.push_back(entry->ecs.Get(i));
    head.push_back(kCodesEnd);
    if (!WriteAt(out, position, head.data(), static_cast<int64_t>(head.size())))
        return VPKResult::kDataAreaWrite;
    const int64_t dataStart = position + static_cast<int64_t>(head.size());
    // A negative length asks for the whole source, which is then opened and closed here. Otherwise
    // the source is taken as already open and a range of it is copied.
    const bool whole = length < 0;
    int result = kOk;
    if (whole) {
        result = source->Open(kEosOpenRead);
        if (result != kOk)
            return Propagate(result, kBlockSourceOpenFailed);
    }
    uint8_t checksum = 0;
    // CopyStream is given a length of 0 to copy everything, so an empty range must skip the call;
    // checksum and length then stay zero.
    if (whole || length > 0)
        result = CopyStream(out, source, &checksum, kEosSeekCurrent, kEosSeekBegin, whole ? 0 : sourceOffset,
                            whole ? 0 : length);
    if (whole)
        source->Close();
    if (result != kOk)
        return VPKResult::kDataAreaWrite;
    const int64_t dataEnd = out->Tell();
    const int64_t dataLength = dataEnd - dataStart;
    // The offsets in the tables were laid out with the known length. Data of another size would
    // run into the next block or end short of it.
    if (entry->blockKnown && dataLength != entry->dataLength)
        return kBlockLengthMismatch;
    head.clear();
    head.push_back(checksum);
    AppendLE(head, static_cast<uint64_t>(dataLength), offsetWidth);
    // Overwrites only the checksum and length at the front; the codes and the end mark behind them
    // stay. The stream is left inside the block, so a caller that appends must seek first.
    if (!WriteAt(out, position, head.data(), static_cast<int64_t>(head.size())))
        return VPKResult::kDataAreaWrite;
    entry->checksum = checksum;
    entry->dataLength = dataLength;
    entry->blockKnown = true;
    return kOk;
}

int CVPKIndexSection::Commit(IEosStream* out, IEosStream* package)
{
    // The marker goes behind the tables, and its position becomes the base to which the layout
    // offsets are added.
    if (!AppendAt(out, kDataSignature, 4, &base))
        return VPKResult::kDataAreaWrite;
    for (CVPKEntry* entry : LiveEntries()) {
        if (!VPKKind::HasBlock(entry->kind))
            continue;
        // The stream is required even when the bytes will come from the package, so blocks must be
        // loaded before a commit.
        if (entry->stream == nullptr)
            return VPKResult::kUnreadableData;
        // WriteBlock leaves the stream at the front of the previous block, so the end has to be
        // sought again before Tell can give the size.
        if (out->Seek(0, kEosSeekEnd) != kOk)
            return VPKResult::kDataAreaWrite;
        const int64_t position = base + entry->layoutOffset;
        const int64_t size = out->Tell();
        if (size < position) {
            // Blocks placed by LayOutBlocks follow each other directly and need no filling; a
            // layout with space between blocks gets it here.
            const std::vector<uint8_t> gap(static_cast<size_t>(position - size), kGapFill);
            if (out->Write(gap.data(), static_cast<int64_t>(gap.size())) != kOk)
                return VPKResult::kDataAreaWrite;
        }
        // Data already in the package is copied through the package stream,
        // whose buffer reads the blocks in their order, unless that stream
        // is the one being written.
        const bool inPackage = package != nullptr && package != out && entry->dataOffset >= 0;
        const int result = inPackage ? WriteBlock(out, position, entry, package, entry->dataOffset, entry->dataLength)
                                     : WriteBlock(out, position, entry, entry->stream, 0, -1);
        if (result != kOk)
            return result;
    }
    // The header is completed only after every block is in place. If anything failed before, the
    // file keeps the placeholder with length zero.
    const std::vector<uint8_t> header = HeaderBytes();
    if (!WriteAt(out, offset, header.data(), static_cast<int64_t>(header.size())))
        return VPKResult::kSectionHeaderComplete;
    return kOk;
}

int CVPKIndexSection::StartStreaming(IEosStream* out)
{
    if (!AppendAt(out, kDataSignature, 4, &base))
        return kStreamingMarkerFailed;
    // Reading uses the new base at once, so LoadBlock can find streamed blocks before the section
    // is finished.
    readBase = base;
    writePosition = base + kFirstBlockOffset;
    streaming = true;
    return kOk;
}

int CVPKIndexSection::WriteStreamingBlock(IEosStream* out, CVPKEntry* entry, IEosStream* encoded)
{
    // The offset is relative to the marker, as in LayOutBlocks: the first streamed block gets 4.
    entry->layoutOffset = writePosition - base;
    const int result = WriteBlock(out, writePosition, entry, encoded, 0, -1);
    if (result != kOk)
        return result;
    if (out->Flush() != kOk)
        return VPKResult::kDataAreaWrite;
    // This and the write position change only after the flush. A failed block leaves the write
    // position alone, and the next one is written over the same place.
    entry->storedOffset = entry->layoutOffset;
    writePosition += BlockSize(offsetWidth, entry->ecs.GetCount(), entry->dataLength);
    return kOk;
}

int CVPKIndexSection::Finish(IEosStream* out)
{
    // WriteTables sets base to zero, but here the data area is already written, so its position is
    // kept and put back on success and failure alike.
    const int64_t dataBase = base;
    // A next offset of zero makes this the last section of the chain until WriteNextField links
    // another.
    int result = WriteTables(out, 0);
    if (result != kOk) {
        base = dataBase;
        return result;
    }
    base = dataBase;
    const std::vector<uint8_t> header = HeaderBytes();
    if (!WriteAt(out, offset, header.data(), static_cast<int64_t>(header.size())) || out->Flush() != kOk)
        return VPKResult::kSectionHeaderComplete;
    return kOk;
}

int CVPKIndexSection::WriteNextField(IEosStream* out, int64_t nextOffset)
{
    std::vector<uint8_t> field;
    AppendLE(field, static_cast<uint64_t>(nextOffset), offsetWidth);
    // Changes the field in place, at byte 12 of the section when W is 4. The digest stays valid
    // because it does not cover the header.
    if (!WriteAt(out, offset + 8 + offsetWidth, field.data(), offsetWidth))
        return VPKResult::kNextFieldWrite;
    next = nextOffset;
    return kOk;
}

void CVPKIndexSection::MarkSaved()
{
    saved = true;
    streaming = false;
    readOffset = offset;
    // The base and the stored offsets have to change together, since LoadBlock adds one to the
    // other; a mix of old and new would point into the wrong data.
    readBase = base;
    for (const auto& entry : entries)
        entry->storedOffset = entry->layoutOffset;
}
