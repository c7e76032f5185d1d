#include "Engine/Render/Image/JPEGImageEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

namespace {

// The largest side a JPEG frame header can carry.
constexpr int kMaxSide = JPEG_MAX_DIMENSION;

struct EncoderErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

void OnEncoderErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<EncoderErrorManager*>(cinfo->err)->jump, 1); }
void OnEncoderMessage(j_common_ptr, int) {}

J_COLOR_SPACE ColorSpaceOf(int components)
{
    switch (components) {
    case 1:
        return JCS_GRAYSCALE;
    case 3:
        return JCS_RGB;
    case 4:
        return JCS_CMYK;
    default:
        return JCS_UNKNOWN;
    }
}

// Where the rows come from: samples as libjpeg takes them, or 32-bit pixel
// words turned into RGB in a row of their own.
struct Source {
    const uint8_t* samples;
    size_t stride;
    int components;
    uint8_t* rgbRow; // non-null for pixel words
};

void WordsToRgb(const uint8_t* from, int width, uint8_t* to)
{
    for (int x = 0; x < width; ++x, from += 4, to += 3) {
        uint32_t word;
        std::memcpy(&word, from, 4);
        to[0] = static_cast<uint8_t>(word >> 16);
        to[1] = static_cast<uint8_t>(word >> 8);
        to[2] = static_cast<uint8_t>(word);
    }
}

// Everything the longjmp may come back to lives outside the setjmp frame's
// automatic variables, so nothing is left indeterminate after the jump.
struct Encoder {
    jpeg_compress_struct cinfo{};
    EncoderErrorManager error{};
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    bool created = false;
};

bool Run(Encoder& e, const Source& source, int width, int height, int quality, bool progressive)
{
    const int components = source.components;
    if (setjmp(e.error.jump) != 0)
        return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.buffer, &e.length);
    e.cinfo.image_width = static_cast<JDIMENSION>(width);
    e.cinfo.image_height = static_cast<JDIMENSION>(height);
    e.cinfo.input_components = components;
    e.cinfo.in_color_space = ColorSpaceOf(components);
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&e.cinfo);
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        const uint8_t* from = source.samples + source.stride * e.cinfo.next_scanline;
        if (source.rgbRow != nullptr) {
            WordsToRgb(from, width, source.rgbRow);
            from = source.rgbRow;
        }
        // libjpeg only reads the rows it is handed.
        auto* row = const_cast<JSAMPROW>(from);
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

} // namespace

namespace {

bool Encode(const Source& source, int width, int height, int quality, bool progressive, unsigned char** data,
            size_t* size)
{
    if (data == nullptr || size == nullptr)
        return false;
    *data = nullptr;
    *size = 0;
    if (source.samples == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        ColorSpaceOf(source.components) == JCS_UNKNOWN || quality < 1 || quality > 100)
        return false;
    auto* e = new (std::nothrow) Encoder;
    if (e == nullptr)
        return false;
    e->cinfo.err = jpeg_std_error(&e->error.pub);
    e->error.pub.error_exit = OnEncoderErrorExit;
    e->error.pub.emit_message = OnEncoderMessage;
    const bool ok = Run(*e, source, width, height, quality, progressive);
    // After an error the caller's pointer may still name a buffer the
    // destination has since outgrown and freed; closing the destination
    // points it at the live one, which is then freed below.
    if (!ok && e->created && e->cinfo.dest != nullptr)
        e->cinfo.dest->term_destination(&e->cinfo);
    if (e->created)
        jpeg_destroy_compress(&e->cinfo);
    if (ok && e->buffer != nullptr && e->length > 0) {
        *data = e->buffer;
        *size = e->length;
    } else {
        std::free(e->buffer);
    }
    delete e;
    return *data != nullptr;
}

} // namespace

bool EncodeJPEG(const uint8_t* samples, int width, int height, int components, int quality, bool progressive,
                unsigned char** data, size_t* size)
{
    const Source source{
        samples, static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(components > 0 ? components : 0),
        components, nullptr};
    return Encode(source, width, height, quality, progressive, data, size);
}

bool EncodeJPEGFromPixels(const uint8_t* pixels, int width, int height, int stride, int quality, bool progressive,
                          unsigned char** data, size_t* size)
{
    if (data != nullptr)
        *data = nullptr;
    if (size != nullptr)
        *size = 0;
    // A row shorter than its pixels would be read past.
    if (width < 1 || width > kMaxSide || stride < 0 || static_cast<size_t>(stride) < static_cast<size_t>(width) * 4)
        return false;
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[static_cast<size_t>(width) * 3]);
    if (row == nullptr)
        return false;
    const Source source{pixels, static_cast<size_t>(stride), 3, row.get()};
    return Encode(source, width, height, quality, progressive, data, size);
}
