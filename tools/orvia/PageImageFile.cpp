#include "tools/orvia/PageImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "tools/common/PngFile.h"

namespace {

bool EndsWith(const std::string& text, const char* tail)
{
    const size_t length = std::strlen(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

constexpr size_t kWriteBlock = size_t(128) << 10;

uint8_t Luma(const uint8_t* pixel)
{
    // The weights 0.299, 0.587 and 0.114 in 16-bit fixed point; they add up
    // to 65536.
    return static_cast<uint8_t>((pixel[2] * 19595u + pixel[1] * 38470u + pixel[0] * 7471u + 32768u) >> 16);
}

// GreyRow; whiten: also turn every pixel of the row opaque white once its
// grey is taken, writing only the groups that were not white.
template <bool whiten>
void GreyRowOf(uint8_t* pixels, int width, uint8_t* out)
{
    int x = 0;
#if defined(__SSE2__)
    // Pages are mostly grey (text, rules, white): sixteen pixels at a time
    // whose three colours agree are their blue byte. White, the most common
    // group by far, is found with a few instructions and written as it is.
    // Any other group goes pixel by pixel.
    // The group's four vectors stay in registers: kept in an array, they went
    // through the stack, and the white test cost twice its loads.
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const __m128i low8 = _mm_set1_epi32(0xFF);
    const __m128i ones = _mm_set1_epi32(-1);
    // Blue against green and green against red, both at once.
    const auto disagree = [low16](__m128i p) { return _mm_and_si128(_mm_xor_si128(p, _mm_srli_epi32(p, 8)), low16); };
    for (; x + 16 <= width; x += 16) {
        uint8_t* at = pixels + static_cast<size_t>(x) * 4;
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        const __m128i p2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32));
        const __m128i p3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 48));
        const __m128i all = _mm_and_si128(_mm_and_si128(p0, p1), _mm_and_si128(p2, p3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(all, ones)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), ones);
            continue;
        }
        const __m128i differ =
            _mm_or_si128(_mm_or_si128(disagree(p0), disagree(p1)), _mm_or_si128(disagree(p2), disagree(p3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF) {
            const __m128i lo = _mm_packs_epi32(_mm_and_si128(p0, low8), _mm_and_si128(p1, low8));
            const __m128i hi = _mm_packs_epi32(_mm_and_si128(p2, low8), _mm_and_si128(p3, low8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
        } else {
            for (int i = 0; i < 16; ++i)
                out[x + i] = Luma(at + 4 * i);
        }
        if constexpr (whiten) {
            for (int i = 0; i < 4; ++i)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16 * i), ones);
        }
    }
#endif
    for (; x < width; ++x) {
        uint8_t* at = pixels + static_cast<size_t>(x) * 4;
        out[x] = Luma(at);
        if constexpr (whiten)
            std::memset(at, 0xFF, 4);
    }
}

} // namespace

void GreyRow(const uint8_t* pixels, int width, uint8_t* out)
{
    // Only the whitening form writes to the pixels.
    GreyRowOf<false>(const_cast<uint8_t*>(pixels), width, out);
}

void GreyRowWhitening(uint8_t* pixels, int width, uint8_t* out) { GreyRowOf<true>(pixels, width, out); }

namespace {

// The pixels are opaque, blue, green, red, alpha in memory; grey is the
// luma of the three. whiten: a grey file leaves the pixels opaque white.
bool WritePnm(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, bool grey, bool whiten, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        if (error != nullptr)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fprintf(file, "%s\n%d %d\n255\n", grey ? "P5" : "P6", buffer.nWidth, buffer.nHeight);
    // Rows are converted into a block kept from page to page and go out a
    // block at a time: a system call per few rows, or a fresh block per
    // page, cost more than the conversion.
    const size_t channels = grey ? 1 : 3;
    const size_t rowBytes = static_cast<size_t>(buffer.nWidth) * channels;
    const size_t rowsPerBlock = std::max<size_t>(1, kWriteBlock / std::max<size_t>(1, rowBytes));
    thread_local std::vector<uint8_t> block;
    block.resize(std::max(block.size(), rowsPerBlock * rowBytes));
    bool ok = true;
    size_t filled = 0;
    // A page without columns has nothing past its header.
    for (int y = 0; rowBytes != 0 && y < buffer.nHeight && ok; ++y) {
        uint8_t* pixels = buffer.pData + static_cast<size_t>(y) * static_cast<size_t>(buffer.nStride);
        uint8_t* __restrict out = block.data() + filled * rowBytes;
        if (grey && whiten) {
            GreyRowWhitening(pixels, buffer.nWidth, out);
        } else if (grey) {
            GreyRow(pixels, buffer.nWidth, out);
        } else {
            const auto* __restrict in = reinterpret_cast<const uint32_t*>(pixels);
            for (int x = 0; x < buffer.nWidth; ++x) {
                const uint32_t pixel = in[x];
                out[3 * x] = static_cast<uint8_t>(pixel >> 16);
                out[3 * x + 1] = static_cast<uint8_t>(pixel >> 8);
                out[3 * x + 2] = static_cast<uint8_t>(pixel);
            }
        }
        if (++filled == rowsPerBlock || y + 1 == buffer.nHeight) {
            ok = std::fwrite(block.data(), 1, filled * rowBytes, file) == filled * rowBytes;
            filled = 0;
        }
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

bool WritePageImage(const __EK_BITMAPBUFFER_DEV& buffer, const std::string& path, std::string* error, bool* whitened)
{
    if (whitened != nullptr)
        *whitened = false;
    if (EndsWith(path, ".ppm"))
        return WritePnm(buffer, path, false, false, error);
    if (EndsWith(path, ".pgm")) {
        // Rows whitened before a failed write leave a page half white: it is
        // not reported white either way.
        const bool ok = WritePnm(buffer, path, true, whitened != nullptr, error);
        if (whitened != nullptr)
            *whitened = ok && buffer.nStride == buffer.nWidth * 4;
        return ok;
    }
    return WritePngFile(buffer, path, error);
}
