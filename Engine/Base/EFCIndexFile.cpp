/*
 * Builds, reads and writes an index held wholly in memory: a table of blobs, a table of pair
 * arrays, and entries that join one of each by index. Write lays out header, blobs, pair arrays
 * and entry table in that order, then patches the table's offset into the header. Read clears the
 * object, first copies a stream without random access into memory, and lets ReadFrom check the
 * header and turn table records into entries. LoadBlob and LoadPairArray keep a map from file
 * offset to slot, so records naming the same offset share one slot, and both draw on one read
 * budget.
 */
#include "Engine/Base/EFCIndexFile.h"

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"

#include <new>

namespace {

using EngineResult::Location;
using EngineResult::Propagate;

// The place is added to the file number times 10000, so a failed open in Write gives 1105 * 10000
// + 20 = 11050020. Places must stay unique within this file for a code to name one failure.
constexpr int kEFCFile = EngineResult::LocationFile::kEFCIndexFile;
constexpr int kLocWriteOpen = Location(kEFCFile, 20);
constexpr int kLocWriteSeek = Location(kEFCFile, 21);
constexpr int kLocWrite = Location(kEFCFile, 22);
constexpr int kLocWriteClose = Location(kEFCFile, 23);
constexpr int kLocTooLarge = Location(kEFCFile, 30);
constexpr int kLocReadOpen = Location(kEFCFile, 80);
constexpr int kLocCopyOpen = Location(kEFCFile, 81);
constexpr int kLocReadHeader = Location(kEFCFile, 90);
constexpr int kEFCLocBadMagic = Location(kEFCFile, 92);
constexpr int kEFCLocBadVersion = Location(kEFCFile, 93);
constexpr int kLocBadFlagA = Location(kEFCFile, 94);
constexpr int kLocBadFlagB = Location(kEFCFile, 95);
constexpr int kLocTableSeek = Location(kEFCFile, 98);
constexpr int kLocNoCount = Location(kEFCFile, 100);
constexpr int kLocCountBeyondFile = Location(kEFCFile, 101);
constexpr int kLocEntryNotPresent = Location(kEFCFile, 293);
constexpr int kLocIndexOutsideTable = Location(kEFCFile, 294);
constexpr int kLocEmptySlot = Location(kEFCFile, 297);

constexpr uint8_t kEFCMagic[4] = {'!', 'E', 'F', 'C'};
// Magic (4), version (4), two flag bytes and the table offset (4, at byte 10) make 14.
constexpr size_t kHeaderSize = 14;
// Three 4-byte values: pair array offset, blob offset, blob length.
constexpr size_t kEntrySize = 12;
// A 4-byte count, a kind byte and a width byte, followed by the pairs.
constexpr size_t kPairHeaderSize = 6;
constexpr int kRefused = 3;             // a combination or kind this code does not handle
constexpr int64_t kReadBudgetFiles = 4; // file sizes' worth of blobs and pairs a read may load

// Reads exactly count bytes at offset; false on a short read or failure.
bool ReadAt(IEosStream* s, int64_t offset, void* buffer, int64_t count)
{
    if (s->Seek(offset, kEosSeekBegin) != EngineResult::kOk)
        return false;
    int64_t got = 0;
    return s->Read(buffer, count, &got) == EngineResult::kOk && got == count;
}

} // namespace

CEFCIndexFile::CEFCIndexFile() = default;

CEFCIndexFile::~CEFCIndexFile() = default;

// The offset maps hold indexes into the blob and pair tables, so they must be emptied together
// with them; a stale one would send a later load to a slot that is gone.
void CEFCIndexFile::Reset()
{
    m_version = 1;
    m_flagA = 0;
    m_flagB = 0;
    m_blobs.clear();
    m_pairArrays.clear();
    m_entries.clear();
    m_blobMap.clear();
    m_pairArrayMap.clear();
    m_readBudget = 0;
}

// Copies the bytes, so the caller keeps its buffer. A null pointer or zero length still takes a
// slot, holding an empty vector, and equal blobs are not merged.
int CEFCIndexFile::AddBlob(const EFCBlobRecord& blob, int* index)
{
    try {
        auto bytes = std::make_unique<std::vector<uint8_t>>();
        if (blob.pData && blob.nLength)
            bytes->assign(blob.pData, blob.pData + blob.nLength);
        m_blobs.push_back(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (index)
        *index = static_cast<int>(m_blobs.size() - 1);
    return EngineResult::kOk;
}

// Kind and width are stored unchecked here; Write refuses a kind other than 0 or 1 and a width
// other than 4 or 2.
int CEFCIndexFile::AddPairArray(const EFCPairArrayRecord& pairs, int* index)
{
    try {
        auto array = std::make_unique<PairArray>();
        if (pairs.pItems && pairs.nCount)
            array->items.assign(pairs.pItems, pairs.pItems + pairs.nCount);
        array->kind = pairs.nKind;
        array->width = pairs.nWidth;
        m_pairArrays.push_back(std::move(array));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (index)
        *index = static_cast<int>(m_pairArrays.size() - 1);
    return EngineResult::kOk;
}

int CEFCIndexFile::AddEntry(int blobIndex, int pairArrayIndex, int* number)
{
    if (blobIndex < 0 || blobIndex >= GetBlobCount() || pairArrayIndex < 0 || pairArrayIndex >= GetPairArrayCount())
        return EngineResult::kInvalidArgument;
    try {
        m_entries.push_back({blobIndex, pairArrayIndex, true});
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (number)
        *number = GetEntryCount();
    return EngineResult::kOk;
}

int CEFCIndexFile::GetEntry(int number, EFCEntryRecord* out) const
{
    if (!out || number <= 0 || number > GetEntryCount())
        return EngineResult::kInvalidArgument;
    const Entry& e = m_entries[static_cast<size_t>(number - 1)];
    if (!e.present)
        return kLocEntryNotPresent;
    if (e.blob < 0 || e.blob >= GetBlobCount() || e.pairs < 0 || e.pairs >= GetPairArrayCount())
        return kLocIndexOutsideTable;
    const auto& blob = m_blobs[static_cast<size_t>(e.blob)];
    const auto& pairs = m_pairArrays[static_cast<size_t>(e.pairs)];
    if (!blob || !pairs)
        return kLocEmptySlot;
    out->pBlob = blob->data();
    out->nBlobLength = static_cast<uint32_t>(blob->size());
    out->pPairs = pairs->items.data();
    out->nPairCount = static_cast<uint32_t>(pairs->items.size());
    return EngineResult::kOk;
}

// Changes the array in place: its kind and width stay, and pair pointers that GetEntry gave out
// for it before must no longer be used.
int CEFCIndexFile::SetEntryPairs(int number, const EFCPair* pairs, uint32_t count)
{
    if (number <= 0 || number > GetEntryCount() || (pairs == nullptr && count != 0))
        return EngineResult::kInvalidArgument;
    const Entry& e = m_entries[static_cast<size_t>(number - 1)];
    if (!e.present || e.pairs < 0 || e.pairs >= GetPairArrayCount() || !m_pairArrays[static_cast<size_t>(e.pairs)])
        return EngineResult::kInvalidArgument;
    try {
        m_pairArrays[static_cast<size_t>(e.pairs)]->items.assign(pairs, pairs + count);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CEFCIndexFile::Write(IEosStream* stream)
{
    if (m_flagA == 1 && m_flagB == 1)
        return kRefused;
    if (!stream)
        return EngineResult::kInvalidArgument;

    // The file is laid out in memory first: offsets are known as it grows,
    // and the stream sees one write.
    std::vector<uint8_t> file;
    std::vector<uint32_t> blobOffsets(m_blobs.size(), 0), blobLengths(m_blobs.size(), 0);
    std::vector<uint32_t> pairOffsets(m_pairArrays.size(), 0);
    try {
        // With one 5-byte blob and one array of two pairs of width 4, the blob lies at 14, the
        // array at 19 with 6 + 2 * 8 = 22 bytes, the table at 41, and the file ends at 41 + 4 + 12
        // = 57.
        file.insert(file.end(), kEFCMagic, kEFCMagic + 4);
        AppendLE(file, static_cast<uint32_t>(m_version), 4);
        file.push_back(static_cast<uint8_t>(m_flagA));
        file.push_back(static_cast<uint8_t>(m_flagB));
        AppendLE(file, 0, 4); // the table offset, known at the end
        for (size_t i = 0; i < m_blobs.size(); ++i) {
            blobOffsets[i] = static_cast<uint32_t>(file.size());
            if (m_blobs[i] && !m_blobs[i]->empty()) {
                // Offsets are 32 bits wide in the file. Checking before each large append keeps
                // file.size() within UINT32_MAX, so the casts of it here and below lose nothing.
                if (file.size() + m_blobs[i]->size() > UINT32_MAX)
                    return kLocTooLarge;
                blobLengths[i] = static_cast<uint32_t>(m_blobs[i]->size());
                file.insert(file.end(), m_blobs[i]->begin(), m_blobs[i]->end());
            }
        }
        for (size_t i = 0; i < m_pairArrays.size(); ++i) {
            pairOffsets[i] = static_cast<uint32_t>(file.size());
            // A null slot is written as an array without pairs, of kind 0 and width 4.
            static const PairArray kEmpty;
            const PairArray& p = m_pairArrays[i] ? *m_pairArrays[i] : kEmpty;
            if (p.kind < 0 || p.kind > 1 || (p.width != 4 && p.width != 2))
                return kRefused;
            if (file.size() + kPairHeaderSize + p.items.size() * (4u + static_cast<size_t>(p.width)) > UINT32_MAX)
                return kLocTooLarge;
            AppendLE(file, static_cast<uint32_t>(p.items.size()), 4);
            file.push_back(static_cast<uint8_t>(p.kind));
            file.push_back(static_cast<uint8_t>(p.width));
            for (const EFCPair& pair : p.items) {
                AppendLE(file, pair.first, 4);
                AppendLE(file, pair.second, p.width);
            }
        }
        // Only present entries have records, so the count is theirs: a
        // reader takes exactly as many records as the count says.
        size_t present = 0;
        for (const Entry& e : m_entries)
            present += e.present ? 1 : 0;
        if (file.size() + 4 + kEntrySize * present > UINT32_MAX)
            return kLocTooLarge;
        uint32_t table = static_cast<uint32_t>(file.size());
        AppendLE(file, static_cast<uint32_t>(present), 4);
        // Skipped entries leave no gap, so numbers close up: when entry 2 of 3 is not present,
        // entry 3 becomes number 2 once the file is read back.
        for (const Entry& e : m_entries) {
            if (!e.present)
                continue;
            bool ok = e.blob >= 0 && e.blob < GetBlobCount() && e.pairs >= 0 && e.pairs < GetPairArrayCount();
            AppendLE(file, ok ? pairOffsets[static_cast<size_t>(e.pairs)] : 0, 4);
            AppendLE(file, ok ? blobOffsets[static_cast<size_t>(e.blob)] : 0, 4);
            AppendLE(file, ok ? blobLengths[static_cast<size_t>(e.blob)] : 0, 4);
        }
        PutLE(file.data() + 10, table, 4);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }

    // The stream is untouched until the layout is complete, so a refused or too large one leaves
    // it unopened. From here a failed step closes the stream and returns its own code, not that of
    // the close.
    int rc = stream->Open(kEosOpenWrite);
    if (rc != EngineResult::kOk)
        return Propagate(rc, kLocWriteOpen);
    rc = stream->Seek(0, kEosSeekBegin);
    if (rc != EngineResult::kOk) {
        stream->Close();
        return Propagate(rc, kLocWriteSeek);
    }
    rc = stream->Write(file.data(), static_cast<int64_t>(file.size()));
    if (rc != EngineResult::kOk) {
        stream->Close();
        return Propagate(rc, kLocWrite);
    }
    rc = stream->Close();
    return rc == EngineResult::kOk ? rc : Propagate(rc, kLocWriteClose);
}

int CEFCIndexFile::Read(IEosStream* stream)
{
    // Clearing comes before any check, so the old contents are gone even when the stream is null
    // or cannot be read.
    Reset();
    if (!stream)
        return EngineResult::kInvalidArgument;
    if (stream->IsRandomAccess())
        return ReadFrom(stream);

    int rc = stream->Open(kEosOpenRead);
    if (rc != EngineResult::kOk)
        return Propagate(rc, kLocCopyOpen);
    // ReadFrom jumps between the table, blobs and pairs, so it works on a copy when the source has
    // no random access. It opens the copy itself, and the source can be closed at once.
    IEosStream* copy = CopyToMemoryStream(stream);
    stream->Close();
    if (!copy)
        return EngineResult::kOutOfMemory;
    rc = ReadFrom(copy);
    ReleaseStream(&copy);
    return rc;
}

int CEFCIndexFile::ReadFrom(IEosStream* stream)
{
    int rc = stream->Open(kEosOpenRead);
    if (rc != EngineResult::kOk)
        return Propagate(rc, kLocReadOpen);
    // Closes the stream on every return below, the early ones and the one in the catch block
    // included.
    struct Closer {
        IEosStream* s;
        ~Closer() { s->Close(); }
    } closer{stream};

    const int64_t size = stream->GetSize();
    uint8_t headerBytes[kHeaderSize];
    if (!ReadAt(stream, 0, headerBytes, kHeaderSize))
        return kLocReadHeader;
    const CByteSpan header(headerBytes, kHeaderSize);
    if (!header.StartsWith(CByteSpan(kEFCMagic, 4)))
        return kEFCLocBadMagic;
    if (header.U32LE(4) != 1)
        return kEFCLocBadVersion;
    if (header.U8(8) > 1)
        return kLocBadFlagA;
    if (header.U8(9) > 1)
        return kLocBadFlagB;
    m_version = 1;
    m_flagA = header.U8(8);
    m_flagB = header.U8(9);
    // A 1000-byte file may load 4000 bytes in all: four blobs that each run through the whole file
    // fit, a fifth is refused.
    m_readBudget = size > 0 ? kReadBudgetFiles * size : 0;

    const int64_t table = header.U32LE(10);
    uint8_t countBytes[4];
    if (table > size || stream->Seek(table, kEosSeekBegin) != EngineResult::kOk)
        return kLocTableSeek;
    int64_t got = 0;
    if (stream->Read(countBytes, 4, &got) != EngineResult::kOk || got != 4)
        return kLocNoCount;
    // The 4 bytes just read show that table + 4 lies within the file, so the subtraction below
    // does not go negative, and a 32-bit count times 12 fits easily in 64 bits.
    const uint64_t count = CByteSpan(countBytes, 4).U32LE(0);
    // Every record must be in the file before anything is made for it.
    if (count * kEntrySize > static_cast<uint64_t>(size - table - 4))
        return kLocCountBeyondFile;

    try {
        for (uint64_t i = 0; i < count; ++i) {
            uint8_t recordBytes[kEntrySize];
            if (!ReadAt(stream, table + 4 + static_cast<int64_t>(kEntrySize * i), recordBytes, kEntrySize))
                return kLocCountBeyondFile;
            const CByteSpan record(recordBytes, kEntrySize);
            int blob = -1, pairs = -1;
            // Both loads run even when the first fails, and a half that loaded keeps its slot for
            // later records with the same offset. If either fails, an empty entry is pushed
            // instead of skipping the record, because numbers follow the record order: record i
            // must become entry i + 1.
            bool blobOk = LoadBlob(stream, record.U32LE(4), record.U32LE(8), size, &blob) == EngineResult::kOk;
            bool pairsOk = LoadPairArray(stream, record.U32LE(0), size, &pairs) == EngineResult::kOk;
            m_entries.push_back(blobOk && pairsOk ? Entry{blob, pairs, true} : Entry{});
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CEFCIndexFile::LoadBlob(IEosStream* stream, uint32_t offset, uint32_t length, int64_t size, int* index)
{
    // The offset alone is the key: a later record with the same offset gets the blob already
    // loaded, and its own length is not looked at.
    auto known = m_blobMap.find(offset);
    if (known != m_blobMap.end()) {
        *index = known->second;
        return EngineResult::kOk;
    }
    if (m_flagA == 1 && m_flagB == 1)
        return kRefused;
    if (length == 0)
        return EngineResult::kInvalidArgument;
    if (offset >= size)
        return EngineResult::kInvalidArgument;
    // A length running past the end takes what is there, as a short read would.
    int64_t available = size - offset;
    // With size 100, offset 90 and length 30, 10 bytes are taken.
    int64_t take = length < available ? length : available;
    if (take > m_readBudget)
        return EngineResult::kInvalidArgument;
    auto bytes = std::make_unique<std::vector<uint8_t>>(static_cast<size_t>(take));
    if (stream->Seek(offset, kEosSeekBegin) != EngineResult::kOk)
        return EngineResult::kFailed;
    int64_t got = 0;
    if (stream->Read(bytes->data(), take, &got) != EngineResult::kOk)
        return EngineResult::kFailed;
    bytes->resize(static_cast<size_t>(got));
    m_readBudget -= take;
    // The slot and the map entry are made last, so a failed load leaves neither behind and a later
    // record with this offset tries again.
    m_blobs.push_back(std::move(bytes));
    *index = static_cast<int>(m_blobs.size() - 1);
    m_blobMap[offset] = *index;
    return EngineResult::kOk;
}

int CEFCIndexFile::LoadPairArray(IEosStream* stream, uint32_t offset, int64_t size, int* index)
{
    auto known = m_pairArrayMap.find(offset);
    if (known != m_pairArrayMap.end()) {
        *index = known->second;
        return EngineResult::kOk;
    }
    uint8_t headBytes[kPairHeaderSize];
    if (!ReadAt(stream, offset, headBytes, kPairHeaderSize))
        return EngineResult::kFailed;
    const CByteSpan head(headBytes, kPairHeaderSize);
    const uint64_t count = head.U32LE(0);
    const int kind = head.U8(4);
    // A width byte above 4 counts as 4, so 9 gives records of 4 + 4 = 8 bytes.
    const int width = head.U8(5) > 4 ? 4 : head.U8(5);
    if (kind == 2)
        return kRefused;
    if (kind > 2)
        return EngineResult::kInvalidArgument;
    const uint64_t recordSize = 4 + static_cast<uint64_t>(width);
    const uint64_t bytes = count * recordSize; // below 2^35: no overflow
    // The header read above shows that offset + 6 lies within the file, so this unsigned
    // subtraction does not wrap round.
    if (bytes > static_cast<uint64_t>(size) - offset - kPairHeaderSize)
        return EngineResult::kFailed;
    // The budget stays at zero or above, since a load takes off only what it has checked, which
    // the cast relies on. The 6 header bytes are charged too, so arrays without pairs also use it
    // up.
    if (bytes + kPairHeaderSize > static_cast<uint64_t>(m_readBudget))
        return EngineResult::kFailed;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (bytes &&
        !ReadAt(stream, offset + static_cast<int64_t>(kPairHeaderSize), raw.data(), static_cast<int64_t>(bytes)))
        return EngineResult::kFailed;
    auto array = std::make_unique<PairArray>();
    array->kind = kind;
    array->width = width;
    array->items.resize(static_cast<size_t>(count));
    // raw holds exactly count records, so the cursor reaches its end with the last item.
    CByteCursor records{CByteSpan(raw)};
    for (EFCPair& item : array->items) {
        const uint32_t first = records.U32LE();
        item = {first, static_cast<uint32_t>(records.LE(static_cast<size_t>(width)))};
    }
    m_readBudget -= static_cast<int64_t>(bytes + kPairHeaderSize);
    m_pairArrays.push_back(std::move(array));
    *index = static_cast<int>(m_pairArrays.size() - 1);
    m_pairArrayMap[offset] = *index;
    return EngineResult::kOk;
}
