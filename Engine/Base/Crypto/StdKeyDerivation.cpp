/*
 * Turns a password into a key and checks the key's encoded digest against an expected text. Data
 * runs from DeriveKey through EncodeKey or EncodeKeyWith, which share EncodeDigest, into Compare;
 * the two check methods run that chain and free the buffers between its steps. The salt is the
 * only state kept between calls, and it has to be set before a password shorter than a block can
 * be used. Keys and texts handed out come from new[] and belong to the caller.
 */
#include "Engine/Base/Crypto/StdKeyDerivation.h"

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/Crypto/SecurityResult.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <openssl/crypto.h>

using namespace SecurityResult;

namespace {

// Room for any digest the derivation makes (SHA-256's 32 bytes and more).
constexpr int kLargestDigest = 64;
// A key and its extra bytes up to this size are joined without an allocation.
constexpr int kJoinedOnStack = 1024;

} // namespace

int CStdKeyDerivation::SetSalt(const unsigned char* salt, int length)
{
    // Checked before anything is written, so a rejected call leaves the former salt in place. A
    // length of 0 is accepted and clears the salt.
    if (length < 0 || length > kMaxSalt || (!salt && length > 0))
        return kInvalidArgument;
    std::memset(m_salt, 0, sizeof m_salt);
    if (length > 0)
        std::memcpy(m_salt, salt, static_cast<size_t>(length));
    m_saltLength = length;
    return kOk;
}

int CStdKeyDerivation::DeriveKey(const unsigned char* password, int length, unsigned char** key, int* keyLength)
{
    if (!key || !keyLength)
        return kInvalidArgument;
    // A short password needs a salt: with m_saltLength at 0 the padding loop below would never
    // advance.
    if (length < 0 || (!password && length > 0) || (length < kBlock && m_saltLength == 0))
        return kDigestFailed;
    unsigned char block[kBlock] = {};
    if (length >= kBlock) {
        // Only the first 64 bytes enter the block; a longer password gives the same key as its
        // first 64 bytes, and the salt plays no part.
        std::memcpy(block, password, kBlock);
    } else {
        if (length > 0)
            std::memcpy(block, password, static_cast<size_t>(length));
        // The last piece is cut to fit the block. With a 10-byte password and a 16-byte salt,
        // copies start at 10, 26 and 42, and the one at 58 is only 6 bytes.
        for (int pos = length; pos < kBlock; pos += m_saltLength) {
            const int piece = kBlock - pos < m_saltLength ? kBlock - pos : m_saltLength;
            std::memcpy(block + pos, m_salt, static_cast<size_t>(piece));
        }
    }
    unsigned char digest[kLargestDigest];
    int digestLength = 0;
    if (CryptoDigestInto(block, kBlock, digest, kLargestDigest, &digestLength, CryptoDigestId::kMd5) !=
        CryptoResult::kOk)
        return kDigestFailed;
    auto* copy = new (std::nothrow) unsigned char[static_cast<size_t>(digestLength)];
    if (copy)
        std::memcpy(copy, digest, static_cast<size_t>(digestLength));
    // Wiped before the allocation is tested, so the stack copy is cleared on the out-of-memory
    // path too.
    OPENSSL_cleanse(digest, sizeof digest);
    if (!copy)
        return kOutOfMemory;
    *key = copy;
    *keyLength = digestLength;
    return kOk;
}

int CStdKeyDerivation::EncodeDigest(const unsigned char* bytes, int length, char** text, int* textLength)
{
    // The digest on the stack and its text straight into the buffer handed
    // out: an entry is made twice a password check.
    unsigned char digest[kLargestDigest];
    int digestLength = 0;
    if (CryptoDigestInto(bytes, length, digest, kLargestDigest, &digestLength, CryptoDigestId::kSha256) !=
        CryptoResult::kOk)
        return kDigestFailed;
    // Four characters for each started group of three bytes, plus the NUL: 32 digest bytes make 11
    // groups, so 4 * 11 + 1 = 45.
    const int capacity = 4 * ((digestLength + 2) / 3) + 1;
    auto* buffer = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (!buffer)
        return kOutOfMemory;
    const int written = Base64EncodeInto(digest, digestLength, buffer, capacity);
    if (written < 0) {
        delete[] buffer;
        return kCodecFailed;
    }
    *text = buffer;
    *textLength = written;
    return kOk;
}

int CStdKeyDerivation::EncodeKey(const unsigned char* key, int length, char** text, int* textLength)
{
    if (!text || !textLength)
        return kInvalidArgument;
    // An empty key is let through, with or without a pointer; only a negative length or a null
    // pointer with a positive length fails.
    if (length < 0 || (!key && length > 0))
        return kDigestFailed;
    return EncodeDigest(key, length, text, textLength);
}

int CStdKeyDerivation::EncodeKeyWith(const unsigned char* key, int length, const unsigned char* extra, int extraLength,
                                     char** text, int* textLength)
{
    if (!key || !extra)
        return kStepFailed;
    if (!text || !textLength)
        return kInvalidArgument;
    // Added in 64 bits, because the sum of two large int lengths would overflow before it could be
    // compared with INT32_MAX.
    const int64_t total = int64_t(length) + extraLength;
    if (length < 0 || extraLength < 0 || total < 1 || total > INT32_MAX)
        return kDigestFailed;
    // The rights bytes of a book are short: they are joined on the stack.
    unsigned char local[kJoinedOnStack];
    // Declared outside the branch so that a heap buffer lives until the digest and the wipe below
    // are done.
    std::unique_ptr<unsigned char[]> owned;
    unsigned char* joined = local;
    if (total > kJoinedOnStack) {
        owned.reset(new (std::nothrow) unsigned char[static_cast<size_t>(total)]);
        if (!owned)
            return kOutOfMemory;
        joined = owned.get();
    }
    std::memcpy(joined, key, static_cast<size_t>(length));
    std::memcpy(joined + length, extra, static_cast<size_t>(extraLength));
    const int result = EncodeDigest(joined, static_cast<int>(total), text, textLength);
    // Clears the key part only, after the digest has read it and before the buffer goes away; the
    // extra bytes stay as they are.
    OPENSSL_cleanse(joined, static_cast<size_t>(length));
    return result;
}

int CStdKeyDerivation::Compare(const char* text, int textLength, const char* expected, int expectedLength)
{
    // The lengths are compared first, so memcmp never reads past the shorter text. A null expected
    // text counts as a mismatch.
    const bool same =
        expected && textLength == expectedLength && std::memcmp(text, expected, static_cast<size_t>(textLength)) == 0;
    return same ? kOk : kStepFailed;
}

int CStdKeyDerivation::CheckPassword(const unsigned char* password, int length, const char* expected,
                                     int expectedLength)
{
    unsigned char* key = nullptr;
    int keyLength = 0;
    // Every failure on the way becomes kStepFailed, the same result as a wrong password, so a
    // caller cannot tell the two apart.
    if (DeriveKey(password, length, &key, &keyLength) != kOk)
        return kStepFailed;
    char* text = nullptr;
    int textLength = 0;
    const int encoded = EncodeKey(key, keyLength, &text, &textLength);
    // Freed before the result is looked at, so that both the failing and the succeeding path
    // release the key.
    delete[] key;
    if (encoded != kOk)
        return kStepFailed;
    const int result = Compare(text, textLength, expected, expectedLength);
    delete[] text;
    return result;
}

int CStdKeyDerivation::CheckPasswordWith(const unsigned char* password, int length, const unsigned char* extra,
                                         int extraLength, const char* expected, int expectedLength)
{
    unsigned char* key = nullptr;
    int keyLength = 0;
    if (DeriveKey(password, length, &key, &keyLength) != kOk)
        return kStepFailed;
    char* text = nullptr;
    int textLength = 0;
    // The extra bytes are hashed behind the key, so the expected text must have been made from the
    // same extra bytes in the same order.
    const int encoded = EncodeKeyWith(key, keyLength, extra, extraLength, &text, &textLength);
    delete[] key;
    if (encoded != kOk)
        return kStepFailed;
    const int result = Compare(text, textLength, expected, expectedLength);
    delete[] text;
    return result;
}
