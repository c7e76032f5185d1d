/*
 * Writes bitmaps and ready-made image bytes to files, then checks what is on disk: the decoded
 * pixels, the exact bytes, or that no file is there. ReadRgba decodes through libpng, so the
 * writer is checked by a separate reader. Writes that break off halfway are provoked with a file
 * size limit in a child process, which reports through its exit status.
 */
#include "tools/common/PngFile.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "support/common/ScratchFolder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// The file decoded as plain RGBA bytes; empty when it does not decode.
std::vector<uint8_t> ReadRgba(const std::string& path, png_uint_32* width, png_uint_32* height)
{
    // libpng's simplified API wants the struct zeroed and the version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return {};
    }
    // Set after the header is read and before the size is taken, because PNG_IMAGE_SIZE depends on
    // it: 3 by 2 pixels at 4 bytes give 24. libpng converts to this format whatever the file
    // holds.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        return {};
    }
    *width = image.width;
    *height = image.height;
    return rgba;
}

TEST(PngFile, PixelsSurviveTheRoundTrip)
{
    ScratchFolder folder;
    // Plain colour is the premultiplied one times 255 / alpha, rounded. In 0x80402010 alpha is
    // 128, so red 64 becomes 127.5 and reads back as 128 (0x80). Zero alpha must give zeros, not a
    // division by zero.
    const struct Case {
        int format;
        uint32_t pixel;      // premultiplied, as the devices leave it
        uint8_t expected[4]; // plain RGBA read back
    } cases[] = {
        {kBitmapFormatOpaque, 0xFF204060, {0x20, 0x40, 0x60, 0xFF}},
        {kBitmapFormatOpaque, 0x80102030, {0x10, 0x20, 0x30, 0xFF}}, // alpha ignored on opaque pages
        {kBitmapFormatAlpha, 0x80402010, {0x80, 0x40, 0x20, 0x80}},
        {kBitmapFormatAlpha, 0x00000000, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        PixelTarget target(3, 2, 0xFFFFFFFF, c.format);
        target.pixels[4] = c.pixel; // column 1 of row 1
        const std::string path = folder.Join("page.png");
        std::string error;
        ASSERT_TRUE(WritePngFile(target.buffer, path, &error)) << error;
        png_uint_32 width = 0;
        png_uint_32 height = 0;
        const std::vector<uint8_t> rgba = ReadRgba(path, &width, &height);
        // Also catches a file that did not decode, whose empty vector would make the iterators
        // below invalid.
        ASSERT_EQ(rgba.size(), 3u * 2u * 4u);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);
        // Pixel 4 at 4 bytes each starts at byte 16.
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 16, rgba.begin() + 20),
                  std::vector<uint8_t>(c.expected, c.expected + 4))
            << std::hex << c.pixel;
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    }
}

TEST(PngFile, UnwritablePlacesAreReported)
{
    ScratchFolder folder;
    PixelTarget target(2, 2);
    std::string error;
    const std::string missingFolder = folder.Join("no/such/folder/page.png");
    EXPECT_FALSE(WritePngFile(target.buffer, missingFolder, &error));
    EXPECT_EQ(error, "cannot write " + missingFolder + ": No such file or directory");

    struct stat info {};
    PixelTarget empty(2, 2);
    // Only the width is spoiled; the write must be refused without leaving an empty file.
    empty.buffer.nWidth = 0;
    EXPECT_FALSE(WritePngFile(empty.buffer, folder.Join("empty.png"), &error));
    EXPECT_NE(stat(folder.Join("empty.png").c_str(), &info), 0);
}

// Writes a noisy page (it does not compress below the limit) under a file
// size limit and exits 0 when the write failed and left no file behind.
[[noreturn]] void WriteBeyondSizeLimit(const std::string& path)
{
    PixelTarget target(200, 200);
    uint32_t seed = 1;
    // 40000 pixels of pseudo-random colour stay far above 4096 bytes even when compressed. Alpha
    // is forced to 0xFF.
    for (uint32_t& p : target.pixels) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000 | (seed >> 8);
    }
    // By default this signal ends the process at the limit; ignored, it lets the write fail with
    // an error the writer can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = WritePngFile(target.buffer, path, &error);
    struct stat info {};
    const bool left = stat(path.c_str(), &info) == 0;
    // rfind with position 0 tests for a prefix, so the system's reason after the path is left
    // open.
    std::exit(!written && !left && error.rfind("cannot write " + path, 0) == 0 ? 0 : 1);
}

TEST(PngFile, AFileThatCannotBeFinishedIsRemoved)
{
    ScratchFolder folder;
    // EXPECT_EXIT runs the call in a child process, so the lowered limit and the ignored signal do
    // not reach the other tests.
    EXPECT_EXIT(WriteBeyondSizeLimit(folder.Join("cut.png")), ::testing::ExitedWithCode(0), "");
}

// An encoded image written as it is: the same bytes back, a file replaced
// whole, the failures named; a write cut short leaves no file.
TEST(PngFile, EncodedImagesAreWrittenAsGiven)
{
    ScratchFolder folder;
    const std::string path = folder.Join("shot.png");
    // Much longer than the second image, so bytes left over from it would show in the read below.
    const std::string first(70000, 'a');
    const std::string second = "\x89PNG short";
    std::string error;
    ASSERT_TRUE(WriteImageFile(path, first.data(), first.size(), &error)) << error;
    ASSERT_TRUE(WriteImageFile(path, second.data(), second.size(), &error)) << error;
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // The buffer has room for more than the 10 bytes expected; resizing to the count read exposes
    // a file that is too long.
    std::string back(100, '\0');
    back.resize(std::fread(back.data(), 1, back.size(), file));
    std::fclose(file);
    EXPECT_EQ(back, second);

    const struct {
        std::string path;
        const char* why;
    } failures[] = {{folder.Join("no/such/folder/shot.png"), "No such file or directory"},
                    {folder.Path(), "Is a directory"}};
    for (const auto& c : failures) {
        EXPECT_FALSE(WriteImageFile(c.path, first.data(), first.size(), &error)) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path + ": " + c.why);
    }
}

[[noreturn]] void WriteBytesBeyondSizeLimit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    // No noise is needed here, as these bytes are written without compression.
    const std::string bytes(100000, 'x');
    std::string error;
    const bool written = WriteImageFile(path, bytes.data(), bytes.size(), &error);
    struct stat info {};
    const bool left = stat(path.c_str(), &info) == 0;
    std::exit(!written && !left && error.rfind("cannot write " + path, 0) == 0 ? 0 : 1);
}

TEST(PngFile, AnEncodedImageThatCannotBeFinishedIsRemoved)
{
    ScratchFolder folder;
    EXPECT_EXIT(WriteBytesBeyondSizeLimit(folder.Join("cut.png")), ::testing::ExitedWithCode(0), "");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
