// ECDSA signing and verification whose signatures travel as text: r and s in
// upper-case hexadecimal joined by "|". The signer reports numbered errors.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>

// An elliptic-curve key: the curve, and the private number or the public
// point (or both). Owns what it holds.
class CEcKey {
public:
    CEcKey() = default;
    ~CEcKey();
    CEcKey(const CEcKey&) = delete;
    CEcKey& operator=(const CEcKey&) = delete;

    // Takes ownership of each argument; a null argument leaves that part unset.
    void SetGroup(EC_GROUP* group);
    void SetPrivateKey(BIGNUM* privateKey);
    void SetPublicKey(EC_POINT* publicKey);

    const EC_GROUP* Group() const { return m_group; }
    const BIGNUM* PrivateKey() const { return m_private; }
    const EC_POINT* PublicKey() const { return m_public; }

private:
    EC_GROUP* m_group = nullptr;
    BIGNUM* m_private = nullptr;
    EC_POINT* m_public = nullptr;
};

// Signing errors written to the signer's error argument.
namespace EcdsaSignError {
constexpr int kMissingKeyPart = 1;
constexpr int kSignatureAllocation = 2;
constexpr int kNumberAllocation = 3;
constexpr int kNoOrder = 4;
constexpr int kDigestTooLong = 5;
constexpr int kDigestUnreadable = 6;
constexpr int kRandomOrR = 7;
constexpr int kMultiplyPrivate = 9;
constexpr int kAddDigest = 10;
constexpr int kMultiplyInverse = 11;
} // namespace EcdsaSignError

// Signs the digest (read whole as a big-endian number, never truncated) and
// returns 1 with a new NUL-terminated text (malloc) and its length, or 0
// with a length of 0 and the error code set.
int EcdsaSignText(int* error, const unsigned char* digest, int digestLength, char** outText, int* outTextLength,
                  const CEcKey* key);

// 1 valid, 0 invalid (also for malformed text), -1 when the check cannot run.
int EcdsaVerifyText(const unsigned char* digest, int digestLength, const char* text, int textLength, const CEcKey* key);

// Writes the text of the signature into a new buffer (malloc); returns its
// length, or -1 when it cannot be built.
int EcdsaSigToText(const ECDSA_SIG* signature, char** outText);

// Fills r and s from the text; a missing or unreadable part reads as zero.
// Returns 1, or 0 when memory runs out.
int EcdsaSigFromText(ECDSA_SIG* signature, const char* text, int length);
