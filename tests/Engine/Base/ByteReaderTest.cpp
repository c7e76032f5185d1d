#include "Engine/Base/ByteReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

const std::vector<uint8_t> kBytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xFF};

TEST(ByteReaderTest, SpanReadsBothByteOrdersAndYieldsZeroOutside)
{
    const CByteSpan s(kBytes);
    struct Case {
        size_t offset, width;
        uint64_t be, le;
    } cases[] = {
        {0, 1, 0x01, 0x01},
        {0, 2, 0x0102, 0x0201},
        {1, 3, 0x020304, 0x040302},
        {0, 4, 0x01020304, 0x04030201},
        {0, 8, 0x0102030405060708ull, 0x0807060504030201ull},
        {7, 2, 0x08FF, 0xFF08},
        {8, 2, 0, 0},        // one byte short
        {9, 1, 0, 0},        // just past the end
        {SIZE_MAX, 1, 0, 0}, // offset + width would wrap
        {SIZE_MAX - 1, 4, 0, 0},
        {0, 9, 0, 0}, // wider than any integer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " width " << c.width);
        EXPECT_EQ(s.BE(c.offset, c.width), c.be);
        EXPECT_EQ(s.LE(c.offset, c.width), c.le);
    }
    EXPECT_EQ(s.I16BE(7), static_cast<int16_t>(0x08FF));
    EXPECT_EQ(s.I8(8), -1);
    EXPECT_EQ(s.U32LE(6), 0u);
    EXPECT_TRUE(s.Has(9, 0));
    EXPECT_FALSE(s.Has(10, 0));
    EXPECT_EQ(s.Ptr(8, 2), nullptr);
    EXPECT_EQ(s.Ptr(8, 1), kBytes.data() + 8);
}

TEST(ByteReaderTest, SubSpanIsClippedToTheParent)
{
    const CByteSpan s(kBytes);
    EXPECT_EQ(s.Sub(2, 3).Size(), 3u);
    EXPECT_EQ(s.Sub(2, 3).U8(0), 0x03);
    EXPECT_EQ(s.Sub(2, 3).U8(3), 0); // inside the parent, outside the sub-span
    EXPECT_EQ(s.Sub(7).Size(), 2u);
    EXPECT_EQ(s.Sub(7, 100).Size(), 2u);
    EXPECT_TRUE(s.Sub(10).Empty());
    EXPECT_TRUE(CByteSpan(nullptr, 5).Empty());
}

TEST(ByteReaderTest, CursorFailsOnceAndStaysFailed)
{
    CByteCursor c{CByteSpan(kBytes)};
    EXPECT_EQ(c.U16BE(), 0x0102);
    EXPECT_EQ(c.U24LE(), 0x050403u);
    EXPECT_TRUE(c.Ok());
    EXPECT_EQ(c.Left(), 4u);
    EXPECT_EQ(c.U32LE(), 0xFF080706u);
    EXPECT_TRUE(c.AtEnd());
    EXPECT_EQ(c.U8(), 0);
    EXPECT_TRUE(c.Failed());
    EXPECT_TRUE(c.Seek(0));
    EXPECT_TRUE(c.Failed()); // a failure is not undone by moving back
}

TEST(ByteReaderTest, CursorBytesAndSkipRespectTheEnd)
{
    CByteCursor c{CByteSpan(kBytes), 4};
    CByteSpan b = c.Bytes(3);
    ASSERT_EQ(b.Size(), 3u);
    EXPECT_EQ(b.U8(0), 0x05);
    EXPECT_EQ(c.Pos(), 7u);
    EXPECT_TRUE(c.Bytes(5).Empty());
    EXPECT_TRUE(c.Failed());
    EXPECT_TRUE(c.AtEnd());

    CByteCursor d{CByteSpan(kBytes)};
    EXPECT_FALSE(d.Skip(SIZE_MAX));
    EXPECT_TRUE(d.Failed());

    CByteCursor e{CByteSpan(kBytes), 20};
    EXPECT_TRUE(e.Failed());
    EXPECT_EQ(e.Pos(), kBytes.size());

    uint8_t out[4] = {};
    CByteCursor f{CByteSpan(kBytes), 6};
    EXPECT_FALSE(f.Copy(out, 4));
    EXPECT_EQ(out[0], 0); // nothing copied from a short read
}

TEST(ByteReaderTest, NamedWidthsAgreeWithTheGeneralReads)
{
    // The 16-, 32- and 64-bit reads take a faster road than BE/LE; at every
    // offset, inside, across the end and past it, they give the same.
    const CByteSpan s(kBytes);
    for (size_t offset = 0; offset <= kBytes.size() + 1; ++offset) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        EXPECT_EQ(s.U16BE(offset), s.BE(offset, 2));
        EXPECT_EQ(s.U16LE(offset), s.LE(offset, 2));
        EXPECT_EQ(s.U32BE(offset), s.BE(offset, 4));
        EXPECT_EQ(s.U32LE(offset), s.LE(offset, 4));
        EXPECT_EQ(s.U64BE(offset), s.BE(offset, 8));
        EXPECT_EQ(s.U64LE(offset), s.LE(offset, 8));
    }
    EXPECT_EQ(s.U32BE(SIZE_MAX - 2), 0u);
}

TEST(ByteReaderTest, WritersLayOutWhatTheReadersRead)
{
    // Every width in both orders, written in place and appended, reads back
    // through the span; only the low bytes of the value are written.
    const uint64_t value = 0x1122334455667788ull;
    for (size_t width = 0; width <= 8; ++width) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        const uint64_t low = width == 8 ? value : value & ((uint64_t{1} << (8 * width)) - 1);
        uint8_t placed[10];
        std::fill(std::begin(placed), std::end(placed), 0xEE);
        PutLE(placed + 1, value, width);
        EXPECT_EQ(CByteSpan(placed, 10).LE(1, width), low);
        EXPECT_EQ(placed[1 + width], 0xEE); // nothing written past the width
        PutBE(placed + 1, value, width);
        EXPECT_EQ(CByteSpan(placed, 10).BE(1, width), low);
        EXPECT_EQ(placed[0], 0xEE);

        std::vector<uint8_t> grown = {0xAA};
        AppendLE(grown, value, width);
        AppendBE(grown, value, width);
        ASSERT_EQ(grown.size(), 1 + 2 * width);
        EXPECT_EQ(CByteSpan(grown).LE(1, width), low);
        EXPECT_EQ(CByteSpan(grown).BE(1 + width, width), low);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
