// CDPKUnicodeTable: character codes (or CIDs) to Unicode, for text
// extraction. Codes that map to one value sit in a direct array; codes that
// map to a short sequence (a ligature, a decomposed accent) in records of up
// to eight values. Filled from a font's ToUnicode CMap, from the 256 names of
// a simple font's encoding, or read from a collection's CID-to-Unicode file
// "Resource/CIDToUnicode/<collection>.cidToUnicode" (line n: CID n's value in
// hexadecimal).
//
// A table is not changed once its font has built it; file tables are shared
// between rendering threads, so the reference count is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CDPKCMapTokenizer;

class CDPKUnicodeTable {
public:
    static constexpr int kMaxSequence = 8;
    // Codes a ToUnicode CMap can name: one or two bytes.
    static constexpr uint32_t kMaxCMapCode = 0xFFFF;
    // How deep usecmap chains of a ToUnicode CMap are followed.
    static constexpr int kMaxUseDepth = 8;

    CDPKUnicodeTable(const CDPKUnicodeTable&) = delete;
    CDPKUnicodeTable& operator=(const CDPKUnicodeTable&) = delete;

    // A new table (count 1) with the bfchar and bfrange entries of a
    // ToUnicode CMap (NUL-terminated). codeWidth (8 or 16) is the caller's
    // and not used. Null only when memory runs out.
    static CDPKUnicodeTable* CreateFromCMapText(const char* text, int codeWidth);
    // The same over length bytes (the text may hold NULs).
    static CDPKUnicodeTable* CreateFromCMapBytes(const char* text, size_t length);
    // A new table whose single values are a copy of the 256 values.
    static CDPKUnicodeTable* CreateFrom256(const uint32_t* values);
    // A new table read from the collection's CID-to-Unicode file, named by
    // the collection; null when the file cannot be opened.
    static CDPKUnicodeTable* LoadCIDToUnicodeFile(const char* collection);

    // 1 when stored: code at most 256; one value becomes the single value,
    // two to eight a sequence record. Anything else is refused with 0.
    int AddMapping(uint32_t code, const uint32_t* values, int count);
    // The code's values into out (at most max): its single value, else its
    // sequence. 0 when the code is unknown.
    int Lookup(uint32_t code, uint32_t* out, int max) const;

    int AddRef() { return ++m_refCount; }
    // Deletes the table when the count reaches 0; returns the new count.
    int Release();

    const std::string& GetName() const { return m_name; }
    uint32_t GetCapacity() const { return uint32_t(m_single.size()); }
    size_t SequenceCount() const { return m_sequences.size(); }

private:
    struct Sequence {
        uint32_t code;
        uint32_t values[kMaxSequence];
        int count;
    };

    CDPKUnicodeTable() = default;
    ~CDPKUnicodeTable() = default;

    // Without the 256 limit of AddMapping. A code keeps its first sequence:
    // a later one for the same code could never be looked up.
    bool Store(uint32_t code, const uint32_t* values, int count);
    void Grow(uint32_t code);
    void Parse(CDPKCMapTokenizer& tokens, int depth);
    void ParseBfChar(CDPKCMapTokenizer& tokens);
    void ParseBfRange(CDPKCMapTokenizer& tokens);

    std::string m_name;
    std::vector<uint32_t> m_single;
    std::vector<uint32_t> m_sequenceOf; // index + 1 of the code's sequence, 0 none
    std::vector<Sequence> m_sequences;
    std::atomic<int> m_refCount{1};
};
