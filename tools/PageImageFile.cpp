#include "tools/PageImageFile.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/PngFile.h"

namespace {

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
        const uint8_t* in = buffer.pData + static_cast<size_t>(y) * static_cast<size_t>(buffer.nStride);
        for (int x = 0; x < buffer.nWidth; ++x) {
            const uint8_t b = in[4 * x];
            const uint8_t g = in[4 * x + 1];
            const uint8_t r = in[4 * x + 2];
            if (grey) {
                row[static_cast<size_t>(x)] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
            } else {
                row[3 * static_cast<size_t>(x)] = r;
                row[3 * static_cast<size_t>(x) + 1] = g;
                row[3 * static_cast<size_t>(x) + 2] = b;
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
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
