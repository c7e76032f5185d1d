/*
 * Reads numbered items out of a grouped block file and can write the file out again. Open checks
 * the header and group table, and must succeed before items can be loaded or the file serialized.
 * GetBlock goes through LoadBlock, which on a miss has LoadGroup enter a whole group into m_items.
 * Both LoadGroup and GetBlock use Inflate, which shares one cache and one output budget for the
 * open file. Items point into the caller's buffer or into kept inflated buffers, so they last only
 * as long as those do.
 */
#include "Engine/Base/IFCBlockFile.h"

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/ZlibBlockCodec.h"

#include <cstring>
#include <new>

namespace {

constexpr int kIFCFile = EngineResult::LocationFile::kIFCBlockFile;
constexpr int kLocTooShort = EngineResult::Location(kIFCFile, 78);
constexpr int kLocBadMagic = EngineResult::Location(kIFCFile, 85);
constexpr int kLocBadVersion = EngineResult::Location(kIFCFile, 87);
constexpr int kLocSerializeNotOpen = EngineResult::Location(kIFCFile, 176);
constexpr int kLocSerializeNoItems = EngineResult::Location(kIFCFile, 177);
constexpr int kLocSerializeUpgrade = EngineResult::Location(kIFCFile, 196);
constexpr int kLocSerializeTargetChanged = EngineResult::Location(kIFCFile, 225);
constexpr int kLocSerializeBufferTooSmall = EngineResult::Location(kIFCFile, 226);
constexpr int kLocSerializeVersionPair = EngineResult::Location(kIFCFile, 247);
constexpr int kLocBadCompressedMark = EngineResult::Location(kIFCFile, 528);
constexpr int kLocNoItemsPerGroup = EngineResult::Location(kIFCFile, 698);
constexpr int kLocBadItemNumber = EngineResult::Location(kIFCFile, 699);
constexpr int kLocPositionBeyondGroup = EngineResult::Location(kIFCFile, 712);
constexpr int kLocDataAreaReversed = EngineResult::Location(kIFCFile, 718);
constexpr int kLocEmptyGroupStream = EngineResult::Location(kIFCFile, 727);
constexpr int kLocGroupInflatesToNothing = EngineResult::Location(kIFCFile, 730);
constexpr int kLocItemOutsideDataArea = EngineResult::Location(kIFCFile, 756);
constexpr int kLocBadCompressionKind = EngineResult::Location(kIFCFile, 807);
constexpr int kLocBadCompressedFlag = EngineResult::Location(kIFCFile, 818);
constexpr int kLocNegativeNumber = EngineResult::Location(kIFCFile, 835);
constexpr int kLocNumberOutOfRange = EngineResult::Location(kIFCFile, 836);

// Read little-endian, so the lowest byte, 0x21, is the '!' that starts the file.
constexpr uint32_t kMagic = 0x43464921; // "!IFC"
// A 10-byte header, the 7-byte table header and the 4-byte trailing table offset. This minimum
// also keeps the subtractions from the file size, such as size - 11, from wrapping.
constexpr size_t kMinFileSize = 21;
constexpr size_t kTableHeaderSize = 7;
// A 4-byte data offset, a 2-byte length and two 2-byte values.
constexpr size_t kItemRecordSize = 10;
// Open accepts fewer than this many groups. With a 16-bit items-per-group value, the largest
// product is 65,535 * 65,535, which still fits in 32 unsigned bits.
constexpr uint32_t kMaxGroups = 65536;
// Deflate data inflates to at most about 1,032 times its length (a 258-byte
// match in two bits). Compressed spans that do not overlap therefore never
// inflate to more than this many times the file's size, all together.
constexpr uint64_t kMaxInflateRatio = 1032;

} // namespace

CIFCBlockFile::CIFCBlockFile() = default;

CIFCBlockFile::~CIFCBlockFile() { Reset(); }

// Items and the inflated-span map hold pointers into m_buffers, so all three are emptied together.
// The file buffer belongs to the caller and is only forgotten, not freed.
void CIFCBlockFile::Reset()
{
    for (uint8_t* b : m_buffers)
        delete[] b;
    m_buffers.clear();
    m_inflated.clear();
    m_inflateBudget = 0;
    m_items.clear();
    m_file = nullptr;
    m_size = 0;
    m_tableOffset = 0;
    m_version = 2;
    m_targetVersion = 2;
    m_compressionKind = 0;
    m_compressedFlag = 0;
    m_groupCount = 0;
    m_itemsPerGroup = 0;
}

int CIFCBlockFile::Open(const uint8_t* buffer, size_t size)
{
    // Resetting first, and setting members only after the last check, is what leaves the object
    // empty on any failure.
    Reset();
    if (!buffer)
        return EngineResult::kInvalidArgument;
    if (size < kMinFileSize)
        return kLocTooShort;
    const CByteSpan file(buffer, size);
    if (file.U32LE(0) != kMagic)
        return kLocBadMagic;

    int32_t version = file.I32LE(4);
    if (version < 0)
        return kLocNegativeNumber;
    if (version > 2)
        return kLocNumberOutOfRange;
    if (version == 0)
        return kLocBadVersion;
    if (file.U8(8) > 2)
        return kLocBadCompressionKind;
    if (file.U8(9) > 1)
        return kLocBadCompressedFlag;

    // The last four bytes of the file say where the group table starts. In a file of the minimum
    // 21 bytes, the only offset that passes the check below is 10.
    int32_t table = file.I32LE(size - 4);
    if (table < 0)
        return kLocNegativeNumber;
    // The table must sit between the header and its own trailing offset.
    if (static_cast<size_t>(table) > size - 11 || table < 10)
        return kLocNumberOutOfRange;
    int32_t groups = file.I32LE(static_cast<size_t>(table));
    if (groups < 0)
        return kLocNegativeNumber;
    if (static_cast<uint32_t>(groups) >= kMaxGroups)
        return kLocNumberOutOfRange;
    // All group records must end before the trailing offset. Three version 2 groups, for example,
    // need 3 * 12 = 36 bytes after the table header. LoadGroup relies on this and does not check a
    // record's position again.
    size_t recordBytes = static_cast<size_t>(groups) * GroupRecordSize(version);
    if (static_cast<size_t>(table) + kTableHeaderSize + recordBytes > size - 4)
        return kLocNumberOutOfRange;

    m_file = buffer;
    m_size = size;
    m_tableOffset = static_cast<size_t>(table);
    m_version = version;
    m_targetVersion = version;
    m_compressionKind = buffer[8];
    m_compressedFlag = buffer[9];
    m_groupCount = static_cast<uint32_t>(groups);
    m_itemsPerGroup = file.U16LE(static_cast<size_t>(table) + 4);
    // The product is 64-bit, so a large file does not overflow it. A 1,000-byte file may inflate
    // to 1,032,000 bytes in total.
    m_inflateBudget = kMaxInflateRatio * size;
    return EngineResult::kOk;
}

// Takes ownership of the buffer in every case: it is either stored for Reset to free or, when the
// list cannot grow, freed here. A null return therefore means out of memory, with nothing left for
// the caller to release.
uint8_t* CIFCBlockFile::KeepBuffer(uint8_t* buffer)
{
    try {
        m_buffers.push_back(buffer);
    } catch (const std::bad_alloc&) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

int CIFCBlockFile::Inflate(const uint8_t* data, uint32_t length, const uint8_t** out, uint32_t* outLength)
{
    // The key is the start address and the length, so a repeat of the same span costs no budget,
    // while an overlapping span of another length is inflated and charged separately.
    const std::pair<const uint8_t*, uint32_t> span(data, length);
    auto done = m_inflated.find(span);
    if (done != m_inflated.end()) {
        *out = done->second.first;
        *outLength = done->second.second;
        return EngineResult::kOk;
    }
    // One stream may produce no more than the smaller of the codec's maximum and what is left of
    // the budget.
    const uint32_t limit =
        m_inflateBudget < kZlibBlockMaxOutput ? static_cast<uint32_t>(m_inflateBudget) : kZlibBlockMaxOutput;
    uint8_t* inflated = nullptr;
    uint32_t inflatedLength = 0;
    int rc = ZlibBlockCodec(false, &inflated, &inflatedLength, data, length, limit);
    if (rc != EngineResult::kOk)
        return rc;
    if (!KeepBuffer(inflated))
        return EngineResult::kOutOfMemory;
    // This relies on the codec keeping to limit; a longer result would wrap the unsigned budget
    // round to a huge value.
    m_inflateBudget -= inflatedLength;
    try {
        m_inflated.emplace(span, std::make_pair(inflated, inflatedLength));
    } catch (const std::bad_alloc&) {
        // The buffer is already in m_buffers, so Reset still frees it.
        return EngineResult::kOutOfMemory;
    }
    *out = inflated;
    *outLength = inflatedLength;
    return EngineResult::kOk;
}

// An item that is compressed on its own is copied still compressed, with nCompressed set to 1,
// unless GetBlock has already inflated it.
int CIFCBlockFile::LoadBlock(int itemNumber, IFCBlockItem* out)
{
    if (!m_file)
        return kLocNoItemsPerGroup;
    if (m_itemsPerGroup == 0)
        return kLocNoItemsPerGroup;
    // Item numbers start at 1. The product is taken in 64 bits before the comparison.
    if (itemNumber <= 0 || static_cast<uint64_t>(itemNumber) > static_cast<uint64_t>(m_itemsPerGroup) * m_groupCount)
        return kLocBadItemNumber;

    uint32_t index = static_cast<uint32_t>(itemNumber - 1);
    auto found = m_items.find(itemNumber);
    if (found == m_items.end()) {
        // With 100 items per group, item 250 has index 249, which is group 2, position 49.
        int rc = LoadGroup(index / m_itemsPerGroup, index % m_itemsPerGroup);
        if (rc != EngineResult::kOk)
            return rc;
        found = m_items.find(itemNumber);
        if (found == m_items.end())
            return kLocPositionBeyondGroup;
    }
    if (out)
        *out = found->second;
    return EngineResult::kOk;
}

// Follows the group record to its item list and from there to the data area, then enters each item
// of the group in m_items. The position serves only to reject an item the group does not hold.
int CIFCBlockFile::LoadGroup(uint32_t group, uint32_t position)
{
    const CByteSpan file(m_file, m_size);
    const CByteSpan record =
        file.Sub(m_tableOffset + kTableHeaderSize + static_cast<size_t>(group) * GroupRecordSize(m_version));
    int32_t listOffset = record.I32LE(0);
    uint16_t valueX = 256, valueY = 256;
    uint32_t itemCount;
    // A version 1 record holds the list offset and the item count. Version 2 puts a data length
    // and two one-byte values between them; version 1 items keep 256 for both values.
    if (m_version == 1) {
        itemCount = record.U16LE(4);
    } else {
        // The stored length is only checked for range. The real length of the data area is worked
        // out below from the two offsets.
        int32_t dataLength = record.I32LE(4);
        if (dataLength < 0)
            return kLocNegativeNumber;
        if (static_cast<size_t>(dataLength) > m_size - 4)
            return kLocNumberOutOfRange;
        valueX = record.U8(8);
        valueY = record.U8(9);
        itemCount = record.U16LE(10);
    }
    if (listOffset < 0)
        return kLocNegativeNumber;
    size_t list = static_cast<size_t>(listOffset);
    if (list > m_size - 4)
        return kLocNumberOutOfRange;
    // A larger count would give items numbers that belong to the next group: with 100 per group, a
    // 101st item in group 0 would clash with the first of group 1.
    if (itemCount > m_itemsPerGroup)
        return kLocNumberOutOfRange;
    if (position >= itemCount)
        return kLocPositionBeyondGroup;
    // The data-area offset and the item records must lie inside the file.
    if (list + 4 + static_cast<size_t>(itemCount) * kItemRecordSize > m_size)
        return kLocNumberOutOfRange;

    // The list starts with the offset of the data area, which runs from there up to the list
    // itself. A data offset of 10 and a list at 200 give 190 bytes.
    int32_t dataOffset = file.I32LE(list);
    if (dataOffset < 0)
        return kLocNegativeNumber;
    if (static_cast<size_t>(dataOffset) > list)
        return kLocDataAreaReversed;
    const uint8_t* area = m_file + dataOffset;
    size_t areaLength = list - static_cast<size_t>(dataOffset);

    // Kind 1 with the flag set stores the group's data area as one zlib stream, so the item
    // offsets below count from the start of the inflated bytes, not from the file.
    if (m_compressionKind == 1 && m_compressedFlag != 0) {
        if (m_compressedFlag != 1)
            return kLocBadCompressedMark;
        if (areaLength == 0)
            return kLocEmptyGroupStream;
        const uint8_t* inflated = nullptr;
        uint32_t inflatedLength = 0;
        int rc = Inflate(area, static_cast<uint32_t>(areaLength), &inflated, &inflatedLength);
        if (rc != EngineResult::kOk)
            return rc;
        if (inflatedLength == 0)
            return kLocGroupInflatesToNothing;
        area = inflated;
        areaLength = inflatedLength;
    }

    const CByteSpan items = file.Sub(list + 4);
    for (uint32_t p = 0; p < itemCount; ++p) {
        int number = static_cast<int>(group * m_itemsPerGroup + p + 1);
        // A load that fails partway leaves its earlier items in the map. Skipping them on a later
        // load preserves any that GetBlock has since inflated in place.
        if (m_items.count(number))
            continue;
        const CByteSpan r = items.Sub(static_cast<size_t>(p) * kItemRecordSize, kItemRecordSize);
        int32_t offset = r.I32LE(0);
        uint16_t length = r.U16LE(4);
        if (offset < 0)
            return kLocNegativeNumber;
        // An item may end exactly at the end of the area: in 200 bytes, offset 180 with length 20
        // passes and length 21 fails.
        if (static_cast<size_t>(offset) + length > areaLength)
            return kLocItemOutsideDataArea;
        IFCBlockItem item;
        item.pData = area + offset;
        item.nLength = length;
        item.nValueA = r.U16LE(6);
        item.nValueB = r.U16LE(8);
        item.nValueX = valueX;
        item.nValueY = valueY;
        // Under kind 2 each item is its own zlib stream. It is only marked here, and GetBlock
        // inflates it when it is asked for.
        item.nCompressed = (m_compressionKind == 2 && m_compressedFlag == 1) ? 1 : 0;
        try {
            m_items.emplace(number, item);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
    }
    return EngineResult::kOk;
}

const IFCBlockItem* CIFCBlockFile::GetBlock(int itemNumber)
{
    if (LoadBlock(itemNumber, nullptr) != EngineResult::kOk)
        return nullptr;
    // The lookup cannot miss after LoadBlock has succeeded. Map entries do not move when others
    // are added, so the returned address survives later loads.
    IFCBlockItem& item = m_items.find(itemNumber)->second;
    if (item.nCompressed != 0) {
        if (item.nCompressed != 1)
            return nullptr;
        const uint8_t* inflated = nullptr;
        uint32_t inflatedLength = 0;
        if (Inflate(item.pData, item.nLength, &inflated, &inflatedLength) != EngineResult::kOk)
            return nullptr;
        // The entry changes only after inflating has succeeded, so a failure leaves it compressed
        // as before. Clearing the flag lets later calls return the inflated data directly.
        item.pData = inflated;
        item.nLength = inflatedLength;
        item.nCompressed = 0;
    }
    return &item;
}

// With the table at 200 and three groups, version 2 needs 200 + 7 + 36 + 4 = 247 bytes and version
// 1 needs 229.
size_t CIFCBlockFile::SerializedSize(int targetVersion) const
{
    return m_tableOffset + kTableHeaderSize + static_cast<size_t>(m_groupCount) * GroupRecordSize(targetVersion) + 4;
}

int CIFCBlockFile::Serialize(int targetVersion, uint8_t* buffer, size_t* size)
{
    if (!m_file)
        return kLocSerializeNotOpen;
    if (m_itemsPerGroup == 0)
        return kLocSerializeNoItems;
    if (!size)
        return EngineResult::kInvalidArgument;
    // Version 1 records lack the data length and the two values that version 2 needs, so
    // converting upwards is refused.
    if (targetVersion > m_version)
        return kLocSerializeUpgrade;
    if (targetVersion != m_version && !(m_version == 2 && targetVersion == 1))
        return kLocSerializeVersionPair;

    size_t needed = SerializedSize(targetVersion);
    if (!buffer) {
        m_targetVersion = targetVersion;
        *size = needed;
        return EngineResult::kOk;
    }
    // Open sets the remembered target to the file's own version, so writing that version needs no
    // size query first. A conversion does need one.
    if (targetVersion != m_targetVersion)
        return kLocSerializeTargetChanged;
    if (*size < needed)
        return kLocSerializeBufferTooSmall;

    // Everything before the table keeps its position, so offsets pointing there stay valid in the
    // copy. Only the version field is then changed. The buffer must not overlap the source file,
    // as memcpy does not allow it.
    std::memcpy(buffer, m_file, m_tableOffset);
    PutLE(buffer + 4, static_cast<uint32_t>(targetVersion), 4);
    uint8_t* out = buffer + m_tableOffset;
    const uint8_t* table = m_file + m_tableOffset;
    std::memcpy(out, table, kTableHeaderSize);
    out += kTableHeaderSize;
    const uint8_t* record = table + kTableHeaderSize;
    if (targetVersion == m_version) {
        size_t bytes = static_cast<size_t>(m_groupCount) * GroupRecordSize(m_version);
        std::memcpy(out, record, bytes);
        out += bytes;
    } else {
        // Each 12-byte record shrinks to 6 bytes; the data length and the two one-byte values are
        // dropped.
        for (uint32_t g = 0; g < m_groupCount; ++g, record += 12, out += 6) {
            std::memcpy(out, record, 4);          // item-list offset
            std::memcpy(out + 4, record + 10, 2); // item count
        }
    }
    // After either branch, out stands just past the last record. The table itself has not moved,
    // so its old offset is written again.
    PutLE(out, m_tableOffset, 4);
    *size = needed;
    return EngineResult::kOk;
}
