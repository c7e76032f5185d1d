/*
 * Picks an image format from the end of the path and writes the pixel buffer in it. The two PNM
 * forms are written here, a text header and then one converted row at a time; other names go to
 * WritePngFile. A failure comes back as false, with a message if the caller passed a string for
 * it.
 */
#include "tools/PageImageFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/PngFile.h"

namespace {

// The size test comes first because the subtraction would wrap for a text shorter than the tail.
// Case counts: "a.PPM" does not match ".ppm" and becomes a PNG.
bool EndsWith(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

// The pixels are opaque, blue, green, red, alpha in memory; grey is the
// luma of the three.
bool WritePnm(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, bool grey, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(file, "%s\n%d %d\n255\n", grey ? "P5" : "P6", buffer.nWidth, buffer.nHeight);
    const size_t channels = grey ? 1 : 3;
    std::vector<uint8_t> row(static_cast<size_t>(buffer.nWidth) * channels);
    bool ok = true;
    for (int y = 0; y < buffer.nHeight && ok; ++y) {
        // Rows are found by the stride in bytes, which may exceed width times 4; the file's rows
        // carry no padding.
        const auto* __restrict in = reinterpret_cast<const uint32_t*>(
            buffer.pData + static_cast<size_t>(y) * static_cast<size_t>(buffer.nStride));
        uint8_t* __restrict out = row.data();
        if (grey) {
            for (int x = 0; x < buffer.nWidth; ++x) {
                const uint32_t pixel = in[x];
                // The luma weights 0.299, 0.587 and 0.114 in 16-bit fixed point.
                out[x] = static_cast<uint8_t>(
                    (((pixel >> 16) & 0xFF) * 19595 + ((pixel >> 8) & 0xFF) * 38470 + (pixel & 0xFF) * 7471 + 32768) >>
                    16);
            }
        } else {
            for (int x = 0; x < buffer.nWidth; ++x) {
                const uint32_t pixel = in[x];
                out[3 * x] = static_cast<uint8_t>(pixel >> 16);
                out[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
                out[3 * x + 2] = static_cast<uint8_t>(pixel);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    // fclose stands first so that the file is closed even after a failed write, and so that an
    // error in flushing the last buffered bytes counts too.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::remove(path.c_str());
        if (error != nullptr)
            *error = "cannot write " + path;
    }
    return ok;
}

} // namespace

bool WritePageImage(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error)
{
    if (EndsWith(path, ".ppm"))
        return WritePnm(buffer, path, false, error);
    if (EndsWith(path, ".pgm"))
        return WritePnm(buffer, path, true, error);
    return WritePngFile(buffer, path, error);
}
