#include "Platform/Graphics/ImageCodec.h"

#include "Engine/Render/Image/PNGImageEncoder.h"
#include "Platform/Foundation/FoundationResult.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

#include <jerror.h>

namespace pf {

namespace {

bool AppendBytes(void* context, const uint8_t* bytes, size_t size)
{
    try {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), bytes, bytes + size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// libjpeg's errors end the process unless the handler jumps back.
struct JpegFailure {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr info) { longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1); }

void OnJpegMessage(j_common_ptr) {}

// Output into the caller's vector through a block of our own, so that
// nothing libjpeg allocated for the output has to be found after a jump.
struct JpegOutput {
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* bytes;
    JOCTET block[16384];
};

void OnJpegStart(j_compress_ptr info)
{
    auto* out = reinterpret_cast<JpegOutput*>(info->dest);
    out->manager.next_output_byte = out->block;
    out->manager.free_in_buffer = sizeof out->block;
}

bool Keep(JpegOutput* out, size_t size)
{
    try {
        out->bytes->insert(out->bytes->end(), out->block, out->block + size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

boolean OnJpegBlockFull(j_compress_ptr info)
{
    auto* out = reinterpret_cast<JpegOutput*>(info->dest);
    if (!Keep(out, sizeof out->block)) {
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
    OnJpegStart(info);
    return TRUE;
}

void OnJpegEnd(j_compress_ptr info)
{
    auto* out = reinterpret_cast<JpegOutput*>(info->dest);
    if (!Keep(out, sizeof out->block - out->manager.free_in_buffer)) {
        ERREXIT(info, JERR_OUT_OF_MEMORY);
    }
}

// Everything between setjmp and a possible longjmp lives in plain C objects
// or in objects made before setjmp.
bool CompressRows(JpegFailure* failure, JpegOutput* output, const uint8_t* pixels, int width, int height, int stride,
                  int quality, uint8_t* row)
{
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&failure->manager);
    failure->manager.error_exit = OnJpegError;
    failure->manager.output_message = OnJpegMessage;
    if (setjmp(failure->jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    output->manager.init_destination = OnJpegStart;
    output->manager.empty_output_buffer = OnJpegBlockFull;
    output->manager.term_destination = OnJpegEnd;
    info.dest = &output->manager;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint8_t* src = pixels + static_cast<size_t>(info.next_scanline) * static_cast<size_t>(stride);
        // Colours as stored: a transparent picture comes out over black.
        for (int x = 0; x < width; ++x, src += 4) {
            uint32_t word;
            std::memcpy(&word, src, 4);
            row[x * 3] = static_cast<uint8_t>(word >> 16);
            row[x * 3 + 1] = static_cast<uint8_t>(word >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(word);
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

} // namespace

int EncodePNG(const CImage& image, std::vector<uint8_t>* out)
{
    if (!image || out == nullptr) {
        return kInvalidArgument;
    }
    cairo_surface_t* surface = image.Surface();
    cairo_surface_flush(surface);
    std::vector<uint8_t> bytes;
    if (!::EncodePNG(cairo_image_surface_get_data(surface), image.PixelWidth(), image.PixelHeight(),
                     cairo_image_surface_get_stride(surface), !image.IsOpaque(), AppendBytes, &bytes, nullptr)) {
        return kIOError;
    }
    *out = std::move(bytes);
    return kOk;
}

int EncodeJPEG(const CImage& image, double quality, std::vector<uint8_t>* out)
{
    if (!image || out == nullptr) {
        return kInvalidArgument;
    }
    const int level = std::isfinite(quality) ? static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)) : 75;
    cairo_surface_t* surface = image.Surface();
    cairo_surface_flush(surface);
    std::vector<uint8_t> row;
    std::vector<uint8_t> bytes;
    auto output = std::make_unique<JpegOutput>();
    JpegFailure failure;
    try {
        row.resize(static_cast<size_t>(image.PixelWidth()) * 3);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    output->bytes = &bytes;
    if (!CompressRows(&failure, output.get(), cairo_image_surface_get_data(surface), image.PixelWidth(),
                      image.PixelHeight(), cairo_image_surface_get_stride(surface), std::max(level, 1), row.data())) {
        return kIOError;
    }
    *out = std::move(bytes);
    return kOk;
}

} // namespace pf
