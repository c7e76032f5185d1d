// The font code's engine-wide tables, the same for every document: glyph
// names to Unicode (the Adobe Glyph List's single values and sequences, the
// ZapfDingbats names), the advance widths of the fourteen standard fonts, and
// the caches of CMaps and CID-to-Unicode tables. One instance is made by its
// first user and freed at engine shutdown; pages render on worker threads,
// so it is made once under a lock and only read afterwards (the caches lock
// themselves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Font/CMapCache.h"
#include "Engine/PDF/Font/ResourceFiles.h"
#include "Engine/PDF/Font/UnicodeTableCache.h"

// Rows of the generated data (FontTablesData.inc).
struct DPKGlyphNameValue {
    const char* name;
    uint32_t value;
};

struct DPKGlyphNameSequence {
    const char* name;
    int count;
    uint32_t values[4];
};

struct DPKStdFontWidth {
    const char* name;
    uint16_t width;
};

struct DPKStdFontWidthList {
    const char* fontName;
    const DPKStdFontWidth* widths;
    int count;
};

// Most values one glyph name gives: the room GlyphNameToUnicode's output needs.
constexpr int kDPKMaxGlyphNameValues = 4;

// The name hash of the glyph-name and width tables: h = h * 17 + byte, 32-bit.
uint32_t DPKGlyphNameHash(const char* name);

// Glyph name to a 32-bit value, open addressing with linear probing; starts
// with 31 slots and grows to twice plus one when half full.
class CDPKNameTable {
public:
    CDPKNameTable();
    // Room for expected names without growing: a table filled once from a
    // list of known length neither rehashes nor leaves the smaller tables
    // of its growth behind.
    explicit CDPKNameTable(size_t expected);

    // Stores value under name (a copy); a name already present takes the
    // new value. False for a null name.
    bool Insert(const char* name, uint32_t value);
    // The name's value, 0 when absent.
    uint32_t Lookup(const char* name) const;

    size_t SlotCount() const { return m_slots.size(); }
    size_t EntryCount() const { return m_entries; }

private:
    struct Slot {
        std::unique_ptr<char[]> name;
        uint32_t value = 0;
    };

    void Grow();
    size_t FindSlot(const char* name) const;

    std::vector<Slot> m_slots;
    size_t m_entries = 0;
};

// One standard font's widths (thousandths of the text size) by glyph name: a
// chained hash table with as many buckets as records, records inserted in list
// order at the head of their chain.
class CDPKStdFontWidthTable {
public:
    explicit CDPKStdFontWidthTable(const DPKStdFontWidthList& list);

    const char* FontName() const { return m_fontName; }
    size_t Count() const { return m_records.size(); }

private:
    friend int DPKStdFontWidthLookup(const CDPKStdFontWidthTable* table, const char* name, uint16_t* width);

    struct Record {
        const char* name;
        uint16_t width;
        int next; // -1 ends the chain
    };

    const char* m_fontName;
    std::vector<Record> m_records;
    std::vector<int> m_buckets;
};

// 1 with the width when the table lists the glyph name, else 0.
int DPKStdFontWidthLookup(const CDPKStdFontWidthTable* table, const char* name, uint16_t* width);

class CDPKFontTables {
public:
    // Standard fonts in the order of the standard-font list: Courier,
    // Courier-Bold, Courier-BoldOblique, Courier-Oblique, Helvetica,
    // Helvetica-Bold, Helvetica-BoldOblique, Helvetica-Oblique, Symbol,
    // Times-Bold, Times-BoldItalic, Times-Italic, Times-Roman, ZapfDingbats.
    static constexpr int kStdFontCount = 14;

    CDPKFontTables(const CDPKFontTables&) = delete;
    CDPKFontTables& operator=(const CDPKFontTables&) = delete;
    ~CDPKFontTables();

    // A new, filled instance; null when memory runs out.
    static CDPKFontTables* Create();
    // The engine's instance, made on first use; null when it cannot be made.
    static CDPKFontTables* Get();
    // Frees the engine's instance (engine shutdown); the next Get makes a
    // fresh one.
    static void Shutdown();

    // With unicodeNames set: the single-value glyph names, then the sequence
    // names; with it clear: the ZapfDingbats names only. Writes the values to
    // out (room for kDPKMaxGlyphNameValues) and returns how many, 0 when the
    // name is unknown.
    int GlyphNameToUnicode(const char* name, uint32_t* out, int unicodeNames) const;
    // The characters a "uniXXXX" or "uXXXX" name stands for (their count), 0
    // for any other name.
    static int UnicodeOfUniName(const char* name, uint32_t* out);

    // The width table of standard font index (see kStdFontCount), null out of
    // range.
    const CDPKStdFontWidthTable* GetStdFontWidths(int index) const;

    // A CMap with one reference for the caller, or null.
    CDPKCMap* GetCMap(const char* collection, const char* name, const char* embeddedText);
    // A collection's CID-to-Unicode table with one reference for the caller,
    // or null.
    CDPKUnicodeTable* GetUnicodeTable(const char* collection);

    // The resource files of ResourceFiles.h, under the tables' names.
    static CDPKStdFile* OpenCMapFile(const char* name) { return DPKOpenCMapFile(name); }
    static CDPKStdFile* OpenUnicodeTableFile(const char* collection) { return DPKOpenUnicodeTableFile(collection); }

    // Frees every table and releases the caches' entries.
    void Destroy();

    const CDPKNameTable& GlyphNames() const { return m_glyphNames; }
    const CDPKNameTable& DingbatNames() const { return m_dingbatNames; }
    const CDPKNameTable& SequenceNames() const { return m_sequenceNames; }

private:
    CDPKFontTables() = default;
    void Fill();

    CDPKNameTable m_glyphNames;
    CDPKNameTable m_dingbatNames;
    CDPKNameTable m_sequenceNames;
    CDPKUnicodeTableCache m_unicodeTableCache;
    CDPKCMapCache m_cmapCache;
    std::vector<std::unique_ptr<CDPKStdFontWidthTable>> m_stdWidths;
};

// The built-in encodings of simple fonts: 256 glyph names each, null where a
// code has none (always below 0x20).
enum class DPKBuiltinEncoding { Standard, MacRoman, WinAnsi, MacExpert, Symbol, ZapfDingbats };
const char* const* DPKGetBuiltinEncoding(DPKBuiltinEncoding which);

// The glyphs of the Macintosh standard order, and the name of one of them
// (null past them).
constexpr uint32_t kDPKMacGlyphCount = 258;
const char* DPKMacGlyphName(uint32_t glyph);
