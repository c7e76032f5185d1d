/*
 * Draws glyph coverage into a 32-bit premultiplied store. CTextGamma supplies a 256-entry curve,
 * one of the two table builders combines it with a colour, and BlendGlyphCoverage then uses each
 * coverage byte as an index into that table. It places the glyph, cuts it to the store and the
 * clip, and passes each remaining rectangle to the gray or the LCD loop. The table must be rebuilt
 * when the colour or the gamma changes, since blending looks at neither.
 */
#include "Engine/Render/Device/GlyphBlend.h"

#include "Engine/Render/Device/Region.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Glyph positions beyond this cannot land on any store we draw into.
constexpr double kMaxGlyphCoordinate = 1e9;

// Multiplies all four channels by factor / 256, two at a time in 16-bit lanes. The factor must lie
// in 0..256: 255 * 256 still fits a lane, so nothing carries into the neighbour. Channel 200 with
// factor 128 gives 100.
inline uint32_t ScaleChannels(uint32_t color, unsigned factor)
{
    uint32_t rb = ((color & 0x00FF00FFu) * factor >> 8) & 0x00FF00FFu;
    uint32_t ag = (((color >> 8) & 0x00FF00FFu) * factor) & 0xFF00FF00u;
    return rb | ag;
}

inline uint32_t BlendOver(uint32_t src, uint32_t dst)
{
    unsigned alpha = src >> 24;
    if (alpha == 255)
        return src;
    // The sum cannot overflow a channel while src is premultiplied: its channels are at most
    // alpha, and the scaled destination is at most 255 - alpha. With alpha 128, 128 over 255 gives
    // 128 + 127 = 255.
    return src + ScaleChannels(dst, 256 - alpha);
}

inline unsigned BlendChannel(uint32_t src, uint32_t dst, int shift)
{
    return ((src >> shift) & 0xFF) + ((((dst >> shift) & 0xFF) * (256 - (src >> 24))) >> 8);
}

// Where the coverage lies in the store: left, top, pixelWidth and rows count pixels, pitch counts
// bytes. The buffer is borrowed, either from the glyph or from the LCD scratch.
struct Placement {
    int left;
    int top;
    int pixelWidth;
    int rows;
    const uint8_t* buffer;
    int pitch;
};

#ifdef __SSE2__
// Four pixels at once, the same arithmetic as BlendOver: each channel
// becomes T + (destination * (256 - alpha of T) >> 8). Coverage 0 maps to
// the zero entry and leaves the pixel as it was.
inline void BlendFour(const uint8_t* cov, uint32_t* dst, const uint32_t* table)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i t = _mm_set_epi32(static_cast<int>(table[cov[3]]), static_cast<int>(table[cov[2]]),
                              static_cast<int>(table[cov[1]]), static_cast<int>(table[cov[0]]));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    __m128i inv = _mm_sub_epi32(_mm_set1_epi32(256), _mm_srli_epi32(t, 24));
    // Copies each 256 - alpha into both halves of its 32-bit lane; the unpacking below doubles
    // that again, giving one 16-bit factor per channel.
    inv = _mm_or_si128(inv, _mm_slli_epi32(inv, 16));
    __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(inv, inv));
    __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(inv, inv));
    // Products reach at most 255 * 256, which fits 16 unsigned bits, so the shift must be the
    // logical one. The results fit a byte and the packing never saturates.
    __m128i scaled = _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_add_epi8(t, scaled));
}
#endif

void BlendGrayRect(CRasterBitmap& target, const Placement& p, int left, int top, int right, int bottom,
                   const uint32_t* table)
{
    for (int y = top; y < bottom; ++y) {
        // The offset is computed signed from the glyph's own corner, so a rectangle cut by the
        // clip still reads the matching coverage.
        const uint8_t* cov = p.buffer + static_cast<ptrdiff_t>(y - p.top) * p.pitch + (left - p.left);
        uint32_t* dst = target.Row32(y) + left;
        int i = 0, n = right - left;
#ifdef __SSE2__
        for (; i + 4 <= n; i += 4) {
            uint32_t four;
            std::memcpy(&four, cov + i, 4);
            // Four uncovered pixels are skipped without touching the store.
            if (four)
                BlendFour(cov + i, dst + i, table);
        }
#endif
        for (; i < n; ++i) {
            unsigned v = cov[i];
            if (v)
                dst[i] = BlendOver(table[v], dst[i]);
        }
    }
}

void BlendLcdRect(CRasterBitmap& target, const Placement& p, int left, int top, int right, int bottom,
                  const uint32_t* table, bool bgr)
{
    for (int y = top; y < bottom; ++y) {
        const uint8_t* cov = p.buffer + static_cast<ptrdiff_t>(y - p.top) * p.pitch + 3 * (left - p.left);
        uint32_t* dst = target.Row32(y) + left;
        for (int i = 0, n = right - left; i < n; ++i, cov += 3) {
            unsigned c1 = cov[0], c2 = cov[1], c3 = cov[2];
            if ((c1 | c2 | c3) == 0)
                continue;
            // The store keeps red at bit 16 and blue at bit 0, so only the coverage order is
            // swapped for BGR. Each channel blends with the alpha of its own sub-pixel's entry.
            unsigned cr = bgr ? c3 : c1;
            unsigned cb = bgr ? c1 : c3;
            uint32_t d = dst[i];
            unsigned r = BlendChannel(table[cr], d, 16);
            unsigned g = BlendChannel(table[c2], d, 8);
            unsigned b = BlendChannel(table[cb], d, 0);
            dst[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
}

} // namespace

CTextGamma::CTextGamma()
{
    for (int i = 0; i < 256; ++i)
        m_table[i] = static_cast<uint8_t>(i);
}

void CTextGamma::Set(double gamma)
{
    if (gamma == m_gamma)
        return;
    // Written as a negated range test so that NaN also ends up as 1.0.
    if (!(gamma >= 0.1 && gamma <= 10.0))
        gamma = 1.0;
    m_gamma = gamma;
    for (int i = 0; i < 256; ++i) {
        // Gamma above 1 raises middle coverage: with 2.0, entry 64 becomes 127 after truncation,
        // while 0 and 255 stay put.
        double v = std::pow(i / 255.0, 1.0 / gamma) * 255.0;
        int entry = static_cast<int>(v);
        m_table[i] = static_cast<uint8_t>(std::clamp(entry, 0, 255));
    }
}

void BuildGlyphColorTable(uint32_t premultiplied, const uint8_t* gammaTable, uint32_t table[256])
{
    // The added 1 makes gamma value 255 a factor of 256, which keeps the colour exact, while value
    // 0 still scales every channel down to 0.
    for (int v = 0; v < 256; ++v)
        table[v] = ScaleChannels(premultiplied, gammaTable[v] + 1u);
}

void BuildAlphaGlyphColorTable(uint32_t argb, const uint8_t* gammaTable, uint32_t table[256])
{
    unsigned alpha = argb >> 24;
    unsigned r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    // Using alpha + 1 keeps the ends exact: gamma value 255 gives back alpha itself, and alpha 255
    // gives back the gamma value.
    for (int v = 0; v < 256; ++v)
        table[v] = PremultiplyARGB(((alpha + 1) * gammaTable[v]) >> 8, r, g, b);
}

void BlendGlyphCoverage(CRasterBitmap& target, const CRegion& clip, const GlyphCoverageImage& glyph, double x, double y,
                        const uint32_t table[256], std::vector<uint8_t>& lcdScratch)
{
    if (!target.HasPixels() || target.Format() != RasterFormat::kARGB32)
        return;
    if (glyph.width <= 0 || glyph.rows <= 0 || !glyph.buffer || clip.IsEmpty())
        return;
    // The limit also keeps the rounded positions within an int.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > kMaxGlyphCoordinate ||
        std::fabs(y) > kMaxGlyphCoordinate)
        return;

    bool lcd = glyph.mode == 1 || glyph.mode == 2;
    Placement p;
    p.top = static_cast<int>(std::lround(y));
    p.rows = glyph.rows;
    if (lcd) {
        double fx = std::floor(x);
        int phase = std::clamp(static_cast<int>((x - fx) * 3), 0, 2);
        // Pads the row to whole pixels after shifting it by the phase. At x = 10.4 the phase is 1,
        // so 7 sub-pixels take 9 bytes, three pixels starting at 10.
        size_t rowBytes = static_cast<size_t>(phase + glyph.width + 2) / 3 * 3;
        size_t need = rowBytes * static_cast<size_t>(glyph.rows);
        if (lcdScratch.size() < need)
            lcdScratch.resize(need);
        uint8_t* scratch = lcdScratch.data();
        for (int r = 0; r < glyph.rows; ++r) {
            uint8_t* row = scratch + rowBytes * r;
            // The scratch still holds earlier glyphs, so the padding on both sides must be zeroed.
            std::memset(row, 0, rowBytes);
            std::memcpy(row + phase, glyph.buffer + static_cast<ptrdiff_t>(r) * glyph.pitch, glyph.width);
        }
        p.left = static_cast<int>(fx);
        p.pixelWidth = static_cast<int>(rowBytes / 3);
        p.buffer = scratch;
        p.pitch = static_cast<int>(rowBytes);
    } else {
        p.left = static_cast<int>(std::lround(x));
        p.pixelWidth = glyph.width;
        p.buffer = glyph.buffer;
        p.pitch = glyph.pitch;
    }

    // The glyph's rectangle within the store; 64-bit so far-off glyphs cannot wrap.
    int64_t gl = std::max<int64_t>(p.left, 0);
    int64_t gt = std::max<int64_t>(p.top, 0);
    int64_t gr = std::min<int64_t>(int64_t(p.left) + p.pixelWidth, target.Width());
    int64_t gb = std::min<int64_t>(int64_t(p.top) + p.rows, target.Height());
    if (gl >= gr || gt >= gb)
        return;

    // All early returns come before this call, so it is always paired with EndDirectAccess.
    target.BeginDirectAccess();
    auto blend = [&](int l, int t, int r, int b) {
        if (lcd)
            BlendLcdRect(target, p, l, t, r, b, table, glyph.mode == 2);
        else
            BlendGrayRect(target, p, l, t, r, b, table);
    };
    if (clip.ContainsRect(static_cast<int32_t>(gl), static_cast<int32_t>(gt), static_cast<int32_t>(gr),
                          static_cast<int32_t>(gb))) {
        blend(static_cast<int>(gl), static_cast<int>(gt), static_cast<int>(gr), static_cast<int>(gb));
    } else {
        const RegionBox* boxes = clip.Boxes();
        // Each box is blended separately, so boxes must not overlap, or shared pixels would be
        // blended twice.
        for (int i = 0, n = clip.BoxCount(); i < n; ++i) {
            const RegionBox& box = boxes[i];
            // Stopping here relies on the boxes being ordered by top.
            if (box.top >= gb)
                break;
            int64_t l = std::max<int64_t>(gl, box.left), r = std::min<int64_t>(gr, box.right);
            int64_t t = std::max<int64_t>(gt, box.top), b = std::min<int64_t>(gb, box.bottom);
            if (l < r && t < b)
                blend(static_cast<int>(l), static_cast<int>(t), static_cast<int>(r), static_cast<int>(b));
        }
    }
    target.EndDirectAccess();
}
