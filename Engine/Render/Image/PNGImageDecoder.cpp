/*
 * Decodes a PNG stream into premultiplied 32-bit pixels. Decode fills a job, RunPNGJob owns the
 * library structures and the jump buffer, and ReadPNGBody has the library bring the colour types
 * to four bytes a pixel, reads the rows straight into the bitmap and then premultiplies them. A
 * library error jumps back to RunPNGJob, which returns false.
 */
#include "Engine/Render/Image/PNGImageDecoder.h"

#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

namespace {

// Everything the decode changes lives here, not in locals of the function
// that holds the jump buffer, so a library error can unwind safely.
struct PngJob {
    CImageStream* stream;
    CRasterBitmap* bitmap;
    int mode;
    // Kept in the job so that Decode can free it even when an error jumps out of ReadPNGBody.
    png_bytep* rows = nullptr;
    bool ok = false;
};

void ReadPNGData(png_structp png, png_bytep data, size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    // The library takes no short reads, so a missing byte has to end the decode; png_error does
    // not return.
    if (job->stream->Read(data, length) != length)
        png_error(png, "truncated");
}

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void OnWarning(png_structp, png_const_charp) {}

// May leave through OnError; holds no object that needs destroying.
void ReadPNGBody(png_structp png, png_infop info, PngJob* job)
{
    png_set_read_fn(png, job, ReadPNGData);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX)
        return;
    if (job->mode == CImageDecoder::kDecodeBounds) {
        job->bitmap->SetInfo(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32);
        job->ok = true;
        return;
    }
    if (!CRasterBitmap::IsAcceptableSize(width, height))
        return;

    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Transparency from a tRNS chunk becomes an alpha channel; the filler below then has no
    // effect, as it is added only to pixels without alpha.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    // Keeps the high byte of each sample: 0x1234 becomes 0x12.
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Must follow the requests above, so that the row size checked next is that of the converted
    // pixels: a width of 100 has to give 400 bytes, or the rows would not match the bitmap.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return;

    if (!job->bitmap->Allocate(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32))
        return;
    job->rows = new (std::nothrow) png_bytep[height];
    if (!job->rows)
        return;
    for (png_uint_32 y = 0; y < height; ++y)
        job->rows[y] = job->bitmap->Row8(static_cast<int>(y));
    png_read_image(png, job->rows);

    for (png_uint_32 y = 0; y < height; ++y) {
        uint32_t* row = job->bitmap->Row32(static_cast<int>(y));
        for (png_uint_32 x = 0; x < width; ++x) {
            uint32_t p = row[x];
            // Opaque pixels are the same premultiplied or not.
            if ((p >> 24) != 255)
                row[x] = PremultiplyColor(p);
        }
    }
    job->ok = true;
}

bool RunPNGJob(PngJob* job)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // png and info are set before setjmp and unchanged until the jump, so both can be destroyed
    // here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    ReadPNGBody(png, info, job);
    png_destroy_read_struct(&png, &info, nullptr);
    return job->ok;
}

} // namespace

CImageDecoder* CPNGImageDecoder::Factory(CImageStream* stream)
{
    png_byte signature[8];
    if (!stream || stream->Read(signature, 8) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return nullptr;
    return new CPNGImageDecoder;
}

bool CPNGImageDecoder::Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    PngJob job{stream, bitmap, mode};
    bool ok = RunPNGJob(&job);
    delete[] job.rows;
    return ok;
}
