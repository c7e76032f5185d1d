/*
 * Loads pictures and measures how alike two of them are. Grey pictures come from ReadPgm or GreyOf
 * and go to ComparePages, which forgives small differences by blurring and by widening the ink;
 * colour pictures come from ColourOf or ReadPngPicture and go to CompareColours, which compares
 * pixel by pixel without blurring. MatchesSnapshot ties the colour half together: it reads the
 * stored PNG and compares, or rewrites it when the environment asks for that.
 */
#include "support/render/PageCompare.h"

#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/PNGImageEncoder.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Grey levels further apart than this after blurring disagree.
constexpr int kTolerance = 48;
// Darker than this (after widening) is ink.
constexpr int kInk = 160;

// The 3 x 3 box mean, edges repeated.
std::vector<int> Blur(const GreyPicture& p, int width, int height)
{
    // width and height may be smaller than the picture's own; At still steps by the picture's
    // width, so cut-off columns are left out without shifting the rows.
    std::vector<int> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += p.At(std::clamp(x + dx, 0, width - 1), std::clamp(y + dy, 0, height - 1));
            // Adding 4 rounds to the nearest level: a sum of 1003 gives 111 and 1004 gives 112,
            // where plain division would give 111 for both.
            out[static_cast<size_t>(y) * width + x] = (sum + 4) / 9;
        }
    return out;
}

// The darkest pixel of each 3 x 3 box is ink.
std::vector<bool> Ink(const GreyPicture& p, int width, int height)
{
    std::vector<bool> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Starts at white, and neighbours outside the area are skipped. One pixel of grey 159
            // thus makes its whole 3 x 3 surroundings ink, while one of 160 does not.
            int darkest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx >= 0 && yy >= 0 && xx < width && yy < height)
                        darkest = std::min<int>(darkest, p.At(xx, yy));
                }
            out[static_cast<size_t>(y) * width + x] = darkest < kInk;
        }
    return out;
}

// Skips white space and comments of a PNM header.
int HeaderNumber(const std::string& bytes, size_t& at)
{
    while (at < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n')
                ++at;
        else
            ++at;
    }
    // at is left on the first byte after the digits. Without a digit the value stays 0, which
    // ReadPgm rejects for each of its three numbers.
    int value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9')
        value = value * 10 + (bytes[at++] - '0');
    return value;
}

} // namespace

bool ReadPgm(const std::string& path, GreyPicture& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5')
        return false;
    size_t at = 2;
    out.width = HeaderNumber(bytes, at);
    out.height = HeaderNumber(bytes, at);
    const int maximum = HeaderNumber(bytes, at);
    // Exactly one white space byte ends the header. Skipping more would swallow pixels whose grey
    // happens to be 10 or 32.
    ++at;
    const size_t size = static_cast<size_t>(out.width) * out.height;
    // Too few pixel bytes fail the read; bytes after the last pixel are ignored.
    if (maximum != 255 || out.width <= 0 || out.height <= 0 || bytes.size() < at + size)
        return false;
    out.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

GreyPicture GreyOf(const uint32_t* pixels, int width, int height)
{
    GreyPicture out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 1000 and the 500 rounds: white gives 255, and pure red (255 * 299
        // + 500) / 1000 = 76. Alpha is not used.
        out.pixels[i] = static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
    }
    return out;
}

PageAgreement ComparePages(const GreyPicture& ours, const GreyPicture& reference)
{
    PageAgreement result;
    // Sizes too far apart leave both scores at 0. With equal heights, widths 612 and 614 are
    // compared over 612 columns, while 612 and 615 score 0.
    if (std::abs(ours.width - reference.width) > 2 || std::abs(ours.height - reference.height) > 2)
        return result;
    const int width = std::min(ours.width, reference.width);
    const int height = std::min(ours.height, reference.height);
    const std::vector<int> a = Blur(ours, width, height);
    const std::vector<int> b = Blur(reference, width, height);
    size_t agreeing = 0;
    for (size_t i = 0; i < a.size(); ++i)
        agreeing += std::abs(a[i] - b[i]) <= kTolerance;
    result.agree = a.empty() ? 0 : static_cast<double>(agreeing) / static_cast<double>(a.size());
    const std::vector<bool> inkA = Ink(ours, width, height);
    const std::vector<bool> inkB = Ink(reference, width, height);
    size_t both = 0;
    size_t either = 0;
    for (size_t i = 0; i < inkA.size(); ++i) {
        both += inkA[i] && inkB[i];
        either += inkA[i] || inkB[i];
    }
    // Two pages without ink count as full overlap instead of dividing by zero. With 80 pixels
    // inked in both and 100 in either, the score is 0.8.
    result.inkIou = either == 0 ? 1.0 : static_cast<double>(both) / static_cast<double>(either);
    return result;
}

ColourPicture ColourOf(const uint8_t* pixels, int width, int height, int stride)
{
    ColourPicture out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<size_t>(width) * height);
    // Rows are copied one at a time because stride may exceed width * 4; the padding at the end of
    // a row is dropped.
    for (int y = 0; y < height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    return out;
}

ColourAgreement CompareColours(const ColourPicture& ours, const ColourPicture& reference, int tolerance)
{
    ColourAgreement result;
    // Two empty pictures also end here, which keeps the division below from having a zero divisor.
    if (ours.width != reference.width || ours.height != reference.height || ours.pixels.empty()) {
        result.largestDifference = 255;
        return result;
    }
    size_t agreeing = 0;
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        // A pixel is judged by its worst channel, alpha included: differences of 3, 0, 30 and 0
        // give 30, which fails a tolerance of 24.
        int worst = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = (ours.pixels[i] >> shift) & 0xFF, b = (reference.pixels[i] >> shift) & 0xFF;
            worst = std::max(worst, std::abs(a - b));
        }
        agreeing += worst <= tolerance;
        result.largestDifference = std::max(result.largestDifference, worst);
    }
    result.agree = static_cast<double>(agreeing) / static_cast<double>(ours.pixels.size());
    return result;
}

bool ReadPngPicture(const std::string& path, ColourPicture& out)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
        return false;
    auto* stream = new CMemoryImageStream(bytes.data(), bytes.size());
    CImageStreamRef hold(stream);
    CRasterBitmap bitmap;
    // ColourOf copies four bytes per pixel, so a bitmap in another format is refused rather than
    // misread.
    if (!DecodeImageStream(stream, &bitmap, CImageDecoder::kDecodePixels) ||
        bitmap.Format() != RasterFormat::kARGB32)
        return false;
    out = ColourOf(bitmap.Pixels(), bitmap.Width(), bitmap.Height(), bitmap.Stride());
    return true;
}

bool WritePngPicture(const std::string& path, const ColourPicture& picture)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    auto write = [](void* context, const uint8_t* bytes, size_t size) {
        return std::fwrite(bytes, 1, size, static_cast<std::FILE*>(context)) == size;
    };
    const bool written = EncodePNG(reinterpret_cast<const uint8_t*>(picture.pixels.data()), picture.width,
                                   picture.height, picture.width * 4, true, write, file, nullptr);
    // fclose comes first so that the file is closed even when encoding failed; it also flushes
    // buffered bytes, so its failure counts as a failed write.
    return std::fclose(file) == 0 && written;
}

::testing::AssertionResult MatchesSnapshot(const ColourPicture& picture, const std::string& path, int tolerance,
                                           double minimumAgree)
{
    // Only the exact value 1 switches to rewriting, and then nothing is compared: success means
    // the file was written.
    const char* update = std::getenv("ORVIA_UPDATE_SNAPSHOTS");
    if (update != nullptr && std::string(update) == "1") {
        if (!WritePngPicture(path, picture))
            return ::testing::AssertionFailure() << "cannot write the snapshot " << path;
        return ::testing::AssertionSuccess() << "snapshot " << path << " rewritten";
    }
    ColourPicture reference;
    if (!ReadPngPicture(path, reference))
        return ::testing::AssertionFailure() << "no snapshot " << path << " (ORVIA_UPDATE_SNAPSHOTS=1 makes it)";
    if (reference.width != picture.width || reference.height != picture.height)
        return ::testing::AssertionFailure() << "the snapshot " << path << " is " << reference.width << "x"
                                             << reference.height << ", the picture " << picture.width << "x"
                                             << picture.height;
    const ColourAgreement agreement = CompareColours(picture, reference, tolerance);
    // The limit itself passes: at 0.995, a picture of 20000 pixels may have 100 that differ by
    // more than the tolerance.
    if (agreement.agree < minimumAgree)
        return ::testing::AssertionFailure() << "only " << agreement.agree << " of the pixels match " << path
                                             << " (largest difference " << agreement.largestDifference << ")";
    return ::testing::AssertionSuccess();
}
