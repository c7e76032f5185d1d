/*
 * Builds converted, flipped, mirrored, sheared, rotated, scaled or freely mapped copies of
 * device-independent bitmaps; the input is only read. The exported transforms check their
 * arguments, wrap the input in a View, run a step that fills a CBitmap, and pass its buffers to
 * the caller. The steps share MakeBitmap for allocation and CopyPixel for packed samples, and they
 * reach source rows through View, whose stride may be negative. DPKTransformBitmap24 splits a
 * matrix into its parts and either chains shear, rotation and scale, or samples the source once
 * through the inverse matrix in Map.
 */
#include "Engine/PDF/Image/BitmapTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Image/ImageLimits.h"

namespace {

// Rotations are computed with this value of pi so that the sizes and
// sampling of turned bitmaps stay the same as in the bitmaps already drawn.
constexpr double kTransformPi = 3.1415926;

// The switches on depth further down rely on this set: with 1, 4, 8 and 24 handled by their own
// cases, the default branch of CopyPixel can only mean 32 bits.
bool IsTakenDepth(int bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// A header that can be read safely: a taken depth, a non-empty size within
// the budget and a palette no longer than the depth can index.
bool IsUsable(const DPKBitmapHeader* header, const uint8_t* pixels)
{
    // INT32_MIN is refused because its absolute value does not fit in 32 bits, and the code below
    // takes the absolute value of the height.
    if (!header || !pixels || !IsTakenDepth(header->bitCount) || header->width <= 0 || header->height == 0 ||
        header->height == INT32_MIN)
        return false;
    // The limit is 2, 16 or 256 entries. The palette is copied by this count, so an oversized
    // value would make later steps read far behind the header.
    if (header->bitCount <= 8 && header->colorsUsed > (1u << header->bitCount))
        return false;
    // Bytes per pixel for whole-byte depths: 1, 3 or 4. Depths of 1 and 4 bits are counted as one
    // sample per pixel.
    const int64_t samples = header->bitCount >= 8 ? header->bitCount / 8 : 1;
    return DPKImageSizeFits(header->width, std::abs(header->height), samples);
}

// Owns a header and rows while a step works on them.
class CBitmap {
public:
    CBitmap() = default;
    // A copy would leave two owners that both free the same buffers, so ownership moves through
    // Release and Take instead.
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    ~CBitmap()
    {
        // Both blocks come from malloc in MakeBitmap and are freed with free; after Release the
        // pointers are null and this does nothing.
        std::free(header);
        std::free(pixels);
    }

    // Hands both buffers to the caller.
    void Release(DPKBitmapHeader** outHeader, uint8_t** outPixels)
    {
        *outHeader = header;
        *outPixels = pixels;
        // Clearing the pointers keeps the destructor from freeing what the caller now owns.
        header = nullptr;
        pixels = nullptr;
    }
    // Swaps rather than overwrites, so the buffers held before end up in other and are freed when
    // other goes out of scope.
    void Take(CBitmap& other)
    {
        std::swap(header, other.header);
        std::swap(pixels, other.pixels);
    }

    // Reads width and depth from the header, so it must not be called before MakeBitmap has filled
    // the object.
    int64_t Stride() const { return DPKBitmapStride(header->width, header->bitCount); }
    uint8_t* Row(int64_t y) const { return pixels + y * Stride(); }

    // One block holding the header and, right behind it, the palette; the pixel rows are a second
    // block.
    DPKBitmapHeader* header = nullptr;
    uint8_t* pixels = nullptr;
};

// A new white bitmap with like's header fields, the given size and depth,
// and paletteEntries entries copied from palette (null: none copied, the
// entries are filled by the caller).
bool MakeBitmap(CBitmap& out, const DPKBitmapHeader* like, int64_t width, int64_t height, int bits,
                uint32_t paletteEntries, const uint8_t* palette, bool white = true)
{
    // The height is signed and its sign goes into the new header, while memory is sized by its
    // absolute value. On success the pointers in out are overwritten without freeing, so out must
    // be empty on entry; on failure it is left as it was.
    const int64_t rows = std::abs(height);
    const int64_t samples = bits >= 8 ? bits / 8 : 1;
    // The lower bound leaves out INT32_MIN, so that the stored height can be negated later without
    // overflow.
    if (height < INT32_MIN + 1 || height > INT32_MAX || !DPKImageSizeFits(width, rows, samples))
        return false;
    const int64_t stride = DPKBitmapStride(width, bits);
    const size_t headerBytes = sizeof(DPKBitmapHeader) + size_t(paletteEntries) * 4;
    auto* header = static_cast<DPKBitmapHeader*>(std::malloc(headerBytes));
    // One spare row: the shear writes whole padded rows at an offset.
    auto* pixels = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * (rows + 1))));
    // Either allocation may have failed alone, so both are freed; free accepts a null pointer.
    if (!header || !pixels) {
        std::free(header);
        std::free(pixels);
        return false;
    }
    *header = *like;
    // Fields not set here, such as the resolution, keep the values copied from like. Those that
    // describe the layout must be replaced, since size, depth and palette may all differ from the
    // source.
    header->size = sizeof(DPKBitmapHeader);
    header->width = static_cast<int32_t>(width);
    header->height = static_cast<int32_t>(height);
    header->bitCount = static_cast<uint16_t>(bits);
    // Counts the real rows; the spare row is not part of the image.
    header->sizeImage = static_cast<uint32_t>(stride * rows);
    // The entry count is written out even where the source had 0 for a full palette, so a reader
    // of the result finds exactly the number of entries allocated.
    header->colorsUsed = bits <= 8 ? paletteEntries : 0;
    header->colorsImportant = 0;
    if (palette && paletteEntries)
        std::memcpy(reinterpret_cast<uint8_t*>(header) + sizeof(DPKBitmapHeader), palette, size_t(paletteEntries) * 4);
    if (white) {
        std::memset(pixels, 0xFF, static_cast<size_t>(stride * (rows + 1)));
    } else {
        // The step writes every pixel itself; only the row padding (and the
        // spare bits of a last partial byte) are set here.
        const int64_t used = width * bits / 8;
        // For 10 pixels of 1 bit, used is 10 / 8 = 1 and the stride is 4, so bytes 1 to 3 are set.
        // Byte 1 also holds pixels 8 and 9, which the step writes afterwards.
        for (int64_t y = 0; y < rows; ++y)
            std::memset(pixels + y * stride + used, 0xFF, static_cast<size_t>(stride - used));
    }
    out.header = header;
    out.pixels = pixels;
    return true;
}

// Copies one sample between rows of the same depth. For 1 and 4 bits the destination byte is read,
// changed and written back, so neighbouring pixels in that byte survive; the caller must keep sx
// and dx within their rows.
inline void CopyPixel(const uint8_t* src, int64_t sx, uint8_t* dst, int64_t dx, int bits)
{
    switch (bits) {
    case 1: {
        // The leftmost pixel is the highest bit: for sx = 10 this reads byte 1 and shifts by 7 - 2
        // = 5.
        const int bit = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
        const uint8_t mask = static_cast<uint8_t>(0x80 >> (dx & 7));
        if (bit)
            dst[dx >> 3] |= mask;
        else
            dst[dx >> 3] &= static_cast<uint8_t>(~mask);
        break;
    }
    case 4: {
        // The even pixel of a pair sits in the high half of the byte, the odd one in the low half.
        const int nibble = (sx & 1) ? src[sx >> 1] & 0x0F : src[sx >> 1] >> 4;
        uint8_t& d = dst[dx >> 1];
        d = (dx & 1) ? static_cast<uint8_t>((d & 0xF0) | nibble) : static_cast<uint8_t>((d & 0x0F) | (nibble << 4));
        break;
    }
    case 8:
        dst[dx] = src[sx];
        break;
    case 24:
        dst[dx * 3] = src[sx * 3];
        dst[dx * 3 + 1] = src[sx * 3 + 1];
        dst[dx * 3 + 2] = src[sx * 3 + 2];
        break;
    default:
        std::memcpy(dst + dx * 4, src + sx * 4, 4);
        break;
    }
}

// A bitmap as the steps read it: logical row y at first + y * stride. A
// flipped view runs through the rows backwards, so the vertical flip costs
// no copy when a later step reads the rows anyway.
struct View {
    const DPKBitmapHeader* header; // depth, palette and the other fields
    int64_t width;
    int64_t height; // signed: a positive height is stored bottom-up
    // The row read as logical row 0; in a flipped view this is the last row in memory.
    const uint8_t* first;
    // Bytes from one logical row to the next, negative in a flipped view.
    int64_t stride;

    int Bits() const { return header->bitCount; }
    int64_t Rows() const { return height < 0 ? -height : height; }
    const uint8_t* Row(int64_t y) const { return first + y * stride; }
};

// The view borrows both buffers, so they must outlive it. Logical row 0 is the first row in memory
// whatever the sign of the height; the sign is only carried along.
View ViewOf(const DPKBitmapHeader* header, const uint8_t* pixels)
{
    return {header, header->width, header->height, pixels, DPKBitmapStride(header->width, header->bitCount)};
}

View ViewOf(const CBitmap& bitmap) { return ViewOf(bitmap.header, bitmap.pixels); }

// Row i of the result is row rows - 1 - i of v; the height becomes positive.
View Flipped(const View& v) { return {v.header, v.width, v.Rows(), v.Row(v.Rows() - 1), -v.stride}; }

bool OutputsValid(DPKBitmapHeader** outHeader, uint8_t** outPixels) { return outHeader && outPixels; }

// Ends a successful transform: the caller now owns both blocks, which were allocated with malloc,
// and 1 is the success result. The output pointers are first written here, so a call that returns
// 0 before this leaves them unchanged.
int Hand(CBitmap& made, DPKBitmapHeader** outHeader, uint8_t** outPixels)
{
    made.Release(outHeader, outPixels);
    return 1;
}

// Makes a bitmap with the depth and palette of like, so samples can be copied over without
// translating colours. The palette is read from right behind the header, which therefore has to be
// the original block and not a bare copy of the struct.
bool MakeView(CBitmap& out, const View& like, int64_t width, int64_t height, bool white)
{
    return MakeBitmap(out, like.header, width, height, like.Bits(), DPKBitmapPaletteCount(*like.header),
                      DPKBitmapPalette(like.header), white);
}

// Unpacks one palette index with the same bit order as CopyPixel. Meant for depths up to 8 bits;
// the coordinates are not checked here.
int PaletteIndexAt(const View& v, int64_t x, int64_t y)
{
    const uint8_t* row = v.Row(y);
    switch (v.Bits()) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default:
        return row[x];
    }
}

// Keeps the size and the sign of the height, and looks palette colours up. The bitmap starts out
// white, which is what leaves pixels with an index past the palette white.
bool To24(const View& v, CBitmap& out)
{
    if (!MakeBitmap(out, v.header, v.width, v.height, 24, 0, nullptr))
        return false;
    const int64_t w = v.width;
    const uint32_t entries = DPKBitmapPaletteCount(*v.header);
    const uint8_t* palette = DPKBitmapPalette(v.header);
    for (int64_t y = 0; y < v.Rows(); ++y) {
        const uint8_t* src = v.Row(y);
        uint8_t* dst = out.Row(y);
        switch (v.Bits()) {
        case 24:
            std::memcpy(dst, src, static_cast<size_t>(w * 3));
            break;
        case 32:
            // The fourth byte is not colour.
            for (int64_t x = 0; x < w; ++x)
                std::memcpy(dst + x * 3, src + x * 4, 3);
            break;
        default:
            for (int64_t x = 0; x < w; ++x) {
                const uint32_t index = static_cast<uint32_t>(PaletteIndexAt(v, x, y));
                // An index beyond a short palette stays white.
                if (index < entries)
                    std::memcpy(dst + x * 3, palette + index * 4, 3);
            }
            break;
        }
    }
    return true;
}

// Copies whole padded rows. Width and depth match, so both strides have the same length, and the
// source must hold the padding of its last row too. Going row by row makes this work for flipped
// views, which is how a vertical flip becomes real memory.
bool Copy(const View& v, CBitmap& out)
{
    if (!MakeView(out, v, v.width, v.height, false))
        return false;
    const int64_t stride = out.Stride();
    for (int64_t y = 0; y < v.Rows(); ++y)
        std::memcpy(out.Row(y), v.Row(y), static_cast<size_t>(stride));
    return true;
}

// The vertical part costs nothing extra: the view is turned over first, and whichever copy follows
// reads the rows in the new order.
bool Mirror(const View& in, CBitmap& out, bool horizontal, bool vertical)
{
    View v = vertical ? Flipped(in) : in;
    // Flipped already returns a positive height; this gives the unflipped view the same form.
    v.height = v.Rows();
    if (!horizontal)
        return Copy(v, out);
    if (!MakeView(out, v, v.width, v.Rows(), false))
        return false;
    const int bits = v.Bits();
    for (int64_t y = 0; y < v.Rows(); ++y) {
        const uint8_t* src = v.Row(y);
        uint8_t* dst = out.Row(y);
        // Output pixel x comes from width - 1 - x: in a row of 5, pixel 0 takes source pixel 4 and
        // pixel 2 stays in place.
        for (int64_t x = 0; x < v.width; ++x)
            CopyPixel(src, v.width - 1 - x, dst, x, bits);
    }
    return true;
}

// Slides each row sideways by an amount that changes evenly from row to row, and widens the bitmap
// to hold the largest shift. With 100 rows and a skew of 45 degrees, f is about 100: the result is
// 100 pixels wider, row 0 moves by 100, row 50 by 50 and row 99 by 1.
bool Shear(const View& v, CBitmap& out, double skew)
{
    if (!std::isfinite(skew))
        return false;
    const double radians = skew * kTransformPi / 180;
    const double t = std::sin(radians) / std::cos(radians);
    const int64_t w = v.width;
    const int64_t rows = v.Rows();
    const double f = static_cast<double>(rows) * t;
    // Near 90 degrees the tangent grows without limit; stopping here keeps the new width within
    // what the integer arithmetic and the size check below can take.
    if (!std::isfinite(f) || std::abs(f) > static_cast<double>(kDPKMaxImageSamples))
        return false;
    const int64_t extra = DPKTruncateSaturated(std::abs(f) + 0.5);
    // White is asked for because the triangles uncovered beside the shifted rows are mostly not
    // written.
    if (!MakeView(out, v, w + extra, v.height, true))
        return false;
    const int bits = v.Bits();
    const int64_t ostride = out.Stride();
    const int64_t outWidth = w + extra;
    const int64_t rowBytes = DPKBitmapStride(w, bits);
    for (int64_t i = 0; i < rows; ++i) {
        const uint8_t* src = v.Row(i);
        uint8_t* dst = out.Row(i);
        // Single bits cannot be moved by a byte copy at an arbitrary shift, so this depth goes
        // pixel by pixel and drops columns that fall outside.
        if (bits == 1) {
            for (int64_t j = 0; j < w; ++j) {
                const int64_t col =
                    DPKTruncateSaturated((f >= 0 ? static_cast<double>(j) + f : static_cast<double>(j)) - i * t + 0.5);
                if (col >= 0 && col < outWidth)
                    CopyPixel(src, j, dst, col, 1);
            }
            continue;
        }
        // Kept inside the row so that a rounding at the edge cannot write
        // past the extra width.
        const int64_t shift = std::clamp<int64_t>(DPKRoundHalfAway(f >= 0 ? f - i * t : 0.5 - i * t), 0, extra);
        // The shift in bytes: 5 pixels of 24 bits give 24 * 5 / 8 = 15.
        const int64_t offset = bits * shift / 8;
        // The source row is copied with its padding, so its length is cut to what is left of the
        // output row; otherwise the tail would run into the next one.
        std::memcpy(dst + offset, src, static_cast<size_t>(std::min(rowBytes, ostride - offset)));
        if (bits >= 8) {
            // Edge pixels repeated into the gaps on both sides.
            if (shift > 0)
                CopyPixel(src, 0, dst, shift - 1, bits);
            if (shift + w < outWidth)
                CopyPixel(src, w - 1, dst, shift + w, bits);
        }
    }
    return true;
}

// Exact quarter turns, in tiles so that the column-wise reads stay in cache.
void Transpose(const View& v, CBitmap& out, bool quarter)
{
    // Expects out to be already allocated with width and height exchanged. For the rows "abc" and
    // "def", quarter gives "da", "eb", "fc": column i read from the last row up. Without quarter
    // the result is "cf", "be", "ad": the mirrored column read from the first row down.
    constexpr int64_t kTile = 64;
    const int64_t w = v.width;
    const int64_t h = v.Rows();
    const int bits = v.Bits();
    for (int64_t i0 = 0; i0 < w; i0 += kTile) {
        const int64_t i1 = std::min(i0 + kTile, w);
        for (int64_t j0 = 0; j0 < h; j0 += kTile) {
            const int64_t j1 = std::min(j0 + kTile, h);
            for (int64_t i = i0; i < i1; ++i) {
                uint8_t* dst = out.Row(i);
                const int64_t column = quarter ? i : w - 1 - i;
                // Copies the three bytes directly, which spares the switch on depth for every
                // pixel.
                if (bits == 24) {
                    for (int64_t j = j0; j < j1; ++j) {
                        const uint8_t* p = v.Row(quarter ? h - 1 - j : j) + column * 3;
                        uint8_t* q = dst + j * 3;
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    }
                } else {
                    for (int64_t j = j0; j < j1; ++j)
                        CopyPixel(v.Row(quarter ? h - 1 - j : j), column, dst, j, bits);
                }
            }
        }
    }
}

// Turns the bitmap about its centre into one just large enough for the turned rectangle. The
// result has a positive height in both the exact and the general branch.
bool Rotate(const View& v, CBitmap& out, double degrees)
{
    if (!std::isfinite(degrees))
        return false;
    const double theta = degrees * kTransformPi / 180;
    const double cs = std::cos(theta);
    const double sn = std::sin(theta);
    const int64_t w = v.width;
    const int64_t h = v.Rows();
    // The extent of a turned w x h rectangle. At 180 degrees the sine is almost 0 and the size
    // stays w x h; at 90 degrees the two sides trade places.
    const int64_t ow = DPKRoundHalfAway(static_cast<double>(w) * std::abs(cs) + static_cast<double>(h) * std::abs(sn));
    const int64_t oh = DPKRoundHalfAway(static_cast<double>(w) * std::abs(sn) + static_cast<double>(h) * std::abs(cs));
    if (ow <= 0 || oh <= 0)
        return false;
    // Within a ten-thousandth of a degree the turn is done by exchanging rows and columns, which
    // loses no pixel to rounding. Other angles, 180 included, take the sampling loop.
    const bool quarter = std::abs(degrees - 90) <= 1e-4;
    const bool threeQuarters = std::abs(degrees - 270) <= 1e-4;
    if (quarter || threeQuarters) {
        // Output row i is input column i (or its mirror), read along the
        // rows.
        if (!MakeView(out, v, h, w, false))
            return false;
        Transpose(v, out, quarter);
        return true;
    }
    // White, since the corners outside the turned rectangle are never written.
    if (!MakeView(out, v, ow, oh, true))
        return false;
    const int bits = v.Bits();
    // Centres are measured between pixel middles, hence the - 1: for a width of 4 the centre is
    // 1.5, halfway between pixels 1 and 2.
    const double cx = static_cast<double>(w - 1) / 2;
    const double cy = static_cast<double>(h - 1) / 2;
    const double ocx = static_cast<double>(ow - 1) / 2;
    const double ocy = static_cast<double>(oh - 1) / 2;
    for (int64_t i = 0; i < oh; ++i) {
        uint8_t* dst = out.Row(i);
        const double dy = static_cast<double>(i) - ocy;
        for (int64_t j = 0; j < ow; ++j) {
            const double dx = static_cast<double>(j) - ocx;
            // Works backwards from each destination pixel to its source pixel, so no holes appear
            // in the result. Near 90 degrees this gives x = dy + cx and y = cy - dx, the same
            // mapping as the quarter turn in Transpose.
            int64_t x = DPKRoundHalfAway(dx * cs + dy * sn + cx);
            int64_t y = DPKRoundHalfAway(dy * cs - dx * sn + cy);
            // One pixel past an edge is the edge itself.
            if (x == -1)
                x = 0;
            else if (x == w)
                x = w - 1;
            if (y == -1)
                y = 0;
            else if (y == h)
                y = h - 1;
            if (x >= 0 && x < w && y >= 0 && y < h)
                CopyPixel(v.Row(y), x, dst, j, bits);
        }
    }
    return true;
}

// One axis of the scale: for destination pixel k, the source pixels
// [first, end). A reduction gives each destination pixel its block (block
// ends at ceil(k S / D), which is what an error accumulator stepping through
// the source yields); an enlargement gives it the one source pixel
// floor(k S / D).
struct AxisSpan {
    int32_t first;
    int32_t end;
};

// Computes spans for count destination pixels starting at from. Since k is the position in the
// full destination and not in the window, a window gets the same source pixels as the matching
// part of the whole image.
std::vector<AxisSpan> AxisSpans(int64_t source, int64_t dest, int64_t from, int64_t count)
{
    std::vector<AxisSpan> spans(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const int64_t k = from + i;
        int64_t first, end;
        if (dest < source) {
            // Shrinking 10 pixels to 4 gives the blocks [0, 3), [3, 5), [5, 8) and [8, 10): they
            // touch without overlapping, so every source pixel counts once.
            first = (k * source + dest - 1) / dest;
            end = k + 1 == dest ? source : ((k + 1) * source + dest - 1) / dest;
        } else {
            // Enlarging 3 pixels to 7 gives the sources 0, 0, 0, 1, 1, 2, 2.
            first = std::min(k * source / dest, source - 1);
            end = first + 1;
        }
        // A span holds at least one pixel, which also keeps the divisor in the averaging loops
        // above zero.
        spans[static_cast<size_t>(i)] = {static_cast<int32_t>(first), static_cast<int32_t>(std::max(end, first + 1))};
    }
    return spans;
}

// The window inside the full destination, and where its rows start in
// memory order.
struct WindowPlan {
    // Size of the whole scaled image, which sets the scale ratio even when just a part of it is
    // produced.
    int64_t destWidth;
    int64_t destHeight;
    // Size of the part actually produced: the window cut to the destination, at least 1 x 1 once
    // PlanWindow has succeeded.
    int64_t columns;
    int64_t rows;
    // Position of that part within the full destination, with rows counted in memory order.
    int64_t firstColumn;
    int64_t firstRow;
};

bool PlanWindow(const DPKBitmapWindow& window, const DPKBitmapRect& destination, bool bottomUp, WindowPlan& plan)
{
    // The rectangle's right and bottom edges are inclusive, so left 0 and right 99 make 100
    // columns. The widening to 64 bits comes first, so extreme coordinates cannot overflow.
    plan.destWidth = int64_t(destination.right) - destination.left + 1;
    plan.destHeight = int64_t(destination.bottom) - destination.top + 1;
    if (plan.destWidth <= 0 || plan.destHeight <= 0 || window.x < 0 || window.y < 0 || window.width <= 0 ||
        window.height <= 0 || window.x >= plan.destWidth || window.y >= plan.destHeight)
        return false;
    // A window may reach past the destination and is cut there. For example, with a height of 100,
    // a window at y = 10 with 20 rows starts at memory row 100 - 10 - 20 = 70 when the bitmap is
    // bottom-up, and at row 10 otherwise.
    plan.columns = std::min<int64_t>(plan.destWidth - window.x, window.width);
    plan.rows = std::min<int64_t>(plan.destHeight - window.y, window.height);
    plan.firstColumn = window.x;
    // A bottom-up bitmap keeps its last row on top: the window's rows count
    // from the other end of memory.
    plan.firstRow = bottomUp ? plan.destHeight - window.y - plan.rows : window.y;
    return true;
}

// Enlargements of at least this much on both axes replicate samples.
constexpr double kBlockScale = 2.0;

// Needs a 24-bit view. The sizes come from plan; scaleX and scaleY decide whether to smooth and
// set the sampling positions of the smoothed branch.
bool Scale24(const View& v, CBitmap& out, double scaleX, double scaleY, const WindowPlan& plan)
{
    const int64_t sw = v.width;
    const int64_t srows = v.Rows();
    if (!MakeBitmap(out, v.header, plan.columns, v.height > 0 ? plan.rows : -plan.rows, 24, 0, nullptr, false))
        return false;

    // A slight enlargement is smoothed; from twice the size on, each sample
    // becomes a block of pixels (the replication below), as an image that
    // does not ask for interpolation is drawn by other readers, instead of
    // a blur across a tiny image.
    if (scaleX > 1 && scaleY > 1 && (scaleX < kBlockScale || scaleY < kBlockScale)) {
        // Between sample centres: the centre of destination pixel d lies at
        // (d + 0.5) / scale in the source, where sample k's centre is k + 0.5.
        const auto at = [](int64_t d, double scale) { return std::max(0.0, (double(d) + 0.5) / scale - 0.5); };
        // With a scale of 1.5, pixel 0 lands at -0.17 and is held at 0, pixel 1 lands at 0.5, an
        // even mix of samples 0 and 1, and pixel 2 lands at 1.17.
        for (int64_t r = 0; r < plan.rows; ++r) {
            const double fy = at(plan.firstRow + r, scaleY);
            const int64_t y0 = std::min<int64_t>(DPKTruncateSaturated(fy), srows - 1);
            const double ty = fy - static_cast<double>(DPKTruncateSaturated(fy));
            // On the last source row both rows are the same, so the blend returns that row
            // whatever the weight ty is. The columns are handled likewise below.
            const int64_t y1 = std::min<int64_t>(y0 + 1, srows - 1);
            const uint8_t* row0 = v.Row(y0);
            const uint8_t* row1 = v.Row(y1);
            uint8_t* dst = out.Row(r);
            for (int64_t c = 0; c < plan.columns; ++c) {
                const double fx = at(plan.firstColumn + c, scaleX);
                const int64_t x0 = std::min<int64_t>(DPKTruncateSaturated(fx), sw - 1);
                const double tx = fx - static_cast<double>(DPKTruncateSaturated(fx));
                const int64_t x1 = std::min<int64_t>(x0 + 1, sw - 1);
                for (int ch = 0; ch < 3; ++ch) {
                    const double p00 = row0[x0 * 3 + ch];
                    const double p10 = row0[x1 * 3 + ch];
                    const double p01 = row1[x0 * 3 + ch];
                    const double p11 = row1[x1 * 3 + ch];
                    const double value = (1 - tx) * (p00 * (1 - ty) + p01 * ty) + (p10 * (1 - ty) + p11 * ty) * tx;
                    // The cast drops the fraction, so blended values round down.
                    dst[c * 3 + ch] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
                }
            }
        }
        return true;
    }

    const std::vector<AxisSpan> cols = AxisSpans(sw, plan.destWidth, plan.firstColumn, plan.columns);
    const std::vector<AxisSpan> rows = AxisSpans(srows, plan.destHeight, plan.firstRow, plan.rows);
    // When the width does not shrink, each column span is a single pixel, so a one-row span can be
    // copied without any summing.
    const bool replicateX = plan.destWidth >= sw;
    // Three running totals per output column, in the byte order of the pixels; they are cleared
    // for each output row.
    std::vector<uint32_t> sums(static_cast<size_t>(plan.columns) * 3);
    for (int64_t r = 0; r < plan.rows; ++r) {
        uint8_t* dst = out.Row(r);
        const AxisSpan rs = rows[static_cast<size_t>(r)];
        if (rs.end - rs.first == 1 && replicateX) {
            const uint8_t* src = v.Row(rs.first);
            for (int64_t c = 0; c < plan.columns; ++c) {
                const uint8_t* p = src + int64_t(cols[static_cast<size_t>(c)].first) * 3;
                dst[c * 3] = p[0];
                dst[c * 3 + 1] = p[1];
                dst[c * 3 + 2] = p[2];
            }
            continue;
        }
        std::fill(sums.begin(), sums.end(), 0u);
        // Source rows are read one after another and added to the column totals, so the division
        // happens once per output pixel, after the whole block is in.
        for (int32_t y = rs.first; y < rs.end; ++y) {
            const uint8_t* src = v.Row(y);
            uint32_t* sum = sums.data();
            for (int64_t c = 0; c < plan.columns; ++c, sum += 3) {
                const AxisSpan cs = cols[static_cast<size_t>(c)];
                const uint8_t* p = src + int64_t(cs.first) * 3;
                const uint8_t* pend = src + int64_t(cs.end) * 3;
                uint32_t b = 0, g = 0, red = 0;
                for (; p < pend; p += 3) {
                    b += p[0];
                    g += p[1];
                    red += p[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += red;
            }
        }
        const uint32_t height = static_cast<uint32_t>(rs.end - rs.first);
        for (int64_t c = 0; c < plan.columns; ++c) {
            const AxisSpan cs = cols[static_cast<size_t>(c)];
            const uint32_t n = height * static_cast<uint32_t>(cs.end - cs.first);
            // Integer division rounds down: four samples of 10, 20, 30 and 41 add up to 101 and
            // give 25.
            dst[c * 3] = static_cast<uint8_t>(sums[size_t(c) * 3] / n);
            dst[c * 3 + 1] = static_cast<uint8_t>(sums[size_t(c) * 3 + 1] / n);
            dst[c * 3 + 2] = static_cast<uint8_t>(sums[size_t(c) * 3 + 2] / n);
        }
    }
    return true;
}

// Scales a 1-bit bitmap by counting the set bits in each source block. With grey the share of set
// bits becomes an 8-bit index into a ramp between the two palette colours; without it the result
// stays 1-bit and the majority decides.
bool Scale1(const View& v, CBitmap& out, const WindowPlan& plan, int grey)
{
    const int64_t height = v.height > 0 ? plan.rows : -plan.rows;
    const uint8_t* palette = DPKBitmapPalette(v.header);
    // Black and white stand in for entries the palette lacks: a palette with one entry still gets
    // white as its second colour.
    uint8_t two[8] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    const uint32_t entries = DPKBitmapPaletteCount(*v.header);
    std::memcpy(two, palette, std::min<size_t>(entries, 2) * 4);
    if (grey) {
        if (!MakeBitmap(out, v.header, plan.columns, height, 8, 256, nullptr, false))
            return false;
        uint8_t* ramp = reinterpret_cast<uint8_t*>(out.header) + sizeof(DPKBitmapHeader);
        // Index 0 is the first palette colour and 255 the second. Going from 0 to 200 in one
        // channel, index 128 gets 128 * 200 / 255 = 100.
        for (int i = 0; i < 256; ++i) {
            for (int ch = 0; ch < 3; ++ch)
                ramp[i * 4 + ch] = static_cast<uint8_t>(two[ch] + i * (two[4 + ch] - two[ch]) / 255);
            ramp[i * 4 + 3] = 0;
        }
    } else if (!MakeBitmap(out, v.header, plan.columns, height, 1, 2, two, false)) {
        return false;
    }
    const std::vector<AxisSpan> cols = AxisSpans(v.width, plan.destWidth, plan.firstColumn, plan.columns);
    const std::vector<AxisSpan> rows = AxisSpans(v.Rows(), plan.destHeight, plan.firstRow, plan.rows);
    std::vector<uint32_t> set(static_cast<size_t>(plan.columns));
    for (int64_t r = 0; r < plan.rows; ++r) {
        const AxisSpan rs = rows[static_cast<size_t>(r)];
        std::fill(set.begin(), set.end(), 0u);
        for (int32_t y = rs.first; y < rs.end; ++y) {
            const uint8_t* src = v.Row(y);
            for (int64_t c = 0; c < plan.columns; ++c) {
                const AxisSpan cs = cols[static_cast<size_t>(c)];
                for (int32_t x = cs.first; x < cs.end; ++x)
                    set[static_cast<size_t>(c)] += (src[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
        uint8_t* dst = out.Row(r);
        for (int64_t c = 0; c < plan.columns; ++c) {
            const AxisSpan cs = cols[static_cast<size_t>(c)];
            const uint32_t n = static_cast<uint32_t>(rs.end - rs.first) * static_cast<uint32_t>(cs.end - cs.first);
            const uint32_t b = set[static_cast<size_t>(c)];
            if (grey) {
                // Three set bits out of four give 3 * 255 / 4 = 191.
                dst[c] = static_cast<uint8_t>(b * 255 / n);
            } else {
                const uint8_t mask = static_cast<uint8_t>(0x80 >> (c & 7));
                // A tie sets the bit: two set bits in a block of four already give index 1.
                if (2 * b >= n)
                    dst[c >> 3] |= mask;
                else
                    dst[c >> 3] &= static_cast<uint8_t>(~mask);
            }
        }
    }
    return true;
}

// Picks the scaler by depth. A 1-bit source stays 1-bit, or becomes 8-bit with grey; the other
// depths come out as 24-bit.
bool Scale(const View& v, CBitmap& out, double scaleX, double scaleY, const DPKBitmapWindow& window,
           const DPKBitmapRect& destination, int grey)
{
    WindowPlan plan;
    if (!PlanWindow(window, destination, v.height > 0, plan))
        return false;
    // Tests the result's size before To24 may expand the whole source.
    if (!DPKImageSizeFits(plan.columns, plan.rows, v.Bits() == 1 ? 1 : 3))
        return false;
    if (v.Bits() == 1)
        return Scale1(v, out, plan, grey);
    if (v.Bits() == 24)
        return Scale24(v, out, scaleX, scaleY, plan);
    // Averaging palette indices would give unrelated colours, so indexed pixels are turned into
    // real colours first; 32-bit pixels lose their fourth byte on the way.
    CBitmap expanded;
    return To24(v, expanded) && Scale24(ViewOf(expanded), out, scaleX, scaleY, plan);
}

// window, when given, is the part of the mapped box to produce (offsets from
// the box's top left): a rotated image far larger than the page is only
// mapped where it can be seen.
bool Map(const View& v, CBitmap& out, const CAffineMatrix& matrix, const DPKBitmapWindow* window = nullptr)
{
    // NaN or infinite entries would make the box and the inverse meaningless.
    const DPKMatrix m{matrix.linear.row0.x, matrix.linear.row0.y, matrix.linear.row1.x,
                      matrix.linear.row1.y, matrix.offset.dx,     matrix.offset.dy};
    // All six entries are tested before the box is computed from them.
    for (double value : {m.a, m.b, m.c, m.d, m.e, m.f})
        if (!std::isfinite(value))
            return false;
    DPKIntCorners corners;
    DPKIntBox box;
    DPKUnitSquareToDevice(m, corners, box);
    int64_t left = box.minX;
    int64_t top = box.minY;
    int64_t boxWidth = int64_t(box.maxX) - box.minX;
    int64_t boxHeight = int64_t(box.maxY) - box.minY;
    DPKMatrix inverse;
    // Fails for a box with no area and for a matrix without an inverse, for which no source
    // position could be found.
    if (boxWidth <= 0 || boxHeight <= 0 || !DPKInvertMatrix(m, inverse))
        return false;
    if (window != nullptr) {
        if (window->x < 0 || window->y < 0 || window->width <= 0 || window->height <= 0 || window->x >= boxWidth ||
            window->y >= boxHeight)
            return false;
        // left and top stay in the coordinates of the full matrix, so a pixel inside a window
        // samples the same source point as it would in the whole box.
        left += window->x;
        top += window->y;
        boxWidth = std::min<int64_t>(window->width, boxWidth - window->x);
        boxHeight = std::min<int64_t>(window->height, boxHeight - window->y);
    }

    // Pixels that fall outside the mapped image are skipped below and keep this fill, except for
    // 4-bit bitmaps, which are filled again.
    if (!MakeView(out, v, boxWidth, boxHeight, true))
        return false;
    const int bits = v.Bits();
    const int64_t w = v.width;
    const int64_t h = v.Rows();
    if (bits == 4) {
        // Outside pixels take the palette's white (or the last non-black
        // entry), not whatever index 0xF happens to be.
        const uint32_t entries = DPKBitmapPaletteCount(*v.header);
        const uint8_t* palette = DPKBitmapPalette(v.header);
        int white = -1, lastLight = 0;
        for (uint32_t i = 0; i < entries; ++i) {
            const int sum = palette[i * 4] + palette[i * 4 + 1] + palette[i * 4 + 2];
            // 765 is 3 * 255, reached only when blue, green and red are all at their maximum.
            if (sum == 765) {
                white = static_cast<int>(i);
                break;
            }
            if (sum != 0)
                lastLight = static_cast<int>(i);
        }
        // If no entry is white and all are black, lastLight is still 0 and index 0 fills the
        // background.
        const int fill = white >= 0 ? white : lastLight;
        // One byte holds two pixels, so the index goes into both halves: 5 becomes 0x55.
        std::memset(out.pixels, (fill << 4) | fill, static_cast<size_t>(out.Stride() * boxHeight));
    }
    for (int64_t row = 0; row < boxHeight; ++row) {
        uint8_t* dst = out.Row(row);
        // Pixel centres, so that an exact placement samples each source
        // pixel's middle rather than its edge.
        const double y = static_cast<double>(top + row) + 0.5;
        for (int64_t col = 0; col < boxWidth; ++col) {
            const double x = static_cast<double>(left + col) + 0.5;
            double u = 0, vv = 0;
            DPKTransformPoint(x, y, u, vv, inverse);
            // The image fills the unit square, with vv = 1 at logical row 0. The open ends sit
            // where an index would reach w or h. Written as a negated test, it also skips
            // coordinates that are not numbers.
            if (!(u >= 0 && u < 1 && vv > 0 && vv <= 1))
                continue;
            // For a source 4 pixels wide placed on 4 device pixels, the first centre gives u =
            // 0.125 and column 0. The limit to w - 1 catches a product that rounds up to w.
            const int64_t sx = std::min<int64_t>(DPKTruncateSaturated(u * static_cast<double>(w)), w - 1);
            const int64_t sy = std::min<int64_t>(DPKTruncateSaturated((1 - vv) * static_cast<double>(h)), h - 1);
            CopyPixel(v.Row(sy), sx, dst, col, bits);
        }
    }
    return true;
}

} // namespace

// Works without copying and returns 0 for a missing bitmap or a depth without a palette. Row y is
// counted in memory order, whatever the sign of the height.
int DPKBitmapPaletteIndex(const DPKBitmapHeader* header, const uint8_t* pixels, int32_t x, int32_t y)
{
    if (!header || !pixels || DPKBitmapPaletteCount(*header) == 0 || header->width <= 0)
        return 0;
    if (x < 0 || y < 0 || x >= header->width || y >= std::abs(int64_t(header->height)))
        return pixels[0];
    return PaletteIndexAt(ViewOf(header, pixels), x, y);
}

int DPKBitmapTo24(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                  uint8_t** outPixels)
{
    CBitmap out;
    // The order of the tests matters: ViewOf reads the header, so it may run only after IsUsable
    // has accepted it.
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) || !To24(ViewOf(header, pixels), out))
        return 0;
    return Hand(out, outHeader, outPixels);
}

// Reverses the rows in memory and gives the result a positive height. For a top-down input this
// yields the same picture stored bottom-up.
int DPKFlipBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                  uint8_t** outPixels)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) || !Copy(Flipped(ViewOf(header, pixels)), out))
        return 0;
    return Hand(out, outHeader, outPixels);
}

int DPKMirrorBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                    uint8_t** outPixels, bool horizontal, bool vertical)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) ||
        !Mirror(ViewOf(header, pixels), out, horizontal, vertical))
        return 0;
    return Hand(out, outHeader, outPixels);
}

int DPKShearBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                   uint8_t** outPixels, double skew)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) || !Shear(ViewOf(header, pixels), out, skew))
        return 0;
    return Hand(out, outHeader, outPixels);
}

int DPKRotateBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                    uint8_t** outPixels, double degrees)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) ||
        !Rotate(ViewOf(header, pixels), out, degrees))
        return 0;
    return Hand(out, outHeader, outPixels);
}

// The destination supplies the full scaled size and the window selects the part to return; where
// the destination lies has no effect.
int DPKScaleBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                   uint8_t** outPixels, double scaleX, double scaleY, const DPKBitmapWindow& window,
                   const DPKBitmapRect& destination, int grey)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) ||
        !Scale(ViewOf(header, pixels), out, scaleX, scaleY, window, destination, grey))
        return 0;
    return Hand(out, outHeader, outPixels);
}

// Maps the whole box that the matrix gives the image and keeps the source depth. With no window,
// the result is as large as that box.
int DPKMapBitmap(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader, uint8_t** outPixels,
                 const CAffineMatrix& matrix)
{
    CBitmap out;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels) || !Map(ViewOf(header, pixels), out, matrix))
        return 0;
    return Hand(out, outHeader, outPixels);
}

// Applies a matrix to a bitmap and returns the part inside window. The depth depends on the route:
// Map keeps the source depth, while the stepwise route ends in the depths Scale produces. mapped
// tells the caller which route was chosen.
int DPKTransformBitmap24(const DPKBitmapHeader* header, const uint8_t* pixels, DPKBitmapHeader** outHeader,
                         uint8_t** outPixels, const CAffineMatrix& matrix, const DPKBitmapWindow& window,
                         const DPKBitmapRect& destination, int* mapped, int grey, int precision)
{
    if (mapped)
        *mapped = 0;
    if (!IsUsable(header, pixels) || !OutputsValid(outHeader, outPixels))
        return 0;
    const double entries[6] = {matrix.linear.row0.x, matrix.linear.row0.y, matrix.linear.row1.x,
                               matrix.linear.row1.y, matrix.offset.dx,     matrix.offset.dy};
    for (double value : entries)
        if (!std::isfinite(value))
            return 0;

    CImageMapping split;
    // The translation is left out of the split, since the stepwise route needs just the
    // destination's size; Map below still receives the full matrix.
    CAffineMatrix::FromImageMapping(split, 0, 0, header->width, std::abs(header->height),
                                    CAffineMatrix(matrix.linear, CDoubleOffset()));
    // Sets how fine a skew or rotation still counts. With a precision of 10, a skew of 0.05
    // degrees truncates to 0 and is ignored, while 0.15 becomes 1 and is applied.
    const int64_t p = std::max(precision, 1);
    const bool mirrorX = split.scaleX < 0;
    const bool mirrorY = split.scaleY < 0;
    const bool shear = DPKTruncateSaturated(split.skew * static_cast<double>(p)) != 0;
    // The remainder makes full turns count as no rotation.
    const bool rotate = DPKTruncateSaturated(split.rotation * static_cast<double>(p)) % (360 * p) != 0;
    // Distance to the nearest quarter turn in sixtieths of a degree, 5400 being 90 degrees. A
    // rotation of 89 gives 5340 and so 60, which is under the limit of 120 (2 degrees); 45 gives
    // 2700 and goes to Map.
    const int64_t minutes = std::abs(DPKTruncateSaturated(split.rotation * 60)) % 5400;
    const int64_t offQuarter = std::min(minutes, 5400 - minutes);
    const bool stepwise =
        !(shear && rotate) && offQuarter < 120 && !(rotate && std::abs(split.scaleX) > 1 && std::abs(split.scaleY) > 1);

    CBitmap out;
    if (!stepwise) {
        // Set before Map runs, so it reports the route even when the mapping then fails.
        if (mapped)
            *mapped = 1;
        if (!Map(ViewOf(header, pixels), out, matrix, &window))
            return 0;
        return Hand(out, outHeader, outPixels);
    }

    // Each step reads the previous step's result (the vertical flip only
    // changes how the next step walks the rows); the caller's bitmap is only
    // ever read.
    CBitmap current;
    View in = ViewOf(header, pixels);
    // Makes the finished step the input of the next. The previous buffers move into made and stay
    // alive until its block ends, by which time the view points at the new ones.
    auto advance = [&](CBitmap& made) {
        current.Take(made);
        in = ViewOf(current);
    };
    if (mirrorX) {
        CBitmap made;
        if (!Mirror(in, made, mirrorX, mirrorY))
            return 0;
        advance(made);
    }
    if (mirrorY)
        in = Flipped(in);
    if (shear) {
        CBitmap made;
        if (!Shear(in, made, split.skew))
            return 0;
        advance(made);
    }
    double sx = split.scaleX;
    double sy = split.scaleY;
    if (rotate) {
        CBitmap made;
        if (!Rotate(in, made, split.rotation))
            return 0;
        advance(made);
        const double theta = split.rotation * kTransformPi / 180;
        // The scales were taken along the axes before the turn and have to follow it. For 90
        // degrees with sx = 2 and sy = 0.5 this gives about 0.5 and -2, so after the absolute
        // values below the two have changed places.
        const double turnedX = sx * std::cos(theta) + sy * std::sin(theta);
        const double turnedY = -sx * std::sin(theta) + sy * std::cos(theta);
        sx = turnedX;
        sy = turnedY;
    }
    sx = std::abs(sx);
    sy = std::abs(sy);
    // A scale that would copy an owned intermediate pixel for pixel hands it
    // over instead.
    const int bits = in.Bits();
    // A flipped view or the caller's own bitmap does not qualify: the first has its rows in the
    // wrong order in memory, and the second must not be given away.
    const bool owned = current.header && in.first == current.pixels && in.stride > 0;
    // Other depths still need converting, grey needs its 8-bit ramp, and an enlargement on both
    // axes may be smoothed, so these go through Scale. The size and window tests make sure the
    // whole intermediate is wanted, pixel for pixel.
    if (owned && (bits == 24 || (bits == 1 && !grey)) && !(sx > 1 && sy > 1) && window.x == 0 && window.y == 0 &&
        destination.right - int64_t(destination.left) + 1 == in.width &&
        destination.bottom - int64_t(destination.top) + 1 == in.Rows() && window.width >= in.width &&
        window.height >= in.Rows()) {
        current.Release(outHeader, outPixels);
        return 1;
    }
    if (!Scale(in, out, sx, sy, window, destination, grey))
        return 0;
    return Hand(out, outHeader, outPixels);
}
