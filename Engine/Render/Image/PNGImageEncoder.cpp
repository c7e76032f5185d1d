#include "Engine/Render/Image/PNGImageEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

namespace {

struct PngWriter {
    PngWriteFunction write;
    void* context;
    char message[256];
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto* writer = static_cast<PngWriter*>(png_get_error_ptr(png));
    std::snprintf(writer->message, sizeof writer->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep bytes, png_size_t size)
{
    auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
    if (!writer->write(writer->context, bytes, size)) {
        png_error(png, "write failed");
    }
}

void OnPngFlush(png_structp) {}

uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    return alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

void ConvertRow(const uint8_t* src, int width, bool alpha, uint8_t* dst)
{
    for (int x = 0; x < width; ++x, src += 4) {
        uint32_t word;
        std::memcpy(&word, src, 4);
        const uint32_t a = word >> 24;
        const uint32_t r = (word >> 16) & 0xFF;
        const uint32_t g = (word >> 8) & 0xFF;
        const uint32_t b = word & 0xFF;
        if (alpha && a == 255) {
            *dst++ = static_cast<uint8_t>(r);
            *dst++ = static_cast<uint8_t>(g);
            *dst++ = static_cast<uint8_t>(b);
            *dst++ = 255;
        } else if (alpha) {
            *dst++ = Unpremultiply(r, a);
            *dst++ = Unpremultiply(g, a);
            *dst++ = Unpremultiply(b, a);
            *dst++ = static_cast<uint8_t>(a);
        } else {
            *dst++ = static_cast<uint8_t>(r);
            *dst++ = static_cast<uint8_t>(g);
            *dst++ = static_cast<uint8_t>(b);
        }
    }
}

// True when every pixel's alpha byte is 255.
bool AllOpaque(const uint8_t* pixels, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (int x = 0; x < width; ++x, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            if (word >> 24 != 255)
                return false;
        }
    }
    return true;
}

// Everything between setjmp and a possible longjmp lives in plain C objects
// or in objects made before setjmp, so nothing with a destructor is skipped.
bool WriteRows(PngWriter* writer, const uint8_t* pixels, int width, int height, int stride, bool alpha, uint8_t* row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, writer, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(writer->message, sizeof writer->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (info == nullptr) {
            std::snprintf(writer->message, sizeof writer->message, "out of memory");
        }
        return false;
    }
    png_set_write_fn(png, writer, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rendered pages (flat paper, text, line art) deflate smaller unfiltered
    // than with the per-row choice among all filters, which also costs more
    // than the compression itself.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    for (int y = 0; y < height; ++y) {
        ConvertRow(pixels + static_cast<size_t>(y) * static_cast<size_t>(stride), width, alpha, row);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool EncodePNG(const uint8_t* pixels, int width, int height, int stride, bool alpha, PngWriteFunction write,
               void* context, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    if (pixels == nullptr || write == nullptr || width <= 0 || height <= 0 ||
        static_cast<int64_t>(stride) < static_cast<int64_t>(width) * 4) {
        return fail("invalid pixel buffer");
    }
    // An image with alpha whose pixels are all opaque is written as RGB:
    // the same picture in three quarters of the bytes.
    if (alpha && AllOpaque(pixels, width, height, stride)) {
        alpha = false;
    }
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(width) * (alpha ? 4 : 3));
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    PngWriter writer{write, context, {}};
    if (!WriteRows(&writer, pixels, width, height, stride, alpha, row.data())) {
        return fail(writer.message);
    }
    return true;
}
