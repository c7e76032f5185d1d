/*
 * Turns a pixel buffer of 32-bit words into an 8-bit PNG through libpng, with an alpha channel
 * only when the buffer's format has one. WritePngFile first converts the whole image in memory,
 * then opens the file and hands WriteRows a table of row pointers. Errors inside libpng jump back
 * to WriteRows, which leaves the text in a PngFailure for the caller to report. Closing the file
 * and removing an unfinished one stay with WritePngFile.
 */
#include "tools/PngFile.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>
#include <sys/stat.h>

namespace {

struct PngFailure {
    char message[256];
};

// libpng requires that an error handler does not return. The message is copied first, into the
// struct that WriteRows registered as the error pointer.
void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Everything between setjmp and a possible longjmp lives in plain C objects,
// so nothing with a destructor is skipped.
bool WriteRows(std::FILE* file, int width, int height, bool alpha, png_bytep* rows, PngFailure* failure)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, OnPngError, OnPngWarning);
    if (png == nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 when called and 1 when OnPngError jumps back, so a failed allocation and a
    // later libpng error share this cleanup. After a jump the message is already filled in; only
    // the missing info struct needs its own.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        if (info == nullptr) {
            std::snprintf(failure->message, sizeof failure->message, "out of memory");
        }
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Undoes the multiplication by alpha, rounding to nearest: channel 64 at alpha 128 gives 16384 /
// 128 = 128. Alpha 0 is caught before the division, and a channel above its alpha is capped at
// 255.
uint8_t Unpremultiply(uint32_t channel, uint32_t alpha)
{
    return alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (channel * 255 + alpha / 2) / alpha));
}

} // namespace

bool WritePngFile(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = "cannot write " + path + ": " + why;
        }
        return false;
    };
    if (!IsValidBitmapBuffer(&buffer)) {
        return fail("invalid pixel buffer");
    }
    const bool alpha = buffer.nFormat == kBitmapFormatAlpha;
    const size_t channels = alpha ? 4 : 3;
    const size_t width = static_cast<size_t>(buffer.nWidth);
    // The row table points into this vector, so it must not be resized, and both must live until
    // WriteRows returns.
    std::vector<uint8_t> pixels(width * channels * static_cast<size_t>(buffer.nHeight));
    std::vector<png_bytep> rows(static_cast<size_t>(buffer.nHeight));
    for (size_t y = 0; y < rows.size(); ++y) {
        const uint8_t* src = buffer.pData + y * static_cast<size_t>(buffer.nStride);
        uint8_t* dst = pixels.data() + y * width * channels;
        rows[y] = dst;
        for (size_t x = 0; x < width; ++x, src += 4, dst += channels) {
            uint32_t word;
            // memcpy reads the word without asking for an aligned address.
            std::memcpy(&word, src, 4);
            const uint32_t a = word >> 24;
            const uint32_t r = (word >> 16) & 0xFF;
            const uint32_t g = (word >> 8) & 0xFF;
            const uint32_t b = word & 0xFF;
            if (alpha) {
                dst[0] = Unpremultiply(r, a);
                dst[1] = Unpremultiply(g, a);
                dst[2] = Unpremultiply(b, a);
                dst[3] = static_cast<uint8_t>(a);
            } else {
                dst[0] = static_cast<uint8_t>(r);
                dst[1] = static_cast<uint8_t>(g);
                dst[2] = static_cast<uint8_t>(b);
            }
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(std::strerror(errno));
    }
    // Only a regular file that could not be finished is removed again, never
    // whatever else the path names.
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    PngFailure failure{};
    if (!WriteRows(file, buffer.nWidth, buffer.nHeight, alpha, rows.data(), &failure)) {
        // Closed before the removal, as WriteRows leaves the file open on failure.
        std::fclose(file);
        if (regular) {
            std::remove(path.c_str());
        }
        return fail(failure.message);
    }
    // Buffered bytes may meet a full disk only now, after libpng has reported success.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Saved at once because fclose may change errno.
    const int flushError = errno;
    // fclose is the left operand so that it runs even when the flush failed.
    if (std::fclose(file) != 0 || !flushed) {
        const int closeError = errno;
        if (regular) {
            std::remove(path.c_str());
        }
        // Reports the earlier failure: the flush's error if there was one, else that of closing,
        // which was saved before remove could overwrite it.
        return fail(std::strerror(flushed ? closeError : flushError));
    }
    return true;
}
