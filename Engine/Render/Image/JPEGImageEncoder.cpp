#include "Engine/Render/Image/JPEGImageEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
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

// Everything the longjmp may come back to lives outside the setjmp frame's
// automatic variables, so nothing is left indeterminate after the jump.
struct Encoder {
    jpeg_compress_struct cinfo{};
    EncoderErrorManager error{};
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    bool created = false;
};

bool Run(Encoder& e, const uint8_t* samples, int width, int height, int components, int quality, bool progressive)
{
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
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(components);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        // libjpeg only reads the rows it is handed.
        auto* row = const_cast<JSAMPROW>(samples + stride * e.cinfo.next_scanline);
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

} // namespace

bool EncodeJPEG(const uint8_t* samples, int width, int height, int components, int quality, bool progressive,
                unsigned char** data, size_t* size)
{
    if (data == nullptr || size == nullptr)
        return false;
    *data = nullptr;
    *size = 0;
    if (samples == nullptr || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        ColorSpaceOf(components) == JCS_UNKNOWN || quality < 1 || quality > 100)
        return false;
    auto* e = new (std::nothrow) Encoder;
    if (e == nullptr)
        return false;
    e->cinfo.err = jpeg_std_error(&e->error.pub);
    e->error.pub.error_exit = OnEncoderErrorExit;
    e->error.pub.emit_message = OnEncoderMessage;
    const bool ok = Run(*e, samples, width, height, components, quality, progressive);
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
