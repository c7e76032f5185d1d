/*
 * Writes image bytes to a named file through stdio, either encoding a pixel buffer on the way or
 * taking bytes already encoded. Both writers count the flush and the close as part of success,
 * because buffered bytes may fail only then. On failure they remove a regular file and hand back a
 * message with the path and the reason.
 */
#include "tools/common/PngFile.h"

#include "Engine/Render/Image/PNGImageEncoder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace {

bool WriteToFile(void* context, const uint8_t* bytes, size_t size)
{
    return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(context)) == size;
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
    // Checked before the open, because mode "wb" empties an existing file at once: an invalid
    // buffer leaves the old file as it was.
    if (!IsValidBitmapBuffer(&buffer)) {
        return fail("invalid pixel buffer");
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(std::strerror(errno));
    }
    // Only a regular file that could not be finished is removed again, never
    // whatever else the path names.
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    std::string why;
    if (!EncodePNG(buffer.pData, buffer.nWidth, buffer.nHeight, buffer.nStride, buffer.nFormat == kBitmapFormatAlpha,
                   WriteToFile, file, &why)) {
        std::fclose(file);
        if (regular) {
            std::remove(path.c_str());
        }
        return fail(why);
    }
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    // Saved before fclose, which may set errno itself. If the flush failed, its error is the one
    // reported; the close's error counts only when the flush went well.
    const int flushError = errno;
    if (std::fclose(file) != 0 || !flushed) {
        const int closeError = errno;
        if (regular) {
            std::remove(path.c_str());
        }
        return fail(std::strerror(flushed ? closeError : flushError));
    }
    return true;
}

bool WriteImageFile(const std::string& path, const void* bytes, size_t size, std::string* error)
{
    auto fail = [&](int code) {
        if (error != nullptr) {
            *error = "cannot write " + path + ": " + std::strerror(code);
        }
        return false;
    };
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(errno);
    }
    struct stat info {};
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    // The tests stop at the first failure, so errno is read right after the call that failed.
    const bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0 && !std::ferror(file);
    const int writeError = errno;
    if (std::fclose(file) != 0 || !written) {
        const int closeError = errno;
        if (regular) {
            std::remove(path.c_str());
        }
        return fail(written ? closeError : writeError);
    }
    return true;
}
