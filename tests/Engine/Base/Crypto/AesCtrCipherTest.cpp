/*
 * Compares a CTR cipher that takes its data in pieces with OpenSSL's own CTR result for the same
 * key, counter and data. Each case sets key and counter once, then feeds the pieces in order,
 * because the position in the key stream carries over from one call to the next. A second pass in
 * one call must give the same bytes. The last test covers refused arguments and the need for a
 * key.
 */
#include "Engine/Base/Crypto/AesCtrCipher.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdint>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// The i >> 8 term keeps the bytes from repeating every 256: with seed 3, byte 0 is 21 and byte 256
// is 22, so data taken from the wrong offset shows up.
Bytes Pattern(size_t size, unsigned seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return bytes;
}

// The key stream as OpenSSL's own CTR cipher gives it, in one call.
Bytes LibraryCtr(const Bytes& key, const Bytes& counter, const Bytes& data)
{
    const char* name = key.size() == 16 ? "AES-128-CTR" : key.size() == 24 ? "AES-192-CTR" : "AES-256-CTR";
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, name, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size());
    int written = 0;
    EXPECT_EQ(EVP_EncryptInit_ex2(ctx, cipher, key.data(), counter.data(), nullptr), 1);
    // One update is enough, as CTR gives one output byte for each input byte and holds none back
    // for a final call.
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &written, data.data(), static_cast<int>(data.size())), 1);
    EXPECT_EQ(written, static_cast<int>(data.size()));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

// Pieces that end inside a key stream block, on its edge and far past the
// point where a fresh process leaves the block function for the library.
struct PieceCase {
    // Becomes part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts there.
    const char* name;
    size_t keyLength;
    std::vector<size_t> pieces;
    unsigned char counterLast; // the counter block's last byte: 0xFF carries at once
};

class AesCtrHandOver : public testing::TestWithParam<PieceCase> {};

TEST_P(AesCtrHandOver, KeyStreamMatchesTheLibrarysWhereverItChangesPath)
{
    const PieceCase& c = GetParam();
    size_t total = 0;
    for (size_t piece : c.pieces)
        total += piece;
    const Bytes key = Pattern(c.keyLength, 3);
    Bytes counter = Pattern(CAesCtrCipher::kCounterSize, 5);
    // With these bytes full, a carry out of the last byte runs on into byte 11, so a counter that
    // wraps within its low 32 bits would differ from the library's. A last byte of 0xFE carries at
    // the third block.
    counter[12] = counter[13] = counter[14] = 0xFF;
    counter[15] = c.counterLast;
    const Bytes data = Pattern(total, 9);
    const Bytes expected = LibraryCtr(key, counter, data);

    // The budget is shared by all ciphers, so it is reset to keep an earlier case from deciding
    // where this one changes path.
    CAesCtrCipher::RestoreSmallBudget();
    CAesCtrCipher cipher;
    ASSERT_TRUE(cipher.SetKeyAndStart(key.data(), static_cast<int>(key.size()), counter.data()));
    Bytes out(total);
    size_t at = 0;
    for (size_t piece : c.pieces) {
        ASSERT_TRUE(cipher.Continue(data.data() + at, out.data() + at, static_cast<int64_t>(piece))) << at;
        at += piece;
    }
    EXPECT_EQ(out, expected);

    // Started again on the same key, the stream repeats from its first byte.
    Bytes again(total);
    // No key is passed here; the one set above is still in use.
    ASSERT_TRUE(cipher.Process(counter.data(), data.data(), again.data(), static_cast<int64_t>(total)));
    EXPECT_EQ(again, expected);
}

// A piece of 16383 bytes stops one byte short of a block edge, and 16384 is exactly 1024 blocks.
INSTANTIATE_TEST_SUITE_P(
    Pieces, AesCtrHandOver,
    testing::Values(PieceCase{"KeyUnwrap", 16, {16}, 0x10},
                    PieceCase{"OddPiecesAcrossTheBudget", 16, {1, 15, 17, 4095, 12289, 7, 40000, 3}, 0xFE},
                    PieceCase{"HandOverInsideABlock", 24, {16383, 10, 70000}, 0xFF},
                    PieceCase{"HandOverOnABlockEdge", 32, {16384, 16, 65536}, 0x80},
                    PieceCase{"OneLargePiece", 16, {300000}, 0xFF},
                    PieceCase{"EmptyPieces", 16, {0, 5, 0, 20000, 0}, 0x01}),
    [](const testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.name); });

TEST(AesCtrCipherTest, RefusesBadKeysAndUseBeforeAKey)
{
    // Twenty bytes is no AES key length, yet enough to read for the calls that pass 16.
    const Bytes key = Pattern(20, 1);
    const Bytes counter(CAesCtrCipher::kCounterSize, 0);
    unsigned char byte = 0;
    CAesCtrCipher cipher;
    EXPECT_FALSE(cipher.Continue(&byte, &byte, 1));
    EXPECT_FALSE(cipher.SetKeyAndStart(key.data(), 20, counter.data()));
    EXPECT_FALSE(cipher.SetKeyAndStart(nullptr, 16, counter.data()));
    EXPECT_FALSE(cipher.SetKeyAndStart(key.data(), 16, nullptr));
    // The refused calls must not have left a usable key behind.
    EXPECT_FALSE(cipher.Continue(&byte, &byte, 1));
    ASSERT_TRUE(cipher.SetKey(key.data(), 16));
    EXPECT_FALSE(cipher.Continue(nullptr, &byte, 1));
    EXPECT_FALSE(cipher.Continue(&byte, &byte, -1));
    // Null pointers are accepted when there is nothing to process.
    EXPECT_TRUE(cipher.Continue(nullptr, nullptr, 0));
}

} // namespace

} // namespace ORVIA_UNITY_ID
