/*
 * Exercises the crypto entry points, which take pointer and length pairs and report through an int
 * code, 0 being success; FormatPubKeyString differs and returns a length or -1. An id argument
 * picks the algorithm. Results arrive in a buffer that the callee allocates and the caller frees,
 * so Cipher and Digest copy it into an Output and the tests compare vectors. The RSA tests share
 * one key and one signature, made once by OpenSSL; the key is packed by FormatPubKeyString before
 * the verify and sign calls read it. Expected values come from published vectors, OpenSSL's own
 * results or round trips.
 */
#include "Engine/Base/Crypto/Crypto.h"

#include "support/common/HexBytes.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// One call's result in value form. The code starts at -1, which no test expects, so a code left
// unset cannot pass for success.
struct Output {
    int code = -1;
    Bytes bytes;
};

// Both functions have the same signature, so the conditional picks a function and the argument
// list is written once. A null buffer must come with length 0, and that is checked here for every
// caller, the error cases included.
Output Cipher(bool encrypt, const Bytes& data, const Bytes& key, const Bytes& iv, unsigned int id)
{
    unsigned char* out = nullptr;
    int outLength = 0;
    Output r;
    r.code = (encrypt ? CryptoEncrypt : CryptoDecrypt)(data.data(), static_cast<int>(data.size()), key.data(),
                                                       static_cast<int>(key.size()), iv.data(),
                                                       static_cast<int>(iv.size()), &out, &outLength, id);
    if (out)
        r.bytes.assign(out, out + outLength);
    else
        EXPECT_EQ(outLength, 0);
    // The callee must allocate with malloc or a relative of it, since free releases the buffer.
    // Freeing null does nothing, so failures need no branch.
    std::free(out);
    return r;
}

// An empty text goes in as length 0 with a non-null pointer, which the empty rows of DigestVectors
// rely on. A null result leaves bytes empty.
Output Digest(const std::string& text, int id)
{
    unsigned char* out = nullptr;
    int outLength = 0;
    Output r;
    r.code = CryptoDigest(reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), &out,
                          &outLength, id);
    if (out)
        r.bytes.assign(out, out + outLength);
    std::free(out);
    return r;
}

// Four 16-byte blocks, 64 bytes. The blanks in these hex strings are separators, not data.
const Bytes kPlain = HexBytes("6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710");
const Bytes kKey128 = HexBytes("2b7e151628aed2a6abf7158809cf4f3c");
const Bytes kKey256 = HexBytes("603deb1015ca71be2b73aef0857d7781 1f352c073b6108d72d9810a30914dff4");
// Starting counter block for the CTR vectors. It ends in ff, so the step to the second block
// already carries: fcfdfeff becomes fcfdff00. A counter that raised just its last byte would fail
// from the second block on.
const Bytes kCounter = HexBytes("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
const Bytes kCbcIv = HexBytes("000102030405060708090a0b0c0d0e0f");

// In these rows 0x10000 goes with CBC and its absence with CTR, while a low digit of 0 or 2 goes
// with the 16-byte or 32-byte key. Each row is checked against the published ciphertext and then
// decrypted back to kPlain.
TEST(Crypto, AesKnownAnswerVectors)
{
    struct Case {
        const Bytes* key;
        const Bytes* iv;
        unsigned int id;
        const char* cipher;
    };
    const Case cases[] = {
        {&kKey128, &kCounter, 0x00000,
         "874D6191B620E3261BEF6864990DB6CE9806F66B7970FDFF8617187BB9FFFDFF"
         "5AE4DF3EDBD5D35E5B4F09020DB03EAB1E031DDA2FBE03D1792170A0F3009CEE"},
        {&kKey256, &kCounter, 0x00002,
         "601EC313775789A5B7A7F504BBF3D228F443E3CA4D62B59ACA84E990CACAF5C5"
         "2B0930DAA23DE94CE87017BA2D84988DDFC9C58DB67AADA613C2DD08457941A6"},
        {&kKey128, &kCbcIv, 0x10000,
         "7649ABAC8119B246CEE98E9B12E9197D5086CB9B507219EE95DB113A917678B2"
         "73BED6B8E3C1743B7116E69E222295163FF1CAA1681FAC09120ECA307586E1A7"},
        {&kKey256, &kCbcIv, 0x10002,
         "F58C4C04D6E5F1BA779EABFB5F7BFBD69CFC4E967EDB808D679F777BC6702C7D"
         "39F23369A9D9BACFA530E26304231461B2EB05E2C39BE9FCDA6C19078C6A9D1B"},
    };
    for (const Case& c : cases) {
        Output enc = Cipher(true, kPlain, *c.key, *c.iv, c.id);
        ASSERT_EQ(enc.code, 0);
        // The comparison is by text, so ToHex has to give upper-case digits like the table. The id
        // is printed in hex to match the table too.
        EXPECT_EQ(ToHex(enc.bytes), c.cipher) << std::hex << c.id;
        Output dec = Cipher(false, enc.bytes, *c.key, *c.iv, c.id);
        EXPECT_EQ(dec.bytes, kPlain);
    }
}

// Shows how each mode treats a length that is no multiple of 16. CBC works on whole blocks and
// turns 20 bytes into 32; CTR is a stream and returns 20 for 20.
TEST(Crypto, AesLengths)
{
    const Bytes twenty(kPlain.begin(), kPlain.begin() + 20);
    Output cbc = Cipher(true, twenty, kKey128, kCbcIv, 0x10000);
    ASSERT_EQ(cbc.code, 0);
    ASSERT_EQ(cbc.bytes.size(), 32u);
    // The partial block was zero-filled before encryption.
    Bytes zeroFilled = twenty;
    // Twenty bytes plus twelve zeros. Under one key and IV, CBC gives equal ciphertext for equal
    // blocks only, so the match below pins the fill to zeros.
    zeroFilled.resize(32, 0);
    EXPECT_EQ(Cipher(true, zeroFilled, kKey128, kCbcIv, 0x10000).bytes, cbc.bytes);
    // CBC loses the original length: 20 bytes went in and 32 come back, so a caller must keep the
    // true length itself.
    Output back = Cipher(false, cbc.bytes, kKey128, kCbcIv, 0x10000);
    EXPECT_EQ(back.bytes, zeroFilled); // no padding is removed

    Output ctr = Cipher(true, twenty, kKey128, kCounter, 0);
    ASSERT_EQ(ctr.bytes.size(), 20u);
    // The first 40 digits of the 128-bit CTR vector above: with the same key and counter, a
    // shorter input gives a prefix of the longer result.
    EXPECT_EQ(ToHex(ctr.bytes), "874D6191B620E3261BEF6864990DB6CE9806F66B");

    // CBC decryption of a partial block reads nothing past the input.
    const Bytes odd(cbc.bytes.begin(), cbc.bytes.begin() + 20);
    Output oddBack = Cipher(false, odd, kKey128, kCbcIv, 0x10000);
    EXPECT_EQ(oddBack.code, 0);
    ASSERT_EQ(oddBack.bytes.size(), 20u);
    // Just the first 16 bytes are compared. The last four belong to a block of which 4 ciphertext
    // bytes were given, and a CBC block cannot be recovered without all 16.
    EXPECT_TRUE(std::equal(twenty.begin(), twenty.begin() + 16, oddBack.bytes.begin()));
}

// The codes tell the refusals apart: 1 for missing data or key or an IV that is missing or of the
// wrong size, 7 for an unsupported key length or id, 6 when AES itself turns the key down.
// Encryption and decryption must agree on the code in each row.
TEST(Crypto, SymmetricArgumentErrors)
{
    struct Case {
        Bytes data, key, iv;
        unsigned int id;
        int code;
    };
    // AesLengths shows that both modes accept 20 bytes, so a row using this data is refused for
    // another argument.
    const Bytes data(20, 7);
    const Case cases[] = {
        {data, kKey128, HexBytes("0001020304050607"), 0x00000, 1}, // IV of 8 bytes
        {data, kKey128, {}, 0x10000, 1},
        {data, {}, kCbcIv, 0x10000, 1},
        {{}, kKey128, kCbcIv, 0x00000, 1},
        {data, Bytes(20, 1), kCbcIv, 0x00000, 7}, // not a multiple of 8
        {data, Bytes(8, 1), kCbcIv, 0x10000, 6},  // AES refuses 8 bytes
        {data, kKey128, kCbcIv, 0x20000, 7},
        {data, kKey128, kCbcIv, 0x00003, 7},
        {data, kKey128, HexBytes("0001020304050607"), 0x6000A, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cipher(true, c.data, c.key, c.iv, c.id).code, c.code) << std::hex << c.id;
        EXPECT_EQ(Cipher(false, c.data, c.key, c.iv, c.id).code, c.code) << std::hex << c.id;
    }
    // Outputs are cleared first, also on failure.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // Both outputs start with junk, a pointer of 1 and a length of 5, so the null and 0 below can
    // come only from the call. A caller that frees the pointer after a failure depends on this
    // clearing.
    int outLength = 5;
    EXPECT_EQ(CryptoEncrypt(data.data(), 20, kKey128.data(), 16, kCbcIv.data(), 16, &out, &outLength, 0x20000), 7);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLength, 0);
}

// This id takes a 24-byte key and an 8-byte IV. Five bytes come back as five, so there is no fill
// to whole blocks as in AES CBC. The check is a round trip, not a known ciphertext.
TEST(Crypto, TripleDesIsReachable)
{
    const Bytes key(24, 0x31);
    const Bytes iv(8, 0);
    Output enc = Cipher(true, HexBytes("0102030405"), key, iv, 0x5000A);
    ASSERT_EQ(enc.code, 0);
    EXPECT_EQ(enc.bytes.size(), 5u);
    EXPECT_EQ(Cipher(false, enc.bytes, key, iv, 0x5000A).bytes, HexBytes("0102030405"));
}

// Valid ids go in steps of 256: 0 is SHA-1, 256 MD5, 512 SHA-256, 768 MD4, 1280 SHA-384 and 1536
// SHA-512. The step at 1024 is refused with 7, and so is 1, which lies between steps.
TEST(Crypto, DigestVectors)
{
    struct Case {
        std::string text;
        int id;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", 0, "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"abc", 256, "900150983CD24FB0D6963F7D28E17F72"},
        {"abc", 512, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {"abc", 768, "A448017AAF21D8525FC10AE87AA6729D"},
        {"", 768, "31D6CFE0D16AE931B73C59D7E0C089C0"},
        {"", 256, "D41D8CD98F00B204E9800998ECF8427E"},
        {"message digest", 768, "D9130A8164549FE818874806E1C7014B"},
        {"abc", 1280,
         "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA134C825A7"},
        {"abc", 1536,
         "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23A3FEEBBD454D4423643C"
         "E80E2A9AC94FA54CA49F"},
    };
    for (const Case& c : cases) {
        Output d = Digest(c.text, c.id);
        ASSERT_EQ(d.code, 0) << c.id;
        EXPECT_EQ(ToHex(d.bytes), c.digest) << c.id << " '" << c.text << "'";
    }
    EXPECT_EQ(Digest("abc", 1).code, 7);
    EXPECT_EQ(Digest("abc", 1024).code, 7);
}

// A digest written into the caller's buffer needs room for all of it; a
// short buffer is refused untouched, whichever digest it was meant for.
TEST(Crypto, DigestIntoNeedsRoomForTheWholeDigest)
{
    // The size is the exact digest length for the id. Each one is offered one byte short first and
    // then exactly.
    const struct {
        int id;
        int size;
    } cases[] = {{0, 20}, {256, 16}, {512, 32}, {1280, 48}, {1536, 64}};
    const std::string text = "room for the digest";
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (const auto& c : cases) {
        // One byte more than the digest, all 0xAB; the last byte is a guard that the exact-size
        // call must not touch. For id 0 the buffer has 21 bytes and is declared as 19, then as 20.
        Bytes buffer(static_cast<size_t>(c.size) + 1, 0xAB);
        int written = -1;
        EXPECT_EQ(CryptoDigestInto(data, static_cast<int>(text.size()), buffer.data(), c.size - 1, &written, c.id), 1)
            << c.id;
        // The count goes from -1 to 0 on refusal, so it is cleared although the buffer is left
        // alone.
        EXPECT_EQ(written, 0) << c.id;
        EXPECT_EQ(buffer, Bytes(buffer.size(), 0xAB)) << c.id;
        ASSERT_EQ(CryptoDigestInto(data, static_cast<int>(text.size()), buffer.data(), c.size, &written, c.id), 0)
            << c.id;
        ASSERT_EQ(written, c.size) << c.id;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.size), Digest(text, c.id).bytes) << c.id;
        EXPECT_EQ(buffer.back(), 0xAB) << c.id;
    }
}

// A file must hash to the same digest as its bytes in memory. For a missing file the code depends
// on the algorithm: 5 for id 0, but 6 for 256 and 512. Id 768, which CryptoDigest accepts, is
// refused here with 7.
TEST(Crypto, DigestFile)
{
    const std::string path = ::testing::TempDir() + "crypto_digest_file.bin";
    std::string content;
    for (int i = 0; i < 3000; ++i) // several 1 KB pieces and a partial one
        content.push_back(static_cast<char>(i * 7));
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    for (int id : {0, 256, 512}) {
        unsigned char* out = nullptr;
        int outLength = 0;
        ASSERT_EQ(CryptoDigestFile(path.c_str(), &out, &outLength, id), 0);
        EXPECT_EQ(ToHex(out, static_cast<size_t>(outLength)), ToHex(Digest(content, id).bytes)) << id;
        EXPECT_EQ(outLength, id == 0 ? 20 : id == 256 ? 16 : 32);
        std::free(out);
    }
    // Deleting the file first makes the same path fail to open in the calls below.
    std::remove(path.c_str());
    unsigned char* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(CryptoDigestFile(path.c_str(), &out, &outLength, 0), 5);
    EXPECT_EQ(CryptoDigestFile(path.c_str(), &out, &outLength, 256), 6);
    EXPECT_EQ(CryptoDigestFile(path.c_str(), &out, &outLength, 512), 6);
    EXPECT_EQ(CryptoDigestFile(path.c_str(), &out, &outLength, 768), 7);
    EXPECT_EQ(out, nullptr);
}

// Mode 0 writes one unbroken run. Mode 1 puts a newline after each 64 characters and after a
// shorter last line.
TEST(Crypto, Base64)
{
    // The lambda returns a string, so it uses EXPECT: gtest's ASSERT macros return nothing and
    // would not compile here.
    const auto encode = [](const std::string& data, int lineMode) {
        char* out = nullptr;
        int outLength = -1;
        EXPECT_EQ(Base64Encode(reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()),
                               lineMode, &out, &outLength),
                  0);
        std::string text(out, static_cast<size_t>(outLength));
        // The length leaves out the terminating zero, so this index is still inside the buffer.
        EXPECT_EQ(out[outLength], '\0');
        std::free(out);
        return text;
    };
    EXPECT_EQ(encode("abc", 0), "YWJj");
    EXPECT_EQ(encode("abc", 1), "YWJj\n");
    EXPECT_EQ(encode("ab", 0), "YWI=");
    // 100 bytes make 34 groups of up to three, and 34 times 4 is 136.
    const std::string longText(100, 'x'); // 136 characters: 64 + 64 + 8
    const std::string lines = encode(longText, 1);
    // Three lines, three newlines, 139 characters. The first newline is at 64, the second at 64 +
    // 1 + 64 = 129, the third at the end.
    ASSERT_EQ(lines.size(), 136u + 3u);
    EXPECT_EQ(lines[64], '\n');
    EXPECT_EQ(lines[129], '\n');
    EXPECT_EQ(lines.back(), '\n');
    // 48 bytes encode to exactly 64 characters, so one newline follows and no empty line after it.
    EXPECT_EQ(encode(std::string(48, 'x'), 1).size(), 65u); // exactly one full line

    // Passes the code out through a pointer, so that text and code can both be checked. The mode
    // stays 0 even for input that contains line breaks.
    const auto decode = [](const std::string& text, int* code) {
        unsigned char* out = nullptr;
        int outLength = 0;
        *code = Base64Decode(text.data(), static_cast<int>(text.size()), 0, &out, &outLength);
        std::string bytes = out ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLength)) : "";
        std::free(out);
        return bytes;
    };
    int code = -1;
    EXPECT_EQ(decode("YWJj", &code), "abc");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(decode(lines, &code), longText); // line breaks are allowed
    EXPECT_EQ(code, 0);
    // Two refusals share code 4: a character outside the alphabet, and a length of 3 that does not
    // fill a group of four.
    EXPECT_EQ(decode("YW*j", &code), "");
    EXPECT_EQ(code, 4);
    EXPECT_EQ(decode("YWJ", &code), "");
    EXPECT_EQ(code, 4);
}

// A seed is optional: one call passes four bytes, the other null with length 0. Two random 32-byte
// draws would match with odds of 1 in 2 to the 256th, so inequality is a stable expectation.
TEST(Crypto, RandomBytes)
{
    unsigned char* a = nullptr;
    unsigned char* b = nullptr;
    const unsigned char seed[4] = {1, 2, 3, 4};
    ASSERT_EQ(CryptoRandomBytes(&a, 32, seed, 4), 0);
    ASSERT_EQ(CryptoRandomBytes(&b, 32, nullptr, 0), 0);
    EXPECT_NE(ToHex(a, 32), ToHex(b, 32));
    std::free(a);
    std::free(b);
}

// The packed key is a 13-byte header, the modulus, the exponent and, if given, the private
// exponent. The return value is the total: 13 + 128 + 3 = 144, or 148 with four private bytes. A
// missing modulus or exponent gives -1.
TEST(Crypto, FormatPubKeyString)
{
    const Bytes modulus(128, 0xAB), exponent = HexBytes("010001"), privateExponent(4, 0x11);
    unsigned char* out = nullptr;
    ASSERT_EQ(FormatPubKeyString(modulus.data(), 128, exponent.data(), 3, nullptr, 0, &out, 0), 144);
    // The byte 01, then three little-endian 4-byte lengths: 80000000 is 128, 03000000 is 3, and
    // 00000000 says that no private exponent follows.
    EXPECT_EQ(ToHex(out, 13), "01800000000300000000000000");
    // The exponent starts after header and modulus, at 13 + 128.
    EXPECT_EQ(ToHex(out + 141, 3), "010001");
    std::free(out);
    ASSERT_EQ(FormatPubKeyString(modulus.data(), 128, exponent.data(), 3, privateExponent.data(), 4, &out, 0), 148);
    // The third length sits at 1 + 4 + 4 = 9.
    EXPECT_EQ(ToHex(out + 9, 4), "04000000");
    EXPECT_EQ(ToHex(out + 144, 4), "11111111");
    std::free(out);
    EXPECT_EQ(FormatPubKeyString(nullptr, 0, exponent.data(), 3, nullptr, 0, &out, 0), -1);
    EXPECT_EQ(FormatPubKeyString(modulus.data(), 128, nullptr, 0, nullptr, 0, &out, 0), -1);
}

// An RSA key made by the library, and a message signed with it under
// PKCS #1 v1.5 block type 1 without a digest wrapper.
class RsaSignature : public ::testing::Test {
protected:
    // Runs once, before the first test of the fixture. The key has to exist before KeyString is
    // called, because Param reads its numbers from s_key.
    static void SetUpTestSuite()
    {
        s_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(1024));
        ASSERT_NE(s_key, nullptr);
        s_keyString = KeyString(true);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, s_key, nullptr);
        ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
        // No digest is set on the context, so OpenSSL pads the message bytes as they stand, and
        // recovery yields exactly Message().
        ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING), 1);
        // A 1024-bit key signs into 128 bytes. The length goes in as the capacity and comes back
        // as the size used.
        size_t length = 128;
        s_signature.resize(length);
        ASSERT_EQ(EVP_PKEY_sign(ctx, s_signature.data(), &length, Message().data(), Message().size()), 1);
        s_signature.resize(length);
        EVP_PKEY_CTX_free(ctx);
    }
    // EVP_PKEY_free accepts null, so this also works after a failed key generation.
    static void TearDownTestSuite() { EVP_PKEY_free(s_key); }

    // 35 bytes, of which the last 20 equal the SHA-1 of "abc" in DigestVectors. Built on first use
    // and kept, so the returned reference stays valid.
    static const Bytes& Message()
    {
        static const Bytes m = HexBytes("3021300906052b0e03021a05000414a9993e364706816aba3e25717850c26c9cd0d89d");
        return m;
    }

    // Gives one number of the key as big-endian bytes without leading zeros. The null start makes
    // OpenSSL allocate the BIGNUM, which is then freed here.
    static Bytes Param(const char* name)
    {
        BIGNUM* bn = nullptr;
        EXPECT_EQ(EVP_PKEY_get_bn_param(s_key, name, &bn), 1);
        Bytes b(static_cast<size_t>(BN_num_bytes(bn)));
        BN_bn2bin(bn, b.data());
        BN_free(bn);
        return b;
    }

    // Without the private part, d is passed as null with length 0, which yields a public key
    // string; its header then states a private length of zero.
    static Bytes KeyString(bool withPrivate)
    {
        const Bytes n = Param(OSSL_PKEY_PARAM_RSA_N), e = Param(OSSL_PKEY_PARAM_RSA_E);
        const Bytes d = withPrivate ? Param(OSSL_PKEY_PARAM_RSA_D) : Bytes();
        unsigned char* out = nullptr;
        const int length =
            FormatPubKeyString(n.data(), static_cast<int>(n.size()), e.data(), static_cast<int>(e.size()),
                               d.empty() ? nullptr : d.data(), static_cast<int>(d.size()), &out, 0);
        Bytes s(out, out + length);
        std::free(out);
        return s;
    }

    // An empty vector is passed as null with length 0, so a test can write {} for a missing
    // argument. The return value says whether the check could be made, and valid holds its
    // verdict.
    static int Verify(const Bytes& message, const Bytes& key, const Bytes& signature, int* valid)
    {
        return CryptoVerifyMessage(message.empty() ? nullptr : message.data(), static_cast<int>(message.size()),
                                   key.data(), static_cast<int>(key.size()),
                                   signature.empty() ? nullptr : signature.data(), static_cast<int>(signature.size()),
                                   1, valid);
    }

    // Static because the suite's setup runs before any fixture object exists. The tests share
    // these values and must copy one before altering it.
    static EVP_PKEY* s_key;
    static Bytes s_keyString;
    static Bytes s_signature;
};
EVP_PKEY* RsaSignature::s_key = nullptr;
Bytes RsaSignature::s_keyString;
Bytes RsaSignature::s_signature;

// Recovery needs just the public numbers, and a key string that also carries the private exponent
// must serve equally well.
TEST_F(RsaSignature, VerifySignatureRecoversTheMessage)
{
    for (bool withPrivate : {true, false}) {
        const Bytes key = KeyString(withPrivate);
        unsigned char* out = nullptr;
        int outLength = 0;
        ASSERT_EQ(CryptoVerifySignature(s_signature.data(), static_cast<int>(s_signature.size()), key.data(),
                                        static_cast<int>(key.size()), &out, &outLength, 1),
                  0);
        EXPECT_EQ(Bytes(out, out + outLength), Message());
        std::free(out);
    }
    // A signature that does not decrypt to a type 1 block yields nothing.
    Bytes broken = s_signature;
    // One flipped bit changes the whole recovered block, so its padding no longer fits and the
    // call fails as a whole.
    broken[5] ^= 1;
    unsigned char* out = nullptr;
    int outLength = 0;
    EXPECT_EQ(CryptoVerifySignature(broken.data(), static_cast<int>(broken.size()), s_keyString.data(),
                                    static_cast<int>(s_keyString.size()), &out, &outLength, 1),
              1);
    EXPECT_EQ(out, nullptr);
    // Thirteen bytes are the header alone, announcing a modulus that is not there: code 4. The
    // next call has a good key but type 2, which gives 7.
    EXPECT_EQ(CryptoVerifySignature(s_signature.data(), 128, s_keyString.data(), 13, &out, &outLength, 1), 4);
    EXPECT_EQ(CryptoVerifySignature(s_signature.data(), 128, s_keyString.data(), static_cast<int>(s_keyString.size()),
                                    &out, &outLength, 2),
              7);
}

// A different message is a completed check: return 0 with valid 0. Nonzero means no comparison was
// made: 5 for a missing message or signature or a wrong signature length, 4 for a bad key string,
// 1 for a signature that does not decrypt.
TEST_F(RsaSignature, VerifyMessage)
{
    int valid = -1;
    ASSERT_EQ(Verify(Message(), s_keyString, s_signature, &valid), 0);
    EXPECT_EQ(valid, 1);
    Bytes other = Message();
    other.back() ^= 1;
    ASSERT_EQ(Verify(other, s_keyString, s_signature, &valid), 0);
    EXPECT_EQ(valid, 0);
    Bytes longer = Message();
    // The signed bytes plus one zero. The comparison must include the length, or this message
    // would pass on its common prefix.
    longer.push_back(0);
    ASSERT_EQ(Verify(longer, s_keyString, s_signature, &valid), 0);
    EXPECT_EQ(valid, 0);

    // The signature must be as long as the modulus; 127 bytes against 128 are refused.
    Bytes shortSignature(s_signature.begin(), s_signature.end() - 1);
    EXPECT_EQ(Verify(Message(), s_keyString, shortSignature, &valid), 5);
    EXPECT_EQ(Verify({}, s_keyString, s_signature, &valid), 5);
    EXPECT_EQ(Verify(Message(), s_keyString, {}, &valid), 5);
    // Lengths in the key string that run past its bytes are refused.
    Bytes truncatedKey(s_keyString.begin(), s_keyString.end() - 10);
    // The cut falls in the private exponent, the last field. Verification has no use for it, yet
    // the header's lengths must still fit.
    EXPECT_EQ(Verify(Message(), truncatedKey, s_signature, &valid), 4);
    Bytes garbled = s_signature;
    garbled[0] ^= 0x40;
    EXPECT_EQ(Verify(Message(), s_keyString, garbled, &valid), 1);
}

// The signer gives what the library's own signer gives (PKCS #1 v1.5 is
// deterministic), so the recovering check accepts it.
TEST_F(RsaSignature, SignMatchesTheLibraryAndVerifies)
{
    unsigned char* out = nullptr;
    int outLength = 0;
    ASSERT_EQ(CryptoSign(Message().data(), static_cast<int>(Message().size()), s_keyString.data(),
                         static_cast<int>(s_keyString.size()), &out, &outLength, 1),
              0);
    const Bytes signature(out, out + outLength);
    std::free(out);
    EXPECT_EQ(signature, s_signature);
    int valid = -1;
    // The check uses the public string, so acceptance does not depend on the private exponent
    // being at hand.
    ASSERT_EQ(Verify(Message(), KeyString(false), signature, &valid), 0);
    EXPECT_EQ(valid, 1);

    // A key string without its private exponent cannot sign; nor can one
    // whose lengths run past its bytes; other key types are not known.
    const Bytes publicOnly = KeyString(false);
    const Bytes truncated(s_keyString.begin(), s_keyString.end() - 10);
    struct Case {
        const Bytes* key;
        unsigned int type;
        int code;
    } cases[] = {{&publicOnly, 1, 4}, {&truncated, 1, 4}, {&s_keyString, 2, 7}};
    for (const Case& c : cases) {
        // Any non-null address will do: it shows that each refused call resets the pointer. It is
        // not a heap buffer and must not be freed.
        out = reinterpret_cast<unsigned char*>(&valid);
        EXPECT_EQ(CryptoSign(Message().data(), static_cast<int>(Message().size()), c.key->data(),
                             static_cast<int>(c.key->size()), &out, &outLength, c.type),
                  c.code);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(CryptoSign(nullptr, 0, s_keyString.data(), static_cast<int>(s_keyString.size()), &out, &outLength, 1), 1);
}

} // namespace

} // namespace ORVIA_UNITY_ID
