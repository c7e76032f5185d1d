/*
 * Checks that a bitmap held in memory as header, colour table and rows reads as one BMP file, and
 * that a plain memory block reads as a stream. One test compares computed offsets and sizes;
 * another reads the bytes, then decodes the same stream to pixels. Each stream is made with new
 * and given up through Release.
 */
#include "Engine/Render/Image/DIBFileStream.h"
#include "Engine/Render/Image/ImageDecoder.h"
#include "Engine/Render/Image/MemoryImageStream.h"
#include "Engine/Render/Image/RasterBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

DIBInfoHeader Header(int width, int height, int bits, uint32_t colorsUsed = 0)
{
    DIBInfoHeader h{};
    h.size = 40;
    h.width = width;
    h.height = height;
    h.planes = 1;
    h.bitCount = static_cast<uint16_t>(bits);
    h.colorsUsed = colorsUsed;
    return h;
}

} // namespace

TEST(DIBFileStreamTest, LayoutFollowsTheHeader)
{
    struct Case {
        DIBInfoHeader header;
        uint64_t offset, size;
    } cases[] = {
        {Header(4, 2, 8), 1078, 1078 + 8}, // 256 implied colours
        {Header(4, 2, 8, 16), 54 + 64, 54 + 64 + 8},
        {Header(4, 2, 24), 54, 54 + 24},
        {Header(3, -2, 24), 54, 78}, // rows of 12 bytes, height taken absolute
        {Header(9, 1, 1), 62, 66},
        {Header(2, 2, 8, 100000), 54 + 1024, 54 + 1024 + 8}, // the table never exceeds 256 entries
    };
    // The offset is 14 + 40 bytes of headers plus 4 per table entry, and rows are padded to 4
    // bytes: 9 pixels of 1 bit give 54 + 2 * 4 = 62, plus one 4-byte row, 66.
    for (const Case& c : cases) {
        CDIBFileStream* stream = new CDIBFileStream(&c.header, nullptr);
        EXPECT_EQ(stream->PixelOffset(), c.offset) << c.header.bitCount;
        EXPECT_EQ(stream->FileSize(), c.size) << c.header.bitCount;
        EXPECT_EQ(stream->GetLength(), c.size);
        stream->Release();
    }
}

TEST(DIBFileStreamTest, ReadsHeaderTableAndBitsAsOneFile)
{
    // A 2 x 2 8-bit DIB with a two-entry table, in one block: header, table.
    struct {
        DIBInfoHeader header;
        // Must follow the header without a gap, as the 48-byte comparison below spans both.
        uint32_t table[2];
    } dib = {Header(2, 2, 8, 2), {0x00FF0000, 0x000000FF}};
    uint8_t bits[8] = {0, 1, 0, 0, 1, 0, 0, 0}; // bottom row red, blue; top row blue, red
    CDIBFileStream* stream = new CDIBFileStream(&dib.header, bits);
    std::vector<uint8_t> file(stream->GetLength() + 10);
    ASSERT_TRUE(stream->Rewind());
    // Read in odd pieces across the three parts.
    size_t got = 0;
    // The reads end at 5, 25, 58 and 70, crossing the part boundaries at 14, 54 and 62; the last
    // gets only 12 bytes.
    for (size_t piece : {5, 20, 33, 100})
        got += stream->Read(file.data() + got, piece);
    EXPECT_EQ(got, 54 + 8 + 8u);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(file[2], 70);
    EXPECT_EQ(file[10], 62);
    EXPECT_EQ(0, std::memcmp(&file[14], &dib, 48));
    EXPECT_EQ(0, std::memcmp(&file[62], bits, 8));

    CRasterBitmap bitmap;
    // The reads above left the stream at its end, so decoding also depends on a rewind.
    ASSERT_TRUE(DecodeImageStream(stream, &bitmap, CImageDecoder::kDecodePixels));
    EXPECT_EQ(bitmap.PixelAt(0, 0), 0xFF0000FFu);
    EXPECT_EQ(bitmap.PixelAt(1, 0), 0xFFFF0000u);
    EXPECT_EQ(bitmap.PixelAt(0, 1), 0xFFFF0000u);
    stream->Release();
}

TEST(MemoryImageStreamTest, ReadSkipAndRemaining)
{
    const char data[] = "0123456789";
    CMemoryImageStream* stream = new CMemoryImageStream(data, 10);
    char buf[8] = {};
    EXPECT_EQ(stream->Read(nullptr, 0), 10u);
    EXPECT_EQ(stream->Read(buf, 3), 3u);
    EXPECT_EQ(stream->Read(nullptr, 0), 7u); // what remains
    EXPECT_EQ(stream->Skip(5), 5u);
    // Three read and five skipped leave two of the ten bytes, so the read comes back short.
    EXPECT_EQ(stream->Read(buf, 8), 2u);
    EXPECT_EQ(0, std::memcmp(buf, "89", 2));
    EXPECT_EQ(stream->Skip(4), 0u);
    EXPECT_TRUE(stream->Rewind());
    EXPECT_EQ(stream->Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '0');
    stream->Release();

    // A null block counts as empty whatever length is given.
    CMemoryImageStream* empty = new CMemoryImageStream(nullptr, 5);
    EXPECT_FALSE(empty->Rewind());
    EXPECT_EQ(empty->Read(buf, 4), 0u);
    empty->Release();
}

}  // namespace ORVIA_UNITY_ID
