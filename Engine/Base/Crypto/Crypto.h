// The engine's crypto interface: plain functions that encrypt, decrypt,
// digest, check signatures, draw random bytes and convert Base64. Every
// buffer handed out is allocated with malloc and released by the caller
// with free; outputs are set only on success.
#pragma once

// Result codes of these functions (they are not engine status codes).
namespace CryptoResult {
constexpr int kOk = 0;
constexpr int kMissingArgument = 1; // also an AES IV that is not 16 bytes, and an empty RSA result
constexpr int kOutOfMemory = 2;
constexpr int kBadKey = 4;   // also Base64 text that does not decode
constexpr int kBadInput = 5; // unopenable file (SHA-1), wrong RSA signature length, missing message
constexpr int kPrimitiveFailed = 6;
constexpr int kUnsupported = 7;
constexpr int kSignErrorBase = 100; // plus the ECDSA signer's error code
} // namespace CryptoResult

// Symmetric algorithm ids: the high half is the mode, the low half the algorithm.
namespace CryptoAlgorithm {
constexpr unsigned int kAesCtr = 0x00000;
constexpr unsigned int kAesCbc = 0x10000;
constexpr unsigned int kAesCbcPdf = 0x10002;
constexpr unsigned int kTripleDesCbcStealing = 0x3000A;
constexpr unsigned int kTripleDesCfb = 0x4000A;
constexpr unsigned int kTripleDesOfb = 0x5000A;
} // namespace CryptoAlgorithm

namespace CryptoDigestId {
constexpr int kSha1 = 0;
constexpr int kMd5 = 256;
constexpr int kSha256 = 512;
constexpr int kMd4 = 768; // memory only
constexpr int kSha384 = 1280;
constexpr int kSha512 = 1536;
} // namespace CryptoDigestId

// Signature ids: the low half 1 is RSA (PKCS #1 v1.5, block type 1); the low
// half 0 is ECDSA on the curve named by the high half.
namespace CryptoSignature {
constexpr unsigned int kRsa = 1;
constexpr unsigned int kEcdsa = 0;
constexpr unsigned int kCurveSecp256k1 = 0x10000;
constexpr unsigned int kCurveSecp384r1 = 0x20000;
constexpr unsigned int kCurveSecp521r1 = 0x30000;
} // namespace CryptoSignature

int CryptoEncrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                  const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm);
int CryptoDecrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                  const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm);

int CryptoDigest(const unsigned char* data, int length, unsigned char** out, int* outLength, int digestId);
// The same digest written into the caller's buffer, which must hold the
// whole digest (64 bytes hold any of them): the short digests of a password
// check need no buffer of their own. kMissingArgument when it is too small.
int CryptoDigestInto(const unsigned char* data, int length, unsigned char* out, int capacity, int* outLength,
                     int digestId);
// The path is in the platform's narrow encoding.
int CryptoDigestFile(const char* path, unsigned char** out, int* outLength, int digestId);

// Builds the in-memory public key string (type byte, three little-endian
// 32-bit lengths, then modulus, public and private exponent, big-endian).
// Returns its length, or -1.
int FormatPubKeyString(const unsigned char* modulus, int modulusLength, const unsigned char* publicExponent,
                       int publicExponentLength, const unsigned char* privateExponent, int privateExponentLength,
                       unsigned char** out, int unused);

int CryptoVerifySignature(const unsigned char* data, int dataLength, const unsigned char* keyData, int keyDataLength,
                          unsigned char** out, int* outLength, unsigned int algorithm);
int CryptoVerifyMessage(const unsigned char* message, int messageLength, const unsigned char* keyData,
                        int keyDataLength, const unsigned char* signature, int signatureLength, unsigned int algorithm,
                        int* valid);

// Signs data (a digest) with a private key. Key type 1: RSA, the key a
// public key string that carries the private exponent; the data is padded
// as PKCS #1 v1.5 block type 1 and enciphered with the private key, so that
// CryptoVerifyMessage recovers it. Key type 0: ECDSA as CryptoVerifySignature
// signs. 0 with a malloc'd signature; 4 for a key that cannot be built, 6
// when the primitive fails, 7 for another key type.
int CryptoSign(const unsigned char* data, int dataLength, const unsigned char* keyData, int keyDataLength,
               unsigned char** out, int* outLength, unsigned int keyType);

int CryptoRandomBytes(unsigned char** out, int size, const unsigned char* seed, int seedLength);

// Line mode 0: one line; any other: lines of 64 characters, each ended by a
// line feed. The text is NUL-terminated; the length excludes the NUL.
int Base64Encode(const unsigned char* data, int length, int lineMode, char** out, int* outLength);
// One line into the caller's buffer, which must hold 4 * ((length + 2) / 3)
// characters and the NUL; the text's length, or -1 when it does not fit.
int Base64EncodeInto(const unsigned char* data, int length, char* out, int capacity);
int Base64Decode(const char* text, int length, int unused, unsigned char** out, int* outLength);
