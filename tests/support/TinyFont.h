// A tiny TrueType font builder for tests: rectangular glyph outlines with
// chosen advances and boxes, optional vertical metrics, a 'kern' table and a
// 'GSUB' table (built with CGsubBuilder or given as raw bytes). FreeType opens
// the result from memory or from a file.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tinyfont {

// Big-endian byte writer shared by the table builders.
class CByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint32_t v)
    {
        m_bytes.push_back(static_cast<uint8_t>(v >> 8));
        m_bytes.push_back(static_cast<uint8_t>(v));
    }
    void S16(int v) { U16(static_cast<uint16_t>(static_cast<int16_t>(v))); }
    void U32(uint32_t v)
    {
        U16(v >> 16);
        U16(v & 0xFFFF);
    }
    void Tag(const char* tag)
    {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(tag[i]));
        }
    }
    void Bytes(const std::vector<uint8_t>& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }
    void PadTo4()
    {
        while (m_bytes.size() % 4 != 0) {
            m_bytes.push_back(0);
        }
    }
    void PatchU16(size_t at, uint32_t v)
    {
        m_bytes[at] = static_cast<uint8_t>(v >> 8);
        m_bytes[at + 1] = static_cast<uint8_t>(v);
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

struct Glyph {
    uint32_t codepoint = 0; // 0: not in the character map (a vertical form, .notdef)
    int advance = 500;
    bool empty = false;     // no outline (a space)
    int xMin = 50, yMin = 0, xMax = 450, yMax = 700;
    int vAdvance = 1000;    // used when the font has vertical metrics
    int topBearing = 100;
};

// A 'GSUB' table with a feature list and single-substitution lookups.
class CGsubBuilder {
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

    // One 'vert' feature with one lookup holding one format-2 subtable.
    static std::vector<uint8_t> Vert(const std::vector<std::pair<uint16_t, uint16_t>>& pairs);
};

class CTinyFontBuilder {
public:
    int unitsPerEm = 1000;
    int ascender = 800;
    int descender = -200;
    int lineGap = 0;
    std::vector<Glyph> glyphs; // glyph 0 is added as .notdef when empty
    bool vertical = false;     // write 'vhea' and 'vmtx'
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, int>> kernPairs; // (left cp, right cp) -> value
    std::vector<uint8_t> gsub;

    // Adds a mapped glyph and returns its index.
    uint16_t Add(uint32_t codepoint, int advance, int xMin = 50, int yMin = 0, int xMax = 450, int yMax = 700);
    uint16_t AddEmpty(uint32_t codepoint, int advance);

    std::vector<uint8_t> Build() const;
    bool WriteFile(const std::string& path) const;

    uint16_t GlyphOf(uint32_t codepoint) const;
};

// A temporary file removed when the object goes away.
class CTempFile {
public:
    explicit CTempFile(const std::string& suffix = ".ttf");
    ~CTempFile();
    CTempFile(const CTempFile&) = delete;
    CTempFile& operator=(const CTempFile&) = delete;
    const std::string& Path() const { return m_path; }
    std::wstring WidePath() const;
    bool Write(const std::vector<uint8_t>& bytes) const;
    bool Write(const std::string& text) const;

private:
    std::string m_path;
};

} // namespace tinyfont
