// The "!EFC" index file: numbered entries, each joining one byte blob with one
// array of number pairs. The embedded-font code stores each subset font
// program with its character-to-glyph pairs this way.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class IEosStream;

struct EFCPair {
    uint32_t first = 0;
    uint32_t second = 0;
    bool operator==(const EFCPair&) const = default;
};

struct EFCBlobRecord {
    const uint8_t* pData = nullptr;
    uint32_t nLength = 0;
};

struct EFCPairArrayRecord {
    const EFCPair* pItems = nullptr;
    uint32_t nCount = 0;
    int nKind = 0;  // 0 or 1
    int nWidth = 4; // bytes of the second value in the file: 4 or 2
};

// An entry as handed out: pointers into the index file, valid until it changes.
struct EFCEntryRecord {
    const uint8_t* pBlob = nullptr;
    uint32_t nBlobLength = 0;
    const EFCPair* pPairs = nullptr;
    uint32_t nPairCount = 0;
};

class CEFCIndexFile {
public:
    CEFCIndexFile();
    ~CEFCIndexFile();
    CEFCIndexFile(const CEFCIndexFile&) = delete;
    CEFCIndexFile& operator=(const CEFCIndexFile&) = delete;

    void Reset();
    // Each returns 0 with the new 0-based index, or 8 out of memory.
    int AddBlob(const EFCBlobRecord& blob, int* index);
    int AddPairArray(const EFCPairArrayRecord& pairs, int* index);
    // A present entry joining the two; its number (from 1) in *number; 5 when
    // an index is outside its table.
    int AddEntry(int blobIndex, int pairArrayIndex, int* number);
    int GetEntry(int number, EFCEntryRecord* out) const;
    // Replaces the pairs of a present entry's pair array (entries sharing
    // the array see them too): 0, 5 for an entry without one, 8.
    int SetEntryPairs(int number, const EFCPair* pairs, uint32_t count);

    // Writes the whole file to the stream, which is opened for writing and
    // closed again.
    int Write(IEosStream* stream);
    // Replaces the contents with the file's. Damaged entries are kept as
    // entries that are not present.
    int Read(IEosStream* stream);

    int GetVersion() const { return m_version; }
    int GetFlagA() const { return m_flagA; }
    int GetFlagB() const { return m_flagB; }
    void SetFlags(int a, int b)
    {
        m_flagA = a;
        m_flagB = b;
    }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    int GetBlobCount() const { return static_cast<int>(m_blobs.size()); }
    int GetPairArrayCount() const { return static_cast<int>(m_pairArrays.size()); }

private:
    struct PairArray {
        std::vector<EFCPair> items;
        int kind = 0;
        int width = 4;
    };
    struct Entry {
        int blob = -1;
        int pairs = -1;
        bool present = false;
    };

    int ReadFrom(IEosStream* stream);
    int LoadBlob(IEosStream* stream, uint32_t offset, uint32_t length, int64_t size, int* index);
    int LoadPairArray(IEosStream* stream, uint32_t offset, int64_t size, int* index);

    int m_version = 1;
    int m_flagA = 0;
    int m_flagB = 0;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_blobs; // null: an empty slot
    std::vector<std::unique_ptr<PairArray>> m_pairArrays;
    std::vector<Entry> m_entries;
    std::map<uint32_t, int> m_blobMap;      // file offset -> blob index
    std::map<uint32_t, int> m_pairArrayMap; // file offset -> pair-array index
    // While reading: file bytes that blobs and pair arrays may still take.
    // A sound file stores each once, so together they fit in the file, and a
    // few damaged lengths that run to its end take a file's worth each;
    // overlapping ones in a hostile table would load it over and over.
    int64_t m_readBudget = 0;
};
