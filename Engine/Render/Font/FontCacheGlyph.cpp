// The glyph operations of CFontCache: bitmaps, device-independent images,
// outlines and boxes.
#include "Engine/Render/Font/FontCache.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include FT_ADVANCES_H
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_SIZES_H

#include "Engine/Render/Device/IDrawPath.h"
#include "Engine/Render/Font/CacheMutexGuard.h"
#include "Engine/Render/Font/GlyphCoverage.h"
#include "Engine/Render/Font/GlyphDib.h"
#include "Engine/Render/Font/GlyphLoad.h"
#include "Engine/Render/Font/GlyphMetrics.h"
#include "Engine/Render/Font/GlyphOutline.h"
#include "Engine/Render/Font/GsubTable.h"

namespace {

// FreeType load flags.
constexpr FT_Int32 kLoadAntialiased = GlyphLoadFlags(GlyphLoadOptions{.hinting = false});  // 10
// The sum is FreeType's FT_LOAD_NO_BITMAP (8) and FT_LOAD_MONOCHROME (4096). The render steps
// compare m_loadFlags with this very value to pick the 1-bit rasteriser, so a change to
// GlyphLoadFlags that moved it would also change how bitmaps are drawn. The assert below stops the
// build in that case.
constexpr FT_Int32 kLoadMonochrome = GlyphLoadFlags(GlyphLoadOptions{.monochrome = true}); // 4104
constexpr FT_Int32 kLoadHintedOutline = GlyphLoadFlags(GlyphLoadOptions{});                // 8
static_assert(kLoadAntialiased == 10 && kLoadMonochrome == 4104 && kLoadHintedOutline == 8);

// Entries of b and c up to this size count as zero, so rounding noise in a matrix does not push
// upright text off the cached roads.
constexpr double kShearEpsilon = 0.0001;
// The code point after this one, 0x2E80, begins the CJK radicals. SetOutlineLoadFlags asks for
// hinted outlines only above this limit, and only in faces marked patentedHinting.
constexpr int kLastUnhintedCodepoint = 0x2E7F;
constexpr FT_Fixed kOne = 0x10000;
constexpr FT_UInt kPointsPerInch = 72;
// How far from 0 an origin may lie to be placed to a quarter pixel.
constexpr double kMaxPhasedOrigin = 1e9;
constexpr int kPhases = CFontCache::kGlyphPhases;
// tan of the simulated italic's slant, 16.16.
constexpr FT_Fixed kSlant = 9830;

// Looks only at the off-diagonal entries, so a pure scale or mirror is not sheared. A NaN compares
// false and also counts as not sheared.
bool IsSheared(const GlyphFontRequest& font)
{
    return std::fabs(font.b) > kShearEpsilon || std::fabs(font.c) > kShearEpsilon;
}

bool IsSlanted(const GlyphFontRequest& font) { return font.renderOption == 2 || font.renderOption == 3; }

// Pixel sizes are 16-bit; sizes outside that range (or not numbers at all)
// from a damaged document are held at its ends. In 1/64 pixel: whole pixels
// (the fraction dropped) unless exact.
uint32_t SizeIn64ths(double size, float scale, bool exact)
{
    // The sign is dropped here because a size cannot be negative; MirrorMatrix brings the
    // direction back from the signs of a and d.
    const double v = std::fabs(size * static_cast<double>(scale));
    // fabs gives nothing below zero, so this test fails only for NaN, which becomes size 0.
    if (!(v >= 0)) {
        return 0;
    }
    // Infinity ends here too. The result, 65535 * 64 = 4194240, fits easily in 32 bits, and
    // dividing it by 64 gives back a value that fits the 16-bit pixel fields.
    if (v >= 65535.0) {
        return 65535u * 64u;
    }
    // A size of 12 scaled by 1.3 is 15.6 pixels: exact gives round(998.4) = 998, otherwise the
    // fraction goes first and 15 * 64 = 960 is returned.
    return exact ? static_cast<uint32_t>(std::lround(v * 64.0)) : static_cast<uint32_t>(v) * 64u;
}

// Carries only the signs of a and d. Their magnitudes already went into the pixel size in
// SelectSize, and scaling by them here would apply them twice.
FT_Matrix MirrorMatrix(const GlyphFontRequest& font)
{
    FT_Matrix m;
    m.xx = font.a < 0 ? -kOne : kOne;
    m.yy = font.d < 0 ? -kOne : kOne;
    m.xy = 0;
    m.yx = 0;
    return m;
}

// Shifts x by 9830 / 65536, about 0.15, of the height: a point 100 units above the baseline moves
// 15 to the right, and points on the baseline stay where they are.
FT_Matrix SlantMatrix()
{
    FT_Matrix m;
    m.xx = kOne;
    m.xy = kSlant;
    m.yx = 0;
    m.yy = kOne;
    return m;
}

// Turns the walked outline into a linked list of segments on the heap. m_tail is the address of
// the pointer that takes the next segment, which makes the first segment no special case. The list
// owns the segments, and FreeGlyphSegments gives them back.
class SegmentSink : public IGlyphOutlineSink {
public:
    explicit SegmentSink(GlyphSegmentList* list) : m_list(list)
    {
        // Walks to the end of whatever the list already holds, so that a second glyph is added
        // after the first rather than replacing it. The head must therefore be null or a valid
        // chain when the sink is made.
        m_tail = &m_list->head;
        while (*m_tail != nullptr) {
            m_tail = &(*m_tail)->next;
        }
    }
    void Move(const GlyphPoint& p) override { Append(GlyphSegment::kMove, p, p, p); }
    void Line(const GlyphPoint&, const GlyphPoint& p) override { Append(GlyphSegment::kLine, p, p, p); }
    void Cubic(const GlyphPoint&, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& p) override
    {
        Append(GlyphSegment::kCurve, c1, c2, p);
    }
    // A segment list needs no closing step. The method is here because WalkOutline calls Finish on
    // whichever sink type it was instantiated with.
    void Finish() {}

private:
    void Append(int kind, const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2)
    {
        // Must stay a plain new, since FreeGlyphSegments uses delete on each segment.
        auto* segment = new GlyphSegment;
        segment->kind = kind;
        segment->points[0] = p0;
        // Moves and lines carry just their end point in points[0]. Curves carry both control
        // points and then the end point, and readers must look at kind before using points[1] and
        // points[2].
        if (kind == GlyphSegment::kCurve) {
            segment->points[1] = p1;
            segment->points[2] = p2;
        }
        *m_tail = segment;
        m_tail = &segment->next;
    }

    GlyphSegmentList* m_list;
    GlyphSegment** m_tail;
};

// Passes the outline on to a drawing path as closed figures. The path takes both ends of each line
// and curve, so unlike SegmentSink it also uses the start points.
class PathSink : public IGlyphOutlineSink {
public:
    explicit PathSink(IDrawPath* path) : m_path(path) {}
    void Move(const GlyphPoint&) override
    {
        // A new contour ends the one before it. This also runs ahead of the first contour, so
        // Close has to accept a path with no figure open.
        m_path->Close();
        m_path->BeginFigure();
    }
    void Line(const GlyphPoint& from, const GlyphPoint& to) override { m_path->AddLine(from.x, from.y, to.x, to.y); }
    void Cubic(const GlyphPoint& p0, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& p) override
    {
        m_path->AddBezier(p0.x, p0.y, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
    }
    // The last contour has no Move after it to close it, so this does.
    void Finish() { m_path->Close(); }

private:
    IDrawPath* m_path;
};

// wcscmp's equality, inline: it runs for every glyph request. A held name
// has no zero inside, so while the characters match the caller's name goes on
// at least one further.
bool SameName(const CWideString& held, const wchar_t* name)
{
    const wchar_t* a = held.GetString();
    const int length = held.GetLength();
    int i = 0;
    // The second character of a pair is read only after the first has matched a non-zero one, so a
    // shorter caller's name is left at its terminator and not read beyond it.
    for (; i + 2 <= length; i += 2) {
        if (name[i] != a[i] || name[i + 1] != a[i + 1]) {
            return false;
        }
    }
    if (i < length && name[i] != a[i]) {
        return false;
    }
    // Guards against a held name that is just a prefix: with "Arial" held and "Arial Bold" asked
    // for, the first five characters match and name[5] is a space, so the names differ.
    return name[length] == 0;
}

} // namespace

// Frees the segments but not the list object, and leaves the head null so that the list can be
// filled or freed again.
void FreeGlyphSegments(GlyphSegmentList* list)
{
    if (list == nullptr) {
        return;
    }
    GlyphSegment* segment = list->head;
    while (segment != nullptr) {
        GlyphSegment* next = segment->next;
        delete segment;
        segment = next;
    }
    list->head = nullptr;
}

// Gives back what the glyph owns and clears the pointers, so a second call does nothing. The
// pixels pointer is merely cleared: it points into the owned block or into a glyph's bitmap, and
// goes with them. Where both handles name one object it is freed once.
void CFontCache::RenderedGlyph::Release()
{
    if (rendered != nullptr && rendered != glyph) {
        FT_Done_Glyph(rendered);
    }
    if (glyph != nullptr) {
        FT_Done_Glyph(glyph);
    }
    std::free(owned);
    glyph = nullptr;
    rendered = nullptr;
    owned = nullptr;
    pixels = nullptr;
}

bool CFontCache::SelectRequest(const GlyphFontRequest& font)
{
    // Set before the early return below, because two requests for the same font may differ in
    // nothing but this option, and it decides between the cached and the direct road.
    m_renderOption = font.renderOption;
    const wchar_t* name = font.fontName != nullptr ? font.fontName : L"";
    // Repeated glyphs of the current font skip reselection entirely.
    if (m_entry != nullptr && m_requestId == font.fontId && m_requestEmbedded == font.embedded &&
        m_requestWord == font.selectionWord && m_requestVertical == font.vertical && SameName(m_requestName, name)) {
        return true;
    }
    // A failed selection leaves the stored request fields as they were, since they are written
    // only after this has succeeded.
    if (!SelectFont(name, font.embedded == 0, font.fontId)) {
        return false;
    }
    // The stamp tells ServeRepeatedBitmap that a remembered request may belong to another face.
    // Whatever changes the face, size or load flags must raise it.
    ++m_selectionStamp;
    m_requestName = name;
    // Minus one means not yet known. FindGlyph works the charset out from the name when a glyph is
    // first missing, which spares fonts that have all their glyphs the work.
    m_requestCharset = -1;
    m_requestEmbedded = font.embedded;
    m_requestId = font.fontId;
    m_requestWord = font.selectionWord;
    m_requestVertical = font.vertical;
    return true;
}

// Makes the size for the selected face current and takes m_face from it, so it has to run after
// each change of face. On failure both pointers are null, and the later steps test for that.
bool CFontCache::SelectSize(const GlyphFontRequest& font)
{
    const uint32_t width64 = SizeIn64ths(font.sizeX, font.a, font.exact != 0);
    const uint32_t height64 = SizeIn64ths(font.sizeY, font.d, font.exact != 0);
    const bool sameSize = m_sizeFaceId == m_faceId && width64 == m_sizeWidth64 && height64 == m_sizeHeight64;
    // Within one FreeType section the manager only drops a size when it is
    // asked for others, which always passes here; a section looks its size
    // up once.
    if (m_size != nullptr && sameSize) {
        return true;
    }
    FTC_ScalerRec scaler;
    scaler.face_id = m_faceId;
    // Whole pixel sizes go by pixels; fractions by 26.6 points at 72 dpi,
    // which are the same 26.6 pixels.
    const bool whole = width64 % 64 == 0 && height64 % 64 == 0;
    // For 12.5 pixels the value is 800 in 64ths, which is not whole, so 800 goes out as 26.6
    // points. For 12 pixels it is 768, and 12 goes out as pixels. One fractional side is enough to
    // send both sides as points.
    scaler.width = whole ? width64 / 64 : width64;
    scaler.height = whole ? height64 / 64 : height64;
    scaler.pixel = whole ? 1 : 0;
    scaler.x_res = whole ? 0 : kPointsPerInch;
    scaler.y_res = whole ? 0 : kPointsPerInch;
    FT_Size size = nullptr;
    if (m_manager == nullptr || m_faceId == nullptr || FTC_Manager_LookupSize(m_manager, &scaler, &size) != 0) {
        m_size = nullptr;
        m_face = nullptr;
        return false;
    }
    // The same face and size looked up again select nothing new.
    if (!sameSize) {
        ++m_selectionStamp;
    }
    // The fraction is cut off here: 800 becomes 12. These fields serve the choice of load flags
    // and the cache keys; code that must tell 12.5 from 12 has to use the 64ths.
    m_pixelWidth = static_cast<uint16_t>(width64 / 64);
    m_pixelHeight = static_cast<uint16_t>(height64 / 64);
    m_sizeWidth64 = width64;
    m_sizeHeight64 = height64;
    m_size = size;
    m_face = size->face;
    m_sizeFaceId = m_faceId;
    return true;
}

void CFontCache::SetBitmapLoadFlags(int antialias)
{
    // Antialiased text is never hinted; monochrome text is, above the sizes
    // where only a face's own hinting program still helps.
    const bool small = m_pixelWidth < 10 && m_pixelHeight <= 9 && m_entry != nullptr && !m_entry->patentedHinting;
    GlyphLoadOptions options;
    options.monochrome = !antialias;
    // Antialiased text ends with flags 10 whatever its size, and monochrome text of 12 by 12
    // pixels with 4104, the constant the render steps look for.
    options.hinting = !antialias && !small;
    SetLoadFlags(GlyphLoadFlags(options));
}

void CFontCache::SetOutlineLoadFlags(int unicode)
{
    SetLoadFlags((m_entry != nullptr && m_entry->patentedHinting && unicode > kLastUnhintedCodepoint)
                     ? kLoadHintedOutline
                     : kLoadAntialiased);
}

// Raises the stamp only for a real change, because ServeRepeatedBitmap relies on the stamp and
// does not compare flags. An outline request between two monochrome bitmaps, for example, moves
// the flags from 4104 to 10, and the next bitmap takes the full road again.
void CFontCache::SetLoadFlags(FT_Int32 flags)
{
    if (flags != m_loadFlags) {
        m_loadFlags = flags;
        ++m_selectionStamp;
    }
}

// Maps a request to a glyph index, 0 meaning not found. Font files and each kind of embedded
// program have their own order of trying Unicode, glyph name, raw code and the caller's fallback
// index; the first non-zero answer wins, so reordering the steps changes which glyph is drawn.
// m_face and m_entry must not be null, which LookupGlyph checks.
FT_UInt CFontCache::LookupInFace(const GlyphRequest& glyph)
{
    FT_Face face = m_face;
    const int count = face->num_charmaps;
    const char* glyphName = (glyph.glyphName != nullptr && glyph.glyphName[0] != 0) ? glyph.glyphName : nullptr;
    // Going through 32 bits unsigned keeps a negative int from being sign-extended into a huge
    // value where FT_ULong has 64 bits.
    const FT_ULong code = static_cast<FT_ULong>(static_cast<uint32_t>(glyph.code));
    const FT_ULong unicode = static_cast<FT_ULong>(static_cast<uint32_t>(glyph.unicode));
    FT_UInt found = 0;
    auto byName = [&]() -> FT_UInt {
        if (glyphName == nullptr || !FT_HAS_GLYPH_NAMES(face)) {
            return 0;
        }
        // Answers are kept per face, including 0 for names the face lacks, so a repeated unknown
        // name does not search the font again.
        auto& known = m_entry->glyphNames;
        const std::string name(glyphName);
        const auto found = known.find(name);
        if (found != known.end()) {
            return found->second;
        }
        const FT_UInt index = FT_Get_Name_Index(face, glyphName);
        // A hostile document may name glyphs without end; past the bound
        // names are looked up each time.
        if (known.size() < FontFaceEntry::kMaxGlyphNames) {
            known.emplace(name, index);
        }
        return index;
    };
    auto currentIsUnicode = [&] { return face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_UNICODE; };

    if (m_entry->IsFile()) {
        if (glyph.codeOnly == 0) {
            // Each Unicode charmap in turn, through the charmap cache.
            for (int i = 0; i < count && found == 0; ++i) {
                if (face->charmaps[i]->encoding != FT_ENCODING_UNICODE) {
                    continue;
                }
                // The cache takes the charmap by its index and leaves the face's current charmap
                // out of it. Without a cache the charmap has to be made current before it can be
                // asked.
                found = m_cmapCache != nullptr
                            ? FTC_CMapCache_Lookup(m_cmapCache, m_faceId, i, static_cast<FT_UInt32>(unicode))
                            : (FT_Set_Charmap(face, face->charmaps[i]) == 0 ? FT_Get_Char_Index(face, unicode) : 0);
            }
        }
        // The name ranks below the Unicode charmaps but above the raw code, whose meaning differs
        // from one charmap to the next.
        if (found == 0) {
            found = byName();
        }
        // Two-byte codes arrive first byte low; charmaps want it high.
        const FT_ULong swapped = code < 256 ? code : (((code & 0xFF) << 8) | ((code >> 8) & 0xFF));
        // Asks each charmap in the face's own order, whatever its encoding. A code of 0x3412 is
        // asked for as 0x1234, while 0x41 goes out unchanged.
        for (int i = 0; i < count && found == 0; ++i) {
            if (FT_Set_Charmap(face, face->charmaps[i]) == 0) {
                found = FT_Get_Char_Index(face, swapped);
            }
        }
        // For a font file the caller's index is the last resort, unlike program type 2 below,
        // where it comes first.
        return found != 0 ? found : static_cast<FT_UInt>(glyph.fallbackGlyph);
    }

    const int programType = m_entry->ProgramType();
    if (programType == 0 || programType == 3) {
        if (face->charmap != nullptr && count >= 2) {
            for (int i = 0; i < count; ++i) {
                const FT_Encoding encoding = face->charmaps[i]->encoding;
                // An Adobe custom or expert charmap settles the matter: the name is tried, then
                // the raw code in that charmap, and the answer is returned even if it is 0,
                // without asking Unicode.
                if ((encoding == FT_ENCODING_ADOBE_CUSTOM || encoding == FT_ENCODING_ADOBE_EXPERT) &&
                    FT_Set_Charmap(face, face->charmaps[i]) == 0) {
                    found = byName();
                    return found != 0 ? found : FT_Get_Char_Index(face, code);
                }
            }
        }
        // Unicode is used here only when the request has no name. With a name, the name is tried
        // first and the raw code after it.
        if (glyphName == nullptr && currentIsUnicode()) {
            found = FT_Get_Char_Index(face, unicode);
        }
        if (found == 0) {
            found = byName();
        }
        return found != 0 ? found : FT_Get_Char_Index(face, code);
    }

    if (programType == 2) {
        // A non-zero index from the caller is taken as it is. CanMemoize counts on this: the
        // answer then depends on no charmap.
        if (glyph.fallbackGlyph != 0) {
            return static_cast<FT_UInt>(glyph.fallbackGlyph);
        }
        return FT_Get_Char_Index(face, currentIsUnicode() ? unicode : code);
    }

    // Program type 1; the caller word names the charmap encoding, 0 for a
    // symbolic font.
    FT_UInt fallback = static_cast<FT_UInt>(glyph.fallbackGlyph);
    const int word = m_entry->callerWord;
    if (word == 0) {
        // Symbol charmaps often keep their characters in a private range. Code 0x41 is tried as
        // 0xF041, 0xF141, 0xF241 and finally as plain 0x41.
        static const FT_ULong kSymbolOffsets[] = {0xF000, 0xF100, 0xF200, 0};
        for (int i = 0; i < count; ++i) {
            const FT_CharMap charmap = face->charmaps[i];
            const bool symbol = (charmap->platform_id == 1 || charmap->platform_id == 3) && charmap->encoding_id == 0;
            if (symbol) {
                if (FT_Set_Charmap(face, charmap) == 0) {
                    for (FT_ULong offset : kSymbolOffsets) {
                        found = FT_Get_Char_Index(face, code + offset);
                        if (found != 0) {
                            return found;
                        }
                    }
                }
            } else if (i == 0 && fallback != 0) {
                return fallback;
            }
            // Cleared after the first charmap, so for this word the return after the branches is
            // reached with an index only when the face has no charmaps at all.
            fallback = 0;
        }
    } else if (word != 1 && word != 2) {
        // If the face lacks this encoding, nothing has been asked yet and the fallback index keeps
        // its value for the test below.
        if (FT_Select_Charmap(face, static_cast<FT_Encoding>(word)) == 0) {
            found = FT_Get_Char_Index(face, static_cast<FT_Encoding>(word) == FT_ENCODING_UNICODE ? unicode : code);
            if (found != 0) {
                return found;
            }
            fallback = 0;
        }
    }
    if (fallback != 0) {
        return fallback;
    }
    if (count > 0) {
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
            found = FT_Get_Char_Index(face, unicode);
        }
        for (int i = 0; i < count && found == 0; ++i) {
            if (FT_Set_Charmap(face, face->charmaps[i]) == 0) {
                found = FT_Get_Char_Index(face, code);
            }
        }
        // A character map that maps neither the character nor the code
        // (garbage, or made for other codes): the glyph the encoding names,
        // where the program names its glyphs.
        if (found == 0) {
            found = byName();
        }
    } else if (code < static_cast<FT_ULong>(face->num_glyphs)) {
        // A program whose character map is missing or unreadable: its codes
        // are taken as glyph indices, as its subsetter most likely wrote
        // them.
        found = static_cast<FT_UInt>(code);
    }
    return found;
}

FT_UInt CFontCache::VerticalForm(FT_UInt glyphIndex)
{
    // The table is read once per face and kept in its entry. A face from which none can be read
    // keeps the horizontal glyph and is asked again for the next one.
    if (!m_entry->vertical) {
        m_entry->vertical = CGsubTable::ReadVerticalForms(m_face);
        if (!m_entry->vertical) {
            return glyphIndex;
        }
    }
    return static_cast<FT_UInt>(m_entry->vertical->VerticalForm(glyphIndex));
}

FT_UInt CFontCache::LookupGlyph(const GlyphRequest& glyph, bool vertical)
{
    if (m_face == nullptr || m_entry == nullptr) {
        return 0;
    }
    // FreeType leaves no charmap current when it finds no Unicode one. The lookups that use the
    // current charmap would then find nothing, so the first Windows charmap (platform 3) is
    // chosen, or else the first in the face.
    if (m_face->charmap == nullptr && m_face->num_charmaps > 0) {
        FT_CharMap pick = m_face->charmaps[0];
        for (int i = 0; i < m_face->num_charmaps; ++i) {
            if (m_face->charmaps[i]->platform_id == 3) {
                pick = m_face->charmaps[i];
                break;
            }
        }
        FT_Set_Charmap(m_face, pick);
    }
    FT_UInt found = LookupInFace(glyph);
    // Glyph 0 is not mapped to a vertical form, so a miss stays a miss and the fallback can run.
    if (found != 0 && vertical && m_entry->IsFile()) {
        found = VerticalForm(found);
    }
    return found;
}

// Finds the glyph in the current face or, failing that, in the default face of the font's charset.
// When fellBack comes back true the selection has been changed, even if the result is false, and
// the caller must call RestoreRequestedFont once it has finished with the glyph. The missing flag
// speaks of the requested face alone.
bool CFontCache::FindGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph, bool vertical, FT_UInt* index,
                           bool* fellBack, bool knownMissing, bool* missing)
{
    *fellBack = false;
    *index = knownMissing ? 0 : LookupGlyph(glyph, vertical);
    if (*index != 0) {
        return true;
    }
    if (missing != nullptr) {
        *missing = true;
    }
    if (m_entry == nullptr) {
        return false;
    }
    if (!m_entry->IsFile() && m_entry->ProgramType() != 1) {
        // Glyph 0, the program's missing-glyph glyph, is drawn.
        return true;
    }
    if (m_requestCharset < 0) {
        m_requestCharset = GetNameCharset(font.fontName);
    }
    // When the charset's default is this very face, asking it again cannot
    // find anything new.
    auto current = m_faces.find(ReservedIdOfCharset(m_requestCharset));
    // Returns with fellBack still false, since the selection has not been touched and there is
    // nothing to restore.
    if (current != m_faces.end() && current->second == m_entry) {
        return false;
    }
    *fellBack = true;
    // The size belongs to the face, so it must be selected again after the switch; LookupGlyph
    // works on the m_face that SelectSize sets.
    if (!SelectDefaultFace(m_requestCharset) || !SelectSize(font)) {
        return false;
    }
    *index = LookupGlyph(glyph, vertical);
    return *index != 0;
}

void CFontCache::RestoreRequestedFont(const GlyphFontRequest& font)
{
    // Whether or not the default face had the glyph, the next request for
    // this font must find its own face current again.
    const wchar_t* name = font.fontName != nullptr ? font.fontName : L"";
    // If its own face cannot be selected again, the selection is dropped altogether, so that the
    // next request does not take the default face for the one it asked for.
    if (!SelectFont(name, font.embedded == 0, font.fontId) || !SelectSize(font)) {
        ResetSelection();
    }
}

// Describes a FreeType bitmap in the result and either points at its pixels or copies them.
// Without mustCopy the source buffer has to live as long as the result, which holds when the
// result owns the glyph around it. After a failure the caller still has to release the result.
bool CFontCache::TakeBitmap(const FT_Bitmap& bitmap, int convert, bool mustCopy, RenderedGlyph* out)
{
    out->width = static_cast<int>(bitmap.width);
    out->rows = static_cast<int>(bitmap.rows);
    // A bitmap without ink is a success with no pixels set. Callers therefore test the size before
    // reading pixels, and RenderGlyphs still takes the advance.
    if (bitmap.rows == 0 || bitmap.width == 0) {
        out->pitch = bitmap.pitch;
        return true;
    }
    // Only bitmaps stored from the top row down are taken; FreeType marks the other direction with
    // a negative pitch.
    if (bitmap.pitch <= 0 || bitmap.buffer == nullptr) {
        return false;
    }
    const FT_Bitmap* source = &bitmap;
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
        out->bits = 8;
        out->greyLevels = bitmap.num_grays;
        break;
    case FT_PIXEL_MODE_GRAY2:
    case FT_PIXEL_MODE_GRAY4:
    case FT_PIXEL_MODE_MONO:
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && !convert) {
            out->bits = 1;
            out->greyLevels = 2;
            break;
        }
        // Widens 1, 2 or 4 bits to a byte per pixel, but does not scale the values: they run from
        // 0 to num_grays - 1, and StretchCoverage spreads them later.
        if (!m_scratchReady || FT_Bitmap_Convert(m_library, &bitmap, &m_scratch, 1) != 0) {
            return false;
        }
        source = &m_scratch;
        out->bits = 8;
        out->greyLevels = m_scratch.num_grays;
        // The scratch bitmap is shared by all glyphs and the next conversion overwrites it, so the
        // result needs its own copy.
        mustCopy = true;
        break;
    default:
        return false;
    }
    if (source->pitch <= 0) {
        return false;
    }
    out->pitch = source->pitch;
    if (!mustCopy) {
        out->pixels = source->buffer;
        return true;
    }
    // Multiplied in 64 bits, because 65536 bytes per row times 65536 rows would wrap to 0 in 32
    // bits. Anything above 2 GiB is refused.
    const uint64_t bytes = static_cast<uint64_t>(source->pitch) * source->rows;
    if (bytes > (uint64_t(1) << 31)) {
        return false;
    }
    out->owned = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (out->owned == nullptr) {
        return false;
    }
    std::memcpy(out->owned, source->buffer, static_cast<size_t>(bytes));
    out->pixels = out->owned;
    return true;
}

// Gets an upright, unslanted glyph at a whole pixel size through FreeType's caches. Large glyphs
// come from the image cache as outlines to rasterise, small ones from the small bitmap cache.
// Neither key has room for a matrix or a phase, which is why ProduceFound keeps such glyphs away
// from here.
bool CFontCache::CachedGlyphBitmap(FT_UInt glyphIndex, int convert, RenderedGlyph* out)
{
    FTC_ImageTypeRec type;
    type.face_id = m_faceId;
    type.width = m_pixelWidth;
    type.height = m_pixelHeight;
    type.flags = m_loadFlags;
    const bool mono = m_loadFlags == kLoadMonochrome;

    if (m_pixelWidth > kSmallBitmapLimit || m_pixelHeight > kSmallBitmapLimit) {
        m_lastSource = kImageCache;
        FT_Glyph cached = nullptr;
        if (m_imageCache == nullptr || FTC_ImageCache_Lookup(m_imageCache, &type, glyphIndex, &cached, nullptr) != 0) {
            return false;
        }
        // The cached glyph belongs to the cache; render a copy of our own.
        FT_Glyph own = nullptr;
        if (RasteriseGlyph(cached, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL, &own) != 0) {
            return false;
        }
        // Only the rendered handle is filled in. The cached glyph must not reach the result, or
        // Release would free an object of the cache.
        out->rendered = own;
        // The advance is 16.16 and is rounded to whole pixels: 7.5 is 491520, adding 0x8000 gives
        // 524288, and the shift leaves 8.
        out->advance = static_cast<int>((cached->advance.x + 0x8000) >> 16);
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(own);
        out->left = bitmapGlyph->left;
        out->top = bitmapGlyph->top;
        return TakeBitmap(bitmapGlyph->bitmap, convert, false, out);
    }

    m_lastSource = kSmallBitmapCache;
    FTC_SBit sbit = nullptr;
    // A record without a buffer, such as that of a space, counts as a failure. RenderGlyphs then
    // asks the face for the advance itself.
    if (m_sbitCache == nullptr || FTC_SBitCache_Lookup(m_sbitCache, &type, glyphIndex, &sbit, nullptr) != 0 ||
        sbit->buffer == nullptr) {
        return false;
    }
    const FT_Bitmap bitmap = BitmapOfSmallBitmap(sbit);
    out->left = sbit->left;
    out->top = sbit->top;
    out->advance = sbit->xadvance;
    // Small bitmaps live in the cache until the next lookup on any thread:
    // the caller gets a copy.
    return TakeBitmap(bitmap, convert, true, out);
}

// The mirror or slant a request's matrix and render option ask for, and the
// glyph's quarter-pixel phase, as the simulation of the shared load road.
GlyphSimulation CFontCache::BitmapSimulation(const GlyphFontRequest& font) const
{
    GlyphSimulation simulation;
    simulation.place = true;
    // Mirroring and shear come before the slant, so a slanted request with a negative a or d gets
    // the mirror matrix alone.
    if (IsSheared(font) || font.a < 0 || font.d < 0) {
        simulation.matrix = MirrorMatrix(font);
    } else if (IsSlanted(font)) {
        simulation.matrix = SlantMatrix();
    }
    // A quarter pixel is 16 in 26.6.
    simulation.shift = FT_Vector{static_cast<FT_Pos>(m_phase) * (64 / kPhases), 0};
    return simulation;
}

bool CFontCache::RenderGlyphBitmap(const GlyphFontRequest& font, FT_UInt glyphIndex, int convert, RenderedGlyph* out)
{
    m_lastSource = kDirectLoad;
    if (m_face == nullptr || m_size == nullptr) {
        return false;
    }
    FT_Glyph loaded = nullptr;
    if (LoadSimulatedGlyph(m_size, glyphIndex, m_loadFlags, BitmapSimulation(font), &loaded) != 0) {
        return false;
    }
    // Stored before rendering so that the caller's Release also frees the loaded glyph if the next
    // step fails.
    out->glyph = loaded;
    out->advance = static_cast<int>((loaded->advance.x + 0x8000) >> 16);
    FT_Glyph rendered = nullptr;
    const FT_Render_Mode mode = m_loadFlags == kLoadMonochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;
    if (RasteriseGlyph(loaded, mode, &rendered) != 0) {
        return false;
    }
    out->rendered = rendered;
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(rendered);
    out->left = bitmapGlyph->left;
    out->top = bitmapGlyph->top;
    return TakeBitmap(bitmapGlyph->bitmap, convert, false, out);
}

// Splits the horizontal origin into a whole pixel, added when the glyph is handed out, and a phase
// drawn into the bitmap itself. Requests that are not exact keep phase 0 and their origin as
// given.
void CFontCache::PlaceGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph)
{
    m_phase = 0;
    m_placedX = glyph.originX;
    // Far origins (and no numbers) stay where they are asked to be.
    if (font.exact == 0 || !(std::fabs(glyph.originX) < kMaxPhasedOrigin)) {
        return;
    }
    // An origin of 10.6 gives 42 quarters, so pixel 10 and phase 2. Rounding down also works left
    // of zero: -0.3 gives -2 quarters, pixel -1 and phase 2, so the phase stays within 0 to 3.
    const double quarters = std::floor(glyph.originX * kPhases);
    m_placedX = std::floor(quarters / kPhases);
    m_phase = static_cast<int>(quarters - m_placedX * kPhases);
}

// Runs the selection steps in the order they depend on each other: face, then size, then load
// flags, which look at the pixel size. The source is reset first so that a failed request does not
// report that of the glyph before it.
bool CFontCache::PrepareBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias)
{
    m_lastSource = kNoGlyph;
    m_euroSign = (glyph.code == 128 && glyph.unicode == 0x20AC) ? 1 : 0;
    PlaceGlyph(font, glyph);
    if (!SelectRequest(font) || !SelectSize(font)) {
        return false;
    }
    SetBitmapLoadFlags(antialias);
    return true;
}

bool CFontCache::ProduceBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert, bool direct,
                               RenderedGlyph* out, bool* fellBack, bool knownMissing, bool* missing)
{
    FT_UInt index = 0;
    bool produced = false;
    if (FindGlyph(font, glyph, font.vertical != 0, &index, fellBack, knownMissing, missing)) {
        produced = ProduceFound(font, index, convert, direct, out);
    }
    // Comes after the drawing, which needs the default face still selected. The result stays valid
    // across the switch, because its pixels are a copy or belong to a glyph it owns.
    if (*fellBack) {
        RestoreRequestedFont(font);
    }
    return produced;
}

bool CFontCache::ProduceFound(const GlyphFontRequest& font, FT_UInt index, int convert, bool direct, RenderedGlyph* out)
{
    // The bitmap caches hold whole pixel sizes at whole pixel places.
    const bool whole = m_phase == 0 && m_sizeWidth64 % 64 == 0 && m_sizeHeight64 % 64 == 0;
    return direct || !whole ? RenderGlyphBitmap(font, index, convert, out) : CachedGlyphBitmap(index, convert, out);
}

// Serves exact requests whose own fields cannot serve as a key, for example those with a glyph
// name. The character is looked up each time, but the drawing is spared when the same glyph index
// was drawn before in this face, size and phase.
void CFontCache::MemoizeByIndex(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert,
                                GlyphBitmapView* view, double* left, double* top)
{
    FT_UInt index = 0;
    bool fellBack = false;
    if (!FindGlyph(font, glyph, font.vertical != 0, &index, &fellBack)) {
        if (fellBack) {
            RestoreRequestedFont(font);
        }
        return;
    }
    // The found glyph alone decides the bitmap in this face; a glyph borrowed
    // from the charset's default face is not kept.
    GlyphMemoContext context = BitmapContext(font, convert);
    // Keeps index keys apart from request keys: glyph index 65 and character code 65 could
    // otherwise meet in one context and return each other's bitmap.
    context.byIndex = 1;
    const GlyphMemoGlyph key{static_cast<int32_t>(index), 0, 0, 0};
    const GlyphMemoEntry* found = fellBack ? nullptr : m_memo.Find(MemoContextNumber(context), key);
    if (found != nullptr && !found->missing) {
        m_lastSource = static_cast<GlyphSource>(found->source);
        HandOutMemo(*found, glyph, view, left, top);
        return;
    }
    RenderedGlyph result;
    const bool produced = ProduceFound(font, index, convert, false, &result);
    GlyphMemoEntry* added = nullptr;
    // The memo stores one byte per pixel, so 1-bit results and empty ones are handed out or
    // dropped but not kept.
    if (produced && !fellBack && result.bits == 8 && result.width > 0 && result.rows > 0) {
        added = m_memo.Add(context, key, result.width, result.rows, result.left, result.top);
    }
    if (added != nullptr) {
        added->source = static_cast<uint8_t>(m_lastSource);
        KeepCoverage(*added, result);
        HandOutMemo(*added, glyph, view, left, top);
    } else if (produced) {
        HandOutRendered(&result, glyph, view, left, top);
    }
    // Right on every path: after a hand-out the view has taken the handles and nothing is left to
    // free, and after a copy into the memo the original is no longer needed.
    result.Release();
    if (fellBack) {
        RestoreRequestedFont(font);
    }
}

void CFontCache::KeepCoverage(const GlyphMemoEntry& entry, const RenderedGlyph& result)
{
    uint8_t* pixels = m_memo.PixelsOf(entry);
    for (int y = 0; y < result.rows; ++y) {
        std::memcpy(pixels + static_cast<size_t>(y) * static_cast<size_t>(result.width),
                    result.pixels + static_cast<size_t>(y) * static_cast<size_t>(result.pitch),
                    static_cast<size_t>(result.width));
    }
    StretchCoverage(pixels, result.width, result.rows, result.width, result.greyLevels);
}

bool CFontCache::CanMemoize(const GlyphRequest& glyph) const
{
    // Only lookups that depend on nothing but the request: font files, and
    // programs of type 2 given the glyph id. Named glyphs are left out.
    if (m_entry == nullptr || (glyph.glyphName != nullptr && glyph.glyphName[0] != 0)) {
        return false;
    }
    return m_entry->IsFile() || (m_entry->ProgramType() == 2 && glyph.fallbackGlyph != 0);
}

// Gathers what decides a bitmap besides the glyph itself. It reads the current selection, so it
// has to be called while the requested face is current. The matrix and render option are left out,
// so such requests must not reach the memo.
GlyphMemoContext CFontCache::BitmapContext(const GlyphFontRequest& font, int convert) const
{
    GlyphMemoContext context;
    context.face = m_entry;
    // The memo's sizes are in 64ths despite the field name: 12 pixels is 768 and 12.5 is 800, so
    // the two do not share bitmaps.
    context.pixelWidth = m_sizeWidth64;
    context.pixelHeight = m_sizeHeight64;
    context.phase = m_phase;
    context.loadFlags = m_loadFlags;
    context.vertical = font.vertical != 0 ? 1 : 0;
    context.convert = convert != 0 ? 1 : 0;
    return context;
}

int CFontCache::MemoContextNumber(const GlyphMemoContext& context)
{
    // Runs of glyphs in one font and size ask for the same context.
    if (m_lastContext.number >= 0 && m_lastContext.generation == m_memo.Generation() &&
        m_lastContext.context == context) {
        return m_lastContext.number;
    }
    const int number = m_memo.FindContext(context);
    // A context not yet in the memo is not remembered, as adding its first glyph will give it a
    // number soon after.
    if (number >= 0) {
        m_lastContext.context = context;
        m_lastContext.number = number;
        m_lastContext.generation = m_memo.Generation();
    }
    return number;
}

namespace {

// The request's fields from the font id to d, and its two sizes, lie in two
// runs without gaps; a repeat check compares them as bits, a word at a time.
constexpr size_t kWordsAt = offsetof(GlyphFontRequest, fontId);
constexpr size_t kSizesAt = offsetof(GlyphFontRequest, sizeX);
// The comparison copies raw bytes, so a field moved, resized or inserted would silently be read as
// another. These checks stop the build instead: eight 4-byte fields fill four words and the two
// doubles fill two more.
static_assert(offsetof(GlyphFontRequest, selectionWord) == kWordsAt + 4 &&
              offsetof(GlyphFontRequest, vertical) == kWordsAt + 8 &&
              offsetof(GlyphFontRequest, renderOption) == kWordsAt + 12 &&
              offsetof(GlyphFontRequest, a) == kWordsAt + 16 && offsetof(GlyphFontRequest, b) == kWordsAt + 20 &&
              offsetof(GlyphFontRequest, c) == kWordsAt + 24 && offsetof(GlyphFontRequest, d) == kWordsAt + 28 &&
              sizeof(int) == 4 && sizeof(float) == 4);
static_assert(offsetof(GlyphFontRequest, sizeY) == kSizesAt + 8 && sizeof(double) == 8);

// The three choices take bits 8, 9 and 10, which leaves the low eight bits to embedded.
uint64_t RequestFlags(const GlyphFontRequest& font, int antialias, int convert)
{
    // Antialias and convert only ever count as set or not.
    return font.embedded | (antialias != 0 ? 0x100u : 0) | (convert != 0 ? 0x200u : 0) | (font.exact != 0 ? 0x400u : 0);
}

} // namespace

inline uint64_t CFontCache::BitmapRequestBits::Differs(const GlyphFontRequest& font, int antialias, int convert) const
{
    // Bits, not values: equal bits are the same request whatever the numbers
    // (negative zero, NaN from a damaged document).
    const auto* bytes = reinterpret_cast<const unsigned char*>(&font);
    uint64_t now[kWords];
    std::memcpy(now, bytes + kWordsAt, 32);
    std::memcpy(now + 4, bytes + kSizesAt, 16);
    // Each XOR is zero only for equal words, and the OR gathers them, so the result is zero for
    // the same request and otherwise of no particular value. No branches are needed.
    return (flags ^ RequestFlags(font, antialias, convert)) | (words[0] ^ now[0]) | (words[1] ^ now[1]) |
           (words[2] ^ now[2]) | (words[3] ^ now[3]) | (words[4] ^ now[4]) | (words[5] ^ now[5]);
}

// Must copy the same ranges in the same order as Differs, or a repeated request would never be
// recognised.
void CFontCache::BitmapRequestBits::Set(const GlyphFontRequest& font, int antialias, int convert)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(&font);
    std::memcpy(words, bytes + kWordsAt, 32);
    std::memcpy(words + 4, bytes + kSizesAt, 16);
    flags = RequestFlags(font, antialias, convert);
}

// Inline in both glyph bitmap entry points: it is all most requests take.
[[gnu::always_inline]] inline bool CFontCache::ServeRepeatedBitmap(const GlyphFontRequest& font,
                                                                   const GlyphRequest& glyph, int antialias,
                                                                   GlyphBitmapView* view, double* left, double* top,
                                                                   int convert)
{
    // The name is not compared: any name but an empty one selects the entry
    // the face table holds for the font id, which is the current one (see
    // RememberBitmapRequest) for as long as the stamp stands. A later request
    // that does compare names still finds the one the selection was made
    // under.
    const auto& last = m_lastBitmap;
    // Has to come first: the phase picks the context below and the placed origin goes into the
    // hand-out. If this road fails, PrepareBitmap simply places the glyph again.
    PlaceGlyph(font, glyph);
    // The stamp covers face, size and load flags, and the generation covers the memo's numbering.
    // The last two tests repeat the conditions of CanMemoize, since no lookup is made here that
    // could apply them.
    if (last.stamp != m_selectionStamp || last.generation != m_memo.Generation() ||
        last.request.Differs(font, antialias, convert) != 0 || font.fontName == nullptr || font.fontName[0] == 0 ||
        (glyph.glyphName != nullptr && glyph.glyphName[0] != 0) || (!last.anyGlyph && glyph.fallbackGlyph == 0)) {
        return false;
    }
    // A phase this request has not been seen at still holds context -1, for which nothing is
    // found, and the full road then fills it in.
    const GlyphMemoEntry* entry = m_memo.Find(
        last.contexts[m_phase], GlyphMemoGlyph{glyph.code, glyph.unicode, glyph.fallbackGlyph, glyph.codeOnly});
    if (entry == nullptr || entry->missing) {
        return false;
    }
    // What the selection steps would do has been done already.
    m_renderOption = font.renderOption;
    m_euroSign = (glyph.code == 128 && glyph.unicode == 0x20AC) ? 1 : 0;
    m_lastSource = static_cast<GlyphSource>(entry->source);
    HandOutMemo(*entry, glyph, view, left, top);
    return true;
}

void CFontCache::RememberBitmapRequest(const GlyphFontRequest& font, int antialias, int convert)
{
    auto& last = m_lastBitmap;
    const int context = MemoContextNumber(BitmapContext(font, convert));
    // An entry kept current under its own name while the face table holds
    // another one for the id would not be selected again under another name.
    const auto held = m_faces.find(font.fontId);
    if (context < 0 || m_entry == nullptr || held == m_faces.end() || held->second != m_entry) {
        // Withdraws the remembered request, so that the next one goes through the full selection.
        last.stamp = 0;
        return;
    }
    // The places of one request share everything but their contexts.
    if (last.stamp != m_selectionStamp || last.generation != m_memo.Generation() ||
        last.request.Differs(font, antialias, convert) != 0) {
        // Context numbers of a different request would return glyphs of the wrong font or size.
        // When only the phase differs they are kept, so a line of text soon has all its
        // quarter-pixel places at hand.
        std::fill(std::begin(last.contexts), std::end(last.contexts), -1);
    }
    last.contexts[m_phase] = context;
    last.stamp = m_selectionStamp;
    last.generation = m_memo.Generation();
    last.anyGlyph = m_entry->IsFile();
    last.request.Set(font, antialias, convert);
}

// Takes no lock itself, unlike GetGlyphBitmapLocked, so callers on several threads must do their
// own locking. When no glyph is produced, the view, left and top are left as they were, and the
// caller has to clear them beforehand.
void CFontCache::GetGlyphBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                                GlyphBitmapView* view, double* left, double* top, int convert)
{
    if (view != nullptr && !ServeRepeatedBitmap(font, glyph, antialias, view, left, top, convert)) {
        FreeTypeSection section(this);
        SelectAndGetGlyphBitmap(font, glyph, antialias, view, left, top, convert);
    }
}

void CFontCache::SelectAndGetGlyphBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                                         GlyphBitmapView* view, double* left, double* top, int convert)
{
    if (!PrepareBitmap(font, glyph, antialias)) {
        return;
    }
    // Sheared, mirrored or restyled glyphs bypass both FreeType's caches and the memo, as neither
    // key records the matrix or the option.
    const bool direct = IsSheared(font) || font.a < 0 || font.d < 0 || m_renderOption != 0;
    if (!direct && !CanMemoize(glyph) && font.exact != 0) {
        MemoizeByIndex(font, glyph, convert, view, left, top);
        return;
    }
    if (direct || !CanMemoize(glyph)) {
        RenderedGlyph result;
        bool fellBack = false;
        if (ProduceBitmap(font, glyph, convert, direct, &result, &fellBack)) {
            HandOutRendered(&result, glyph, view, left, top);
        }
        result.Release();
        return;
    }
    // Taken after the preparation, which may itself raise the stamp; from here on only a fallback
    // to another face would.
    const uint64_t prepared = m_selectionStamp;
    const GlyphMemoGlyph key{glyph.code, glyph.unicode, glyph.fallbackGlyph, glyph.codeOnly};
    const GlyphMemoEntry* entry = m_memo.Find(MemoContextNumber(BitmapContext(font, convert)), key);
    if (entry != nullptr && !entry->missing) {
        m_lastSource = static_cast<GlyphSource>(entry->source);
        HandOutMemo(*entry, glyph, view, left, top);
    } else {
        // An entry that is found but marked missing is passed on as such, which skips a lookup
        // already known to fail.
        MemoizeBitmap(font, glyph, convert, entry != nullptr, view, left, top);
    }
    // A request that fell back to another face changed the selection and
    // restored it; the next one takes these steps again.
    if (m_selectionStamp == prepared) {
        RememberBitmapRequest(font, antialias, convert);
    }
}

void CFontCache::MemoizeBitmap(const GlyphFontRequest& font, const GlyphRequest& glyph, int convert, bool knownMissing,
                               GlyphBitmapView* view, double* left, double* top)
{
    // A glyph known to be missing from this face goes straight to the
    // charset fallback.
    RenderedGlyph result;
    bool fellBack = false;
    bool missing = false;
    // Built before the drawing, while the requested face is sure to be the current one.
    const GlyphMemoContext context = BitmapContext(font, convert);
    const GlyphMemoGlyph key{glyph.code, glyph.unicode, glyph.fallbackGlyph, glyph.codeOnly};
    const bool produced = ProduceBitmap(font, glyph, convert, false, &result, &fellBack, knownMissing, &missing);
    // Noted even when the default face supplies the glyph, so that later requests go straight
    // there.
    if (missing && !knownMissing) {
        m_memo.AddMissing(context, key);
    }
    // A glyph borrowed from the charset's default face depends on more than
    // the key: it is not kept.
    GlyphMemoEntry* added = nullptr;
    if (produced && !fellBack && !missing && result.bits == 8 && result.width > 0 && result.rows > 0) {
        added = m_memo.Add(context, key, result.width, result.rows, result.left, result.top);
    }
    if (added == nullptr) {
        if (produced) {
            HandOutRendered(&result, glyph, view, left, top);
        }
        result.Release();
        return;
    }
    // Kept with the entry so that a repeat reports the same source as the first drawing.
    added->source = static_cast<uint8_t>(m_lastSource);
    KeepCoverage(*added, result);
    result.Release();
    HandOutMemo(*added, glyph, view, left, top);
}

// Lends the memo's own pixels to the view without copying them. The holder in sharedBitmap stands
// for that loan and is given back by FreeGlyphHandles. Other views may share the same pixels, so
// they must not be written to.
inline void CFontCache::HandOutMemo(const GlyphMemoEntry& entry, const GlyphRequest& glyph, GlyphBitmapView* view,
                                    double* left, double* top)
{
    CGlyphBitmapGeneration* holder = nullptr;
    view->pixels = m_memo.HandOut(entry, &holder);
    view->width = entry.width;
    view->rows = entry.rows;
    view->pitch = entry.width;
    view->glyph = nullptr;
    view->rendered = nullptr;
    view->ownedPixels = nullptr;
    view->sharedBitmap = holder;
    // Width and rows are never negative: the box is normal as it stands.
    if (left != nullptr) {
        *left = m_placedX + entry.left;
    }
    // FreeType counts top upwards from the baseline while y runs downwards here: a baseline at 100
    // and a top of 12 put the upper edge at 88.
    if (top != nullptr) {
        *top = glyph.originY - entry.top;
    }
}

void CFontCache::HandOutRendered(RenderedGlyph* result, const GlyphRequest& glyph, GlyphBitmapView* view, double* left,
                                 double* top)
{
    // The view has no field for the bit depth, so a 1-bit bitmap is not handed out. The result
    // then keeps its handles, and the caller's Release frees them.
    if (result->width == 0 || result->rows == 0 || result->bits != 8) {
        return;
    }
    // The view carries no level count: its coverage always spans 0..255.
    // Pixels still inside a glyph object or copied are ours to change.
    StretchCoverage(const_cast<uint8_t*>(result->pixels), result->width, result->rows, result->pitch,
                    result->greyLevels);
    view->width = result->width;
    view->rows = result->rows;
    view->pitch = result->pitch;
    view->pixels = const_cast<uint8_t*>(result->pixels);
    view->glyph = result->glyph;
    view->rendered = result->rendered;
    view->ownedPixels = result->owned;
    view->sharedBitmap = nullptr;
    // The view holds them now.
    result->glyph = nullptr;
    result->rendered = nullptr;
    result->owned = nullptr;
    if (left != nullptr) {
        *left = m_placedX + result->left;
    }
    if (top != nullptr) {
        *top = glyph.originY - result->top;
    }
}

void CFontCache::GetGlyphImage(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias, uint8_t** header,
                               uint8_t** pixels, double* left, double* top, int convert)
{
    FreeTypeSection section(this);
    RenderedGlyph result;
    bool fellBack = false;
    // The order within this condition matters: PrepareBitmap sets m_renderOption, which the
    // argument after it reads.
    if (header != nullptr && pixels != nullptr && PrepareBitmap(font, glyph, antialias) &&
        ProduceBitmap(font, glyph, convert, IsSheared(font) || font.a < 0 || font.d < 0 || m_renderOption != 0, &result,
                      &fellBack) &&
        result.width > 0 && result.rows > 0) {
        // Local pointers until both blocks exist, so a failure leaves the caller's pointers
        // untouched. On success the caller owns the blocks and returns them through
        // FreeGlyphBuffers.
        uint8_t* info = nullptr;
        uint8_t* block = nullptr;
        if (MakeGlyphDib(result.width, result.rows, result.pitch, result.bits, result.greyLevels, result.pixels, &info,
                         &block)) {
            *header = info;
            *pixels = block;
            if (left != nullptr) {
                *left = m_placedX + result.left;
            }
            if (top != nullptr) {
                *top = glyph.originY - result.top;
            }
        }
    }
    result.Release();
}

// Draws a row of characters from left to right under a single lock and returns how many images
// were made, which is less than the count when characters have no ink or no glyph. The pen moves
// from one glyph to the next by its advance.
int CFontCache::RenderGlyphs(const GlyphFontRequest& font, GlyphRun* run)
{
    if (run == nullptr || run->unicodes == nullptr || run->count <= 0)
        return 0;
    CCacheLockGuard guard(m_lock);
    FreeTypeSection section(this);
    // Frees the images of an earlier call, so run->glyphs must be null or a valid list on entry.
    FreeGlyphRun(run);
    GlyphRunNode** tail = &run->glyphs;
    int made = 0;
    double pen = run->originX;
    const bool direct = IsSheared(font) || font.a < 0 || font.d < 0;
    for (int i = 0; i < run->count; ++i) {
        GlyphRequest glyph;
        glyph.code = run->unicodes[i];
        glyph.unicode = run->unicodes[i];
        glyph.originX = pen;
        glyph.originY = run->originY;
        RenderedGlyph result;
        bool fellBack = false;
        if (PrepareBitmap(font, glyph, 1) &&
            ProduceBitmap(font, glyph, 0, direct || m_renderOption != 0, &result, &fellBack)) {
            if (result.width > 0 && result.rows > 0) {
                // The zeroed memory gives the node a null next, which ends the list, and if no
                // image can be made the node is freed without having been linked.
                auto* node = static_cast<GlyphRunNode*>(std::calloc(1, sizeof(GlyphRunNode)));
                if (node != nullptr && MakeGlyphDib(result.width, result.rows, result.pitch, result.bits,
                                                    result.greyLevels, result.pixels, &node->header, &node->pixels)) {
                    node->left = m_placedX + result.left;
                    node->top = glyph.originY - result.top;
                    node->unicode = glyph.unicode;
                    *tail = node;
                    tail = &node->next;
                    ++made;
                } else {
                    std::free(node);
                }
            }
            // Applies to glyphs without an image as well, so a failed allocation leaves a gap and
            // does not pull the rest of the line together.
            pen += result.advance;
        } else if (m_face != nullptr) {
            // A glyph without ink (a space) still moves the pen.
            const FT_UInt index = LookupGlyph(glyph, false);
            FT_Fixed advance = 0;
            // This advance is 16.16 pixels and is not rounded: 229376 moves the pen by 3.5. It
            // goes into the next originX, where an exact request can turn the fraction into a
            // phase.
            if (index != 0 && FT_Get_Advance(m_face, index, m_loadFlags, &advance) == 0)
                pen += static_cast<double>(advance) / 65536.0;
        }
        result.Release();
    }
    return made;
}

// Frees the images and nodes but neither the run nor its characters. The nodes come from calloc,
// so free must be used and not delete.
void FreeGlyphRun(GlyphRun* run)
{
    if (run == nullptr)
        return;
    GlyphRunNode* node = run->glyphs;
    while (node != nullptr) {
        GlyphRunNode* next = node->next;
        std::free(node->header);
        std::free(node->pixels);
        std::free(node);
        node = next;
    }
    run->glyphs = nullptr;
}

void CFontCache::GetGlyphBitmapLocked(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                                      GlyphBitmapView* view, double* left, double* top, int convert)
{
    // Held even for a repeated glyph, because that road reads and writes shared state such as the
    // memo, the phase and the last source.
    CCacheLockGuard guard(m_lock);
    if (view != nullptr && !ServeRepeatedBitmap(font, glyph, antialias, view, left, top, convert)) {
        FreeTypeSection section(this);
        SelectAndGetGlyphBitmap(font, glyph, antialias, view, left, top, convert);
    }
}

void CFontCache::GetGlyphImageLocked(const GlyphFontRequest& font, const GlyphRequest& glyph, int antialias,
                                     uint8_t** header, uint8_t** pixels, double* left, double* top, int convert)
{
    CCacheLockGuard guard(m_lock);
    GetGlyphImage(font, glyph, antialias, header, pixels, left, top, convert);
}

void CFontCache::GetGlyphImageLockedNoMetrics(const GlyphFontRequest& font, const GlyphRequest& glyph, uint8_t** header,
                                              uint8_t** pixels, double* left, double* top, int convert)
{
    // Cleared first, so a request that draws nothing leaves both at 0. When an image is made they
    // still receive its position.
    if (left != nullptr) {
        *left = 0;
    }
    if (top != nullptr) {
        *top = 0;
    }
    // The 0 asks for monochrome text.
    GetGlyphImageLocked(font, glyph, 0, header, pixels, left, top, convert);
}

// Returns whatever a view holds: the share in the memo's pixels, or the glyph handles and copied
// block of a drawn glyph. Everything is cleared at the end, so a second call on the same view
// frees nothing twice.
void CFontCache::FreeGlyphHandles(GlyphBitmapView* view)
{
    if (view == nullptr) {
        return;
    }
    // Called for every view, including those without a share, so Release has to accept null.
    CGlyphBitmapGeneration::Release(static_cast<CGlyphBitmapGeneration*>(view->sharedBitmap));
    if (view->glyph != nullptr || view->rendered != nullptr || view->ownedPixels != nullptr) {
        // Borrows RenderedGlyph's own clean-up, which keeps the rule about two equal handles in
        // one place.
        RenderedGlyph held;
        held.glyph = view->glyph;
        held.rendered = view->rendered;
        held.owned = view->ownedPixels;
        held.Release();
    }
    view->sharedBitmap = nullptr;
    view->glyph = nullptr;
    view->rendered = nullptr;
    view->ownedPixels = nullptr;
    view->pixels = nullptr;
}

void CFontCache::FreeGlyphBuffers(uint8_t** header, uint8_t** pixels)
{
    if (header != nullptr) {
        std::free(*header);
        *header = nullptr;
    }
    if (pixels != nullptr) {
        std::free(*pixels);
        *pixels = nullptr;
    }
}

// Finds a glyph and sends its outline to the sink. It is a template because Finish is not part of
// the sink interface. The result is 1 when the glyph was loaded, even if it has no outline and the
// sink received no contours. The path form also honours vertical forms and mirroring, which the
// segment form does not.
template <class Sink>
int CFontCache::WalkOutline(const GlyphFontRequest& font, const GlyphRequest& glyph, bool pathForm,
                            const float* transform, Sink& sink)
{
    // Only the bitmap requests may swap in a Euro-carrying namesake.
    m_euroSign = 0;
    if (!SelectRequest(font) || !SelectSize(font)) {
        return 0;
    }
    SetOutlineLoadFlags(glyph.unicode);
    FT_UInt index = 0;
    bool fellBack = false;
    int found = 0;
    if (FindGlyph(font, glyph, pathForm && font.vertical != 0, &index, &fellBack)) {
        const double m[6] = {transform[0], transform[1], transform[2], transform[3], transform[4], transform[5]};
        const bool sheared = IsSheared(font);
        if (sheared || IsSlanted(font)) {
            GlyphSimulation simulation;
            simulation.place = true;
            if (pathForm) {
                // Shear or mirroring again outranks the slant: a request with option 2 and a
                // negative d is mirrored and not slanted.
                simulation.matrix = (sheared || font.a < 0 || font.d < 0) ? MirrorMatrix(font) : SlantMatrix();
            } else if (!sheared) {
                simulation.matrix = SlantMatrix();
            }
            if (m_size != nullptr && LoadSimulatedOutline(m_size, index, m_loadFlags, simulation) == 0) {
                found = 1;
                // The outline lies in the face's glyph slot, which the next load overwrites, so it
                // is walked at once.
                if (m_face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                    WalkGlyphOutline(&m_face->glyph->outline, m, sink);
                }
            }
        } else {
            FTC_ImageTypeRec type;
            type.face_id = m_faceId;
            type.width = m_pixelWidth;
            type.height = m_pixelHeight;
            type.flags = m_loadFlags;
            FT_Glyph cached = nullptr;
            // The cached glyph belongs to the cache. It is read right after the lookup, before
            // another one could drop it, and is not freed here.
            if (m_imageCache != nullptr && FTC_ImageCache_Lookup(m_imageCache, &type, index, &cached, nullptr) == 0) {
                found = 1;
                if (cached->format == FT_GLYPH_FORMAT_OUTLINE) {
                    WalkGlyphOutline(&reinterpret_cast<FT_OutlineGlyph>(cached)->outline, m, sink);
                }
            }
        }
        if (found) {
            sink.Finish();
        }
    }
    // Only now, as the outline read above belongs to the face that may be left here.
    if (fellBack) {
        RestoreRequestedFont(font);
    }
    return found;
}

// Adds to what the list already holds and leaves it unchanged when no glyph is found. The caller
// frees the segments with FreeGlyphSegments.
int CFontCache::GetGlyphSegments(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphSegmentList* list)
{
    if (list == nullptr) {
        return 0;
    }
    CCacheLockGuard guard(m_lock);
    FreeTypeSection section(this);
    SegmentSink sink(list);
    return WalkOutline(font, glyph, false, m_identity, sink);
}

int CFontCache::GetGlyphPath(const GlyphFontRequest& font, const GlyphRequest& glyph, IDrawPath* path,
                             const float transform[6])
{
    if (path == nullptr) {
        return 0;
    }
    CCacheLockGuard guard(m_lock);
    FreeTypeSection section(this);
    PathSink sink(path);
    // A transform, when given, must have six values; WalkOutline reads all of them.
    return WalkOutline(font, glyph, true, transform != nullptr ? transform : m_identity, sink);
}

// Finds the glyph and calls the reader with its face and index while the lock is held. The reader
// must not keep the face, because the selection may change as soon as it returns.
int CFontCache::ReadFoundGlyph(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphReader read, void* data)
{
    CCacheLockGuard guard(m_lock);
    FreeTypeSection section(this);
    m_euroSign = 0;
    // The size is needed even by readers that work in font units, as SelectSize is what sets
    // m_face.
    if (!SelectRequest(font) || !SelectSize(font)) {
        return 0;
    }
    FT_UInt index = 0;
    bool fellBack = false;
    // The whole chain is the condition, so the reader runs only once a glyph has been found, and
    // the result is 1 only if the reader succeeds too.
    const int result =
        FindGlyph(font, glyph, false, &index, &fellBack) && m_face != nullptr && read(m_face, index, data) ? 1 : 0;
    if (fellBack) {
        RestoreRequestedFont(font);
    }
    return result;
}

int CFontCache::GetGlyphEmAdvance(const GlyphFontRequest& font, const GlyphRequest& glyph, double* advance)
{
    if (advance == nullptr) {
        return 0;
    }
    *advance = 0;
    return ReadFoundGlyph(
        font, glyph,
        [](FT_Face face, FT_UInt index, void* data) {
            FT_Fixed units = 0;
            // Without scaling the advance comes in font units, so 1024 units in a face of 2048 to
            // the em gives 0.5, whatever the requested size. On failure the 0 set beforehand
            // stands.
            if (FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &units) != 0) {
                return false;
            }
            *static_cast<double*>(data) = static_cast<double>(units) / FaceEmUnits(face);
            return true;
        },
        advance);
}

int CFontCache::GetGlyphBox(const GlyphFontRequest& font, const GlyphRequest& glyph, GlyphBox* box)
{
    if (box == nullptr) {
        return 0;
    }
    // Filled in first so that a request that finds no glyph still leaves a usable box, one em wide
    // and from 0.3 em below the baseline to 0.95 above. The return value of 0 is what tells such a
    // box from a measured one.
    box->left = 0;
    box->bottom = -0.3;
    box->right = 1.0;
    box->top = 0.95;
    return ReadFoundGlyph(
        font, glyph,
        [](FT_Face face, FT_UInt index, void* data) {
            return LoadGlyphEmBox(face, index, static_cast<GlyphBox*>(data));
        },
        box);
}
