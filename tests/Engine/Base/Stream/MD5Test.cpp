/*
 * Checks the MD5 functions against published digests, and the one-call form against the same data
 * fed in pieces through a context. A context goes through MD5Init, any number of MD5Update calls
 * and MD5Final, after which it is frozen. The byte-wise XOR checksum and the DPKMd5 entry point
 * are tested along with them, including how each treats null data and negative counts.
 */
#include "Engine/Base/MD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

namespace {

// Always reads 16 bytes, so the argument must point to a whole digest.
std::string Hex(const unsigned char* digest)
{
    std::string out;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(two, sizeof(two), "%02x", digest[i]);
        out += two;
    }
    return out;
}

std::string DigestOf(const void* data, int64_t count)
{
    unsigned char digest[16];
    EXPECT_EQ(MD5Digest(data, count, digest), 1);
    return Hex(digest);
}

// The test suite of RFC 1321, appendix A.5.
struct RfcVector {
    const char* message;
    const char* digest;
};

const RfcVector kRfcVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(MD5Test, DigestReproducesTheRfcSuite)
{
    for (const auto& v : kRfcVectors) {
        SCOPED_TRACE(v.message);
        EXPECT_EQ(DigestOf(v.message, static_cast<int64_t>(std::strlen(v.message))), v.digest);
    }
}

TEST(MD5Test, PiecesOfAnySizeGiveTheOneCallDigest)
{
    // Lengths around the 56- and 64-byte padding boundaries and several blocks.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        const Bytes data = SampleNoise(length, static_cast<uint32_t>(length));
        const std::string whole = DigestOf(data.data(), static_cast<int64_t>(data.size()));
        // MD5 works on 64-byte blocks, so these sizes leave the context's partial block short,
        // exactly full or overrun. Of the lengths, 55 is the longest whose padding fits one block:
        // 55 + 1 marker byte + 8 length bytes = 64.
        for (size_t piece : {1u, 3u, 63u, 64u, 65u}) {
            SCOPED_TRACE(testing::Message() << "length " << length << " piece " << piece);
            CMD5Context context;
            MD5Init(&context);
            // The last piece is cut to what is left: 65 bytes in pieces of 64 go in as 64 and 1.
            for (size_t at = 0; at < data.size(); at += piece)
                MD5Update(&context, data.data() + at, static_cast<int64_t>(std::min(piece, data.size() - at)));
            EXPECT_EQ(MD5Final(&context), 1);
            EXPECT_EQ(Hex(context.digest), whole);
        }
    }
}

TEST(MD5Test, FinishedContextIgnoresUpdatesAndASecondFinal)
{
    CMD5Context context;
    MD5Init(&context);
    MD5Update(&context, "abc", 3);
    MD5Final(&context);
    EXPECT_EQ(context.finished, 1);
    EXPECT_EQ(Hex(context.digest), "900150983cd24fb0d6963f7d28e17f72");
    // A copy taken after the first MD5Final. Comparing the whole structure shows that the later
    // calls change neither the digest nor any other state.
    const CMD5Context before = context;
    MD5Update(&context, "more", 4);
    EXPECT_EQ(MD5Final(&context), 1);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof(context)), 0);
}

TEST(MD5Test, RefusedArgumentsWriteNothing)
{
    unsigned char digest[16];
    // A known filling, so that a refused call that wrote even part of a digest would show.
    std::memset(digest, 0xAB, sizeof(digest));
    EXPECT_EQ(MD5Digest(nullptr, 3, digest), 0);
    EXPECT_EQ(MD5Digest("abc", -1, digest), 0);
    EXPECT_EQ(MD5Digest("abc", 3, nullptr), 0);
    for (unsigned char b : digest)
        EXPECT_EQ(b, 0xAB);

    // A negative count added to a running context changes nothing.
    CMD5Context context;
    MD5Init(&context);
    MD5Update(&context, "abc", 3);
    // The digest still has to be that of "abc" alone, so this call must neither add bytes nor
    // reduce the length counted so far.
    MD5Update(&context, "xyz", -5);
    MD5Final(&context);
    EXPECT_EQ(Hex(context.digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5Test, ByteXorChecksum)
{
    const unsigned char oneTwoThree[] = {0x01, 0x02, 0x03};
    // 1 ^ 2 is 3, and 3 ^ 3 is 0. Zero is also the answer for null data and for counts of zero or
    // less, so a result of 0 does not by itself mean that nothing was summed.
    EXPECT_EQ(ByteXorChecksum(oneTwoThree, 3), 0);
    const unsigned char some[] = {0x01, 0x02, 0x04};
    EXPECT_EQ(ByteXorChecksum(some, 3), 0x07);
    EXPECT_EQ(ByteXorChecksum(nullptr, 3), 0);
    EXPECT_EQ(ByteXorChecksum(some, 0), 0);
    EXPECT_EQ(ByteXorChecksum(some, -2), 0);

    // Longer buffers at every alignment against a plain byte loop.
    const Bytes data = SampleNoise(100, 7);
    // Nine starts cover every offset within an 8-byte word, and the length shrinks with them from
    // 100 to 92, which also varies the tail.
    for (size_t start = 0; start < 9; ++start) {
        unsigned char expected = 0;
        for (size_t i = start; i < data.size(); ++i)
            expected ^= data[i];
        EXPECT_EQ(ByteXorChecksum(data.data() + start, static_cast<int64_t>(data.size() - start)), expected);
    }
}

// The name the PDF security code uses: it hashes over its own input, and the
// empty message may come as null data.
TEST(MD5Test, PdfAliasDigestsInPlaceAndRefusesBadArguments)
{
    uint8_t buffer[64] = {'a', 'b', 'c'};
    // Input and output are the same memory: the 16 digest bytes overwrite the message, so the
    // input must be consumed before the result is stored.
    ASSERT_TRUE(DPKMd5(buffer, 3, buffer));
    EXPECT_EQ(Hex(buffer), "900150983cd24fb0d6963f7d28e17f72");
    uint8_t out[16] = {};
    EXPECT_FALSE(DPKMd5(nullptr, 1, out));
    EXPECT_FALSE(DPKMd5(out, -1, out));
    EXPECT_FALSE(DPKMd5(out, 1, nullptr));
    // The refused calls have left the zeroed output alone, which reads as 32 zero digits.
    EXPECT_EQ(Hex(out), std::string(32, '0'));
    // Null data is accepted only because the count is 0. The same null with a count of 1 was
    // refused above.
    EXPECT_TRUE(DPKMd5(nullptr, 0, out));
    EXPECT_EQ(Hex(out), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
