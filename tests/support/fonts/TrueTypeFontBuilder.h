// The sfnt font builder of the tests: simple glyphs from point contours (most
// tests use filled boxes), composite glyphs with every argument and scale
// form, both 'loca' formats, character maps (formats 4 and 2 under platform 3,
// a Macintosh format-0 map, or any list of format-4 subtables), platform 1 and
// 3 names, 'post', 'OS/2', optional 'cvt ', 'fpgm' and 'prep', vertical
// metrics, a 'kern' table, 'GSUB' tables made by GsubBuilder, extra raw
// tables, CFF-flavoured fonts and collections. FreeType opens what it builds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TtfComponent {
    enum class Scale { kNone, kUniform, kXY, kTwoByTwo };
    uint16_t glyph = 0;
    int16_t dx = 0;
    int16_t dy = 0;
    bool wordArgs = false; // ARG_1_AND_2_ARE_WORDS even when the offsets fit in bytes
    Scale scale = Scale::kNone;
};

struct TtfGlyph {
    std::vector<std::vector<std::pair<int16_t, int16_t>>> contours; // on-curve points
    std::vector<TtfComponent> components;                           // non-empty: a composite glyph
    std::vector<uint8_t> instructions;
    uint16_t advance = 500;
    int16_t lsb = 0;          // the builder uses xMin when the glyph has an outline
    uint16_t vAdvance = 1000; // written when the builder writes vertical metrics
    int16_t topBearing = 100;

    static TtfGlyph Box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, uint16_t advance);
    static TtfGlyph Composite(std::vector<TtfComponent> parts, uint16_t advance);
};

// One format-4 subtable of a hand-made character map.
struct TtfCmapSubtable {
    uint16_t platform = 3;
    uint16_t encoding = 1;
    std::map<uint32_t, uint16_t> map; // code -> glyph
};

struct TtfKernPair {
    uint16_t left = 0;
    uint16_t right = 0;
    int16_t value = 0;
};

// A 'GSUB' table with a feature list and substitution lookups (single
// substitutions in either format, or any type with those subtables) and an
// empty script list.
class GsubBuilder {
public:
    struct Lookup {
        int type = 1;
        // Each subtable: format 1 (delta) or 2 (substitute list), over a
        // format-1 coverage list or, when ranges are given, a format-2 one.
        struct Sub {
            int format = 2;
            std::vector<uint16_t> coverage;
            std::vector<std::pair<uint16_t, uint16_t>> ranges;
            int delta = 0;
            std::vector<uint16_t> substitutes;
        };
        std::vector<Sub> subtables;
    };
    struct Feature {
        std::string tag = "vert";
        std::vector<uint16_t> lookupIndices;
    };

    std::vector<Feature> features;
    std::vector<Lookup> lookups;
    uint32_t version = 0x00010000;

    std::vector<uint8_t> Build() const;

    // One 'vert' feature with one lookup holding one format-2 subtable of the
    // (glyph, vertical form) pairs.
    static std::vector<uint8_t> Vert(const std::vector<std::pair<uint16_t, uint16_t>>& pairs);
};

class TrueTypeFontBuilder {
public:
    enum class CmapKind { kFormat4, kFormat2, kMacOnly, kNone };

    TrueTypeFontBuilder();

    // Glyph 0 (.notdef, a box) exists from the start; returns the new index.
    uint16_t AddGlyph(const TtfGlyph& glyph);
    void ReplaceGlyph(uint16_t index, const TtfGlyph& glyph) { m_glyphs.at(index) = glyph; }
    void Map(uint32_t code, uint16_t glyph) { m_cmap[code] = glyph; }
    // A box glyph, or one without outline, mapped from the code; returns its index.
    uint16_t AddBox(uint32_t code, uint16_t advance, int16_t x0 = 50, int16_t y0 = 0, int16_t x1 = 450,
                    int16_t y1 = 700);
    uint16_t AddEmpty(uint32_t code, uint16_t advance);
    // The glyph mapped from the code, 0 when none is.
    uint16_t GlyphOf(uint32_t code) const;

    int locaFormat = 1;
    int numberOfHMetrics = -1; // -1: one long metric per glyph
    CmapKind cmapKind = CmapKind::kFormat4;
    uint16_t cmapEncoding = 1; // platform-3 encoding of formats 4 and 2
    // When not empty, the 'cmap' holds these subtables in order instead of
    // the one made from Map() by cmapKind.
    std::vector<TtfCmapSubtable> cmapSubtables;
    bool hinting = true;          // write 'cvt ', 'fpgm' and 'prep'
    bool cffOutlines = false;     // 'OTTO' with a 'CFF ' table in place of glyf/loca
    bool verticalMetrics = false; // write 'vhea' and 'vmtx'
    int16_t ascender = 800;
    int16_t descender = -200;
    int16_t lineGap = 90;
    int32_t italicAngle = 0;    // 16.16 fixed
    uint16_t weightClass = 400; // OS/2 usWeightClass
    std::string familyName = "Test Font";
    std::string styleName; // name 2, written only when set
    std::string postscriptName = "TestFont-Regular";
    // When not empty, a version 2 'post' naming glyph i glyphNames[i] (none
    // of the Macintosh standard names used); else a version 3 'post'.
    std::vector<std::string> glyphNames;
    std::vector<TtfKernPair> kernPairs; // a format-0 'kern' table when not empty
    std::map<std::string, std::vector<uint8_t>> extraTables;
    std::vector<std::string> omitTables;

    const std::vector<TtfGlyph>& Glyphs() const { return m_glyphs; }
    std::vector<uint8_t> Build() const;

    // A 'ttcf' collection of complete fonts; tables are not shared.
    static std::vector<uint8_t> Collection(const std::vector<std::vector<uint8_t>>& fonts);

private:
    // The glyph outlines, their offsets and metrics, and what the header
    // tables take from them (the bounding box of all glyphs, the largest
    // advances).
    struct GlyphTables {
        std::vector<uint8_t> glyf, loca, hmtx, vmtx;
        int box[4] = {0, 0, 0, 0};
        uint16_t maxAdvance = 0;
        uint16_t maxVAdvance = 0;
    };
    GlyphTables BuildGlyphTables(uint16_t longMetrics) const;
    std::vector<uint8_t> HeadTable(const GlyphTables& glyphs) const;
    std::vector<uint8_t> HheaTable(const GlyphTables& glyphs, uint16_t longMetrics) const;
    std::vector<uint8_t> VheaTable(const GlyphTables& glyphs) const;
    std::vector<uint8_t> MaxpTable() const;
    std::vector<uint8_t> PostTable() const;
    std::vector<uint8_t> GlyphBytes(const TtfGlyph& g, int16_t bbox[4]) const;
    std::vector<uint8_t> CmapTable() const;
    std::vector<uint8_t> NameTable() const;
    std::vector<uint8_t> KernTable() const;

    std::vector<TtfGlyph> m_glyphs;
    std::map<uint32_t, uint16_t> m_cmap;
};

// One record of a hand-made 'name' table: its IDs and its string as stored.
struct TtfNameRecord {
    uint16_t platform = 3;
    uint16_t encoding = 1;
    uint16_t language = 0x409;
    uint16_t nameId = 4;
    std::vector<uint8_t> bytes;

    // The text as UTF-16 big-endian, as Unicode and Microsoft records hold it.
    static TtfNameRecord Utf16(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t nameId,
                               std::u16string_view text);
    // Bytes stored as they are (Macintosh encodings, damaged strings).
    static TtfNameRecord Raw(uint16_t platform, uint16_t encoding, uint16_t language, uint16_t nameId,
                             std::string_view bytes);
};

// A 'name' table (format 0) of the records in order, their strings laid out
// one after another behind them; put it in a font through extraTables.
std::vector<uint8_t> NameTableOf(const std::vector<TtfNameRecord>& records);

// One script of a layout table's script list: the feature indices of its
// default language system (absent when hasDefault is false) and of its
// tagged language systems.
struct TtfLayoutScript {
    std::string tag; // "hani", "kana", "DFLT"
    bool hasDefault = true;
    std::vector<uint16_t> defaultFeatures;
    std::vector<std::pair<std::string, std::vector<uint16_t>>> languages; // ("CHN ", features)
};

// A layout table ('GSUB', 'GPOS') built with an empty script list, given
// these scripts: the list takes the empty one's place and the header offsets
// behind it move along.
std::vector<uint8_t> WithLayoutScripts(const std::vector<uint8_t>& table, const std::vector<TtfLayoutScript>& scripts);

// Reads the sfnt table directory of a font (or of one collection member).
struct SfntTable {
    uint32_t checksum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};
std::map<std::string, SfntTable> ReadSfntDirectory(const std::vector<uint8_t>& font, uint32_t start = 0);
uint32_t SfntChecksum(const uint8_t* p, size_t length);

// Checks what every reader of a subset font relies on: the offset table and
// its search fields, a sorted directory of aligned tables inside the file
// with correct checksums, glyph counts that agree between maxp, hhea, hmtx
// and loca, ascending loca offsets inside glyf, and component indices inside
// the font. Returns the faults found, empty when there are none.
std::vector<std::string> CheckSubsetFont(const std::vector<uint8_t>& font);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Big-endian reads for checks on built fonts; 0 outside the bytes.
uint16_t BigU16(const std::vector<uint8_t>& b, size_t at);
uint32_t BigU32(const std::vector<uint8_t>& b, size_t at);
