// CDPKCMap: an encoding CMap, which turns the bytes of a shown string into
// CIDs. A predefined CMap is read from "Resource/CMap/<name>", an embedded one
// from the font's CMap stream; "Identity", "Identity-H" and "Identity-V" are
// built in (two-byte codes that are their own CIDs).
//
// The codes live in a tree of 256-entry nodes, one level per code byte: an
// entry either leads to the node of the next byte or, when it has no child,
// ends the code and holds its CID (0 for none). Codes are at most four bytes
// long, and a CMap holds at most kMaxNodes nodes, so hostile code-space
// ranges cannot exhaust memory.
//
// A CMap never changes once made and is shared between rendering threads;
// its reference count is atomic.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

class IDPKCMapSource;
class CDPKCMapTokenizer;

// A digest of embedded CMap text (never 0), so that two documents' embedded
// CMaps of one name but different content are not taken for each other.
uint64_t DPKCMapTextKey(const char* text);

class CDPKCMap {
public:
    // Longest code in bytes.
    static constexpr int kMaxCodeBytes = 4;
    // Nodes one CMap may hold (a four-byte Unicode code space needs about
    // 4,400).
    static constexpr size_t kMaxNodes = 16384;
    // How deep usecmap chains are followed.
    static constexpr int kMaxUseDepth = 8;

    CDPKCMap(const CDPKCMap&) = delete;
    CDPKCMap& operator=(const CDPKCMap&) = delete;

    // A new CMap (count 1) of the collection with the name, parsed from
    // embeddedText when given, else from the predefined file; the Identity
    // names answer without a file. usecmap names are fetched from cache (may
    // be null: then they are read directly). Null when there is no such CMap.
    static CDPKCMap* Create(IDPKCMapSource* cache, const char* collection, const char* name, const char* embeddedText);

    // The CID of the code at the start of bytes (length available), and in
    // *used the bytes the code took: never more than length. An Identity CMap
    // reads two bytes (CID 0 for a lone byte); a code that runs past the end
    // of the data uses what is there and gives CID 0.
    uint32_t Decode(const uint8_t* bytes, int length, int* used) const;

    int AddRef() { return ++m_refCount; }
    // Deletes the CMap when the count reaches 0; returns the new count.
    int Release();

    // 0 for a predefined or Identity CMap, else DPKCMapTextKey of the
    // embedded text it was parsed from.
    uint64_t GetTextKey() const { return m_textKey; }
    const std::string& GetCollection() const { return m_collection; }
    const std::string& GetName() const { return m_name; }
    int GetWritingMode() const { return m_writingMode; }
    bool IsIdentity() const { return m_nodes.empty(); }
    // The name begins with one of the Unicode CMap prefixes (UniGB-UCS2-H and
    // the like): its codes are Unicode values.
    bool IsUnicode() const { return m_unicode != 0; }
    size_t NodeCount() const { return m_nodes.size(); }

    // Whether name begins (without regard to case) with a Unicode CMap
    // prefix.
    static bool IsUnicodeCMapName(const char* name);

private:
    struct Node {
        uint32_t words[256] = {}; // child index when the bit is set, else CID
        std::bitset<256> hasChild;
    };

    CDPKCMap(const char* collection, const char* name);
    ~CDPKCMap() = default;

    void Parse(CDPKCMapTokenizer& tokens, IDPKCMapSource* cache);
    // Index of a new empty node; -1 when the CMap is full.
    int64_t NewNode();
    void AddCodeSpace(uint32_t node, uint32_t low, uint32_t high, int bytes);
    void AddCIDRange(uint32_t low, uint32_t high, int bytes, uint32_t firstCID);
    void CopyTree(uint32_t target, const CDPKCMap& source, uint32_t sourceNode, int depth);

    std::string m_collection;
    std::string m_name;
    uint64_t m_textKey = 0;
    int m_writingMode = 0;
    std::vector<Node> m_nodes; // [0] the root; empty for an Identity CMap
    uint8_t m_unicode = 0;
    std::atomic<int> m_refCount{1};
};
