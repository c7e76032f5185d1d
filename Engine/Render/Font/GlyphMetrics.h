// What the font caches and the layout's font engines measure a glyph with,
// read from a FreeType face the one way: the metrics record the layout
// takes, a glyph's box in em units, and unscaled advances kept per face.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

struct GlyphBox;

// A glyph's metrics in the caller's units.
struct GlyphMetrics {
    double width = 0;
    double height = 0;
    double horiBearingX = 0;
    double horiBearingY = 0;
    double horiAdvance = 0;
    double vertBearingX = 0;
    double vertBearingY = 0;
    double vertAdvance = 0;
};

// Font units per em of a face; 1000 for a face that says 0.
inline double FaceEmUnits(FT_Face face) { return face->units_per_EM != 0 ? face->units_per_EM : 1000; }

// The unscaled metrics of a glyph (FT_LOAD_NO_SCALE) times kx across and ky
// up: FreeType's error, 0 when *metrics is filled.
FT_Error LoadGlyphMetrics(FT_Face face, FT_UInt glyph, double kx, double ky, GlyphMetrics* metrics);

// The box of a glyph's outline in em units, from its unscaled outline; false
// (the box untouched) for a face without units per em, a glyph that does not
// load, or one without an outline.
bool LoadGlyphEmBox(FT_Face face, FT_UInt glyph, GlyphBox* box);

// Unscaled horizontal advances of one face by glyph index, each read once:
// measuring text asks the same few glyphs again and again.
class CGlyphAdvances {
public:
    // The advance in font units; false when the face cannot say.
    bool Get(FT_Face face, FT_UInt glyph, FT_Fixed* advance);
    // The advance when it has been read before, without the face.
    bool Find(FT_UInt glyph, FT_Fixed* advance) const
    {
        if (glyph >= m_advances.size() || m_advances[glyph] == kUnread) {
            return false;
        }
        *advance = m_advances[glyph];
        return true;
    }
    void Clear() { m_advances.clear(); }

private:
    // Marks a glyph of the table not read yet.
    static constexpr int32_t kUnread = INT32_MIN;
    std::vector<int32_t> m_advances;
};
