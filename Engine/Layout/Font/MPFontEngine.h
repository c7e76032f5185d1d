// The layout engine's own font engine: font files opened with FreeType,
// lengths in a LayoutUnit at a resolution.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CACHE_H

#include "Engine/Layout/Font/IMPFontEngine.h"

class CGsubTable;

// A length in device pixels converted to the unit; 0 for an unknown unit.
double ToLayoutUnit(double pixels, int unit, int dpi);
// A length in the unit converted to device pixels; the value itself for an
// unknown unit.
double FromLayoutUnit(double value, int unit, int dpi);

class CMPFontEngine : public IMPFontEngine {
public:
    CMPFontEngine(int unit, int dpi);
    ~CMPFontEngine() override;
    CMPFontEngine(const CMPFontEngine&) = delete;
    CMPFontEngine& operator=(const CMPFontEngine&) = delete;

    int InitEngine() override;
    int DoneEngine() override;
    int SelectFontByName(const wchar_t* name, double size, int weight, int style) override;
    int SelectFontFile(const wchar_t* path, double size, int weight, int style) override;
    int SelectFontHandle(int handle, double size, int weight, int style) override;
    int SelectFontName(const wchar_t* name) override;
    int SelectFontObject(void* font) override;
    int SetScriptHint(int bits) override;
    int SetFontSize(double size) override;
    int ReservedA() override;
    int ReservedB() override;
    double GetCharTop(int ch) override;
    double GetCharBottom(int ch) override;
    double GetAscent() override;
    double GetDescent() override;
    double GetLineHeight() override;
    double GetMaxAdvance() override;
    double GetCharAdvance(int ch) override;
    int HasKerning() override;
    int GetKerning(int first, int second, double* x, double* y) override;
    int HasVerticalMetrics() override;
    int GetCharMetrics(int ch, GlyphMetrics* metrics) override;
    int GetGlyphMetrics(int glyph, GlyphMetrics* metrics) override;
    int GetVerticalGlyph(int ch, bool* found) override;
    int GetCharBox(__MP_BOX* box, int ch) override;
    int GetFontKey() override;

    // Size last set, in device pixels.
    double GetCurrentSize() const { return m_size; }
    FT_Face GetCurrentFace() const { return m_face; }
    // Number of faces opened so far.
    size_t GetOpenFaceCount() const { return m_faces.size(); }

private:
    struct FaceEntry {
        FT_Face face = nullptr;
        std::unique_ptr<CGsubTable> vertical;
        // Per-face caches: the layout asks for the same few characters over
        // and over. Glyph index + 1 per BMP character (0 = not looked up) and
        // the unscaled advance per glyph (-1 = not loaded).
        std::vector<uint32_t> glyphs;
        std::vector<int32_t> advances;
    };

    uint32_t GlyphIndex(int ch);
    double Scale(double fontUnits) const;

    FT_Library m_library = nullptr;
    FTC_Manager m_cacheManager = nullptr;
    FTC_CMapCache m_cmapCache = nullptr;
    FTC_ImageCache m_imageCache = nullptr;
    FTC_SBitCache m_sbitCache = nullptr;
    FT_Face m_face = nullptr;
    FaceEntry* m_entry = nullptr;
    double m_size = 0;
    CGsubTable* m_vertical = nullptr;
    int m_unit = 0;
    int m_dpi = 72;
    std::map<std::wstring, FaceEntry> m_faces;
    std::wstring m_path;
};
