/*
 * Compares DPKMd5 with known digests, then checks hashing in place and the handling of null
 * buffers and bad lengths.
 */
#include "Engine/PDF/Security/Md5.h"

#include "support/HexBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DPKMd5, KnownDigestsAndDigestOverItsOwnInput)
{
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "D41D8CD98F00B204E9800998ECF8427E"},
        {"abc", "900150983CD24FB0D6963F7D28E17F72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57EDF4A22BE3C955AC49DA2E2107B67A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Going through std::string gives the length without the terminating zero, so "" hashes
        // zero bytes.
        const std::string text = c.text;
        uint8_t out[16];
        ASSERT_TRUE(DPKMd5(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size()), out));
        EXPECT_EQ(ToHex(out, 16), c.digest);
    }
    // The repeated hashing of the password checks writes over its input.
    uint8_t buffer[64] = {'a', 'b', 'c'};
    // Reads 3 bytes and writes 16 to the same place, so the buffer must hold the digest, not just
    // the input.
    ASSERT_TRUE(DPKMd5(buffer, 3, buffer));
    EXPECT_EQ(ToHex(buffer, 16), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(DPKMd5, RefusesMissingBuffersAndNegativeLengths)
{
    uint8_t out[16] = {};
    EXPECT_FALSE(DPKMd5(nullptr, 1, out));
    EXPECT_FALSE(DPKMd5(out, -1, out));
    EXPECT_FALSE(DPKMd5(out, 1, nullptr));
    // Refused calls leave the output untouched.
    EXPECT_EQ(ToHex(out, 16), std::string(32, '0'));
    // A null input is accepted when the length is 0.
    EXPECT_TRUE(DPKMd5(nullptr, 0, out));
    EXPECT_EQ(ToHex(out, 16), "D41D8CD98F00B204E9800998ECF8427E");
}

} // namespace
