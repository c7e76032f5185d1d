// The layout engine's own font engine: lengths in a LayoutUnit at a
// resolution, measured on FreeType faces that come from a font cache. With
// the caller's cache, the one whose glyph operations draw the laid-out text,
// a font name selects the very face the cache draws that name with; without
// one the faces come from the process's cache (CFontCache::Process), which
// knows files but no names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Render/Font/GlyphMetrics.h"

class CFontCache;
class CGsubTable;

// A length in device pixels converted to the unit; 0 for an unknown unit.
double ToLayoutUnit(double pixels, int unit, int dpi);
// A length in the unit converted to device pixels; the value itself for an
// unknown unit.
double FromLayoutUnit(double value, int unit, int dpi);

class CMPFontEngine : public IMPFontEngine {
public:
    CMPFontEngine(int unit, int dpi);
    // Measures with faces from the caller's cache, which must outlive the
    // engine's faces (DoneEngine or the destructor closes them).
    CMPFontEngine(int unit, int dpi, CFontCache* cache);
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
    // The font file of the current face; empty before a selection.
    const std::wstring& GetCurrentPath() const { return m_path; }
    // Number of faces opened so far.
    size_t GetOpenFaceCount() const { return m_faces.size(); }

private:
    struct FaceEntry {
        FT_Face face = nullptr;
        std::unique_ptr<CGsubTable> vertical;
        // Per-face caches: the layout asks for the same few characters over
        // and over. Glyph index + 1 per BMP character (0 = not looked up) and
        // the unscaled advances.
        std::vector<uint32_t> glyphs;
        CGlyphAdvances advances;
    };
    // A font file and the index of the face in it.
    using FaceKey = std::pair<std::wstring, int>;
    using FaceMap = std::map<FaceKey, FaceEntry>;

    // The open face of a file, opened through the cache the first time;
    // null when it does not open.
    FaceMap::value_type* OpenFace(std::wstring path, int faceIndex);
    int SelectFace(FaceMap::value_type* face, double size);
    uint32_t GlyphIndex(int ch);
    double Scale(double fontUnits) const;

    CFontCache* m_callersCache = nullptr;
    // Where faces come from while the engine runs: the caller's cache or the
    // process's.
    CFontCache* m_cache = nullptr;
    FT_Face m_face = nullptr;
    FaceEntry* m_entry = nullptr;
    double m_size = 0;
    CGsubTable* m_vertical = nullptr;
    int m_unit = 0;
    int m_dpi = 72;
    FaceMap m_faces;
    // Names selected so far and the faces they resolved to.
    std::map<std::wstring, FaceMap::value_type*, std::less<>> m_names;
    std::wstring m_path;
};
