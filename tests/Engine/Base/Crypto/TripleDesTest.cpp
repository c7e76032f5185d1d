/*
 * Compares TripleDesEncrypt and TripleDesDecrypt with OpenSSL's three-key EDE in CBC, CFB and OFB.
 * Des runs one direction and returns the code with a copy of the bytes, and Reference computes the
 * standard ciphertext. The feedback modes must match it byte for byte, while CBC differs at the
 * end: the last two blocks change places and a short last block borrows from the one before, so
 * the output is as long as the input. A short key or IV counts as filled up with zeros.
 */
#include "Engine/Base/Crypto/TripleDes.h"

#include "support/common/HexBytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr unsigned int kCbc = 0x3000A;
constexpr unsigned int kCfb = 0x4000A;
constexpr unsigned int kOfb = 0x5000A;

struct Result {
    int code = -1;
    Bytes bytes;
};

// Both functions share one signature, so the direction only picks the pointer to call. The output
// is released with std::free, not with delete[].
Result Des(bool encrypt, const Bytes& data, const Bytes& key, const Bytes& iv, unsigned int id)
{
    unsigned char* out = nullptr;
    int outLength = -1;
    Result r;
    r.code = (encrypt ? TripleDesEncrypt : TripleDesDecrypt)(data.data(), static_cast<int>(data.size()), key.data(),
                                                             static_cast<int>(key.size()), iv.data(),
                                                             static_cast<int>(iv.size()), &out, &outLength, id);
    if (out)
        r.bytes.assign(out, out + outLength);
    std::free(out);
    return r;
}

// A fixed seed gives the same bytes on each run, so a failure can be repeated.
Bytes RandomBytes(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<unsigned char>(gen());
    return b;
}

// Standard three-key EDE through the library, as an independent reference.
Bytes Reference(const char* cipherName, const Bytes& data, const Bytes& key24, const Bytes& iv)
{
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, cipherName, nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    Bytes out(data.size() + 8);
    int n = 0, tail = 0;
    EXPECT_EQ(EVP_EncryptInit_ex2(ctx, cipher, key24.data(), iv.data(), nullptr), 1);
    // Padding is off, as it would add a whole block to the CBC output and break the comparison.
    // Without it CBC input must be a multiple of 8 bytes, while CFB and OFB take any length.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EXPECT_EQ(EVP_EncryptUpdate(ctx, out.data(), &n, data.data(), static_cast<int>(data.size())), 1);
    EXPECT_EQ(EVP_EncryptFinal_ex(ctx, out.data() + n, &tail), 1);
    out.resize(static_cast<size_t>(n + tail));
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(cipher);
    return out;
}

const Bytes kKey24 = HexBytes("0123456789ABCDEF 23456789ABCDEF01 456789ABCDEF0123");
const Bytes kIv = HexBytes("F69F2445DF4F9B17");

TEST(TripleDes, KnownAnswerVectors)
{
    // Single DES through three equal keys, then the three-key example whose
    // first block is its ECB result (CBC with a zero IV).
    const Bytes desKey = HexBytes("133457799BBCDFF1");
    // With equal keys the decrypt step of EDE cancels one encrypt step, which leaves single DES.
    // One block has no partner to swap with, so the result is the plain CBC block.
    Bytes threeEqual;
    for (int i = 0; i < 3; ++i)
        threeEqual.insert(threeEqual.end(), desKey.begin(), desKey.end());
    const Bytes zeroIv(8, 0);
    Result single = Des(true, HexBytes("0123456789ABCDEF"), threeEqual, zeroIv, kCbc);
    EXPECT_EQ(single.code, 0);
    EXPECT_EQ(ToHex(single.bytes), "85E813540F0AB405");

    Result ede = Des(true, HexBytes("5468652071756663"), kKey24, zeroIv, kCbc);
    EXPECT_EQ(ToHex(ede.bytes), "A826FD8CE53B855F");
    Result back = Des(false, ede.bytes, kKey24, zeroIv, kCbc);
    EXPECT_EQ(ToHex(back.bytes), "5468652071756663");
}

TEST(TripleDes, CbcSwapsTheLastTwoBlocks)
{
    for (size_t blocks : {2u, 3u, 5u}) {
        const Bytes plain = RandomBytes(8 * blocks, static_cast<unsigned>(blocks));
        const Bytes cbc = Reference("DES-EDE3-CBC", plain, kKey24, kIv);
        Bytes expected = cbc;
        // For three blocks C1 C2 C3 the expected output is C1 C3 C2.
        std::swap_ranges(expected.end() - 16, expected.end() - 8, expected.end() - 8);
        Result enc = Des(true, plain, kKey24, kIv, kCbc);
        ASSERT_EQ(enc.code, 0);
        EXPECT_EQ(ToHex(enc.bytes), ToHex(expected)) << blocks << " blocks";
        EXPECT_EQ(Des(false, enc.bytes, kKey24, kIv, kCbc).bytes, plain);
    }
}

TEST(TripleDes, CbcStealingKeepsLengthAndRoundTrips)
{
    // The lengths cover less than one block, whole blocks, and a partial block after one or more
    // whole ones.
    for (size_t n : {1u, 5u, 7u, 8u, 9u, 12u, 15u, 16u, 17u, 23u, 100u}) {
        const Bytes plain = RandomBytes(n, static_cast<unsigned>(n) + 7);
        Result enc = Des(true, plain, kKey24, kIv, kCbc);
        ASSERT_EQ(enc.code, 0);
        ASSERT_EQ(enc.bytes.size(), n);
        Result dec = Des(false, enc.bytes, kKey24, kIv, kCbc);
        ASSERT_EQ(dec.code, 0);
        EXPECT_EQ(dec.bytes, plain) << n << " bytes";
        if (n > 8) {
            // Every block before the stolen pair is plain CBC.
            const Bytes cbc = Reference("DES-EDE3-CBC", Bytes(plain.begin(), plain.begin() + 8), kKey24, kIv);
            // Up to 16 bytes the first block belongs to the swapped pair, so it does not stand at
            // the front.
            if (n > 16) {
                EXPECT_TRUE(std::equal(cbc.begin(), cbc.end(), enc.bytes.begin()));
            }
            // The tail carries the head of the block before it.
            const size_t lastPiece = n - 8 * ((n - 1) / 8);
            const Bytes prefix(plain.begin(), plain.begin() + static_cast<long>(n - lastPiece));
            const Bytes chain = Reference("DES-EDE3-CBC", prefix, kKey24, kIv);
            EXPECT_TRUE(std::equal(chain.end() - 8, chain.end() - 8 + static_cast<long>(lastPiece),
                                   enc.bytes.end() - static_cast<long>(lastPiece)));
        }
    }
}

TEST(TripleDes, FeedbackModesMatchStandardAndKeepLength)
{
    struct Case {
        unsigned int id;
        const char* reference;
    };
    for (const Case& c : {Case{kCfb, "DES-EDE3-CFB"}, Case{kOfb, "DES-EDE3-OFB"}}) {
        for (size_t n : {1u, 5u, 8u, 13u, 64u, 1001u}) {
            const Bytes plain = RandomBytes(n, static_cast<unsigned>(n) * 3);
            Result enc = Des(true, plain, kKey24, kIv, c.id);
            ASSERT_EQ(enc.code, 0);
            EXPECT_EQ(ToHex(enc.bytes), ToHex(Reference(c.reference, plain, kKey24, kIv))) << c.reference << " " << n;
            EXPECT_EQ(Des(false, enc.bytes, kKey24, kIv, c.id).bytes, plain);
        }
    }
    const Bytes five = HexBytes("0102030405");
    const Bytes once = Des(true, five, kKey24, kIv, kOfb).bytes;
    EXPECT_EQ(Des(true, once, kKey24, kIv, kOfb).bytes, five); // OFB is its own inverse
}

TEST(TripleDes, ShortKeysFillWithZeros)
{
    const Bytes plain = RandomBytes(24, 99);
    Bytes padded(24, 0);
    const Bytes k16(kKey24.begin(), kKey24.begin() + 16);
    std::copy(k16.begin(), k16.end(), padded.begin());
    EXPECT_EQ(Des(true, plain, k16, kIv, kCfb).bytes, Des(true, plain, padded, kIv, kCfb).bytes);
    // The missing third key is all zeros, not the first key again as in two-key triple DES.
    EXPECT_EQ(ToHex(Des(true, plain, k16, kIv, kCfb).bytes), ToHex(Reference("DES-EDE3-CFB", plain, padded, kIv)));
    const Bytes k5(kKey24.begin(), kKey24.begin() + 5);
    Bytes padded5(24, 0);
    std::copy(k5.begin(), k5.end(), padded5.begin());
    EXPECT_EQ(Des(true, plain, k5, kIv, kOfb).bytes, Des(true, plain, padded5, kIv, kOfb).bytes);
    // A short IV is read no further than it goes.
    Bytes iv3 = HexBytes("F69F24");
    Bytes iv3Padded = HexBytes("F69F240000000000");
    EXPECT_EQ(Des(true, plain, kKey24, iv3, kCbc).bytes, Des(true, plain, kKey24, iv3Padded, kCbc).bytes);
}

TEST(TripleDes, ArgumentErrors)
{
    const Bytes data(16, 1);
    const Bytes empty;
    // The outputs start with junk so that the checks below prove they are cleared even when the
    // call is refused.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    int outLength = 99;
    EXPECT_EQ(TripleDesEncrypt(nullptr, 16, kKey24.data(), 24, kIv.data(), 8, &out, &outLength, kCbc), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLength, 0);
    EXPECT_EQ(Des(true, data, empty, kIv, kCbc).code, 1);
    EXPECT_EQ(Des(true, data, kKey24, empty, kCbc).code, 1);
    EXPECT_EQ(Des(true, empty, kKey24, kIv, kCbc).code, 1);
    // The other arguments are valid here, so 7 can come only from the mode id.
    EXPECT_EQ(Des(true, data, kKey24, kIv, 0x6000A).code, 7);
    EXPECT_EQ(Des(false, data, kKey24, kIv, 0x2000A).code, 7);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
