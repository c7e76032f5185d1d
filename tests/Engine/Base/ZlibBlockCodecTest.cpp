/*
 * Drives one codec function in both directions, the first argument true to deflate and false to
 * inflate, and checks its status, its output buffer and the reported length. Generated bytes go
 * through a full round trip, then damaged streams and output limits are tried on input packed by a
 * separate helper. The caller owns the returned array and frees it with delete[].
 */
#include "Engine/Base/ZlibBlockCodec.h"

#include "support/bytes/StreamFixtures.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ORVIA_UNITY_ID {

namespace {

// The seed is fixed and the unsigned arithmetic wraps at 32 bits, so a given n yields the same
// bytes on every run. Index 40, for example, gets 40 % 31 = 9, while index 42 is a multiple of 7
// and gets noise.
std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Mostly repetitive so that it compresses, with some noise.
        v[i] = static_cast<uint8_t>(i % 7 == 0 ? (x >> 16) : i % 31);
    }
    return v;
}

TEST(ZlibBlockCodecTest, RoundTripAcrossSeveralOutputChunks)
{
    for (size_t n : {size_t{0}, size_t{1}, size_t{65535}, size_t{65536}, size_t{300000}}) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> input = Pattern(n);
        uint8_t* packed = nullptr;
        uint32_t packedLength = 0;
        ASSERT_EQ(ZlibBlockCodec(true, &packed, &packedLength, input.data(), static_cast<uint32_t>(n)), 0);
        ASSERT_NE(packed, nullptr);
        // The buffer holds one byte beyond the reported length, and that byte is zero.
        EXPECT_EQ(packed[packedLength], 0);

        uint8_t* unpacked = new uint8_t[3]; // a stale buffer the codec must release
        uint32_t unpackedLength = 0;
        ASSERT_EQ(ZlibBlockCodec(false, &unpacked, &unpackedLength, packed, packedLength), 0);
        ASSERT_EQ(unpackedLength, n);
        EXPECT_EQ(unpacked[n], 0);
        // For n of 0 the vector's data pointer may be null, so memcmp is not called.
        EXPECT_TRUE(n == 0 || std::memcmp(unpacked, input.data(), n) == 0);
        delete[] packed;
        delete[] unpacked;
    }
}

TEST(ZlibBlockCodecTest, DamagedStreamsGiveTheirCodes)
{
    std::vector<uint8_t> good = ZlibDeflate(Pattern(5000), false);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    std::vector<uint8_t> garbage(good);
    garbage[0] = 0x00; // not a zlib header
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        int expected;
    } cases[] = {
        {"truncated", truncated, 11060597},
        {"bad header", garbage, 11060581},
        {"empty", {}, 11060597},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t* out = nullptr;
        // Starts nonzero so that the check for 0 proves the codec resets the length on failure.
        uint32_t outLength = 99;
        EXPECT_EQ(ZlibBlockCodec(false, &out, &outLength, c.input.data(), static_cast<uint32_t>(c.input.size())),
                  c.expected);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(outLength, 0u);
    }
}

TEST(ZlibBlockCodecTest, OutputStopsAtTheLimit)
{
    const std::vector<uint8_t> plain = Pattern(300000);
    const std::vector<uint8_t> packed = ZlibDeflate(plain, false);
    const std::vector<uint8_t> bomb = ZlibDeflate(std::vector<uint8_t>(8 << 20, 0), false);
    // The limit is inclusive: 300000 bytes pass at 300000 and fail at 299999. A limit of 0 allows
    // no output rather than unlimited output.
    struct Case {
        const std::vector<uint8_t>* input;
        uint32_t limit;
        int expected;
    } cases[] = {
        {&packed, 300000, 0},   {&packed, 299999, 11060581}, {&packed, 65535, 11060581},
        {&packed, 0, 11060581}, {&bomb, 1 << 20, 11060581},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        uint8_t* out = nullptr;
        uint32_t outLength = 0;
        EXPECT_EQ(
            ZlibBlockCodec(false, &out, &outLength, c.input->data(), static_cast<uint32_t>(c.input->size()), c.limit),
            c.expected);
        EXPECT_EQ(out == nullptr, c.expected != 0);
        EXPECT_EQ(outLength, c.expected == 0 ? plain.size() : 0u);
        delete[] out;
    }
    // Deflating is held to the limit as well.
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    // About 42858 of the 300000 bytes are noise, far too much to pack into 100.
    EXPECT_EQ(ZlibBlockCodec(true, &out, &outLength, plain.data(), 300000, 100), 11060581);
    EXPECT_EQ(out, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
