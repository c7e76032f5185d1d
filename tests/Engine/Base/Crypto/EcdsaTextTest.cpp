/*
 * Tests ECDSA signatures written as text, r and s in hexadecimal joined by a bar. With the curve
 * ids used here, CryptoVerifySignature takes a digest and a private number and signs, while
 * CryptoVerifyMessage checks the text against the public point. EcdsaSigFromText and
 * EcdsaSigToText convert between the text and OpenSSL's ECDSA_SIG, so each side can verify what
 * the other signed.
 */
#include "Engine/Base/Crypto/EcdsaText.h"
#include "Engine/Base/Crypto/Crypto.h"

#include "support/common/HexBytes.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// A key pair made by the library, with its private number and public point
// as the byte strings the crypto interface takes.
struct KeyPair {
    // Owned by this object and freed in its destructor, so a KeyPair must not be copied.
    EVP_PKEY* pkey = nullptr;
    Bytes privateKey;
    Bytes publicPoint;
    explicit KeyPair(const char* curve)
    {
        pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve);
        BIGNUM* priv = nullptr;
        EVP_PKEY_get_bn_param(pkey, OSSL_PKEY_PARAM_PRIV_KEY, &priv);
        privateKey.resize(static_cast<size_t>(BN_num_bytes(priv)));
        BN_bn2bin(priv, privateKey.data());
        BN_free(priv);
        size_t length = 0;
        // Asked twice: with a null buffer the call just reports the length, and the second call
        // fills the vector sized from it.
        EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, nullptr, 0, &length);
        publicPoint.resize(length);
        EVP_PKEY_get_octet_string_param(pkey, OSSL_PKEY_PARAM_PUB_KEY, publicPoint.data(), length, &length);
    }
    ~KeyPair() { EVP_PKEY_free(pkey); }
};

// The digest length must not exceed the curve's order. It equals the order's size for three of the
// curves; secp521r1 uses 64 bytes under an order of 66.
struct Curve {
    const char* name;
    unsigned int id;
    int digestLength;
};
// The curve is chosen by the upper half of the id; the lower half is 0 in all rows.
const Curve kCurves[] = {
    {"secp256k1", 0x10000, 32},
    {"secp384r1", 0x20000, 48},
    {"secp521r1", 0x30000, 64},
    {"secp192k1", 0x00000, 24},
};

// The call signs here, despite its name, and returns the text as a buffer. The terminating zero is
// present but not counted in the length. A refusal reads as an empty string.
std::string SignText(const Bytes& digest, const KeyPair& key, unsigned int id, int* code)
{
    unsigned char* out = nullptr;
    int outLength = 0;
    *code = CryptoVerifySignature(digest.data(), static_cast<int>(digest.size()), key.privateKey.data(),
                                  static_cast<int>(key.privateKey.size()), &out, &outLength, id);
    std::string text = out ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(outLength)) : "";
    if (out) {
        EXPECT_EQ(out[outLength], '\0');
    }
    std::free(out);
    return text;
}

// The signature text is passed as raw bytes with a length. A wrong signature shows in valid, while
// the return value stays 0.
int VerifyText(const Bytes& digest, const KeyPair& key, const std::string& text, unsigned int id, int* valid)
{
    return CryptoVerifyMessage(digest.data(), static_cast<int>(digest.size()), key.publicPoint.data(),
                               static_cast<int>(key.publicPoint.size()),
                               reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()), id,
                               valid);
}

// d2i_ECDSA_SIG advances the pointer it is given, so it gets a local copy. The caller frees the
// result.
ECDSA_SIG* SigFromDer(const Bytes& der)
{
    const unsigned char* p = der.data();
    return d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size()));
}

// Not a hash: it repeats the text and adds the position to each byte. For "digest", byte 0 is 'd'
// (100) and byte 6 is 'd' + 6 = 106. The text must not be empty, as its length is the divisor.
Bytes Digest(const char* text, size_t length)
{
    Bytes d(length);
    for (size_t i = 0; i < length; ++i)
        d[i] = static_cast<unsigned char>(text[i % std::strlen(text)] + i);
    return d;
}

TEST(EcdsaText, SignaturesInteroperateWithStandardEcdsa)
{
    for (const Curve& curve : kCurves) {
        KeyPair key(curve.name);
        ASSERT_NE(key.pkey, nullptr) << curve.name;
        const Bytes digest = Digest("digest", static_cast<size_t>(curve.digestLength));

        // Ours signs; the library's verifier accepts it.
        int code = -1;
        const std::string text = SignText(digest, key, curve.id, &code);
        ASSERT_EQ(code, 0) << curve.name;
        const size_t bar = text.find('|');
        ASSERT_NE(bar, std::string::npos);
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF|"), std::string::npos) << text;
        ECDSA_SIG* sig = ECDSA_SIG_new();
        // OpenSSL verifies the DER form, so the text is parsed into a signature object and encoded
        // from there. With a null pointer i2d_ECDSA_SIG allocates the buffer itself.
        ASSERT_EQ(EcdsaSigFromText(sig, text.data(), static_cast<int>(text.size())), 1);
        unsigned char* der = nullptr;
        const int derLength = i2d_ECDSA_SIG(sig, &der);
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, key.pkey, nullptr);
        ASSERT_EQ(EVP_PKEY_verify_init(ctx), 1);
        EXPECT_EQ(EVP_PKEY_verify(ctx, der, static_cast<size_t>(derLength), digest.data(), digest.size()), 1)
            << curve.name;
        OPENSSL_free(der);
        ECDSA_SIG_free(sig);

        int valid = -1;
        ASSERT_EQ(VerifyText(digest, key, text, curve.id, &valid), 0);
        EXPECT_EQ(valid, 1) << curve.name;
        Bytes other = digest;
        // One changed digest bit has to turn the verdict to 0 without making the call fail.
        other[3] ^= 0x10;
        ASSERT_EQ(VerifyText(other, key, text, curve.id, &valid), 0);
        EXPECT_EQ(valid, 0) << curve.name;

        // The library signs; ours verifies its text form.
        ASSERT_EQ(EVP_PKEY_sign_init(ctx), 1);
        // The first call gives an upper bound. DER signatures vary in length, so the vector is cut
        // to the real size after the second.
        size_t sigLength = 0;
        ASSERT_EQ(EVP_PKEY_sign(ctx, nullptr, &sigLength, digest.data(), digest.size()), 1);
        Bytes theirs(sigLength);
        ASSERT_EQ(EVP_PKEY_sign(ctx, theirs.data(), &sigLength, digest.data(), digest.size()), 1);
        theirs.resize(sigLength);
        EVP_PKEY_CTX_free(ctx);
        ECDSA_SIG* parsed = SigFromDer(theirs);
        char* theirText = nullptr;
        // The text must also end in a zero, because the lower-case copy below is built from the
        // pointer alone.
        const int theirLength = EcdsaSigToText(parsed, &theirText);
        ASSERT_GT(theirLength, 2);
        ASSERT_EQ(VerifyText(digest, key, std::string(theirText, static_cast<size_t>(theirLength)), curve.id, &valid),
                  0);
        EXPECT_EQ(valid, 1) << curve.name;
        // Hexadecimal is read in either case.
        std::string lower(theirText);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        ASSERT_EQ(VerifyText(digest, key, lower, curve.id, &valid), 0);
        EXPECT_EQ(valid, 1);
        std::free(theirText);
        ECDSA_SIG_free(parsed);
    }
}

// The order of this curve has 32 bytes. A 64-byte digest is refused with 105 rather than
// shortened, and 32 bytes are accepted.
TEST(EcdsaText, DigestLongerThanTheOrderIsRefused)
{
    KeyPair key("secp256k1");
    int code = -1;
    EXPECT_EQ(SignText(Bytes(64, 0x5A), key, 0x10000, &code), "");
    EXPECT_EQ(code, 105);
    const std::string text = SignText(Bytes(32, 0x5A), key, 0x10000, &code);
    EXPECT_EQ(code, 0);
    const size_t bar = text.find('|');
    // r and s are below a 256-bit order, so each needs at most 64 digits. Fewer are possible, as
    // leading zero bytes are left out.
    EXPECT_LE(bar, 64u);
    EXPECT_LE(text.size() - bar - 1, 64u);
}

// Bad text is a failed check, not a failed call: missing or zero parts, non-hex characters, a
// minus sign and swapped numbers all return 0 with valid 0. So does no text at all.
TEST(EcdsaText, MalformedTextsDoNotVerify)
{
    KeyPair key("secp256k1");
    const Bytes digest(32, 0x21);
    int code = -1;
    const std::string good = SignText(digest, key, 0x10000, &code);
    ASSERT_EQ(code, 0);
    const std::string r = good.substr(0, good.find('|'));
    const std::string s = good.substr(good.find('|') + 1);
    for (const std::string& text : {r, r + "|", "|" + s, std::string("|"), std::string("zz|qq"), s + "|" + r, r + "|0",
                                    "0|" + s, "-" + r + "|" + s}) {
        int valid = -1;
        ASSERT_EQ(VerifyText(digest, key, text, 0x10000, &valid), 0) << text;
        EXPECT_EQ(valid, 0) << text;
    }
    int valid = -1;
    EXPECT_EQ(CryptoVerifyMessage(digest.data(), 32, key.publicPoint.data(), static_cast<int>(key.publicPoint.size()),
                                  nullptr, 0, 0x10000, &valid),
              0);
    EXPECT_EQ(valid, 0);
}

TEST(EcdsaText, TextForm)
{
    ECDSA_SIG* sig = ECDSA_SIG_new();
    // Leading zero bytes are left out; a missing part reads as zero.
    ASSERT_EQ(EcdsaSigFromText(sig, "00ab|", 5), 1);
    char* text = nullptr;
    // 00ab becomes AB, and the missing second part becomes a lone 0, four characters in all.
    EXPECT_EQ(EcdsaSigToText(sig, &text), 4);
    EXPECT_STREQ(text, "AB|0");
    std::free(text);
    ASSERT_EQ(EcdsaSigFromText(sig, "1|0102030405|ff", 15), 1); // split at the first bar
    // The second number ends at the next bar, so ff is dropped. The 1 is written as 01, giving 2 +
    // 1 + 10 = 13.
    EXPECT_EQ(EcdsaSigToText(sig, &text), 13);
    EXPECT_STREQ(text, "01|0102030405");
    std::free(text);
    // Only the given length is read.
    ASSERT_EQ(EcdsaSigFromText(sig, "12|34567", 4), 1);
    // Four characters leave 12|3, and the 3 comes back as 03.
    EXPECT_EQ(EcdsaSigToText(sig, &text), 5);
    EXPECT_STREQ(text, "12|03"); // two digits for every byte
    std::free(text);
    ECDSA_SIG_free(sig);
}

// Code 4 means an unusable key, be it a bad point or a zero private number; 101 a missing digest;
// 7 an unknown id.
TEST(EcdsaText, KeyAndSignerErrors)
{
    KeyPair key("secp256k1");
    const Bytes digest(32, 1);
    int valid = -1;
    // An uncompressed point on this curve is 04 and two 32-byte coordinates, 65 bytes; this one
    // has six.
    const Bytes badPoint = HexBytes("04 0102030405");
    EXPECT_EQ(CryptoVerifyMessage(digest.data(), 32, badPoint.data(), static_cast<int>(badPoint.size()),
                                  reinterpret_cast<const unsigned char*>("1|1"), 3, 0x10000, &valid),
              4);
    unsigned char* out = nullptr;
    int outLength = 0;
    const Bytes zero(32, 0);
    EXPECT_EQ(CryptoVerifySignature(digest.data(), 32, zero.data(), 32, &out, &outLength, 0x10000), 4);
    EXPECT_EQ(CryptoVerifySignature(nullptr, 0, key.privateKey.data(), 32, &out, &outLength, 0x10000), 101);
    EXPECT_EQ(CryptoVerifySignature(digest.data(), 32, key.privateKey.data(), 32, &out, &outLength, 0x10005), 7);

    int error = -1;
    // Junk values, so that the null and 0 below prove the signer cleared them.
    char* text = reinterpret_cast<char*>(1);
    int textLength = 9;
    CEcKey empty;
    // A key object with nothing set: signing returns 0 with error 1, and verifying returns -1.
    EXPECT_EQ(EcdsaSignText(&error, digest.data(), 32, &text, &textLength, &empty), 0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(textLength, 0);
    EXPECT_EQ(EcdsaVerifyText(digest.data(), 32, "1|1", 3, &empty), -1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
