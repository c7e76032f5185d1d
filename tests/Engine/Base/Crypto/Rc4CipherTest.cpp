/*
 * Checks an RC4 cipher object against published vectors and its rules of use. SetKey must succeed
 * before Process or Reset is accepted. Process combines the input with the keystream and moves
 * along it, so a result depends on how many bytes went through since the last SetKey or Reset.
 */
#include "Engine/Base/Crypto/Rc4Cipher.h"

#include "support/common/HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// Advances the cipher it is given, so two calls in a row give different output for the same input.
Bytes Apply(CRc4Cipher& cipher, const Bytes& in)
{
    Bytes out(in.size());
    EXPECT_TRUE(cipher.Process(in.data(), out.data(), int64_t(in.size())));
    return out;
}

// Where the plaintext is all zeros, the expected bytes are the keystream itself.
struct KnownCase {
    const char* key;       // hex
    const char* plaintext; // hex
    const char* expected;  // hex
};

// Published RC4 vectors: the first keystream bytes of 40- and 128-bit keys,
// and the three classic text examples.
const KnownCase kKnown[] = {
    {"0102030405", "00000000000000000000000000000000", "B2396305F03DC027CCC3524A0A1118A8"},
    {"0102030405060708090A0B0C0D0E0F10", "00000000000000000000000000000000", "9AC7CC9A609D1EF7B2932899CDE41B97"},
    {"4B6579", "506C61696E74657874", "BBF316E8D940AF0AD3"},                           // "Key", "Plaintext"
    {"57696B69", "7065646961", "1021BF0420"},                                         // "Wiki", "pedia"
    {"536563726574", "41747461636B206174206461776E", "459448701A190F4FA514250A38D4"}, // "Secret"
};

TEST(Rc4Cipher, KnownVectors)
{
    for (const KnownCase& c : kKnown) {
        SCOPED_TRACE(c.key);
        CRc4Cipher cipher;
        const Bytes key = HexBytes(c.key);
        ASSERT_TRUE(cipher.SetKey(key.data(), int(key.size())));
        EXPECT_EQ(ToHex(Apply(cipher, HexBytes(c.plaintext))), c.expected);
    }
}

TEST(Rc4Cipher, PiecesContinueTheKeystreamAndResetRestartsIt)
{
    const Bytes key = HexBytes("0102030405");
    const Bytes zeros(16, 0);
    CRc4Cipher cipher;
    ASSERT_TRUE(cipher.SetKey(key.data(), int(key.size())));
    // Pieces of 5 and 11 bytes must join to the 16-byte vector, so the position is kept between
    // calls.
    Bytes first(zeros.begin(), zeros.begin() + 5);
    Bytes rest(zeros.begin() + 5, zeros.end());
    std::string joined = ToHex(Apply(cipher, first));
    joined += ToHex(Apply(cipher, rest));
    EXPECT_EQ(joined, "B2396305F03DC027CCC3524A0A1118A8");

    ASSERT_TRUE(cipher.Reset());
    EXPECT_EQ(ToHex(Apply(cipher, zeros)), "B2396305F03DC027CCC3524A0A1118A8");

    // In place, and decrypting what was encrypted gives the text back.
    Bytes data = HexBytes("506C61696E74657874");
    // Encrypting and decrypting are the same operation, but both must start at the head of the
    // keystream. Without the second Reset the data would meet later keystream bytes and not return
    // to the text.
    ASSERT_TRUE(cipher.Reset());
    ASSERT_TRUE(cipher.Process(data.data(), data.data(), int64_t(data.size())));
    ASSERT_TRUE(cipher.Reset());
    ASSERT_TRUE(cipher.Process(data.data(), data.data(), int64_t(data.size())));
    EXPECT_EQ(ToHex(data), "506C61696E74657874");
}

// Without a key, both Process and Reset report failure instead of producing output.
TEST(Rc4Cipher, RefusesBadKeysAndUseWithoutKey)
{
    CRc4Cipher cipher;
    unsigned char byte = 0;
    EXPECT_FALSE(cipher.Process(&byte, &byte, 1));
    EXPECT_FALSE(cipher.Reset());
    // One byte over the limit, so the same buffer serves the refused length and the longest
    // accepted one.
    const Bytes big(CRc4Cipher::kMaxKeyLength + 1, 7);
    EXPECT_FALSE(cipher.SetKey(big.data(), 0));
    EXPECT_FALSE(cipher.SetKey(big.data(), int(big.size())));
    EXPECT_FALSE(cipher.SetKey(nullptr, 5));
    EXPECT_FALSE(cipher.HasKey());
    // The longest key is accepted; a later bad key drops it.
    EXPECT_TRUE(cipher.SetKey(big.data(), CRc4Cipher::kMaxKeyLength));
    EXPECT_TRUE(cipher.Process(&byte, &byte, 1));
    EXPECT_FALSE(cipher.SetKey(big.data(), -1));
    EXPECT_FALSE(cipher.Process(&byte, &byte, 1));
    // A negative length is refused, zero bytes are fine.
    EXPECT_TRUE(cipher.SetKey(big.data(), 5));
    EXPECT_FALSE(cipher.Process(&byte, &byte, -1));
    // With length zero even null pointers are accepted.
    EXPECT_TRUE(cipher.Process(nullptr, nullptr, 0));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
