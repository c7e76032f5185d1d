#include "Engine/PDF/Security/PasswordCheck.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/Crypto/Rc4Cipher.h"
#include "Engine/Base/MD5.h"

const uint8_t kDPKPasswordPadding[kDPKPaddingSize] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                                      0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                                      0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

constexpr size_t kDigest = 16;
constexpr size_t kR2KeyBytes = 5;
constexpr size_t kRc4HashBytes = 32;   // O and U of the RC4 revisions
constexpr size_t kRc4UserCompare = 16; // the part of U that revisions 3 and 4 compare
constexpr int kMd5Rounds = 50;
constexpr int kRc4Passes = 19;         // after the first, keys XORed with 1..19
constexpr size_t kAesHashBytes = 32;   // SHA-256 of the AES-256 checks
constexpr size_t kAesStringBytes = 48; // O and U: hash, validation salt, key salt
constexpr size_t kValidationSalt = 32;
constexpr size_t kKeySalt = 40;
constexpr size_t kSaltBytes = 8;
constexpr size_t kAesKeyBytes = 32;
constexpr size_t kAesBlock = 16;

using Bytes = std::vector<uint8_t>;

void Append(Bytes& to, CByteSpan bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void AppendP(Bytes& to, int32_t p)
{
    const uint32_t v = uint32_t(p);
    for (int i = 0; i < 4; ++i)
        to.push_back(uint8_t(v >> (8 * i)));
}

bool Rc4(const uint8_t* key, size_t keyLength, uint8_t* data, size_t length)
{
    CRc4Cipher cipher;
    return cipher.SetKey(key, int(keyLength)) && cipher.Process(data, data, int64_t(length));
}

// RC4 over data once with key, then once with key XORed with each r in
// [first, last] (ascending or descending).
bool Rc4Passes(const uint8_t* key, size_t n, uint8_t* data, size_t length, int first, int last)
{
    const int step = first <= last ? 1 : -1;
    for (int r = first;; r += step) {
        uint8_t round[kDigest];
        for (size_t i = 0; i < n; ++i)
            round[i] = uint8_t(key[i] ^ r);
        if (!Rc4(round, n, data, length))
            return false;
        if (r == last)
            return true;
    }
}

// Bytes of the file key for keyBits: 0 when too short to be a key, at most
// one digest.
size_t KeyBytes(int keyBits)
{
    if (keyBits < 8)
        return 0;
    const size_t n = size_t(keyBits / 8);
    return n < kDigest ? n : kDigest;
}

// The digest of data by id into out, replacing it; false when it fails.
bool DigestInto(const uint8_t* data, size_t size, int id, Bytes& out)
{
    unsigned char* digest = nullptr;
    int length = 0;
    const int code = CryptoDigest(data, int(size), &digest, &length, id);
    const bool ok = code == CryptoResult::kOk && length >= int(kAesHashBytes);
    if (ok)
        out.assign(digest, digest + length);
    std::free(digest);
    return ok;
}

bool Sha256(const Bytes& data, uint8_t out[kAesHashBytes])
{
    Bytes digest;
    if (!DigestInto(data.data(), data.size(), CryptoDigestId::kSha256, digest))
        return false;
    std::memcpy(out, digest.data(), kAesHashBytes);
    return true;
}

// The hash of the AES-256 checks over input (password, salt and, for the
// owner, the user string), whose password part is the first passwordBytes:
// one SHA-256 for revision 5; for revision 6 that SHA-256 is stirred in
// rounds, each encrypting 64 copies of password, hash and user string with
// AES-128-CBC under the hash and hashing the result with SHA-256, -384 or
// -512 as its first 16 bytes say, until at least 64 rounds are done and
// the last encrypted byte is at most the round count less 32.
bool AesHash(const Bytes& input, size_t passwordBytes, CByteSpan userString, bool iterated, uint8_t out[kAesHashBytes])
{
    if (!iterated)
        return Sha256(input, out);
    Bytes k;
    if (!DigestInto(input.data(), input.size(), CryptoDigestId::kSha256, k))
        return false;
    static const int kDigests[3] = {CryptoDigestId::kSha256, CryptoDigestId::kSha384, CryptoDigestId::kSha512};
    Bytes block;
    for (int round = 1;; ++round) {
        block.assign(input.begin(), input.begin() + std::ptrdiff_t(passwordBytes));
        block.insert(block.end(), k.begin(), k.end());
        Append(block, userString);
        const size_t one = block.size();
        block.resize(one * 64);
        for (size_t copy = 1; copy < 64; ++copy)
            std::memcpy(block.data() + copy * one, block.data(), one);
        unsigned char* e = nullptr;
        int length = 0;
        const int code = CryptoEncrypt(block.data(), int(block.size()), k.data(), int(kAesBlock), k.data() + kAesBlock,
                                       int(kAesBlock), &e, &length, CryptoAlgorithm::kAesCbc);
        if (code != CryptoResult::kOk || length != int(block.size())) {
            std::free(e);
            return false;
        }
        int sum = 0;
        for (size_t i = 0; i < kAesBlock; ++i)
            sum += e[i];
        const uint8_t last = e[length - 1];
        const bool hashed = DigestInto(e, size_t(length), kDigests[sum % 3], k);
        std::free(e);
        if (!hashed)
            return false;
        if (round >= 64 && int(last) <= round - 32)
            break;
    }
    std::memcpy(out, k.data(), kAesHashBytes);
    return true;
}

// Revision 6 takes at most 127 bytes of the password.
CByteSpan AesPassword(CByteSpan password, bool iterated)
{
    constexpr size_t kLongest = 127;
    return iterated && password.Size() > kLongest ? password.Sub(0, kLongest) : password;
}

// The file key: the encrypted key e decrypted with key (AES-256-CBC, zero IV,
// no padding removed).
bool UnwrapFileKey(CByteSpan e, const uint8_t key[kAesHashBytes], uint8_t* keyOut)
{
    static const uint8_t kZeroIv[kAesBlock] = {};
    unsigned char* plain = nullptr;
    int length = 0;
    const int code = CryptoDecrypt(e.Data(), int(kAesKeyBytes), key, int(kAesHashBytes), kZeroIv, int(kAesBlock),
                                   &plain, &length, CryptoAlgorithm::kAesCbcPdf);
    const bool ok = code == CryptoResult::kOk && length >= int(kAesKeyBytes);
    if (ok)
        std::memcpy(keyOut, plain, kAesKeyBytes);
    std::free(plain);
    return ok;
}

bool AesArgumentsUsable(CByteSpan u, CByteSpan e, int keyBits)
{
    // The encrypted file key must be whole: a shorter one would leave part
    // of the key undefined.
    return keyBits >= 8 && u.Size() >= kAesStringBytes && e.Size() >= kAesKeyBytes;
}

// Every check starts with an empty key; false for no key buffer.
bool ClearKey(uint8_t* keyOut)
{
    if (keyOut != nullptr)
        std::memset(keyOut, 0, kDPKFileKeySize);
    return keyOut != nullptr;
}

// The first hash of the RC4 revisions' file key, into keyOut: the padded
// password, O, P (lowest byte first), the first ID string and, when the
// metadata stays in the clear, FF FF FF FF.
bool FileKeyHash(CByteSpan o, int32_t p, CByteSpan id, CByteSpan password, bool encryptMetadata, uint8_t* keyOut)
{
    if (o.Size() < kRc4HashBytes)
        return false;
    Bytes input(kDPKPaddingSize);
    DPKPadPassword(password, input.data());
    Append(input, o.Sub(0, kRc4HashBytes));
    AppendP(input, p);
    Append(input, id);
    if (!encryptMetadata)
        input.insert(input.end(), 4, 0xFF);
    return DPKMd5(input.data(), int64_t(input.size()), keyOut);
}

// The key that encrypts the user password into O: the MD5 of the padded
// owner password, hashed again rounds times.
bool OwnerKey(CByteSpan password, int rounds, uint8_t key[kDigest])
{
    uint8_t padded[kDPKPaddingSize];
    DPKPadPassword(password, padded);
    if (!DPKMd5(padded, kDPKPaddingSize, key))
        return false;
    for (int i = 0; i < rounds; ++i)
        DPKMd5(key, kDigest, key);
    return true;
}

} // namespace

void DPKPadPassword(CByteSpan password, uint8_t out[kDPKPaddingSize])
{
    const size_t n = password.Size() < size_t(kDPKPaddingSize) ? password.Size() : size_t(kDPKPaddingSize);
    if (n > 0)
        std::memcpy(out, password.Data(), n);
    std::memcpy(out + n, kDPKPasswordPadding, kDPKPaddingSize - n);
}

bool DPKCheckUserPasswordR2(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut)
{
    if (!ClearKey(keyOut) || u.Size() < kRc4HashBytes || !FileKeyHash(o, p, id, password, true, keyOut))
        return false;
    uint8_t check[kRc4HashBytes];
    std::memcpy(check, u.Data(), kRc4HashBytes);
    return Rc4(keyOut, kR2KeyBytes, check, kRc4HashBytes) &&
           std::memcmp(check, kDPKPasswordPadding, kRc4HashBytes) == 0;
}

bool DPKCheckOwnerPasswordR2(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut)
{
    uint8_t key[kDigest];
    uint8_t user[kRc4HashBytes];
    if (!ClearKey(keyOut) || o.Size() < kRc4HashBytes || !OwnerKey(password, 0, key))
        return false;
    std::memcpy(user, o.Data(), kRc4HashBytes);
    if (!Rc4(key, kR2KeyBytes, user, kRc4HashBytes))
        return false;
    return DPKCheckUserPasswordR2(o, u, p, id, CByteSpan(user, kRc4HashBytes), keyOut);
}

bool DPKCheckUserPassword(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut,
                          int keyBits, bool encryptMetadata)
{
    const size_t n = KeyBytes(keyBits);
    if (!ClearKey(keyOut) || n == 0 || u.Size() < kRc4UserCompare ||
        !FileKeyHash(o, p, id, password, encryptMetadata, keyOut))
        return false;
    for (int i = 0; i < kMd5Rounds; ++i)
        DPKMd5(keyOut, int64_t(n), keyOut);

    Bytes seed(kDPKPasswordPadding, kDPKPasswordPadding + kDPKPaddingSize);
    Append(seed, id);
    uint8_t x[kDigest];
    if (!DPKMd5(seed.data(), int64_t(seed.size()), x) || !Rc4Passes(keyOut, n, x, kDigest, 0, kRc4Passes))
        return false;
    return std::memcmp(x, u.Data(), kRc4UserCompare) == 0;
}

bool DPKCheckOwnerPassword(CByteSpan o, CByteSpan u, int32_t p, CByteSpan id, CByteSpan password, uint8_t* keyOut,
                           int keyBits, bool encryptMetadata)
{
    const size_t n = KeyBytes(keyBits);
    uint8_t key[kDigest];
    uint8_t user[kRc4HashBytes];
    if (!ClearKey(keyOut) || n == 0 || o.Size() < kRc4HashBytes || !OwnerKey(password, kMd5Rounds, key))
        return false;
    std::memcpy(user, o.Data(), kRc4HashBytes);
    if (!Rc4Passes(key, n, user, kRc4HashBytes, kRc4Passes, 0))
        return false;
    return DPKCheckUserPassword(o, u, p, id, CByteSpan(user, kRc4HashBytes), keyOut, keyBits, encryptMetadata);
}

bool DPKCheckUserPasswordAES256(CByteSpan u, CByteSpan ue, CByteSpan password, uint8_t* keyOut, int keyBits,
                                bool iterated)
{
    if (!ClearKey(keyOut) || !AesArgumentsUsable(u, ue, keyBits))
        return false;
    const CByteSpan pw = AesPassword(password, iterated);
    Bytes input(pw.begin(), pw.end());
    Append(input, u.Sub(kValidationSalt, kSaltBytes));
    uint8_t hash[kAesHashBytes];
    if (!AesHash(input, pw.Size(), CByteSpan(), iterated, hash))
        return false;
    const bool match = std::memcmp(hash, u.Data(), kAesHashBytes) == 0;

    input.assign(pw.begin(), pw.end());
    Append(input, u.Sub(kKeySalt, kSaltBytes));
    if (!AesHash(input, pw.Size(), CByteSpan(), iterated, hash) || !UnwrapFileKey(ue, hash, keyOut))
        return false;
    return match;
}

bool DPKCheckOwnerPasswordAES256(CByteSpan o, CByteSpan u, CByteSpan oe, CByteSpan password, uint8_t* keyOut,
                                 int keyBits, bool iterated)
{
    if (!ClearKey(keyOut) || !AesArgumentsUsable(o, oe, keyBits) || u.Size() < kAesStringBytes)
        return false;
    const CByteSpan pw = AesPassword(password, iterated);
    const CByteSpan userPart = u.Sub(0, kAesStringBytes);
    Bytes input(pw.begin(), pw.end());
    Append(input, o.Sub(kValidationSalt, kSaltBytes));
    Append(input, userPart);
    uint8_t hash[kAesHashBytes];
    if (!AesHash(input, pw.Size(), userPart, iterated, hash))
        return false;
    const bool match = std::memcmp(hash, o.Data(), kAesHashBytes) == 0;

    input.assign(pw.begin(), pw.end());
    Append(input, o.Sub(kKeySalt, kSaltBytes));
    Append(input, userPart);
    if (!AesHash(input, pw.Size(), userPart, iterated, hash) || !UnwrapFileKey(oe, hash, keyOut))
        return false;
    return match;
}
