/*
 * Encodes small pictures in memory as PNG, JPEG, GIF, TIFF and BMP files for tests. PNG and GIF
 * take a Picture of 0xAARRGGBB pixels and stream through library callbacks that append to a byte
 * vector; JPEG flattens the same pixels and hands them to ImageSamples. TIFF and BMP take samples
 * that are already packed, so their callers decide the layout, and TIFF needs a seekable buffer
 * instead of an appending one. BmpRunWriter builds run-length data piece by piece through chained
 * calls. Results of library calls are not checked, so arguments must be valid.
 */
#include "support/images/ImageFileBuilder.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/images/ImageSamples.h"
#include "tools/gen/books/ByteBuilder.h"

namespace testimage {

// Pixel (0, 0) gets a, and its neighbours to the right and below get b.
Picture Checker(int width, int height, uint32_t a, uint32_t b)
{
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.argb.push_back(((x + y) & 1) ? b : a);
    return p;
}

Bytes EncodePNG(const Picture& pic, PngKind kind, bool interlace)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands back &out through png_get_io_ptr, so the vector must live until png_write_end
    // has run.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    int type = kind == PngKind::kRGBA   ? PNG_COLOR_TYPE_RGBA
               : kind == PngKind::kRGB  ? PNG_COLOR_TYPE_RGB
               : kind == PngKind::kGray ? PNG_COLOR_TYPE_GRAY
                                        : PNG_COLOR_TYPE_PALETTE;
    png_set_IHDR(png, info, pic.width, pic.height, 8, type, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<uint32_t> palette;
    if (kind == PngKind::kPalette) {
        // Colours are numbered in order of first appearance, and alpha counts as part of the
        // colour. Indices are 8 bits wide, so the picture may hold at most 256 distinct values.
        for (uint32_t c : pic.argb)
            if (std::find(palette.begin(), palette.end(), c) == palette.end())
                palette.push_back(c);
        std::vector<png_color> colors;
        std::vector<png_byte> alphas;
        for (uint32_t c : palette) {
            colors.push_back({static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
            alphas.push_back(static_cast<png_byte>(c >> 24));
        }
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
        // One alpha per palette entry, in the same order. Both chunks must be set before
        // png_write_info, which writes them.
        png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
    }
    png_write_info(png, info);
    int channels = kind == PngKind::kRGBA ? 4 : kind == PngKind::kRGB ? 3 : 1;
    std::vector<std::vector<png_byte>> rows(pic.height, std::vector<png_byte>(pic.width * channels));
    for (int y = 0; y < pic.height; ++y)
        for (int x = 0; x < pic.width; ++x) {
            uint32_t c = pic.At(x, y);
            png_byte* d = &rows[y][x * channels];
            if (kind == PngKind::kPalette) {
                d[0] = static_cast<png_byte>(std::find(palette.begin(), palette.end(), c) - palette.begin());
            } else if (kind == PngKind::kGray) {
                // Gray takes the low byte, which is blue, so the picture should have equal
                // channels.
                d[0] = static_cast<png_byte>(c);
            } else {
                // 0x80FF2010 is stored as FF 20 10, followed by 80 for RGBA.
                d[0] = static_cast<png_byte>(c >> 16);
                d[1] = static_cast<png_byte>(c >> 8);
                d[2] = static_cast<png_byte>(c);
                if (channels == 4)
                    d[3] = static_cast<png_byte>(c >> 24);
            }
        }
    std::vector<png_bytep> pointers;
    for (auto& r : rows)
        pointers.push_back(r.data());
    // Takes all rows at once because libpng runs the seven Adam7 passes over them itself when
    // interlacing is on.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes EncodeJPEG(const Picture& pic, int components, int quality)
{
    Bytes pixels;
    pixels.reserve(pic.argb.size() * static_cast<size_t>(components));
    for (uint32_t c : pic.argb) {
        if (components == 1) {
            pixels.push_back(static_cast<uint8_t>(c));
            continue;
        }
        // With four components these three bytes serve as inverted cyan, magenta and yellow: 255 -
        // C equals red, so red can be stored unchanged. The fourth byte, 255, then means no black.
        pixels.push_back(static_cast<uint8_t>(c >> 16));
        pixels.push_back(static_cast<uint8_t>(c >> 8));
        pixels.push_back(static_cast<uint8_t>(c));
        // CMYK without black, inverted as files with the Adobe marker (which
        // libjpeg writes for CMYK) store it.
        if (components == 4)
            pixels.push_back(255);
    }
    return ImageSamples::MakeJpeg(pixels, pic.width, pic.height, components, quality, false);
}

Bytes EncodeGIF(const Picture& pic, bool interlace, int screenWidth, int screenHeight, int left, int top)
{
    Bytes out;
    std::vector<uint32_t> palette;
    for (uint32_t c : pic.argb)
        if (std::find(palette.begin(), palette.end(), c) == palette.end())
            palette.push_back(c);
    // GIF allows one transparent index per image. With several fully transparent colours the last
    // one wins; partial alpha is dropped and -1 means none.
    int transparent = -1;
    for (size_t i = 0; i < palette.size(); ++i)
        if ((palette[i] >> 24) == 0)
            transparent = static_cast<int>(i);
    // A GIF colour map has a power of two entries, at least 2: five colours give a map of 8, the
    // unused ones black.
    int mapSize = 2;
    while (mapSize < static_cast<int>(palette.size()))
        mapSize *= 2;
    std::vector<GifColorType> colors(mapSize, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size(); ++i)
        colors[i] = {static_cast<GifByteType>(palette[i] >> 16), static_cast<GifByteType>(palette[i] >> 8),
                     static_cast<GifByteType>(palette[i])};
    int error = 0;
    GifFileType* gif = EGifOpen(
        &out,
        [](GifFileType* g, const GifByteType* data, int n) {
            auto* o = static_cast<Bytes*>(g->UserData);
            o->insert(o->end(), data, data + n);
            return n;
        },
        &error);
    ColorMapObject* map = GifMakeMapObject(mapSize, colors.data());
    // Selects GIF89a, which the graphics control extension needs. It has to come before the screen
    // descriptor, since that call writes the signature.
    EGifSetGifVersion(gif, true);
    // A zero screen width or height falls back to the picture's own.
    EGifPutScreenDesc(gif, screenWidth ? screenWidth : pic.width, screenHeight ? screenHeight : pic.height, 8, 0, map);
    if (transparent >= 0) {
        // The flag byte 1 turns transparency on, the next two bytes are a zero delay, and the last
        // is the index. The extension applies to the image that follows, so it precedes the image
        // descriptor.
        GifByteType ext[4] = {1, 0, 0, static_cast<GifByteType>(transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, left, top, pic.width, pic.height, interlace, nullptr);
    std::vector<GifPixelType> line(pic.width);
    auto putRow = [&](int y) {
        for (int x = 0; x < pic.width; ++x)
            line[x] =
                static_cast<GifPixelType>(std::find(palette.begin(), palette.end(), pic.At(x, y)) - palette.begin());
        EGifPutLine(gif, line.data(), pic.width);
    };
    if (interlace) {
        // giflib only records the interlace flag, so rows must be passed in file order. For height
        // 10 that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
        const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < pic.height; y += step[pass])
                putRow(y);
    } else {
        for (int y = 0; y < pic.height; ++y)
            putRow(y);
    }
    // Closing writes the trailer, so out is complete only after this. The map made above is still
    // ours to free.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

namespace {
// The growing file and the position of the next write, shared by the TIFF callbacks.
struct TiffMemory {
    Bytes* out;
    uint64_t pos = 0;
};
} // namespace

Bytes EncodeTIFF(const std::vector<TiffPage>& pages, bool bigEndian)
{
    Bytes out;
    TiffMemory mem{&out};
    TIFF* tif = TIFFClientOpen(
        "memory", bigEndian ? "wb" : "wl", &mem, [](thandle_t, void*, tmsize_t) -> tmsize_t { return 0; },
        [](thandle_t h, void* buf, tmsize_t n) -> tmsize_t {
            auto* m = static_cast<TiffMemory*>(h);
            // Writes go to pos, not to the end, because libtiff seeks back to patch offsets it
            // wrote earlier. The buffer grows only when a write passes its end.
            if (m->out->size() < m->pos + n)
                m->out->resize(m->pos + n);
            std::memcpy(m->out->data() + m->pos, buf, n);
            m->pos += n;
            return n;
        },
        [](thandle_t h, toff_t off, int whence) -> toff_t {
            auto* m = static_cast<TiffMemory*>(h);
            if (whence == SEEK_SET)
                m->pos = off;
            else if (whence == SEEK_CUR)
                m->pos += off;
            else
                m->pos = m->out->size() + off;
            return m->pos;
        },
        [](thandle_t) { return 0; }, [](thandle_t h) -> toff_t { return static_cast<TiffMemory*>(h)->out->size(); },
        [](thandle_t, void**, toff_t*) { return 0; }, [](thandle_t, void*, toff_t) {});
    for (const TiffPage& p : pages) {
        // The tags describing the layout must be set before any tile or scanline is written.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, p.width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, p.height);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, p.samples);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, p.bits);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, p.photometric);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, p.compression);
        // A negative value leaves the tag out.
        if (p.extraSample >= 0) {
            uint16_t extra = static_cast<uint16_t>(p.extraSample);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
        }
        // Rows are rounded up to whole bytes: 10 one-bit pixels take 2.
        size_t rowBytes = (static_cast<size_t>(p.width) * p.samples * p.bits + 7) / 8;
        if (p.tileSize) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, p.tileSize);
            TIFFSetField(tif, TIFFTAG_TILELENGTH, p.tileSize);
            size_t bpp = static_cast<size_t>(p.samples) * p.bits / 8; // whole bytes for tiled fixtures
            std::vector<uint8_t> tile(static_cast<size_t>(p.tileSize) * p.tileSize * bpp);
            for (int ty = 0; ty < p.height; ty += p.tileSize)
                for (int tx = 0; tx < p.width; tx += p.tileSize) {
                    // Tiles at the right and bottom edges are still written full size. Clearing
                    // keeps pixels of the previous tile out of the part beyond the image.
                    std::fill(tile.begin(), tile.end(), 0);
                    for (int y = 0; y < p.tileSize && ty + y < p.height; ++y)
                        for (int x = 0; x < p.tileSize && tx + x < p.width; ++x)
                            std::memcpy(&tile[(static_cast<size_t>(y) * p.tileSize + x) * bpp],
                                        &p.data[(ty + y) * rowBytes + (tx + x) * bpp], bpp);
                    TIFFWriteTile(tif, tile.data(), tx, ty, 0, 0);
                }
        } else {
            // Zero rowsPerStrip puts the whole page in one strip.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, p.rowsPerStrip ? p.rowsPerStrip : p.height);
            for (int y = 0; y < p.height; ++y)
                TIFFWriteScanline(tif, const_cast<uint8_t*>(&p.data[y * rowBytes]), y, 0);
        }
        // Ends the page and resets the tags, which is why each page sets all of its own.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return out;
}

Bytes EncodeBMP(int width, int height, int bitCount, uint32_t compression, const std::vector<uint32_t>& table,
                const Bytes& pixels, const Bytes& masks)
{
    ByteBuilder w;
    // Pixels start after the 14-byte file header, the 40-byte info header, the masks and 4 bytes
    // per colour: two colours without masks give 62.
    uint32_t offset = 14 + 40 + static_cast<uint32_t>(masks.size() + table.size() * 4);
    w.U8('B').U8('M').U32(offset + static_cast<uint32_t>(pixels.size())).U32(0).U32(offset);
    // A negative height survives the cast as two's complement, which BMP reads as top-down rows.
    w.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height)).U16(1).U16(bitCount);
    w.U32(compression).U32(static_cast<uint32_t>(pixels.size())).U32(2835).U32(2835);
    w.U32(static_cast<uint32_t>(table.size())).U32(0);
    w.Raw(masks);
    // Clears the top byte, which is reserved in a BMP colour entry.
    for (uint32_t c : table)
        w.U32(c & 0xFFFFFF);
    // Written as given: row order, padding to 4 bytes and any compression are up to the caller.
    w.Raw(pixels);
    return w.Bytes();
}

// Count must be 1 to 255 for a real run; 0 is the escape that the marker methods below pass in. In
// 4-bit data the value holds two indices that alternate.
BmpRunWriter& BmpRunWriter::Run(int count, uint8_t value)
{
    m_bytes.push_back(static_cast<uint8_t>(count));
    m_bytes.push_back(value);
    return *this;
}

// The count is in pixels even for 4-bit data. It must be 3 to 255, because 0, 1 and 2 after the
// escape byte mean end of line, end of bitmap and delta.
BmpRunWriter& BmpRunWriter::Absolute(const std::vector<uint8_t>& indices)
{
    m_bytes.push_back(0);
    m_bytes.push_back(static_cast<uint8_t>(indices.size()));
    size_t stored = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        if (!m_fourBit) {
            m_bytes.push_back(indices[i]);
            ++stored;
        } else if (i % 2 == 0) {
            // The first pixel of a pair takes the high nibble, the second is merged into the same
            // byte: 1, 2, 3 become 12 30.
            m_bytes.push_back(static_cast<uint8_t>(indices[i] << 4));
            ++stored;
        } else {
            m_bytes.back() |= indices[i] & 0xF;
        }
    }
    // Absolute data is padded to an even number of bytes: five 4-bit indices fill 3 bytes and get
    // one zero. The count does not include it.
    if (stored % 2 != 0)
        m_bytes.push_back(0);
    return *this;
}

BmpRunWriter& BmpRunWriter::EndOfLine() { return Run(0, 0); }

BmpRunWriter& BmpRunWriter::EndOfBitmap() { return Run(0, 1); }

// Moves the drawing position without writing pixels. Both distances are unsigned bytes, so it can
// only go right and up, at most 255 each.
BmpRunWriter& BmpRunWriter::Delta(int right, int up)
{
    Run(0, 2);
    m_bytes.push_back(static_cast<uint8_t>(right));
    m_bytes.push_back(static_cast<uint8_t>(up));
    return *this;
}

} // namespace testimage
