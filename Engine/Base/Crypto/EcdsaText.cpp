/*
 * Signs digests and verifies signatures with ECDSA on OpenSSL numbers and curve points, carrying a
 * signature as text: r and s in hexadecimal, joined by a bar. EcdsaSignText computes the pair and
 * passes it to EcdsaSigToText; EcdsaVerifyText gets it back through EcdsaSigFromText and checks it
 * against the digest. Both work on a CEcKey, which owns its group, private number and public
 * point. Signing needs the group and the private number, verifying the group and the public point.
 */
#include "Engine/Base/Crypto/EcdsaText.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/crypto.h>

namespace {

// Wipes the number before freeing it: k, its inverse and the product with the private key would
// each help to reveal that key.
struct BnFree {
    void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BnCtxFree {
    void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PointFree {
    void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
struct SigFree {
    void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using PointPtr = std::unique_ptr<EC_POINT, PointFree>;
using SigPtr = std::unique_ptr<ECDSA_SIG, SigFree>;

// k and r are drawn again while either is zero and s again while it is zero;
// with a working generator that happens with negligible probability, so a
// long run of zeros means the generator is broken.
constexpr int kMaxSigningAttempts = 64;

// Returns 0 so that a caller can set the error, clear its outputs and leave in one statement; each
// pointer may be null.
int Fail(int* error, int code, char** outText, int* outTextLength)
{
    if (error)
        *error = code;
    if (outText)
        *outText = nullptr;
    if (outTextLength)
        *outTextLength = 0;
    return 0;
}

// Reads the hexadecimal number at the start of text; nothing readable is zero.
BIGNUM* ReadHex(const char* text)
{
    BIGNUM* number = nullptr;
    // BN_hex2bn stops at the first character that is no hex digit, so "1G" reads as 1. It also
    // accepts a leading minus, which is why verification tests the sign. Null comes back only when
    // allocation fails.
    if (!*text || BN_hex2bn(&number, text) == 0) {
        BN_free(number);
        return BN_new();
    }
    return number;
}

} // namespace

CEcKey::~CEcKey()
{
    EC_GROUP_free(m_group);
    BN_clear_free(m_private);
    EC_POINT_free(m_public);
}

// Takes ownership of group and frees the one held before, so earlier pointers to that one become
// invalid.
void CEcKey::SetGroup(EC_GROUP* group)
{
    EC_GROUP_free(m_group);
    m_group = group;
}

// Takes ownership like SetGroup, but wipes the old number as well.
void CEcKey::SetPrivateKey(BIGNUM* privateKey)
{
    BN_clear_free(m_private);
    m_private = privateKey;
}

void CEcKey::SetPublicKey(EC_POINT* publicKey)
{
    EC_POINT_free(m_public);
    m_public = publicKey;
}

// Returns the text's length without the NUL, or -1. The text comes from malloc, so the caller
// releases it with free. With r = 10 and s = 255 it is "0A|FF", length 5, because BN_bn2hex writes
// whole bytes.
int EcdsaSigToText(const ECDSA_SIG* signature, char** outText)
{
    if (!outText)
        return -1;
    *outText = nullptr;
    if (!signature)
        return -1;
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature, &r, &s);
    if (!r || !s)
        return -1;
    char* rText = BN_bn2hex(r);
    char* sText = BN_bn2hex(s);
    int length = -1;
    if (rText && sText) {
        const size_t rLength = std::strlen(rText);
        const size_t sLength = std::strlen(sText);
        auto* text = static_cast<char*>(std::malloc(rLength + sLength + 2));
        if (text) {
            std::memcpy(text, rText, rLength);
            text[rLength] = '|';
            std::memcpy(text + rLength + 1, sText, sLength);
            text[rLength + 1 + sLength] = '\0';
            *outText = text;
            length = static_cast<int>(rLength + 1 + sLength);
        }
    }
    OPENSSL_free(rText);
    OPENSSL_free(sText);
    return length;
}

// Returns 1 when signature has received both numbers, 0 otherwise. Malformed text is no failure:
// without a bar s becomes zero, and null or empty text makes both zero, which EcdsaVerifyText then
// turns down by its range check.
int EcdsaSigFromText(ECDSA_SIG* signature, const char* text, int length)
{
    if (!signature)
        return 0;
    if (!text || length < 0)
        length = 0;
    // The copy supplies the NUL that strchr and ReadHex rely on and lets the bar be overwritten,
    // since text itself is const and may lack a terminator.
    auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy)
        return 0;
    if (length > 0)
        std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    char* separator = std::strchr(copy, '|');
    const char* sPart = "";
    if (separator) {
        *separator = '\0';
        sPart = separator + 1;
    }
    BIGNUM* r = ReadHex(copy);
    BIGNUM* s = ReadHex(sPart);
    std::free(copy);
    // On success the signature owns r and s, so they are freed here only when the handover did not
    // happen.
    if (!r || !s || !ECDSA_SIG_set0(signature, r, s)) {
        BN_free(r);
        BN_free(s);
        return 0;
    }
    return 1;
}

// Computes s = (digest + private * r) / k modulo the order. With small numbers, order 7, k = 3, r
// = 2, private key 4 and digest 5: the product is 8 mod 7 = 1, adding the digest gives 6, the
// inverse of 3 is 5, and s = 30 mod 7 = 2. Returns 1 with a malloc'd text, or 0 with the error
// code set and the outputs cleared.
int EcdsaSignText(int* error, const unsigned char* digest, int digestLength, char** outText, int* outTextLength,
                  const CEcKey* key)
{
    if (outText)
        *outText = nullptr;
    if (outTextLength)
        *outTextLength = 0;
    if (!key || !key->Group() || !key->PrivateKey() || !digest || digestLength <= 0 || !outText || !outTextLength)
        return Fail(error, EcdsaSignError::kMissingKeyPart, outText, outTextLength);
    const EC_GROUP* group = key->Group();

    SigPtr signature(ECDSA_SIG_new());
    if (!signature)
        return Fail(error, EcdsaSignError::kSignatureAllocation, outText, outTextLength);
    BnCtxPtr ctx(BN_CTX_new());
    BnPtr k(BN_new()), kInverse(BN_new()), r(BN_new()), s(BN_new()), x(BN_new()), product(BN_new());
    PointPtr point(EC_POINT_new(group));
    if (!ctx || !k || !kInverse || !r || !s || !x || !product || !point)
        return Fail(error, EcdsaSignError::kNumberAllocation, outText, outTextLength);

    const BIGNUM* order = EC_GROUP_get0_order(group);
    if (!order || BN_is_zero(order))
        return Fail(error, EcdsaSignError::kNoOrder, outText, outTextLength);
    // A digest with more bytes than the order is refused, not truncated: 64 bytes fail on a curve
    // whose order has 32. One of equal size may still exceed the order; the modular steps below
    // reduce it.
    if (digestLength > BN_num_bytes(order))
        return Fail(error, EcdsaSignError::kDigestTooLong, outText, outTextLength);
    BnPtr message(BN_bin2bn(digest, digestLength, nullptr));
    if (!message)
        return Fail(error, EcdsaSignError::kDigestUnreadable, outText, outTextLength);

    bool signedOk = false;
    for (int attempt = 0; attempt < kMaxSigningAttempts && !signedOk; ++attempt) {
        // k in [1, order) and r = x(k * G) mod order, both non-zero.
        bool haveR = false;
        for (int draw = 0; draw < kMaxSigningAttempts && !haveR; ++draw) {
            // Each signature needs a fresh, secret k: a known k, or one used for two different
            // digests, lets the private key be computed. The range drawn from includes zero, hence
            // the test that follows.
            if (!BN_priv_rand_range(k.get(), order))
                return Fail(error, EcdsaSignError::kRandomOrR, outText, outTextLength);
            if (BN_is_zero(k.get()))
                continue;
            if (!EC_POINT_mul(group, point.get(), k.get(), nullptr, nullptr, ctx.get()) ||
                !EC_POINT_get_affine_coordinates(group, point.get(), x.get(), nullptr, ctx.get()) ||
                !BN_nnmod(r.get(), x.get(), order, ctx.get()))
                return Fail(error, EcdsaSignError::kRandomOrR, outText, outTextLength);
            haveR = !BN_is_zero(r.get());
        }
        if (!haveR || !BN_mod_inverse(kInverse.get(), k.get(), order, ctx.get()))
            return Fail(error, EcdsaSignError::kRandomOrR, outText, outTextLength);

        if (!BN_mod_mul(product.get(), key->PrivateKey(), r.get(), order, ctx.get()))
            return Fail(error, EcdsaSignError::kMultiplyPrivate, outText, outTextLength);
        if (!BN_mod_add(s.get(), product.get(), message.get(), order, ctx.get()))
            return Fail(error, EcdsaSignError::kAddDigest, outText, outTextLength);
        if (!BN_mod_mul(s.get(), s.get(), kInverse.get(), order, ctx.get()))
            return Fail(error, EcdsaSignError::kMultiplyInverse, outText, outTextLength);
        // A zero s has no inverse and could not be verified, so the whole attempt is repeated with
        // a new k.
        signedOk = !BN_is_zero(s.get());
    }
    if (!signedOk)
        return Fail(error, EcdsaSignError::kRandomOrR, outText, outTextLength);

    // The signature owns r and s from here on, so both smart pointers must let go or the numbers
    // would be freed twice; releasing before a failed call would leak them.
    if (!ECDSA_SIG_set0(signature.get(), r.get(), s.get()))
        return Fail(error, EcdsaSignError::kNumberAllocation, outText, outTextLength);
    (void)r.release();
    (void)s.release();

    char* text = nullptr;
    const int length = EcdsaSigToText(signature.get(), &text);
    if (length < 0)
        return Fail(error, EcdsaSignError::kSignatureAllocation, outText, outTextLength);
    *outText = text;
    *outTextLength = length;
    if (error)
        *error = 0;
    return 1;
}

// Returns 1 for a valid signature, 0 for one that does not match and -1 when the check could not
// be carried out, so callers must compare with 1 and not merely test for non-zero.
int EcdsaVerifyText(const unsigned char* digest, int digestLength, const char* text, int textLength, const CEcKey* key)
{
    if (!key || !key->Group() || !key->PublicKey() || !digest || digestLength <= 0)
        return -1;
    const EC_GROUP* group = key->Group();
    SigPtr signature(ECDSA_SIG_new());
    if (!signature || !EcdsaSigFromText(signature.get(), text, text ? textLength : 0))
        return -1;
    // Both pointers are borrowed from signature and stay valid only as long as it does.
    const BIGNUM* r = nullptr;
    const BIGNUM* s = nullptr;
    ECDSA_SIG_get0(signature.get(), &r, &s);

    const BIGNUM* order = EC_GROUP_get0_order(group);
    BnCtxPtr ctx(BN_CTX_new());
    BnPtr w(BN_new()), u1(BN_new()), u2(BN_new()), x(BN_new()), v(BN_new());
    PointPtr point(EC_POINT_new(group));
    if (!order || !ctx || !w || !u1 || !u2 || !x || !v || !point)
        return -1;

    // BN_cmp alone would let negative numbers pass. Testing before the inverse also makes s = 0 a
    // mismatch (0) and not an error (-1).
    const auto inRange = [order](const BIGNUM* n) {
        return !BN_is_zero(n) && !BN_is_negative(n) && BN_cmp(n, order) < 0;
    };
    if (!inRange(r) || !inRange(s))
        return 0;

    BnPtr message(BN_bin2bn(digest, digestLength, nullptr));
    if (!message)
        return -1;
    if (!BN_mod_inverse(w.get(), s, order, ctx.get()) ||
        !BN_mod_mul(u1.get(), message.get(), w.get(), order, ctx.get()) ||
        !BN_mod_mul(u2.get(), r, w.get(), order, ctx.get()))
        return -1;
    // Computes u1 * G + u2 * public key, which equals k * G for a genuine signature. With the
    // signing example's numbers, w = 4, u1 = 20 mod 7 = 6 and u2 = 8 mod 7 = 1, so the multiple of
    // G is 6 + 1 * 4 = 10 mod 7 = 3, the k used there.
    if (!EC_POINT_mul(group, point.get(), u1.get(), key->PublicKey(), u2.get(), ctx.get()))
        return -1;
    // The point at infinity has no affine coordinates, so without this test the next call would
    // fail and report -1 for a plain mismatch.
    if (EC_POINT_is_at_infinity(group, point.get()))
        return 0;
    if (!EC_POINT_get_affine_coordinates(group, point.get(), x.get(), nullptr, ctx.get()) ||
        !BN_nnmod(v.get(), x.get(), order, ctx.get()))
        return -1;
    return BN_cmp(v.get(), r) == 0 ? 1 : 0;
}
