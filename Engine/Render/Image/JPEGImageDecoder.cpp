/*
 * Decodes a JPEG stream into 32-bit rows written straight into the bitmap. Decode packs its
 * arguments into a job, RunJob sets up the library with its error handling and a source that pulls
 * chunks from the stream, and ReadBody does the work. Library errors, and checks raised through
 * ERREXIT, jump back to RunJob, which tears everything down and returns false.
 */
#include "Engine/Render/Image/JPEGImageDecoder.h"

#include "Engine/Render/Image/ImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kInputChunk = 16 * 1024;
// Working memory of one decode (progressive pictures keep every coefficient).
constexpr long kMaxWorkingMemory = 512L << 20;

// pub has to stay the first member: the library knows only a jpeg_error_mgr pointer, and
// OnErrorExit casts it back to reach the jump buffer.
struct ErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

struct SourceManager {
    jpeg_source_mgr pub;
    CImageStream* stream;
    JOCTET buffer[kInputChunk];
};

void OnErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }

// Warnings that the picture data itself is damaged end the decode: the
// library would go on and fill the rest with guesses. Other warnings (stray
// bytes between markers, odd progression) leave the picture intact.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level != -1)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_JPEG_EOF:
        cinfo->err->error_exit(cinfo);
        break;
    default:
        break;
    }
}

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    // The count may be short of a full chunk; only zero means the data ran out.
    size_t got = src->stream->Read(src->buffer, kInputChunk);
    if (got == 0)
        ERREXIT(cinfo, JERR_INPUT_EOF); // a truncated picture is a failure
    src->pub.next_input_byte = src->buffer;
    src->pub.bytes_in_buffer = got;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<SourceManager*>(cinfo->src);
    if (count <= 0)
        return;
    auto n = static_cast<size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    // With 10 bytes buffered and 25 to skip, the 10 are dropped and the stream skips 15; the empty
    // buffer makes the library call FillInputBuffer next.
    n -= src->pub.bytes_in_buffer;
    src->pub.bytes_in_buffer = 0;
    src->stream->Skip(n);
}

void TermSource(j_decompress_ptr) {}

struct JpegJob {
    CImageStream* stream;
    CRasterBitmap* bitmap;
    int mode;
    bool ok = false;
};

// May leave through OnErrorExit; holds no object that needs destroying.
void ReadBody(jpeg_decompress_struct* cinfo, JpegJob* job)
{
    jpeg_read_header(cinfo, TRUE);
    JDIMENSION width = cinfo->image_width, height = cinfo->image_height;
    if (width < 1 || height < 1)
        return;
    if (job->mode == CImageDecoder::kDecodeBounds) {
        job->bitmap->SetInfo(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32);
        job->ok = true;
        return;
    }
    // Tested before jpeg_start_decompress, so an oversized picture is turned down before the
    // library allocates its decoding buffers.
    if (!CRasterBitmap::IsAcceptableSize(width, height))
        return;
    // The library turns YCCK into CMYK but not CMYK into RGB, so these pictures take the
    // conversion loop below.
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    // Rows are written in place at four bytes a pixel, so any other output shape would not match
    // the bitmap.
    if (cinfo->output_width != width || cinfo->output_height != height || cinfo->output_components != 4)
        ERREXIT(cinfo, JERR_IMAGE_TOO_BIG);
    if (!job->bitmap->Allocate(static_cast<int>(width), static_cast<int>(height), RasterFormat::kARGB32))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    // Inverted CMYK is what Adobe applications write.
    bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < height) {
        JSAMPROW row = job->bitmap->Row8(static_cast<int>(cinfo->output_scanline));
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            ERREXIT(cinfo, JERR_INPUT_EOF);
        if (cmyk) {
            for (JDIMENSION x = 0; x < width; ++x) {
                JSAMPLE* p = row + 4 * x;
                unsigned c = p[0], m = p[1], y = p[2], k = p[3];
                // After this step 255 means no ink, whichever way the file stored it.
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    y = 255 - y;
                    k = 255 - k;
                }
                // The four CMYK bytes become blue, green, red and alpha in the same place, which
                // is why they were copied to locals first. With c = 255 and k = 200, red is 255 *
                // 200 / 255 = 200.
                p[0] = static_cast<JSAMPLE>(y * k / 255);
                p[1] = static_cast<JSAMPLE>(m * k / 255);
                p[2] = static_cast<JSAMPLE>(c * k / 255);
                p[3] = 255;
            }
        }
    }
    job->ok = true;
}

bool RunJob(JpegJob* job)
{
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    SourceManager* src = new SourceManager;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnErrorExit;
    err.pub.emit_message = OnMessage;
    // src was set before setjmp and does not change after it, so it still holds its value here and
    // can be deleted.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        delete src;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // The memory manager exists only after jpeg_create_decompress, which also resets cinfo.src;
    // both have to be set after that call.
    cinfo.mem->max_memory_to_use = kMaxWorkingMemory;
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->pub.next_input_byte = nullptr;
    src->pub.bytes_in_buffer = 0;
    src->stream = job->stream;
    cinfo.src = &src->pub;
    ReadBody(&cinfo, job);
    jpeg_destroy_decompress(&cinfo);
    delete src;
    return job->ok;
}

} // namespace

CImageDecoder* CJPEGImageDecoder::Factory(CImageStream* stream)
{
    uint8_t mark[3];
    if (!stream || stream->Read(mark, 3) != 3 || mark[0] != 0xFF || mark[1] != 0xD8 || mark[2] != 0xFF)
        return nullptr;
    return new CJPEGImageDecoder;
}

bool CJPEGImageDecoder::Decode(CImageStream* stream, CRasterBitmap* bitmap, int mode)
{
    if (!stream || !bitmap)
        return false;
    JpegJob job{stream, bitmap, mode};
    return RunJob(&job);
}
