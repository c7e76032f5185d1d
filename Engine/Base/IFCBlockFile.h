// Reader of the "!IFC" block file: numbered items (byte strings with two
// 16-bit values) stored in groups, optionally zlib-compressed per group or per
// item. The whole file is held in a caller's buffer; groups are read and
// inflated on first use. The file can be written out again, in its own
// version or converted from version 2 to version 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// One item as handed out. The data points into the file buffer or into a
// buffer the block file keeps for inflated data.
struct IFCBlockItem {
    const uint8_t* pData = nullptr;
    uint32_t nLength = 0;
    uint16_t nValueA = 0;
    uint16_t nValueB = 0;
    uint16_t nValueX = 256;
    uint16_t nValueY = 256;
    int nCompressed = 0; // 1: pData/nLength are the item's zlib stream
};

class CIFCBlockFile {
public:
    CIFCBlockFile();
    ~CIFCBlockFile();
    CIFCBlockFile(const CIFCBlockFile&) = delete;
    CIFCBlockFile& operator=(const CIFCBlockFile&) = delete;

    // Checks the header and group table and takes the buffer, which must stay
    // valid while the object is used. Any failure leaves the object empty.
    int Open(const uint8_t* buffer, size_t size);
    void Reset();

    // The item, inflated when it was stored compressed; null when it cannot
    // be had. The pointer stays valid until Reset.
    const IFCBlockItem* GetBlock(int itemNumber);
    // Loads the group holding the item and copies the item into *out.
    int LoadBlock(int itemNumber, IFCBlockItem* out);

    // With a null buffer: remembers the target version and sets *size to the
    // bytes needed. With a buffer of at least that size and the same target
    // version: writes the file and sets *size to the bytes written.
    int Serialize(int targetVersion, uint8_t* buffer, size_t* size);

    int GetVersion() const { return m_version; }
    int GetCompressionKind() const { return m_compressionKind; }
    int GetCompressedFlag() const { return m_compressedFlag; }
    uint32_t GetGroupCount() const { return m_groupCount; }
    uint32_t GetItemsPerGroup() const { return m_itemsPerGroup; }

private:
    size_t GroupRecordSize(int version) const { return version == 1 ? 6 : 12; }
    size_t SerializedSize(int targetVersion) const;
    int LoadGroup(uint32_t group, uint32_t position);
    uint8_t* KeepBuffer(uint8_t* buffer);
    // Inflates the bytes into a buffer the object keeps. A span inflated
    // before gives that buffer again.
    int Inflate(const uint8_t* data, uint32_t length, const uint8_t** out, uint32_t* outLength);

    const uint8_t* m_file = nullptr;
    size_t m_size = 0;
    size_t m_tableOffset = 0; // the group table: count, items per group, reserved, records
    int m_version = 2;
    int m_targetVersion = 2;
    int m_compressionKind = 0;
    int m_compressedFlag = 0;
    uint32_t m_groupCount = 0;
    uint32_t m_itemsPerGroup = 0;
    std::vector<uint8_t*> m_buffers; // inflated data, freed on Reset
    // Inflated spans of the file by (start, length): groups or items that
    // share their compressed bytes share one inflated copy.
    std::map<std::pair<const uint8_t*, uint32_t>, std::pair<const uint8_t*, uint32_t>> m_inflated;
    // What the file's compressed data may still inflate to. Groups and items
    // can point at the same bytes (or overlapping ones) any number of times;
    // without a budget a small file could have them inflated over and over.
    uint64_t m_inflateBudget = 0;
    std::map<int, IFCBlockItem> m_items;
};
