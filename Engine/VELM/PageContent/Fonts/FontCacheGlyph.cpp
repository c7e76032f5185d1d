// Glyph lookup, outlines, bitmaps and metrics of the document font cache.
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <new>

#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/IDrawPath.h"
#include "Engine/Render/Font/FreeTypeProcess.h"
#include "Engine/Render/Font/GlyphCoverage.h"
#include "Engine/Render/Font/GlyphLoad.h"
#include "Engine/Render/Font/GlyphOutline.h"
#include "Engine/Render/Font/SystemFonts.h"

namespace {

// The white square drawn for a character no face has.
constexpr int kMissingBox = 0x25A1;

// Whether a character no face has is shown as a box: not the blanks,
// controls and format characters, which show nothing in any face.
bool ShowsMissingBox(int c)
{
    // The box itself is in the list, which ends the recursion of FindCharGlyph: when no face has
    // U+25A1 either, the inner lookup returns 0 instead of asking for a box again.
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x1680 ||
        (c >= 0x180B && c <= 0x180E) || (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
        (c >= 0x205F && c <= 0x206F) || c == 0x3000 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
        (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0xE0000 && c <= 0xE0FFF) || c == kMissingBox)
        return false;
    return true;
}

} // namespace

namespace {

// One failure code per step of each call (face selection, missing glyph, load or draw), so that
// the returned number alone tells where a request stopped. Code that compares against one of
// these, as CharAdvanceFast does with kAdvanceByIndexLoad, depends on each step keeping its own
// code.
constexpr int kFontCacheGlyphFile = EngineResult::LocationFile::kXEKFontCache;
constexpr int kAdvanceFastSelect = EngineResult::Location(kFontCacheGlyphFile, 1084);
constexpr int kAdvanceFastGlyph = EngineResult::Location(kFontCacheGlyphFile, 1087);
constexpr int kAdvanceFastStep = EngineResult::Location(kFontCacheGlyphFile, 1089);
constexpr int kAdvanceByIndexSelect = EngineResult::Location(kFontCacheGlyphFile, 1101);
constexpr int kAdvanceByIndexGlyph = EngineResult::Location(kFontCacheGlyphFile, 1098);
constexpr int kAdvanceByIndexLoad = EngineResult::Location(kFontCacheGlyphFile, 1120);
constexpr int kCharMetricsSelect = EngineResult::Location(kFontCacheGlyphFile, 1137);
constexpr int kCharMetricsGlyph = EngineResult::Location(kFontCacheGlyphFile, 1140);
constexpr int kCharMetricsStep = EngineResult::Location(kFontCacheGlyphFile, 1142);
constexpr int kGlyphMetricsSelect = EngineResult::Location(kFontCacheGlyphFile, 1153);
constexpr int kGlyphMetricsGlyph = EngineResult::Location(kFontCacheGlyphFile, 1150);
constexpr int kGlyphMetricsLoad = EngineResult::Location(kFontCacheGlyphFile, 1164);
constexpr int kAscentSelect = EngineResult::Location(kFontCacheGlyphFile, 1195);
constexpr int kAscentGlyph = EngineResult::Location(kFontCacheGlyphFile, 1198);
constexpr int kAscentStep = EngineResult::Location(kFontCacheGlyphFile, 1200);
constexpr int kDescentSelect = EngineResult::Location(kFontCacheGlyphFile, 1213);
constexpr int kDescentGlyph = EngineResult::Location(kFontCacheGlyphFile, 1216);
constexpr int kDescentStep = EngineResult::Location(kFontCacheGlyphFile, 1218);
constexpr int kMetricSelect = EngineResult::Location(kFontCacheGlyphFile, 1259);
constexpr int kMetricAnsiSelect = EngineResult::Location(kFontCacheGlyphFile, 1274);
constexpr int kMetricGbSelect = EngineResult::Location(kFontCacheGlyphFile, 1291);
constexpr int kMetricNoDefaults = EngineResult::Location(kFontCacheGlyphFile, 1306);
constexpr int kAdvanceSelect = EngineResult::Location(kFontCacheGlyphFile, 1340);
constexpr int kAdvanceGlyph = EngineResult::Location(kFontCacheGlyphFile, 1343);
constexpr int kAdvanceStep = EngineResult::Location(kFontCacheGlyphFile, 1345);
constexpr int kKerningSelect = EngineResult::Location(kFontCacheGlyphFile, 1368);
constexpr int kKerningGlyph = EngineResult::Location(kFontCacheGlyphFile, 1375);
constexpr int kKerningStep = EngineResult::Location(kFontCacheGlyphFile, 1380);
constexpr int kCharBitmapSelect = EngineResult::Location(kFontCacheGlyphFile, 1415);
constexpr int kCharBitmapGlyph = EngineResult::Location(kFontCacheGlyphFile, 1418);
constexpr int kCharBitmapStep = EngineResult::Location(kFontCacheGlyphFile, 1420);
constexpr int kGlyphBitmapSelect = EngineResult::Location(kFontCacheGlyphFile, 1432);
constexpr int kGlyphBitmapGlyph = EngineResult::Location(kFontCacheGlyphFile, 1429);
constexpr int kGlyphBitmapStep = EngineResult::Location(kFontCacheGlyphFile, 1434);
constexpr int kCharOutlineSelect = EngineResult::Location(kFontCacheGlyphFile, 1751);
constexpr int kCharOutlineGlyph = EngineResult::Location(kFontCacheGlyphFile, 1754);
constexpr int kCharOutlineStep = EngineResult::Location(kFontCacheGlyphFile, 1756);
constexpr int kGlyphOutlineSelect = EngineResult::Location(kFontCacheGlyphFile, 1768);
constexpr int kGlyphOutlineGlyph = EngineResult::Location(kFontCacheGlyphFile, 1765);
constexpr int kGlyphOutlineStep = EngineResult::Location(kFontCacheGlyphFile, 1770);
constexpr int kOutlineImageCache = EngineResult::Location(kFontCacheGlyphFile, 1873);
constexpr int kOutlineSize = EngineResult::Location(kFontCacheGlyphFile, 1838);
constexpr int kOutlineLoad = EngineResult::Location(kFontCacheGlyphFile, 1841);
constexpr int kOutlineDecompose = EngineResult::Location(kFontCacheGlyphFile, 1891);
// Returned by TakeBitmap for a pixel mode it cannot turn into coverage.
constexpr int kBadPixelMode = 18;

using EngineResult::Propagate;

// FreeType's 16.16 fixed point: 1.0 becomes 65536 (0x10000) and 0.5 becomes 32768. Rounding rather
// than truncating matters to RenderBitmap, which compares with 0x10000 to spot an upright matrix:
// 0.999999 still gives 65536.
FT_Fixed ToFixed(double v) { return FT_Fixed(std::lround(v * 65536.0)); }

// The outline walk into a device path: quadratic curves stay quadratic.
class PathSink : public IGlyphOutlineSink {
public:
    // The path is borrowed and has to outlive the sink.
    explicit PathSink(IDrawPath* path) : m_path(path) {}
    void Move(const GlyphPoint& to) override
    {
        // FreeType reports no end of contour, only the start of the next one, so each move first
        // closes the contour before it. The last contour has no move after it; EmitOutline closes
        // that one.
        m_path->Close();
        m_path->MoveTo(to.x, to.y);
    }
    void Line(const GlyphPoint&, const GlyphPoint& to) override { m_path->LineTo(to.x, to.y); }
    void Quad(const GlyphPoint&, const GlyphPoint& control, const GlyphPoint& to) override
    {
        // Control and end point are passed by address, so they need named objects that live
        // through the call.
        const CDoubleVector c(control.x, control.y);
        const CDoubleVector p(to.x, to.y);
        m_path->QuadTo(&c, &p);
    }
    void Cubic(const GlyphPoint&, const GlyphPoint& control1, const GlyphPoint& control2, const GlyphPoint& to) override
    {
        const CDoubleVector c1(control1.x, control1.y);
        const CDoubleVector c2(control2.x, control2.y);
        const CDoubleVector p(to.x, to.y);
        m_path->CubicTo(&c1, &c2, &p);
    }

private:
    IDrawPath* m_path;
};

// The glyph's advance in font units, from the entry's table of the face;
// the face is looked up only for an advance not read before.
bool UnscaledAdvance(XEKFaceEntry* entry, FTC_Manager manager, uint32_t glyph, FT_Fixed* advance)
{
    if (entry == nullptr)
        return false;
    // The table is tried before the FreeType lock is taken, so a repeated advance costs neither
    // the lock nor a face lookup.
    if (entry->advances.Find(glyph, advance))
        return true;
    CFreeTypeHold hold;
    FT_Face face = nullptr;
    if (manager == nullptr || FTC_Manager_LookupFace(manager, entry, &face) != 0)
        return false;
    return entry->advances.Get(face, glyph, advance);
}

// Answers 0 both for a character the map lacks and for a face that could not be loaded; the cache
// call does not tell the two apart. MappedGlyph has to allow for that when it decides what to
// keep.
uint32_t LookupCharmap(FTC_CMapCache cache, XEKFaceEntry* entry, uint32_t code)
{
    CFreeTypeHold hold;
    return FTC_CMapCache_Lookup(cache, entry, entry->charmapIndex, code);
}

// The memo is direct mapped: a code may sit only in slot code % 4096, and a newcomer replaces what
// was there. U+4E00 and U+5E00 both fall in slot 0xE00 and push each other out, which costs a new
// lookup but gives no wrong glyph, as the code is stored too.
constexpr size_t kGlyphMemoSlots = 4096;
constexpr uint64_t kGlyphMemoEmpty = ~uint64_t(0);

// The glyph of the code in the entry's character map: from the entry's memo
// when the code was found before, else from the cache manager.
uint32_t MappedGlyph(FTC_CMapCache cache, XEKFaceEntry* entry, uint32_t code)
{
    // The empty slot's pattern is the one pair the memo cannot hold.
    if (code == ~uint32_t(0))
        return LookupCharmap(cache, entry, code);
    // The table is 32 KB for each face, so it is allocated on the face's first lookup and not when
    // the face is opened.
    if (entry->glyphMemo.size() != kGlyphMemoSlots) {
        try {
            entry->glyphMemo.assign(kGlyphMemoSlots, kGlyphMemoEmpty);
        } catch (const std::bad_alloc&) {
            // Running out of memory costs only speed: the glyph comes from the cache manager, and
            // the size test above tries the allocation again on the next lookup.
            entry->glyphMemo.clear();
            return LookupCharmap(cache, entry, code);
        }
    }
    // A slot holds the code in its upper 32 bits and the glyph in the lower 32: code 0x41 with
    // glyph 36 is stored as 0x0000004100000024. The upper half must equal the code asked for,
    // since other codes share the slot.
    uint64_t& slot = entry->glyphMemo[code % kGlyphMemoSlots];
    if (slot != kGlyphMemoEmpty && uint32_t(slot >> 32) == code)
        return uint32_t(slot);
    const uint32_t glyph = LookupCharmap(cache, entry, code);
    // 0 is also what a face that failed to load answers: not kept, so that
    // a later lookup asks again.
    if (glyph != 0)
        slot = (uint64_t(code) << 32) | glyph;
    return glyph;
}

} // namespace

// The scales, rotation and translation of a rendering transform, and what
// the glyph space (pixels, y up) maps to device pixels (y down) with.
struct CXEKFontCache::Placement {
    // True without rotation or flip. Together with a request style of 0 it lets a glyph come from
    // FreeType's caches; other glyphs are loaded for the one request.
    bool plain = true;
    double sx = 1, sy = 1;
    // The matrix left once sx and sy are taken out, followed by the translation. The default pd of
    // -1 is the upright case: it only turns y up into y down.
    double pa = 1, pb = 0, pc = 0, pd = -1, e = 0, f = 0;
};

// Works on whatever face is current, so SelectFace has to come first, and the result is an index
// into that face alone. 0 means no glyph. Without a current face or character map cache it returns
// before it writes to substituted, so callers should set that flag beforehand.
uint32_t CXEKFontCache::LookupGlyph(int character, bool vertical, bool* substituted)
{
    XEKFaceEntry* entry = m_currentEntry;
    if (entry == nullptr || m_cmapCache == nullptr)
        return 0;
    if (substituted != nullptr)
        *substituted = false;
    // A face with its own code map is answered from it alone: code conversion, symbol shift, glyph
    // memo and vertical forms are all passed over.
    if (entry->codeMap != nullptr)
        return XEKCodeMapFind(entry->codeMap, uint32_t(character));
    // The order counts: the symbol shift tests the code that comes out of the conversion. In a
    // symbol font, 0x41 is then looked up as 0xF041, while codes below 0x20 or above 0xFF go
    // through unshifted.
    uint32_t code = uint32_t(character);
    if (entry->needsEUConversion)
        code = m_codeConverter.Lookup(code & 0xFFFF);
    // Symbol fonts place their glyphs at U+F020..U+F0FF.
    if (entry->symbolCharmap && code >= 0x20 && code <= 0xFF)
        code += 0xF000;
    uint32_t glyph = MappedGlyph(m_cmapCache, entry, code);
    if (glyph == 0 || !vertical)
        return glyph;
    // The vertical forms are read on the first vertical request. The tried flag is set only once
    // the face was obtained, so a failed face lookup is repeated next time, while a face without
    // such forms is read just once.
    if (!entry->verticalForms && !entry->verticalTried) {
        CFreeTypeHold hold;
        if (FT_Face face = LookupCurrentFace()) {
            entry->verticalTried = true;
            std::unique_ptr<CGsubTable> table = CGsubTable::ReadVerticalForms(face);
            if (table && !table->GetLookupResults().empty())
                entry->verticalForms = std::move(table);
        }
    }
    // A glyph without a vertical form keeps its ordinary index, and substituted stays false, so
    // the caller can tell the two cases apart.
    if (entry->verticalForms) {
        bool found = false;
        const uint32_t form = entry->verticalForms->VerticalForm(glyph, &found);
        if (found) {
            glyph = form;
            if (substituted != nullptr)
                *substituted = true;
        }
    }
    return glyph;
}

// Takes no font request: the answer depends on the face last selected in the cache.
uint32_t CXEKFont::GetGlyphIndex(CXEKFontCache* cache, int character, bool vertical, bool* substituted)
{
    return cache != nullptr ? cache->LookupGlyph(character, vertical, substituted) : 0;
}

// Looks only in the face selected for the request, without the search through default and
// installed faces that FindCharGlyph makes. A vertical form is preferred wherever the face has
// one.
uint32_t CXEKFontCache::GetGlyphIndexOfChar(const XEKFontRequest& request, int character, bool* substituted)
{
    m_currentChar = character;
    if (!SelectFace(request.key))
        return 0;
    return LookupGlyph(character, true, substituted);
}

// Searches the asked face, then a default face, then an installed one, and last the box. The face
// that had the glyph is left current, so callers must go on with m_currentEntry or m_currentKey
// and not with request.key. The selected flag tells whether the asked face could be selected,
// which separates that failure from a missing glyph.
uint32_t CXEKFontCache::FindCharGlyph(const XEKFontRequest& request, int character, bool vertical, bool* selected)
{
    m_currentChar = character;
    *selected = SelectFace(request.key) != 0;
    if (!*selected)
        return 0;
    uint32_t glyph = LookupGlyph(character, vertical, nullptr);
    // Codes below 128 try the ANSI default and the others the GB default: 'A' (65) goes to the
    // first, U+4E2D to the second. Control codes up to 31 are not searched for outside the asked
    // face.
    if (glyph == 0 && character > 31 && SelectFace(character < 128 ? kAnsiDefaultKey : kGbDefaultKey))
        glyph = LookupGlyph(character, vertical, nullptr);
    // A script the book's and the default fonts lack is drawn in an
    // installed face that has it.
    if (glyph == 0 && m_systemFallback && character > 31 && SelectSystemFace(character))
        glyph = LookupGlyph(character, vertical, nullptr);
    // Where no face has it, a box stands for the character: text is never
    // drawn as nothing.
    if (glyph == 0 && m_systemFallback && ShowsMissingBox(character)) {
        // The attempts above may have left another face current. The search for the box starts
        // again from the asked face, so that the box is drawn in the text's own font where that
        // has one.
        if (!SelectFace(request.key))
            return 0;
        glyph = FindCharGlyph(request, kMissingBox, vertical, selected);
        // The inner call recorded the box as the current character; this puts back the one that
        // was asked for.
        m_currentChar = character;
    }
    return glyph;
}

bool CXEKFontCache::SelectSystemFace(int character)
{
    const CWideString path = FindSystemFontFileForChar(static_cast<uint32_t>(character));
    if (path.IsEmpty())
        return false;
    // Keys are remembered by file path, so two characters found in the same font file share one
    // opened face.
    auto it = m_systemFaceKeys.find(path);
    if (it == m_systemFaceKeys.end()) {
        // Keys for installed faces count down, one for each file opened. A file that fails to open
        // is stored with key 0 and does not use up a number, so it is not opened again for every
        // character that leads to it.
        int key = m_nextSystemKey;
        if (OpenFileFace(key, path.GetString(), nullptr, path.GetString()) != EngineResult::kOk)
            key = 0;
        else
            --m_nextSystemKey;
        it = m_systemFaceKeys.emplace(path, key).first;
    }
    // Key 0 marks a file that failed to open, so it must not reach SelectFace.
    return it->second != 0 && SelectFace(it->second);
}

// Measures in the current face, so one has to be selected first. The box is filled with a default
// before anything can fail, so a caller that gets 0 for a missing glyph still has a usable box.
int CXEKFontCache::GetGlyphBox(XEKGlyphBox* box, int character, bool vertical)
{
    if (box == nullptr)
        return 0;
    *box = XEKGlyphBox{0, -0.3, 1.0, 0.95};
    const uint32_t glyph = LookupGlyph(character, vertical, nullptr);
    if (glyph == 0)
        return 0;
    // The face belongs to FreeType's cache, which may drop it for another lookup, so the lock is
    // held until the box has been read.
    CFreeTypeHold hold;
    return LoadGlyphEmBox(LookupCurrentFace(), glyph, box) ? 1 : 0;
}

bool CXEKFontCache::HasVerticalMetrics(const XEKFontRequest& request)
{
    if (!SelectFace(request.key))
        return false;
    // The lock covers the reading of the flags as well as the lookup, because the face pointer
    // holds good only as long as no other lookup can evict the face.
    CFreeTypeHold hold;
    const FT_Face face = LookupCurrentFace();
    return face != nullptr && FT_HAS_VERTICAL(face);
}

bool CXEKFontCache::HasKerning(const XEKFontRequest& request)
{
    if (!SelectFace(request.key))
        return false;
    // As in HasVerticalMetrics, the flag is read before the lock is released.
    CFreeTypeHold hold;
    const FT_Face face = LookupCurrentFace();
    return face != nullptr && FT_HAS_KERNING(face);
}

// Splits the transform into a pixel size for FreeType and a remaining matrix, and sets m_scaler
// and m_loadFlags for the current face. The cache lookups and styled loads that follow read both
// members, so the face must be selected before this call, and selecting another face afterwards
// calls for a new one.
void CXEKFontCache::Place(const XEKFontRequest& request, const CFloatMatrix& m, bool antialias, int lcdMode,
                          Placement* p)
{
    p->plain = !CFloatMatrix::HasRotationOrFlip(m);
    if (p->plain) {
        p->sx = m.a;
        p->sy = m.d;
    } else {
        // The x scale is the length of (a, b), and the y scale is the area factor divided by it.
        // For a quarter turn at double size, a=0, b=2, c=-2, d=0: sx is 2, the determinant 4 and
        // sy 2. With sx at 0 the division is impossible, and the length of (c, d) serves instead.
        p->sx = std::hypot(double(m.a), double(m.b));
        const double det = std::fabs(double(m.a) * m.d - double(m.b) * m.c);
        p->sy = p->sx > 0 ? det / p->sx : std::hypot(double(m.c), double(m.d));
    }
    // Dividing by the scales leaves rotation, skew and flip; c and d change sign because glyph y
    // runs up and device y down. The quarter turn above gives pa=0, pb=1, pc=1, pd=0. A zero scale
    // falls back to the upright values.
    p->pa = p->sx != 0 ? m.a / p->sx : 1;
    p->pb = p->sx != 0 ? m.b / p->sx : 0;
    p->pc = p->sy != 0 ? -m.c / p->sy : 0;
    p->pd = p->sy != 0 ? -m.d / p->sy : -1;
    p->e = m.e;
    p->f = m.f;
    // Rounds to the nearest pixel: 17.6 gives 18, 0.3 gives 0. The negated test also catches NaN,
    // which fails every comparison, and the upper bound is applied before the cast, as converting
    // a double that does not fit in unsigned is undefined.
    auto pixels = [](double v) {
        v = v + 0.5;
        if (!(v > 0))
            return 0u;
        return v >= double(kMaxPixels) ? kMaxPixels : unsigned(v);
    };
    m_scaler.face_id = m_currentEntry;
    m_scaler.width = pixels(request.size * p->sx);
    m_scaler.height = pixels(request.size * p->sy);
    // With pixel set, FreeType takes width and height as whole pixels and ignores the resolutions.
    m_scaler.pixel = 1;
    m_scaler.x_res = 0;
    m_scaler.y_res = 0;
    m_antialias = antialias;
    m_lcdMode = lcdMode;
    GlyphLoadOptions options;
    options.ignoreGlobalAdvance = true;
    options.embeddedBitmaps = m_embeddedBitmaps;
    bool noHinting = !m_hinting;
    // Tricky faces need their own hinting to draw at all.
    if (m_currentEntry == nullptr || !m_currentEntry->tricky) {
        // Unless m_forceAutohint is set, the autohinter is used only for monochrome drawing with
        // both hinting and autohinting allowed. Antialiased text is then left unhinted.
        if (m_forceAutohint)
            options.forceAutohint = true;
        else if (antialias || !m_autohintAllowed || !m_hinting)
            noHinting = true;
        else
            options.forceAutohint = true;
    }
    options.hinting = !noHinting;
    // The load target follows the way the glyph will be drawn: modes 1 and 2 have subpixels side
    // by side, 3 and 4 on top of each other. Without LCD support the target stays at its default.
    if (!antialias)
        options.target = GlyphLoadOptions::kTargetMono;
    else if ((lcdMode == 1 || lcdMode == 2) && m_lcdAvailable)
        options.target = GlyphLoadOptions::kTargetLcd;
    else if ((lcdMode == 3 || lcdMode == 4) && m_lcdAvailable)
        options.target = GlyphLoadOptions::kTargetLcdV;
    m_loadFlags = GlyphLoadFlags(options);
}

GlyphSimulation CXEKFontCache::SimulationOf(const XEKFontRequest& request)
{
    GlyphSimulation simulation;
    simulation.weight = request.weight;
    if (request.italicAngle != 0)
        simulation.slant = SlantOfAngle(request.italicAngle);
    return simulation;
}

// The glyph handed out belongs to the caller, who releases it with FT_Done_Glyph; on failure it
// stays null. Place must have set m_scaler and m_loadFlags for the face.
int CXEKFontCache::LoadStyledGlyph(const GlyphSimulation& simulation, uint32_t glyph, FT_Glyph* out)
{
    *out = nullptr;
    // The caller holds the FreeType lock.
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(m_manager, &m_scaler, &size) != 0 || size == nullptr)
        return kOutlineSize;
    if (LoadSimulatedGlyph(size, glyph, m_loadFlags, simulation, out) != 0)
        return kOutlineLoad;
    return EngineResult::kOk;
}

// Unlike LoadStyledGlyph this hands out the face's own slot, with nothing to release. The next
// glyph loaded in that face overwrites it, so the caller has to keep the lock until the pixels are
// copied.
int CXEKFontCache::LoadStyledSlot(const GlyphSimulation& simulation, uint32_t glyph, FT_GlyphSlot* slot)
{
    *slot = nullptr;
    // The caller holds the FreeType lock.
    FT_Size size = nullptr;
    if (FTC_Manager_LookupSize(m_manager, &m_scaler, &size) != 0 || size == nullptr)
        return kOutlineSize;
    if (LoadSimulatedOutline(size, glyph, m_loadFlags, simulation) != 0)
        return kOutlineLoad;
    *slot = size->face->glyph;
    return EngineResult::kOk;
}

// Describes a FreeType bitmap as coverage. With mustCopy the pixels go to m_conversion, where the
// next copied or converted glyph overwrites them; without it, gray and LCD pixels stay in the
// source, which then has to outlive their use. The lcdMode written back says what was delivered,
// and may be 0 although LCD was asked for.
int CXEKFontCache::TakeBitmap(const FT_Bitmap& source, int lcdMode, XEKGlyphBitmap* bitmap, bool mustCopy)
{
    // An empty glyph (a space) has no pixels to copy, and copying it would
    // overwrite the conversion bitmap's buffer without freeing it.
    if (mustCopy && source.buffer == nullptr &&
        (source.pixel_mode == FT_PIXEL_MODE_GRAY || source.pixel_mode == FT_PIXEL_MODE_LCD ||
         source.pixel_mode == FT_PIXEL_MODE_LCD_V)) {
        // The dimensions are passed on even here, so users of the result have to check the buffer
        // for null and not rely on the width alone.
        bitmap->lcdMode = source.pixel_mode == FT_PIXEL_MODE_GRAY ? 0 : lcdMode;
        bitmap->width = int(source.width);
        bitmap->rows = int(source.rows);
        bitmap->pitch = source.pitch;
        bitmap->buffer = nullptr;
        return EngineResult::kOk;
    }
    switch (source.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
        // A gray bitmap is reported as plain coverage even to a caller who asked for LCD: it has
        // one byte for each pixel, not one for each subpixel.
        bitmap->lcdMode = 0;
        if (mustCopy) {
            if (FT_Bitmap_Copy(m_library, &source, &m_conversion) != 0)
                return EngineResult::kFailed;
            bitmap->width = int(m_conversion.width);
            bitmap->rows = int(m_conversion.rows);
            bitmap->pitch = m_conversion.pitch;
            bitmap->buffer = m_conversion.buffer;
            return EngineResult::kOk;
        }
        break;
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V:
        bitmap->lcdMode = lcdMode;
        if (mustCopy) {
            if (FT_Bitmap_Copy(m_library, &source, &m_conversion) != 0)
                return EngineResult::kFailed;
            bitmap->width = int(m_conversion.width);
            bitmap->rows = int(m_conversion.rows);
            bitmap->pitch = m_conversion.pitch;
            bitmap->buffer = m_conversion.buffer;
            return EngineResult::kOk;
        }
        break;
    case FT_PIXEL_MODE_MONO:
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4: {
        // These modes pack several pixels into a byte, so they are converted to one byte each
        // whether or not a copy was asked for. The alignment of 1 leaves no padding at the row
        // ends. As with a copy, the result lives in m_conversion.
        if (FT_Bitmap_Convert(m_library, &source, &m_conversion, 1) != 0)
            return EngineResult::kFailed;
        // Converted levels run 0..levels-1; coverage runs 0..255.
        const int levels = source.pixel_mode == FT_PIXEL_MODE_MONO ? 2 : source.num_grays;
        StretchCoverage(m_conversion.buffer, int(m_conversion.width), int(m_conversion.rows), m_conversion.pitch,
                        levels);
        bitmap->lcdMode = 0;
        bitmap->width = int(m_conversion.width);
        bitmap->rows = int(m_conversion.rows);
        bitmap->pitch = m_conversion.pitch;
        bitmap->buffer = m_conversion.buffer;
        return EngineResult::kOk;
    }
    default:
        return kBadPixelMode;
    }
    // Reached only for gray and LCD without mustCopy: the caller gets the source's own buffer.
    bitmap->width = int(source.width);
    bitmap->rows = int(source.rows);
    bitmap->pitch = source.pitch;
    bitmap->buffer = source.buffer;
    return EngineResult::kOk;
}

// The face must be selected and the glyph index be one of that face. Upright glyphs without
// synthetic style come from FreeType's caches, others are loaded and drawn for this call. On
// success the caller releases the bitmap with FreeGlyphBitmap, which also suits the results whose
// pixels are not the caller's.
int CXEKFontCache::RenderBitmap(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform,
                                bool antialias, int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top)
{
    *bitmap = XEKGlyphBitmap{};
    Placement p;
    Place(request, transform, antialias, lcdMode, &p);
    // Held to the end of the function: cached glyphs, the face's slot and m_conversion are all
    // used after the lookup that produced them.
    CFreeTypeHold hold;
    FT_Render_Mode mode = FT_RENDER_MODE_NORMAL;
    if (!antialias)
        mode = FT_RENDER_MODE_MONO;
    else if (lcdMode == 1 || lcdMode == 2)
        mode = FT_RENDER_MODE_LCD;
    else if (lcdMode == 3 || lcdMode == 4)
        mode = FT_RENDER_MODE_LCD_V;
    if (p.plain && request.style == 0) {
        // Small bitmaps store their dimensions in single bytes, so a large glyph comes back
        // without a buffer. It then goes through the image cache below, as does a space, which has
        // no pixels but still has bearings to report.
        if (lcdMode == 0) {
            FTC_SBit sbit = nullptr;
            if (FTC_SBitCache_LookupScaler(m_sbitCache, &m_scaler, m_loadFlags, glyph, &sbit, nullptr) == 0 &&
                sbit != nullptr && sbit->buffer != nullptr && sbit->width > 0 && sbit->height > 0) {
                const FT_Bitmap source = BitmapOfSmallBitmap(sbit);
                if (left != nullptr)
                    *left = sbit->left;
                if (top != nullptr)
                    *top = sbit->top;
                // The small bitmap lives in the process's cache only until
                // another document's next lookup: the caller gets a copy.
                return TakeBitmap(source, lcdMode, bitmap, true);
            }
        }
        // The cached glyph remains the cache's and is not pinned, so it is rasterised at once,
        // under the same lock. The drawn copy goes to bitmap->bitmapGlyph and belongs to the
        // caller.
        FT_Glyph cached = nullptr;
        if (FTC_ImageCache_LookupScaler(m_imageCache, &m_scaler, m_loadFlags, glyph, &cached, nullptr) != 0)
            return EngineResult::kFailed;
        if (RasteriseGlyph(cached, mode, &bitmap->bitmapGlyph) != 0)
            return EngineResult::kFailed;
    } else {
        GlyphSimulation simulation = SimulationOf(request);
        // FreeType's matrix works with y up on both sides, so the signs of pb and pd are turned
        // back. Upright text has pd = -1, which gives yy = 0x10000 and leaves the place flag off;
        // the quarter turn pa=0, pb=1, pc=1, pd=0 gives xx=0, xy=1, yx=-1, yy=0. The translation
        // is not part of it.
        const FT_Matrix matrix{ToFixed(p.pa), ToFixed(p.pc), ToFixed(-p.pb), ToFixed(-p.pd)};
        simulation.place = matrix.xx != 0x10000 || matrix.xy != 0 || matrix.yx != 0 || matrix.yy != 0x10000;
        simulation.matrix = matrix;
        // A styled glyph is asked for once and never cached: it is shaped
        // and drawn in the face's own slot, and only the finished coverage
        // is copied out, as the slot belongs to the next lookup of the face.
        FT_GlyphSlot slot = nullptr;
        if (LoadStyledSlot(simulation, glyph, &slot) != EngineResult::kOk)
            return EngineResult::kFailed;
        // An outline still has to be drawn into the slot; a slot that already holds a bitmap is
        // taken as it is. Other glyph formats have no pixels to give.
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            if (FT_Render_Glyph(slot, mode) != 0)
                return EngineResult::kFailed;
        } else if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
            return EngineResult::kFailed;
        }
        if (left != nullptr)
            *left = slot->bitmap_left;
        if (top != nullptr)
            *top = slot->bitmap_top;
        return TakeBitmap(slot->bitmap, lcdMode, bitmap, true);
    }
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(bitmap->bitmapGlyph);
    if (left != nullptr)
        *left = bitmapGlyph->left;
    if (top != nullptr)
        *top = bitmapGlyph->top;
    // No copy is needed here: the pixels belong to bitmap->bitmapGlyph, which stays with the
    // caller until FreeGlyphBitmap.
    const int result = TakeBitmap(bitmapGlyph->bitmap, lcdMode, bitmap);
    if (result != EngineResult::kOk)
        FreeGlyphBitmap(bitmap);
    return result;
}

// Releases the FreeType glyphs only. The buffer is not freed by itself, because it points into one
// of those glyphs or into storage of the cache such as m_conversion or the memo. Clearing the
// pointers makes a second call do nothing.
void CXEKFontCache::FreeGlyphBitmap(XEKGlyphBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    if (bitmap->bitmapGlyph != nullptr)
        FT_Done_Glyph(bitmap->bitmapGlyph);
    if (bitmap->outlineGlyph != nullptr)
        FT_Done_Glyph(bitmap->outlineGlyph);
    bitmap->bitmapGlyph = nullptr;
    bitmap->outlineGlyph = nullptr;
    bitmap->buffer = nullptr;
}

// Memo contexts and the last placement both know a face by the address of its entry. They are
// dropped together, so that a later entry at the same address is not taken for the old one.
void CXEKFontCache::ClearMemo()
{
    m_memo.Clear();
    m_lastPlacement = LastPlacement{};
}

// What of a request shapes its outline besides the face and size: the
// synthetic bold and slant apply only while style bits are left to simulate.
GlyphMemoContext CXEKFontCache::MemoContextOf(const XEKFaceEntry* asked, const XEKFontRequest& request,
                                              bool vertical) const
{
    GlyphMemoContext context;
    context.face = asked;
    // These members describe the last placement, so Place has to have run for the asked face and
    // this transform before a context is built.
    context.pixelWidth = m_scaler.width;
    context.pixelHeight = m_scaler.height;
    context.loadFlags = m_loadFlags;
    context.vertical = vertical ? 1 : 0;
    // Without style bits the weight and angle keep their defaults, so requests that differ only in
    // those unused values share one context.
    if (request.style != 0) {
        context.style = request.style;
        context.weight = request.weight;
        context.italicAngle = request.italicAngle;
    }
    return context;
}

int CXEKFontCache::MemoContextNumber(const GlyphMemoContext& context)
{
    // A number holds until the memo starts over, which moves its generation.
    const uint64_t generation = m_memo.Generation();
    // A few recent contexts are kept beside the memo, so that runs of text which alternate between
    // fonts need not search it for each character.
    for (const MemoContextNumberSlot& slot : m_memoContexts) {
        if (slot.number >= 0 && slot.generation == generation && slot.context == context)
            return slot.number;
    }
    // A negative number means the memo has no such context yet. It is not remembered, as the
    // context may be added by the very next glyph. Otherwise the slots are filled in turn, the
    // oldest being replaced.
    const int number = m_memo.FindContext(context);
    if (number >= 0)
        m_memoContexts[m_memoContextTurn++ % kMemoContextSlots] = MemoContextNumberSlot{context, number, generation};
    return number;
}

// Turns the source recorded in a memo entry back into a key for SelectFace, so that a memo hit can
// make the drawing face current.
int CXEKFontCache::MemoFaceKey(uint8_t face, const XEKFaceEntry* asked) const
{
    switch (face) {
    case kMemoAnsiDefault:
        return kAnsiDefaultKey;
    case kMemoGbDefault:
        return kGbDefaultKey;
    default:
        return asked->key;
    }
}

uint8_t CXEKFontCache::MemoFaceOfCurrent(const XEKFaceEntry* asked) const
{
    if (m_currentEntry == asked)
        return kMemoAskedFace;
    return m_currentKey == kAnsiDefaultKey ? kMemoAnsiDefault : kMemoGbDefault;
}

bool CXEKFontCache::RepeatsPlacement(const XEKFontRequest& request, const CFloatMatrix& transform, bool antialias,
                                     int lcdMode) const
{
    // The test for null keeps a cleared placement from matching while no face is current; two null
    // entries would otherwise compare equal.
    const LastPlacement& last = m_lastPlacement;
    return last.entry == m_currentEntry && last.entry != nullptr && last.size == request.size &&
           last.transform == transform && last.antialias == antialias && last.lcdMode == lcdMode;
}

const GlyphMemoEntry* CXEKFontCache::KeepInMemo(const GlyphMemoContext& context, int character,
                                                const XEKFaceEntry* asked, const uint8_t* pixels, int pitch,
                                                const SharedGlyphBitmap& placed)
{
    // Null here means not kept, and callers must still have another source for the pixels. The
    // signs are tested first because a negative int would turn into a huge size_t; multiplying as
    // size_t rather than int keeps large dimensions from overflowing int.
    if (placed.width < 0 || placed.rows < 0 || size_t(placed.width) * size_t(placed.rows) > kMemoMaxPixels)
        return nullptr;
    // CharBitmap searches with a key built the same way; a change to one has to be made to the
    // other, or kept glyphs are not found again.
    const GlyphMemoGlyph key{character, 0, 0, 0};
    GlyphMemoEntry* kept = nullptr;
    if (placed.width == 0 || placed.rows == 0) {
        // A character without ink (a space) is kept as such, bearings and all.
        kept = m_memo.AddMissing(context, key);
        if (kept != nullptr) {
            // The entry stores bearings in 16 bits, so a value such as 40000 is held at 32767
            // instead of wrapping to a negative one.
            kept->left = int16_t(std::clamp(placed.left, int(INT16_MIN), int(INT16_MAX)));
            kept->top = int16_t(std::clamp(placed.top, int(INT16_MIN), int(INT16_MAX)));
        }
    } else {
        kept = m_memo.Add(context, key, placed.width, placed.rows, placed.left, placed.top);
        if (kept != nullptr) {
            uint8_t* out = m_memo.PixelsOf(*kept);
            // The memo stores rows without padding. With width 5 and pitch 8, source rows start at
            // 0, 8 and 16 and kept rows at 0, 5 and 10, so they are copied one by one; with equal
            // width and pitch one copy does for the whole bitmap.
            if (pitch == placed.width) {
                std::copy_n(pixels, size_t(placed.width) * size_t(placed.rows), out);
            } else {
                for (int y = 0; y < placed.rows; ++y)
                    std::copy_n(pixels + ptrdiff_t(y) * pitch, placed.width, out + size_t(y) * size_t(placed.width));
            }
        }
    }
    // Read from the current face, so the face that drew the glyph must still be selected when this
    // runs.
    if (kept != nullptr)
        kept->source = MemoFaceOfCurrent(asked);
    return kept;
}

// The buffer points into the memo and is not a copy, so it must neither be freed nor be used after
// the memo changes. Only the size, buffer and bearings are written: the caller has to reset the
// bitmap first, as CharBitmap does.
void CXEKFontCache::HandOutKept(const GlyphMemoEntry& kept, XEKGlyphBitmap* bitmap, int* left, int* top)
{
    bitmap->width = kept.missing != 0 ? 0 : kept.width;
    bitmap->rows = kept.missing != 0 ? 0 : kept.rows;
    bitmap->pitch = bitmap->width;
    bitmap->buffer = kept.missing != 0 ? nullptr : m_memo.PixelsOf(kept);
    if (left != nullptr)
        *left = kept.left;
    if (top != nullptr)
        *top = kept.top;
}

// Tries the document's memo, then the bitmaps shared by the process, and only then draws; whatever
// is found or drawn is put into the memo where it fits. The pixels may lie in storage that a later
// call reuses, so they should be used or copied before the next request, and the bitmap released
// with FreeGlyphBitmap.
int CXEKFontCache::CharBitmap(const XEKFontRequest& request, int character, const CFloatMatrix& transform,
                              bool antialias, bool vertical, int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top)
{
    if (bitmap == nullptr)
        return EngineResult::kInvalidArgument;
    *bitmap = XEKGlyphBitmap{};
    m_currentChar = character;
    // Running text asks for the same characters again and again: an
    // unrotated repeat in the same face, size and synthetic style is
    // answered from the memo.
    bool memoizable = false;
    const XEKFaceEntry* asked = nullptr;
    GlyphMemoContext context;
    // LCD glyphs stay out of the memo, which holds one byte of coverage for each pixel. If the
    // face cannot be selected nothing is reported yet: FindCharGlyph selects again and its flag
    // gives the error.
    if (lcdMode == 0 && SelectFace(request.key)) {
        asked = m_currentEntry;
        if (!RepeatsPlacement(request, transform, antialias, lcdMode)) {
            Placement p;
            Place(request, transform, antialias, lcdMode, &p);
            m_lastPlacement = LastPlacement{m_currentEntry, request.size, transform, antialias, lcdMode, p.plain};
        }
        // A memo context records pixel sizes but no angle, so a rotated or flipped glyph would be
        // mistaken for the upright one of the same size.
        if (m_lastPlacement.plain) {
            memoizable = true;
            context = MemoContextOf(asked, request, vertical);
            const GlyphMemoEntry* kept = m_memo.Find(MemoContextNumber(context), GlyphMemoGlyph{character, 0, 0, 0});
            // The asked face is current; a default that drew the character
            // becomes current as it did then.
            if (kept != nullptr && (kept->source == kMemoAskedFace || SelectFace(MemoFaceKey(kept->source, asked)))) {
                HandOutKept(*kept, bitmap, left, top);
                return EngineResult::kOk;
            }
        }
    }
    bool selected = false;
    const uint32_t glyph = FindCharGlyph(request, character, vertical, &selected);
    if (!selected)
        return kCharBitmapSelect;
    if (glyph == 0)
        return kCharBitmapGlyph;
    // A bitmap this document has not drawn yet may have been drawn by
    // another from the same font file: the face actually drawn (a default's
    // when the asked face lacks the character) is placed as for rendering.
    SharedGlyphKey shared;
    // Without a known file identity, glyphs of different fonts could not be told apart across
    // documents, so such a face uses the document's own memo only.
    const bool shareable = memoizable && m_currentEntry != nullptr && m_currentEntry->fileIdentity.Known();
    if (shareable) {
        Placement p;
        Place(request, transform, antialias, lcdMode, &p);
        shared.face = SharedGlyphFace{m_currentEntry->fileIdentity, m_currentEntry->faceIndex, context.style,
                                      context.weight, context.italicAngle};
        shared.pixelWidth = m_scaler.width;
        shared.pixelHeight = m_scaler.height;
        shared.loadFlags = m_loadFlags;
        // The key has the glyph index and not the character, as documents may reach one glyph
        // through different codes. A vertical form has already replaced the glyph here, so the key
        // needs no vertical flag.
        shared.glyph = glyph;
        SharedGlyphBitmap found;
        if (CSharedGlyphBitmaps::Process().Find(shared, m_sharedPixels, &found)) {
            // Place has just set the scaler for another face than the asked one. Forgetting the
            // last placement makes the next request place its own face again.
            if (m_currentEntry != asked)
                m_lastPlacement = LastPlacement{};
            if (const GlyphMemoEntry* kept =
                    KeepInMemo(context, character, asked, m_sharedPixels.data(), found.width, found)) {
                HandOutKept(*kept, bitmap, left, top);
                return EngineResult::kOk;
            }
            // The memo did not take the bitmap, for instance because it is too large, so the
            // caller gets m_sharedPixels directly. The next search of the shared bitmaps may
            // overwrite it.
            bitmap->width = found.width;
            bitmap->rows = found.rows;
            bitmap->pitch = found.width;
            bitmap->buffer = m_sharedPixels.data();
            if (left != nullptr)
                *left = found.left;
            if (top != nullptr)
                *top = found.top;
            return EngineResult::kOk;
        }
    }
    // The caller may pass null for either bearing, but the memo and the shared bitmaps need both,
    // so they are collected in locals first.
    int placedLeft = 0, placedTop = 0;
    const int result = RenderBitmap(request, glyph, transform, antialias, lcdMode, bitmap, &placedLeft, &placedTop);
    if (left != nullptr)
        *left = placedLeft;
    if (top != nullptr)
        *top = placedTop;
    if (result != EngineResult::kOk)
        return Propagate(result, kCharBitmapStep);
    // A glyph of another face (a default's) was placed for that face.
    if (m_currentEntry != asked)
        m_lastPlacement = LastPlacement{};
    if (memoizable && bitmap->lcdMode == 0 && bitmap->width >= 0 && bitmap->rows >= 0) {
        const SharedGlyphBitmap placed{bitmap->width, bitmap->rows, placedLeft, placedTop};
        // The caller still gets the bitmap as drawn; the memo makes its own copy. That copy is
        // also what is shared, because its rows have no padding and its pitch equals the width.
        // Glyphs without ink are not shared.
        const GlyphMemoEntry* kept = KeepInMemo(context, character, asked, bitmap->buffer, bitmap->pitch, placed);
        if (shareable && kept != nullptr && kept->missing == 0)
            CSharedGlyphBitmaps::Process().Keep(shared, m_memo.PixelsOf(*kept), placed.width, placed);
    }
    return EngineResult::kOk;
}

// An index has meaning only in its own face, so there is no search through other faces, and
// neither the memo nor the shared bitmaps are consulted. Index 0, the missing glyph, is refused.
int CXEKFontCache::GlyphBitmapByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform,
                                      bool antialias, int lcdMode, XEKGlyphBitmap* bitmap, int* left, int* top)
{
    if (bitmap == nullptr)
        return EngineResult::kInvalidArgument;
    *bitmap = XEKGlyphBitmap{};
    if (!SelectFace(request.key))
        return kGlyphBitmapSelect;
    if (glyph == 0)
        return kGlyphBitmapGlyph;
    return Propagate(RenderBitmap(request, glyph, transform, antialias, lcdMode, bitmap, left, top), kGlyphBitmapStep);
}

int CXEKFontCache::EmitOutline(const XEKFontRequest& request, uint32_t glyph, IDrawPath* path,
                               const CFloatMatrix& transform, bool antialias)
{
    Placement p;
    Place(request, transform, antialias, 0, &p);
    // Without this flag a face with embedded bitmaps could answer with a bitmap, which has no
    // contours to walk. Place sets the flags anew, so it has to be added afterwards.
    m_loadFlags |= FT_LOAD_NO_BITMAP;
    CFreeTypeHold hold;
    // The outline is what gets walked, whoever owns it; owned is set only for a styled or turned
    // glyph loaded for this call and is released at the end. The cached one must not be released.
    FT_Glyph outline = nullptr;
    FT_Glyph owned = nullptr;
    if (p.plain && request.style == 0) {
        if (FTC_ImageCache_LookupScaler(m_imageCache, &m_scaler, m_loadFlags, glyph, &outline, nullptr) != 0)
            return kOutlineImageCache;
    } else {
        const int result = LoadStyledGlyph(SimulationOf(request), glyph, &owned);
        if (result != EngineResult::kOk)
            return result;
        outline = owned;
    }
    int result = EngineResult::kOk;
    // A glyph that is not an outline, or a null path, adds nothing and still counts as success.
    if (outline->format == FT_GLYPH_FORMAT_OUTLINE && path != nullptr) {
        PathSink sink(path);
        // Rotation, flip and translation are applied while walking, so the simulation above
        // carries only weight and slant. RenderBitmap instead hands the matrix to the glyph
        // loader, since pixels cannot be turned afterwards.
        const double m[6] = {p.pa, p.pb, p.pc, p.pd, p.e, p.f};
        if (WalkGlyphOutline(&reinterpret_cast<FT_OutlineGlyph>(outline)->outline, m, sink) != 0)
            result = kOutlineDecompose;
        // Closes the last contour, which has no move after it to do so. This also happens when the
        // walk fails part of the way.
        path->Close();
    }
    if (owned != nullptr)
        FT_Done_Glyph(owned);
    return result;
}

int CXEKFontCache::CharOutline(const XEKFontRequest& request, int character, IDrawPath* path,
                               const CFloatMatrix& transform, bool antialias, bool vertical)
{
    bool selected = false;
    // The glyph may come from a default or installed face. EmitOutline goes by the current face
    // and not by request.key, so index and face stay together.
    const uint32_t glyph = FindCharGlyph(request, character, vertical, &selected);
    if (!selected)
        return kCharOutlineSelect;
    if (glyph == 0)
        return kCharOutlineGlyph;
    return Propagate(EmitOutline(request, glyph, path, transform, antialias), kCharOutlineStep);
}

int CXEKFontCache::GlyphOutlineByIndex(const XEKFontRequest& request, uint32_t glyph, IDrawPath* path,
                                       const CFloatMatrix& transform, bool antialias)
{
    if (!SelectFace(request.key))
        return kGlyphOutlineSelect;
    if (glyph == 0)
        return kGlyphOutlineGlyph;
    return Propagate(EmitOutline(request, glyph, path, transform, antialias), kGlyphOutlineStep);
}

// which: 0 ascender, 1 descender, 2 height, 3 maximum advance.
int CXEKFontCache::FontMetric(const XEKFontRequest& request, double* value, int which)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    // Scales font units to the requested size: 1800 units at size 12 with 2000 units to the em
    // give 10.8. It reads the current face when called, so it follows each SelectFace below.
    auto metric = [&]() { return m_currentEntry->faceMetrics[which] * request.size / m_currentEntry->emUnits; };
    if (!SelectFace(request.key) || m_currentEntry == nullptr)
        return kMetricSelect;
    // SelectFace may succeed with another face than the asked one. Only a true match is answered
    // from a single face; otherwise the text may be drawn in any default in use, and the metric
    // has to cover them all.
    if (m_currentKey == request.key) {
        *value = metric();
        return EngineResult::kOk;
    }
    if ((m_defaultsInUse & 3) == 0)
        return kMetricNoDefaults;
    bool any = false;
    double result = 0;
    const int keys[2] = {kAnsiDefaultKey, kGbDefaultKey};
    const int failures[2] = {kMetricAnsiSelect, kMetricGbSelect};
    // Bit 0 of m_defaultsInUse stands for the ANSI default and bit 1 for the GB default, in the
    // order of the two arrays. The last default measured is left as the current face.
    for (int i = 0; i < 2; ++i) {
        if ((m_defaultsInUse & (1 << i)) == 0)
            continue;
        if (!SelectFace(keys[i]) || m_currentEntry == nullptr)
            return failures[i];
        const double v = metric();
        // The first value is taken as it is, as comparing with the initial 0 would spoil a
        // negative descender. Descenders keep the minimum, so -2.4 and -3.1 give -3.1; the other
        // metrics keep the maximum.
        result = !any ? v : which == 1 ? std::min(result, v) : std::max(result, v);
        any = true;
    }
    *value = result;
    return EngineResult::kOk;
}

int CXEKFontCache::GetAscender(const XEKFontRequest& request, double* value) { return FontMetric(request, value, 0); }

int CXEKFontCache::GetDescender(const XEKFontRequest& request, double* value) { return FontMetric(request, value, 1); }

int CXEKFontCache::GetHeight(const XEKFontRequest& request, double* value) { return FontMetric(request, value, 2); }

int CXEKFontCache::GetMaxAdvance(const XEKFontRequest& request, double* value) { return FontMetric(request, value, 3); }

int CXEKFontCache::GlyphMetricsByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform,
                                       XEKGlyphMetrics* metrics)
{
    if (metrics == nullptr)
        return EngineResult::kInvalidArgument;
    if (!SelectFace(request.key) || m_currentEntry == nullptr)
        return kGlyphMetricsSelect;
    if (glyph == 0)
        return kGlyphMetricsGlyph;
    double sx = 1, sy = 1;
    // Only the scales of the transform count; its translation has no bearing on a glyph's
    // measures.
    CFloatMatrix::GetScale(transform, sx, sy);
    const double em = m_currentEntry->emUnits;
    CFreeTypeHold hold;
    const FT_Face face = LookupCurrentFace();
    // The two factors lead from font units to scaled units: size 10, scale 2 and 1000 units to the
    // em give 0.02, so 500 units measure 10.
    if (face == nullptr || LoadGlyphMetrics(face, glyph, request.size * sx / em, request.size * sy / em, metrics) != 0)
        return kGlyphMetricsLoad;
    return EngineResult::kOk;
}

int CXEKFontCache::CharMetrics(const XEKFontRequest& request, int character, const CFloatMatrix& transform,
                               bool vertical, XEKGlyphMetrics* metrics)
{
    bool selected = false;
    const uint32_t glyph = FindCharGlyph(request, character, vertical, &selected);
    if (!selected)
        return kCharMetricsSelect;
    if (glyph == 0)
        return kCharMetricsGlyph;
    // The glyph is measured in the face it was found in.
    XEKFontRequest found = request;
    // GlyphMetricsByIndex selects by key once more. With the asked key it would read this index in
    // the wrong face whenever the character came from a default.
    found.key = m_currentKey;
    return Propagate(GlyphMetricsByIndex(found, glyph, transform, metrics), kCharMetricsStep);
}

int CXEKFontCache::GlyphAdvanceByIndex(const XEKFontRequest& request, uint32_t glyph, const CFloatMatrix& transform,
                                       bool vertical, XEKGlyphMetrics* metrics)
{
    if (metrics == nullptr)
        return EngineResult::kInvalidArgument;
    if (!SelectFace(request.key) || m_currentEntry == nullptr)
        return kAdvanceByIndexSelect;
    if (glyph == 0)
        return kAdvanceByIndexGlyph;
    FT_Fixed advance = 0;
    // Uses the table of advances in font units, so a change of size or scale needs no new load of
    // the glyph.
    if (!UnscaledAdvance(m_currentEntry, m_manager, glyph, &advance))
        return kAdvanceByIndexLoad;
    double sx = 1, sy = 1;
    CFloatMatrix::GetScale(transform, sx, sy);
    const double em = m_currentEntry->emUnits;
    // Only the field for the writing direction is set, and the rest of metrics keeps what the
    // caller had there. An advance of 600 units at size 10, scale 2 and 1000 units to the em gives
    // 12.
    if (vertical)
        metrics->vertAdvance = advance * request.size * sy / em;
    else
        metrics->horiAdvance = advance * request.size * sx / em;
    return EngineResult::kOk;
}

int CXEKFontCache::CharAdvanceFast(const XEKFontRequest& request, int character, const CFloatMatrix& transform,
                                   bool vertical, XEKGlyphMetrics* metrics)
{
    bool selected = false;
    const uint32_t glyph = FindCharGlyph(request, character, vertical, &selected);
    if (!selected)
        return kAdvanceFastSelect;
    if (glyph == 0)
        return kAdvanceFastGlyph;
    XEKFontRequest found = request;
    // As in CharMetrics, the index has to be read in the face that supplied it.
    found.key = m_currentKey;
    const int result = GlyphAdvanceByIndex(found, glyph, transform, vertical, metrics);
    return result == kAdvanceByIndexLoad ? kAdvanceFastStep : Propagate(result, kAdvanceFastStep);
}

// Leaves the metrics in font units and the face that had the glyph current, so callers can scale
// by m_currentEntry->emUnits. The three codes are passed in so that each caller reports a failure
// as its own.
int CXEKFontCache::UnscaledGlyph(const XEKFontRequest& request, int character, FT_Glyph_Metrics* metrics,
                                 int selectFailed, int noGlyph, int stepFailed)
{
    bool selected = false;
    const uint32_t glyph = FindCharGlyph(request, character, false, &selected);
    if (!selected || m_currentEntry == nullptr)
        return selectFailed;
    if (glyph == 0)
        return noGlyph;
    CFreeTypeHold hold;
    const FT_Face face = LookupCurrentFace();
    // Loading without scale gives font units whatever size the face was last used at. The metrics
    // are copied out under the lock, because the slot is reused by the next load.
    if (face == nullptr || FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE) != 0)
        return stepFailed;
    *metrics = face->glyph->metrics;
    return EngineResult::kOk;
}

int CXEKFontCache::CharAdvance(const XEKFontRequest& request, int character, double* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    bool selected = false;
    const uint32_t glyph = FindCharGlyph(request, character, false, &selected);
    if (!selected || m_currentEntry == nullptr)
        return kAdvanceSelect;
    if (glyph == 0)
        return kAdvanceGlyph;
    FT_Fixed advance = 0;
    if (!UnscaledAdvance(m_currentEntry, m_manager, glyph, &advance))
        return kAdvanceStep;
    // No transform is involved: the result is the advance at the requested size alone, with the em
    // of the face the character was found in.
    const double em = m_currentEntry->emUnits;
    *value = advance * request.size / em;
    return EngineResult::kOk;
}

int CXEKFontCache::CharAscent(const XEKFontRequest& request, int character, double* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    FT_Glyph_Metrics m;
    const int result = UnscaledGlyph(request, character, &m, kAscentSelect, kAscentGlyph, kAscentStep);
    // The bearing is the height of the glyph's top above the baseline: 1466 units at size 12 with
    // 2048 units to the em give about 8.59. Success implies a current face, which UnscaledGlyph
    // has checked.
    if (result == EngineResult::kOk)
        *value = m.horiBearingY * request.size / m_currentEntry->emUnits;
    return result;
}

int CXEKFontCache::CharDescent(const XEKFontRequest& request, int character, double* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    FT_Glyph_Metrics m;
    const int result = UnscaledGlyph(request, character, &m, kDescentSelect, kDescentGlyph, kDescentStep);
    // Height less top bearing is the depth below the baseline, positive downwards: a height of 700
    // with a bearing of 500 gives 200 units. A glyph that stands on the baseline gives 0 and one
    // that floats above it a negative value.
    if (result == EngineResult::kOk)
        *value = (m.height - m.horiBearingY) * request.size / m_currentEntry->emUnits;
    return result;
}

int CXEKFontCache::GetKerning(const XEKFontRequest& request, int first, int second, double* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    bool selected = false;
    const uint32_t left = FindCharGlyph(request, first, false, &selected);
    if (!selected || m_currentEntry == nullptr)
        return kKerningSelect;
    // The second character is looked up only in the face that had the first, since a kerning pair
    // exists within a single face. If it is missing there the call fails, even where another face
    // has it.
    const uint32_t right = LookupGlyph(second, false, nullptr);
    if (left == 0 || right == 0)
        return kKerningGlyph;
    FT_Vector kerning{0, 0};
    {
        CFreeTypeHold hold;
        const FT_Face face = LookupCurrentFace();
        // Unscaled kerning comes in font units, and a pair without kerning yields 0 and still
        // succeeds.
        if (face == nullptr || FT_Get_Kerning(face, left, right, FT_KERNING_UNSCALED, &kerning) != 0)
            return kKerningStep;
    }
    // Only the horizontal part is used, and a negative value draws the pair together: -80 units at
    // size 12 with 1000 units to the em give -0.96.
    const double em = m_currentEntry->emUnits;
    *value = kerning.x * request.size / em;
    return EngineResult::kOk;
}
