/*
 * Checks how a CDPKImageBitReader turns a stream's packed samples into rows of one byte per
 * sample. The tests put bytes into a memory stream whose type decides how the reader fetches them:
 * raw data a byte at a time, decode stages by whole rows, with the stream's call counters telling
 * the two apart. One reader hands out rows in sequence, so the order of calls matters, and what a
 * row that runs out of data yields depends on the fetching and the depth.
 */
#include "Engine/PDF/Image/ImageBitReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "Engine/PDF/Filter/DecodeStages.h"
#include "support/bytes/CodecIo.h"
#include "support/pdf/PdfMemoryStream.h"

namespace ORVIA_UNITY_ID {

namespace {

// The stream deletes itself on its last Release.
struct StreamHolder {
    explicit StreamHolder(std::vector<uint8_t> data, int type = kDPKStreamWindow)
        : stream(new CPdfMemoryStream(std::move(data), type))
    {
        // This reference is given back in the destructor. The tests declare the holder before the
        // reader, so the reader is destroyed first and the stream is still alive for it and for
        // the counter checks.
        stream->AddRef();
    }
    ~StreamHolder() { stream->Release(); }
    CPdfMemoryStream* stream;
};

// The buffer starts as 0xAA, so a byte the reader leaves unwritten shows up in the comparison
// instead of passing as zero. A failed read is recorded, but the buffer is still returned.
std::vector<uint8_t> ReadOneRow(CDPKImageBitReader& reader, int32_t n)
{
    std::vector<uint8_t> out(static_cast<size_t>(n), 0xAA);
    EXPECT_EQ(reader.ReadBytes(out.data(), n), 1);
    return out;
}

struct UnpackCase {
    const char* name;
    int32_t width;
    int32_t components;
    int32_t bits;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> unpacked;
};

TEST(ImageBitReader, UnpacksEveryDepth)
{
    const UnpackCase cases[] = {
        // Width 10: the row size rounds to 16 and the spare bits of the
        // second byte land in the tail.
        {"1 bit", 10, 1, 1, {0xA5, 0xC3}, {1, 0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 1, 1}},
        {"2 bits", 5, 1, 2, {0x1B, 0xC0}, {0, 1, 2, 3, 3}},
        {"4 bits", 3, 1, 4, {0x1F, 0x70}, {1, 15, 7}},
        {"8 bits", 2, 2, 8, {9, 8, 7, 6}, {9, 8, 7, 6}},
        {"16 bits keeps the high byte", 2, 1, 16, {0x12, 0x34, 0xFE, 0x01}, {0x12, 0xFE}},
    };
    for (const UnpackCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamHolder data(c.packed);
        CDPKImageBitReader reader(data.stream, c.width, c.components, c.bits);
        ASSERT_TRUE(reader.IsValid());
        // The row size counts unpacked bytes, the packed size stream bytes: five 2-bit samples
        // fill 10 bits, so 2 bytes packed and 5 unpacked. There 0x1B is 00 01 10 11 and gives 0 1
        // 2 3.
        EXPECT_EQ(reader.GetRowSize(), static_cast<int32_t>(c.unpacked.size()));
        EXPECT_EQ(reader.GetPackedRowBytes(), static_cast<int32_t>(c.packed.size()));
        EXPECT_EQ(ReadOneRow(reader, reader.GetRowSize()), c.unpacked);
    }
}

TEST(ImageBitReader, ConsecutiveCallsReadConsecutiveRows)
{
    StreamHolder data({0x12, 0x34, 0x56, 0x78});
    CDPKImageBitReader reader(data.stream, 4, 1, 4);
    EXPECT_EQ(ReadOneRow(reader, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(ReadOneRow(reader, 4), (std::vector<uint8_t>{5, 6, 7, 8}));
}

TEST(ImageBitReader, ReadBytesCopiesNoMoreThanAsked)
{
    StreamHolder data({1, 2, 3, 4});
    CDPKImageBitReader reader(data.stream, 4, 1, 8);
    std::vector<uint8_t> out(4, 0xAA);
    EXPECT_EQ(reader.ReadBytes(out.data(), 2), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 0xAA, 0xAA}));
    EXPECT_EQ(reader.ReadBytes(nullptr, 4), 0);
}

TEST(ImageBitReader, ReadRowHandsOutThePackedRow)
{
    StreamHolder data({0xF0, 0x0F, 0x55});
    // Ten samples of 2 bits are 20 bits, so a packed row takes 3 bytes.
    CDPKImageBitReader reader(data.stream, 10, 1, 2);
    std::vector<uint8_t> packed(3);
    EXPECT_EQ(reader.ReadRow(packed.data()), 1);
    EXPECT_EQ(packed, (std::vector<uint8_t>{0xF0, 0x0F, 0x55}));
    EXPECT_EQ(reader.ReadRow(nullptr), 0);
}

TEST(ImageBitReader, ShortRawDataReadsAsFF)
{
    StreamHolder data({0x11}, kDPKStreamInlineImage);
    CDPKImageBitReader reader(data.stream, 3, 1, 8);
    EXPECT_EQ(ReadOneRow(reader, 3), (std::vector<uint8_t>{0x11, 0xFF, 0xFF}));
    EXPECT_EQ(data.stream->readCalls, 0);
}

TEST(ImageBitReader, DecodeStagesAreReadWholeRowsAndShortEightBitRowsFail)
{
    StreamHolder data({1, 2, 3, 4, 5}, kDPKStreamDCT);
    CDPKImageBitReader reader(data.stream, 3, 1, 8);
    // The first row takes three of the five bytes. Two are left for the second, and an incomplete
    // 8-bit row makes ReadBytes return 0.
    EXPECT_EQ(ReadOneRow(reader, 3), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(data.stream->nextByteCalls, 0);
    std::vector<uint8_t> out(3);
    EXPECT_EQ(reader.ReadBytes(out.data(), 3), 0);
}

TEST(ImageBitReader, ShortDecodedRowsOfOtherDepthsKeepTheOldTail)
{
    StreamHolder data({0x12, 0x34, 0x56}, kDPKStreamLZW);
    CDPKImageBitReader reader(data.stream, 4, 1, 4);
    EXPECT_EQ(ReadOneRow(reader, 4), (std::vector<uint8_t>{1, 2, 3, 4}));
    // Only 0x56 is left for this row. It replaces the first packed byte, while the second is still
    // 0x34 from the row before and unpacks to 3 4 again.
    EXPECT_EQ(ReadOneRow(reader, 4), (std::vector<uint8_t>{5, 6, 3, 4}));
}

// A Flate stage with a predictor is read byte by byte, so a row past the end
// of its data arrives as 0xFF bytes; without a predictor the stage is read
// with one Read, and a short 8-bit row fails.
TEST(ImageBitReader, FlateStagesWithAPredictorAreReadByteByByte)
{
    const struct {
        const char* name;
        int predictor;
        // Bytes before the predictor is undone: predictor 2 adds the sample to the left, so 1 1 1
        // becomes 1 2 3, the row both cases expect.
        std::vector<uint8_t> decoded;
    } cases[] = {{"TIFF predictor", 2, {1, 1, 1}}, {"no predictor", 1, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* source = new CPdfMemoryStream(CodecIo::Encode(4, c.decoded, nullptr).bytes, kDPKStreamWindow);
        auto* flate = new CDPKFlateStream(source, c.predictor, 3, 1, 8);
        flate->AddRef();
        flate->Reset();
        CDPKImageBitReader reader(flate, 3, 1, 8);
        EXPECT_EQ(ReadOneRow(reader, 3), (std::vector<uint8_t>{1, 2, 3}));
        std::vector<uint8_t> past(3, 0xAA);
        if (c.predictor > 1) {
            EXPECT_EQ(reader.ReadBytes(past.data(), 3), 1);
            EXPECT_EQ(past, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
        } else {
            EXPECT_EQ(reader.ReadBytes(past.data(), 3), 0);
        }
        flate->Release();
    }
}

TEST(ImageBitReader, RefusesUnsupportedDepthsAndHugeRows)
{
    // The last two are refused for their size, not their depth: 2^20 x 2^10 samples make a row of
    // 2^30 bytes, and 0x7FFFFFFF x 3 does not fit 32 bits.
    const struct {
        int32_t width, components, bits;
    } cases[] = {{4, 1, 3},         {4, 1, 12}, {4, 1, 32}, {4, 1, 0},
                 {0, 1, 8},         {-1, 1, 8}, {4, 0, 8},  {1 << 20, 1 << 10, 8},
                 {0x7FFFFFFF, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.components << "@" << c.bits);
        StreamHolder data({1, 2, 3, 4});
        CDPKImageBitReader reader(data.stream, c.width, c.components, c.bits);
        EXPECT_FALSE(reader.IsValid());
        uint8_t out[8] = {};
        EXPECT_EQ(reader.ReadBytes(out, 8), 0);
        EXPECT_EQ(reader.ReadRow(out), 0);
        EXPECT_EQ(data.stream->nextByteCalls + data.stream->readCalls, 0);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
