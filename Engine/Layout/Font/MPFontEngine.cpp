/*
 * Measures characters and fonts for the layout by reading FreeType font units and scaling them to
 * the layout's unit. InitEngine chooses the font cache, a select call opens a face or finds an
 * open one and makes it current, and the getters then read that face. Opened faces stay in a map
 * until DoneEngine hands them back to the cache, so selecting a font again costs a lookup instead
 * of an open. Select calls return 1 on success, while InitEngine and the metrics calls return 0.
 */
#include "Engine/Layout/Font/MPFontEngine.h"

#include <cstring>
#include <new>


#include "Engine/Base/WideString.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/GlyphMetrics.h"
#include "Engine/Render/Font/GlyphRequest.h"
#include "Engine/Render/Font/GsubTable.h"

// At 96 dpi, 96 pixels give 72 points, 2.54 centimetres or 1 inch. The dpi is a divisor here, so
// it must not be 0.
double ToLayoutUnit(double pixels, int unit, int dpi)
{
    switch (unit) {
    case kLayoutUnitPixel:
        return pixels;
    case kLayoutUnitPoint:
        return pixels * 72.0 / dpi;
    case kLayoutUnitCentimetre:
        return pixels * 2.54 / dpi;
    case kLayoutUnitMillimetre:
        return pixels * 25.4 / dpi;
    case kLayoutUnitInch:
        return pixels / dpi;
    default:
        return 0;
    }
}

// The inverse of ToLayoutUnit for the known units: 12 points at 96 dpi give 16 pixels.
double FromLayoutUnit(double value, int unit, int dpi)
{
    switch (unit) {
    case kLayoutUnitPixel:
        return value;
    case kLayoutUnitPoint:
        return value * dpi / 72.0;
    case kLayoutUnitCentimetre:
        return value * dpi / 2.54;
    case kLayoutUnitMillimetre:
        return value * dpi / 25.4;
    case kLayoutUnitInch:
        return value * dpi;
    default:
        return value;
    }
}

// A dpi below 1 becomes 72, which keeps the divisions in ToLayoutUnit away from zero.
CMPFontEngine::CMPFontEngine(int unit, int dpi) : m_unit(unit), m_dpi(dpi < 1 ? 72 : dpi) {}

CMPFontEngine::CMPFontEngine(int unit, int dpi, CFontCache* cache) : CMPFontEngine(unit, dpi)
{
    // Only remembered here; no face can be opened until InitEngine copies it to m_cache.
    m_callersCache = cache;
}

CMPFontEngine::~CMPFontEngine() { DoneEngine(); }

int CMPFontEngine::InitEngine()
{
    if (m_cache != nullptr) {
        return 0;
    }
    if (m_callersCache != nullptr) {
        if (!m_callersCache->HasLibrary()) {
            return FT_Err_Invalid_Library_Handle;
        }
        m_cache = m_callersCache;
        return 0;
    }
    // Without the caller's cache the faces come from the process's, whose
    // one FreeType library serves every reader outside a document.
    CFontCache& process = CFontCache::Process();
    if (!process.HasLibrary()) {
        return FT_Err_Invalid_Library_Handle;
    }
    m_cache = &process;
    return 0;
}

// The faces are closed while m_cache is still set. m_names, m_entry and m_vertical point into
// m_faces, so they are reset together with it. A second call finds no cache and empty maps, which
// lets the destructor run after an explicit call.
int CMPFontEngine::DoneEngine()
{
    if (m_cache != nullptr) {
        for (auto& entry : m_faces) {
            m_cache->CloseFace(entry.second.face);
        }
    }
    m_faces.clear();
    m_names.clear();
    m_face = nullptr;
    m_entry = nullptr;
    m_vertical = nullptr;
    m_cache = nullptr;
    return 0;
}

// Map elements do not move when others are inserted, so the returned pointer holds until
// DoneEngine clears the map; m_names and m_entry rely on that. A file that fails to open leaves no
// entry and is tried again on the next request.
CMPFontEngine::FaceMap::value_type* CMPFontEngine::OpenFace(std::wstring path, int faceIndex)
{
    FaceKey key(std::move(path), faceIndex);
    auto it = m_faces.find(key);
    if (it == m_faces.end()) {
        FT_Face face = m_cache->OpenFaceOfFile(key.first.c_str(), faceIndex);
        if (face == nullptr) {
            return nullptr;
        }
        it = m_faces.emplace(std::move(key), FaceEntry{}).first;
        it->second.face = face;
    }
    return &*it;
}

// m_vertical is null here until GetVerticalGlyph has read the face's table. The size comes last
// because SetFontSize applies it to m_face.
int CMPFontEngine::SelectFace(FaceMap::value_type* face, double size)
{
    m_entry = &face->second;
    m_face = face->second.face;
    m_vertical = face->second.vertical.get();
    m_path = face->first.first;
    return SetFontSize(size);
}

// Weight and style are ignored, and the file's first face is taken. When the file does not open,
// the earlier selection stays current.
int CMPFontEngine::SelectFontFile(const wchar_t* path, double size, int, int)
{
    if (path == nullptr || m_cache == nullptr) {
        return 0;
    }
    FaceMap::value_type* face = OpenFace(path, 0);
    return face != nullptr ? SelectFace(face, size) : 0;
}

int CMPFontEngine::SelectFontByName(const wchar_t* name, double size, int, int)
{
    if (name == nullptr || m_cache == nullptr) {
        return 0;
    }
    // A name that resolved before skips the cache's search. Names that failed are not recorded, so
    // they are searched for again.
    auto known = m_names.find(std::wstring_view(name));
    if (known != m_names.end()) {
        return SelectFace(known->second, size);
    }
    CWideString path;
    int faceIndex = 0;
    if (!m_cache->FindFaceOfName(name, path, &faceIndex)) {
        return 0;
    }
    FaceMap::value_type* face = OpenFace(path.GetString(), faceIndex);
    if (face == nullptr) {
        return 0;
    }
    m_names.emplace(name, face);
    return SelectFace(face, size);
}

// These three report failure, since this engine selects by file or by name only.
int CMPFontEngine::SelectFontHandle(int, double, int, int) { return 0; }
int CMPFontEngine::SelectFontName(const wchar_t*) { return 0; }
int CMPFontEngine::SelectFontObject(void*) { return 0; }
int CMPFontEngine::SetScriptHint(int) { return 1; }
int CMPFontEngine::ReservedA() { return 1; }
int CMPFontEngine::ReservedB() { return 1; }
int CMPFontEngine::GetFontKey() { return 0; }

// m_size keeps its fraction for Scale, while FreeType gets whole pixels: 10 points at 96 dpi store
// 13.33 and set 13. The size is stored even when no face is selected and 0 is returned.
int CMPFontEngine::SetFontSize(double size)
{
    if (m_unit >= kLayoutUnitPixel && m_unit <= kLayoutUnitInch) {
        m_size = FromLayoutUnit(size, m_unit, m_dpi);
    }
    if (m_face == nullptr) {
        return 0;
    }
    // Limited first, because converting a double outside the integer's range is undefined.
    const double whole = m_size < 0 ? 0 : (m_size > 65535 ? 65535 : m_size);
    return FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(whole)) == 0 ? 1 : 0;
}

// With 2048 units per em and a size of 16 pixels, 1024 units are 8 pixels, or 6 points at 96 dpi.
double CMPFontEngine::Scale(double fontUnits) const
{
    if (m_face == nullptr || m_face->units_per_EM == 0) {
        return 0;
    }
    return ToLayoutUnit(fontUnits * m_size / m_face->units_per_EM, m_unit, m_dpi);
}

// Returns 0 for a character the font lacks. That answer is cached too, as 1, so FreeType is not
// asked again. The table of 65536 slots is made at a face's first lookup; characters from 0x10000
// up are looked up each time.
uint32_t CMPFontEngine::GlyphIndex(int ch)
{
    if (m_face == nullptr || ch < 0) {
        return 0;
    }
    if (ch < 0x10000) {
        std::vector<uint32_t>& cache = m_entry->glyphs;
        if (cache.empty()) {
            cache.assign(0x10000, 0);
        }
        uint32_t& slot = cache[static_cast<size_t>(ch)];
        if (slot == 0) {
            slot = FT_Get_Char_Index(m_face, static_cast<FT_ULong>(ch)) + 1;
        }
        return slot - 1;
    }
    return FT_Get_Char_Index(m_face, static_cast<FT_ULong>(ch));
}

double CMPFontEngine::GetAscent() { return m_face ? Scale(m_face->ascender) : 0; }
double CMPFontEngine::GetDescent() { return m_face ? Scale(m_face->descender) : 0; }
double CMPFontEngine::GetLineHeight() { return m_face ? Scale(m_face->height) : 0; }
double CMPFontEngine::GetMaxAdvance() { return m_face ? Scale(m_face->max_advance_width) : 0; }

double CMPFontEngine::GetCharTop(int ch)
{
    GlyphMetrics m;
    return GetCharMetrics(ch, &m) == 0 ? m.horiBearingY : 0;
}

double CMPFontEngine::GetCharBottom(int ch)
{
    GlyphMetrics m;
    // The depth below the baseline, positive downwards: a height of 10 with a bearing of 7 gives
    // 3.
    return GetCharMetrics(ch, &m) == 0 ? m.height - m.horiBearingY : 0;
}

// A character without a glyph gets no width, whereas GetCharMetrics measures glyph 0 for it.
double CMPFontEngine::GetCharAdvance(int ch)
{
    const uint32_t glyph = GlyphIndex(ch);
    if (glyph == 0) {
        return 0;
    }
    FT_Fixed advance = 0;
    if (!m_entry->advances.Get(m_face, glyph, &advance)) {
        return 0;
    }
    return Scale(static_cast<double>(advance));
}

int CMPFontEngine::HasKerning() { return m_face != nullptr && FT_HAS_KERNING(m_face) ? 1 : 0; }
int CMPFontEngine::HasVerticalMetrics() { return m_face != nullptr && FT_HAS_VERTICAL(m_face) ? 1 : 0; }

// Kerning is fetched in font units so that Scale applies the fractional size. Either out pointer
// may be null, and neither is written when 0 is returned.
int CMPFontEngine::GetKerning(int first, int second, double* x, double* y)
{
    const uint32_t a = GlyphIndex(first);
    const uint32_t b = GlyphIndex(second);
    if (a == 0 || b == 0) {
        return 0;
    }
    FT_Vector v{0, 0};
    if (FT_Get_Kerning(m_face, a, b, FT_KERNING_UNSCALED, &v) != 0) {
        return 0;
    }
    if (x != nullptr) {
        *x = Scale(static_cast<double>(v.x));
    }
    if (y != nullptr) {
        *y = Scale(static_cast<double>(v.y));
    }
    return 1;
}

int CMPFontEngine::GetCharMetrics(int ch, GlyphMetrics* metrics)
{
    return GetGlyphMetrics(static_cast<int>(GlyphIndex(ch)), metrics);
}

int CMPFontEngine::GetGlyphMetrics(int glyph, GlyphMetrics* metrics)
{
    if (m_face == nullptr || metrics == nullptr || glyph < 0) {
        return FT_Err_Invalid_Argument;
    }
    // One font unit in the engine's unit.
    const double unit = Scale(1);
    return LoadGlyphMetrics(m_face, static_cast<FT_UInt>(glyph), unit, unit, metrics);
}

// The face's table of vertical forms is read at the first request and owned by its entry;
// m_vertical only borrows it. Without a table the plain glyph is returned and *found stays false.
int CMPFontEngine::GetVerticalGlyph(int ch, bool* found)
{
    if (found != nullptr) {
        *found = false;
    }
    uint32_t glyph = GlyphIndex(ch);
    if (m_face == nullptr) {
        return static_cast<int>(glyph);
    }
    if (m_vertical == nullptr) {
        m_entry->vertical = CGsubTable::ReadVerticalForms(m_face);
        m_vertical = m_entry->vertical.get();
        if (m_vertical == nullptr) {
            return static_cast<int>(glyph);
        }
    }
    glyph = m_vertical->VerticalForm(glyph, found);
    return static_cast<int>(glyph);
}

int CMPFontEngine::GetCharBox(__MP_BOX* box, int ch)
{
    if (box == nullptr) {
        return 0;
    }
    // This default box is written first, so a caller that ignores a result of 0 still gets a box
    // one em wide, from -0.3 to 0.95.
    box->X0 = 0;
    box->Y0 = -0.3;
    box->X1 = 1.0;
    box->Y1 = 0.95;
    const uint32_t glyph = GlyphIndex(ch);
    if (glyph == 0) {
        return 0;
    }
    GlyphBox found;
    if (!LoadGlyphEmBox(m_face, glyph, &found)) {
        return 0;
    }
    box->X0 = found.left;
    box->Y0 = found.bottom;
    box->X1 = found.right;
    box->Y1 = found.top;
    return 1;
}
