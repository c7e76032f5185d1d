/*
 * Offers encryption, digests, RSA and ECDSA signatures, random bytes and Base64 over plain byte
 * buffers. Encryption and decryption share RunSymmetric, which picks AES or triple DES by the
 * algorithm id. Digests in memory run through OpenSSL's plain steps, while MD4 and whole files go
 * through EVP methods held in CAlgorithms and CLegacyAlgorithms, two objects built at first use
 * and shared by the process. RSA keys travel as one string, written by FormatPubKeyString, split
 * by ReadPubKeyString and turned into a key by MakeRsaKey. Buffers allocated here come from malloc
 * and pass to the caller.
 */
#include "Engine/Base/Crypto/Crypto.h"

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Crypto/EcdsaText.h"
#include "Engine/Base/Crypto/LegacyAlgorithms.h"
#include "Engine/Base/Crypto/TripleDes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

using namespace CryptoResult;

namespace {

constexpr int kAesBlock = 16;
// One leading byte and three 4-byte lengths: 1 + 3 * 4 = 13.
constexpr int kPubKeyHeader = 13;
constexpr size_t kFilePiece = 1024;

struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
// unique_ptr calls this only for a non-null pointer, which matters because fclose must not be
// given null.
struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

// MD4 and RC4 live only in the legacy provider. It is loaded into a context
// of its own, so that the default context keeps its automatic default
// provider, and only the first time one of them is asked for: loading it
// opens a module and reads the configuration again, which costs more than a
// whole password check, and VELM books and most PDF files never need it.
class CLegacyAlgorithms {
public:
    static const CLegacyAlgorithms& Get()
    {
        static const CLegacyAlgorithms instance;
        return instance;
    }

    const EVP_CIPHER* Rc4() const { return m_rc4; }
    const EVP_MD* Md4() const { return m_md4; }

private:
    // When the context or the provider cannot be had, both algorithms stay null, and since the
    // object is built once, they stay so for the life of the process.
    CLegacyAlgorithms()
    {
        m_context = OSSL_LIB_CTX_new();
        if (m_context) {
            m_legacy = OSSL_PROVIDER_load(m_context, "legacy");
            if (m_legacy) {
                m_md4 = EVP_MD_fetch(m_context, "MD4", nullptr);
                m_rc4 = EVP_CIPHER_fetch(m_context, "RC4", nullptr);
            }
        }
    }

    ~CLegacyAlgorithms()
    {
        // The order matters: the methods go before the provider that made them, and the provider
        // before its context.
        EVP_MD_free(m_md4);
        EVP_CIPHER_free(m_rc4);
        if (m_legacy)
            OSSL_PROVIDER_unload(m_legacy);
        OSSL_LIB_CTX_free(m_context);
    }

    EVP_MD* m_md4 = nullptr;
    EVP_CIPHER* m_rc4 = nullptr;
    OSSL_LIB_CTX* m_context = nullptr;
    OSSL_PROVIDER* m_legacy = nullptr;
};

// Fetched algorithms are kept for the life of the process: fetching on
// every call costs more than encrypting a 64 KB block.
class CAlgorithms {
public:
    static const CAlgorithms& Get()
    {
        static const CAlgorithms instance;
        return instance;
    }

    // The CBC ciphers are fetched at their first use: OpenSSL builds every
    // cipher of its provider at the first cipher fetch of a process, which
    // costs more than opening a protected book whose checks need only
    // digests.
    const EVP_CIPHER* AesCbc(int keyLength) const
    {
        // call_once makes the fetch happen a single time even when several threads arrive
        // together. A cipher that could not be fetched stays null and is not tried again, so
        // RunAesCbc then fails for that key size.
        std::call_once(m_cbcOnce, [this] {
            static const char* const cbc[3] = {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"};
            for (int i = 0; i < 3; ++i)
                m_cbc[i] = EVP_CIPHER_fetch(nullptr, cbc[i], nullptr);
        });
        return Pick(m_cbc, keyLength);
    }

    // Null for an unknown id, and for MD4 when the legacy provider could not be loaded. Callers
    // must not free the result, which the singletons own.
    const EVP_MD* Digest(int digestId) const
    {
        switch (digestId) {
        case CryptoDigestId::kSha1:
            return m_sha1;
        case CryptoDigestId::kMd5:
            return m_md5;
        case CryptoDigestId::kSha256:
            return m_sha256;
        case CryptoDigestId::kSha384:
            return m_sha384;
        case CryptoDigestId::kSha512:
            return m_sha512;
        case CryptoDigestId::kMd4:
            return CLegacyAlgorithms::Get().Md4();
        default:
            return nullptr;
        }
    }

private:
    CAlgorithms()
    {
        m_sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        m_md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
        m_sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        m_sha384 = EVP_MD_fetch(nullptr, "SHA384", nullptr);
        m_sha512 = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    }

    ~CAlgorithms()
    {
        for (EVP_CIPHER* c : m_cbc)
            EVP_CIPHER_free(c);
        EVP_MD_free(m_sha1);
        EVP_MD_free(m_md5);
        EVP_MD_free(m_sha256);
        EVP_MD_free(m_sha384);
        EVP_MD_free(m_sha512);
    }

    static const EVP_CIPHER* Pick(EVP_CIPHER* const (&set)[3], int keyLength)
    {
        switch (keyLength) {
        case 16:
            return set[0];
        case 24:
            return set[1];
        case 32:
            return set[2];
        default:
            return nullptr;
        }
    }

    mutable std::once_flag m_cbcOnce;
    mutable EVP_CIPHER* m_cbc[3] = {};
    EVP_MD* m_sha1 = nullptr;
    EVP_MD* m_md5 = nullptr;
    EVP_MD* m_sha256 = nullptr;
    EVP_MD* m_sha384 = nullptr;
    EVP_MD* m_sha512 = nullptr;
};

// Called before the arguments are checked, so either pointer may be null. A call that is then
// refused leaves the caller null and 0 instead of old values.
void ClearOutput(unsigned char** out, int* outLength)
{
    if (out)
        *out = nullptr;
    if (outLength)
        *outLength = 0;
}

// Counter mode needs no padding, so the output has exactly the input's length. RunAes has already
// checked the arguments: dataLength is above 0 and iv holds the 16 bytes of the counter block.
int RunAesCtr(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
              const unsigned char* iv, unsigned char** out, int* outLength)
{
    CAesCtrCipher cipher;
    if (!cipher.SetKeyAndStart(key, keyLength, iv))
        return kPrimitiveFailed;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLength)));
    if (!buffer)
        return kOutOfMemory;
    if (!cipher.Continue(data, buffer, dataLength)) {
        std::free(buffer);
        return kPrimitiveFailed;
    }
    *out = buffer;
    *outLength = dataLength;
    return kOk;
}

// Runs the whole blocks straight from the input and a partial last block from a zero-filled copy.
// With 20 bytes, padded is (20 + 15) / 16 * 16 = 32, whole is 16, and the tail holds 4 data bytes
// and 12 zeros. Encryption reports 32 bytes; decryption reports the 20 it was given, although 32
// were written.
int RunAesCbc(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
              const unsigned char* iv, unsigned char** out, int* outLength, bool encrypt)
{
    const EVP_CIPHER* cipher = CAlgorithms::Get().AesCbc(keyLength);
    if (!cipher)
        return kPrimitiveFailed;
    // CBC works on whole blocks: a partial last block is zero-filled, on
    // encryption as on decryption, so that no byte past the input is read.
    const int64_t padded = (int64_t(dataLength) + kAesBlock - 1) / kAesBlock * kAesBlock;
    // Rounding up can leave the int range, hence the 64-bit sum: 2147483647 becomes 2147483648 and
    // is refused, while 2147483632 still fits.
    if (padded > INT32_MAX)
        return kPrimitiveFailed;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(padded)));
    if (!buffer)
        return kOutOfMemory;

    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    // Padding is switched off before any data goes in. With it on, encryption would add a block at
    // the end and decryption would hold its last block back, and the counts checked below would
    // not come out.
    bool ok = ctx && EVP_CipherInit_ex2(ctx.get(), cipher, key, iv, encrypt ? 1 : 0, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1;
    const int whole = dataLength / kAesBlock * kAesBlock;
    if (ok && whole > 0) {
        int produced = 0;
        ok = EVP_CipherUpdate(ctx.get(), buffer, &produced, data, whole) == 1 && produced == whole;
    }
    // The same context goes on, so the tail is chained to the last whole block, or to iv when the
    // input is shorter than one block.
    if (ok && whole < padded) {
        unsigned char tail[kAesBlock] = {};
        std::memcpy(tail, data + whole, static_cast<size_t>(dataLength - whole));
        int produced = 0;
        ok = EVP_CipherUpdate(ctx.get(), buffer + whole, &produced, tail, kAesBlock) == 1 && produced == kAesBlock;
    }
    unsigned char finalBlock[kAesBlock];
    int finalProduced = 0;
    // Both updates passed whole blocks, so nothing may be left over; finalBlock only gives the
    // call somewhere to write.
    ok = ok && EVP_CipherFinal_ex(ctx.get(), finalBlock, &finalProduced) == 1 && finalProduced == 0;
    if (!ok) {
        std::free(buffer);
        return kPrimitiveFailed;
    }
    *out = buffer;
    *outLength = encrypt ? static_cast<int>(padded) : dataLength;
    return kOk;
}

// Checks the arguments for both AES modes. A key length that is not a multiple of 8, such as 20,
// is kUnsupported; a multiple that is no AES size, such as 40, gets through and ends as
// kPrimitiveFailed in the mode's own function. Counter mode is not told the direction, since both
// are the same operation.
int RunAes(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength, const unsigned char* iv,
           int ivLength, unsigned char** out, int* outLength, bool cbc, bool encrypt)
{
    if (!data || dataLength <= 0 || !key || keyLength <= 0 || !iv || ivLength != kAesBlock || !out || !outLength)
        return kMissingArgument;
    if (keyLength % 8 != 0)
        return kUnsupported;
    return cbc ? RunAesCbc(data, dataLength, key, keyLength, iv, out, outLength, encrypt)
               : RunAesCtr(data, dataLength, key, keyLength, iv, out, outLength);
}

int RunSymmetric(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                 const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm,
                 bool encrypt)
{
    ClearOutput(out, outLength);
    // The three ids of an AES mode lead to the same call: the key size follows from keyLength, not
    // from the id.
    switch (algorithm) {
    case 0x00000:
    case 0x00001:
    case 0x00002:
        return RunAes(data, dataLength, key, keyLength, iv, ivLength, out, outLength, false, encrypt);
    case 0x10000:
    case 0x10001:
    case 0x10002:
        return RunAes(data, dataLength, key, keyLength, iv, ivLength, out, outLength, true, encrypt);
    case CryptoAlgorithm::kTripleDesCbcStealing:
    case CryptoAlgorithm::kTripleDesCfb:
    case CryptoAlgorithm::kTripleDesOfb:
        return encrypt ? TripleDesEncrypt(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm)
                       : TripleDesDecrypt(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm);
    default:
        return kUnsupported;
    }
}

// Pointers into the caller's key string, not copies, so that string must outlive the parts. A
// privateExponentLength of 0 marks a key with only its public half.
struct PubKeyParts {
    const unsigned char* modulus = nullptr;
    uint32_t modulusLength = 0;
    const unsigned char* publicExponent = nullptr;
    uint32_t publicExponentLength = 0;
    const unsigned char* privateExponent = nullptr;
    uint32_t privateExponentLength = 0;
};

// The lengths come from the caller's bytes: all three must lie inside them.
bool ReadPubKeyString(const unsigned char* keyData, int keyDataLength, PubKeyParts& parts)
{
    if (!keyData || keyDataLength < kPubKeyHeader)
        return false;
    const CByteSpan key(keyData, static_cast<size_t>(keyDataLength));
    parts.modulusLength = key.U32LE(1);
    parts.publicExponentLength = key.U32LE(5);
    parts.privateExponentLength = key.U32LE(9);
    // Added in 64 bits, as three 32-bit lengths could wrap to a small sum. Lengths of 128, 3 and 0
    // need 13 + 128 + 3 = 144 bytes. Passing this test also keeps each length within int, on which
    // the casts in MakeRsaKey rely.
    const uint64_t total =
        uint64_t(kPubKeyHeader) + parts.modulusLength + parts.publicExponentLength + parts.privateExponentLength;
    if (total > uint64_t(keyDataLength))
        return false;
    parts.modulus = keyData + kPubKeyHeader;
    parts.publicExponent = parts.modulus + parts.modulusLength;
    parts.privateExponent = parts.publicExponent + parts.publicExponentLength;
    return true;
}

// Builds an OpenSSL key from the modulus, the public exponent and, when present, the private
// exponent; no primes are supplied. Null when any step fails. The callers turn away an empty
// modulus or public exponent beforehand.
std::unique_ptr<EVP_PKEY, PkeyFree> MakeRsaKey(const PubKeyParts& parts)
{
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
    BIGNUM* n = BN_bin2bn(parts.modulus, static_cast<int>(parts.modulusLength), nullptr);
    BIGNUM* e = BN_bin2bn(parts.publicExponent, static_cast<int>(parts.publicExponentLength), nullptr);
    BIGNUM* d = parts.privateExponentLength > 0
                    ? BN_bin2bn(parts.privateExponent, static_cast<int>(parts.privateExponentLength), nullptr)
                    : nullptr;
    OSSL_PARAM* params = nullptr;
    // A null d is accepted only when the string had no private part; otherwise a failed conversion
    // would turn a private key into a public one unnoticed.
    if (builder && n && e && (d || parts.privateExponentLength == 0) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, n) &&
        OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, e) &&
        (!d || OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_D, d)))
        params = OSSL_PARAM_BLD_to_param(builder);
    if (params) {
        std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
        EVP_PKEY* raw = nullptr;
        if (ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
            EVP_PKEY_fromdata(ctx.get(), &raw, d ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params) == 1)
            key.reset(raw);
    }
    // The builder refers to the numbers until OSSL_PARAM_BLD_to_param has run, so they may not be
    // released earlier. All these functions accept null, which covers a failure at any step above;
    // the private exponent is wiped as well as freed.
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(builder);
    BN_free(n);
    BN_free(e);
    BN_clear_free(d);
    return key;
}

// Public-key decryption with PKCS #1 v1.5 block type 1 padding. Returns the
// recovered bytes, empty when nothing was obtained.
std::vector<unsigned char> RsaRecover(EVP_PKEY* key, const unsigned char* data, int dataLength)
{
    std::vector<unsigned char> result;
    const int keySize = EVP_PKEY_get_size(key);
    if (keySize <= 0 || !data || dataLength <= 0)
        return result;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return result;
    // The padding takes at least 11 bytes, so a 128-byte key yields at most 117. The vector starts
    // at the full key size and then shrinks to what came out, or to nothing on failure.
    result.resize(static_cast<size_t>(keySize));
    size_t produced = result.size();
    if (EVP_PKEY_verify_recover(ctx.get(), result.data(), &produced, data, static_cast<size_t>(dataLength)) != 1)
        produced = 0;
    result.resize(produced);
    return result;
}

// The upper 16 bits of the id choose the curve; the lower 16 hold the signature kind and are
// masked off. Any value besides the three listed selects secp192k1, so no id is refused here.
EC_GROUP* CurveFor(unsigned int algorithm)
{
    switch (algorithm & 0xFFFF0000u) {
    case CryptoSignature::kCurveSecp256k1:
        return EC_GROUP_new_by_curve_name(NID_secp256k1);
    case CryptoSignature::kCurveSecp384r1:
        return EC_GROUP_new_by_curve_name(NID_secp384r1);
    case CryptoSignature::kCurveSecp521r1:
        return EC_GROUP_new_by_curve_name(NID_secp521r1);
    default:
        return EC_GROUP_new_by_curve_name(NID_secp192k1);
    }
}

} // namespace

// Null when the legacy provider is not available; the cipher stays owned by CLegacyAlgorithms.
const evp_cipher_st* CryptoLegacyRc4() { return CLegacyAlgorithms::Get().Rc4(); }

int CryptoEncrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                  const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm)
{
    return RunSymmetric(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm, true);
}

// Undoes CryptoEncrypt under the same key, iv and algorithm. With AES in CBC mode the zero fill of
// a partial last block stays in the result, as the original length is not stored: 20 bytes
// encrypted to 32 come back as 32.
int CryptoDecrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                  const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm)
{
    return RunSymmetric(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm, false);
}

namespace {

// A one-shot digest through the library's plain digest steps, which run
// the same code as its EVP digests: the first EVP fetch of a process builds the
// name map of every algorithm and the method of every digest, which costs
// more than the checks of opening a protected book. 0 for an id without
// them, -1 when a step fails, else the digest's size (written when capacity
// holds it).
template <typename Context, int Size>
int PlainDigestRun(int (*init)(Context*), int (*update)(Context*, const void*, size_t),
                   int (*final)(unsigned char*, Context*), const unsigned char* data, size_t length, unsigned char* out,
                   int capacity)
{
    // Nothing is written when the digest does not fit; the returned Size then exceeds capacity,
    // which is how CryptoDigestInto recognises the case.
    if (capacity < Size)
        return Size;
    Context context;
    const bool done = init(&context) == 1 && update(&context, data, length) == 1 && final(out, &context) == 1;
    OPENSSL_cleanse(&context, sizeof context);
    return done ? Size : -1;
}

int PlainDigest(int digestId, const unsigned char* data, size_t length, unsigned char* out, int capacity)
{
    // The one-shot functions (SHA256 and the like) fetch through EVP; the
    // steps do not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    switch (digestId) {
    case CryptoDigestId::kSha1:
        return PlainDigestRun<SHA_CTX, SHA_DIGEST_LENGTH>(SHA1_Init, SHA1_Update, SHA1_Final, data, length, out,
                                                          capacity);
    case CryptoDigestId::kMd5:
        return PlainDigestRun<MD5_CTX, MD5_DIGEST_LENGTH>(MD5_Init, MD5_Update, MD5_Final, data, length, out, capacity);
    case CryptoDigestId::kSha256:
        return PlainDigestRun<SHA256_CTX, SHA256_DIGEST_LENGTH>(SHA256_Init, SHA256_Update, SHA256_Final, data, length,
                                                                out, capacity);
    // SHA-384 is SHA-512 with other starting values and a shortened result, hence the SHA512_CTX
    // with the smaller size.
    case CryptoDigestId::kSha384:
        return PlainDigestRun<SHA512_CTX, SHA384_DIGEST_LENGTH>(SHA384_Init, SHA384_Update, SHA384_Final, data, length,
                                                                out, capacity);
    case CryptoDigestId::kSha512:
        return PlainDigestRun<SHA512_CTX, SHA512_DIGEST_LENGTH>(SHA512_Init, SHA512_Update, SHA512_Final, data, length,
                                                                out, capacity);
    default:
        return 0;
    }
#pragma GCC diagnostic pop
}

} // namespace

// Hashes into the caller's buffer; *outLength is 0 after any failure. The plain steps are tried
// first, and as they cover five of the six accepted ids, only MD4 goes on to the EVP path.
int CryptoDigestInto(const unsigned char* data, int length, unsigned char* out, int capacity, int* outLength,
                     int digestId)
{
    if (outLength)
        *outLength = 0;
    if (!out || !outLength || length < 0 || (!data && length > 0))
        return kMissingArgument;
    if (digestId != CryptoDigestId::kSha1 && digestId != CryptoDigestId::kMd5 && digestId != CryptoDigestId::kSha256 &&
        digestId != CryptoDigestId::kMd4 && digestId != CryptoDigestId::kSha384 && digestId != CryptoDigestId::kSha512)
        return kUnsupported;
    // Gives a null input of length 0 a valid address. No byte is read from it, and the result is
    // the digest of the empty message.
    static const unsigned char empty = 0;
    // One number carries the outcome: above capacity means the buffer is too small (SHA-256 into
    // 20 bytes gives 32), negative means a failed step, positive is the size written, and 0 leads
    // on to EVP.
    const int plain = PlainDigest(digestId, data ? data : &empty, static_cast<size_t>(length), out, capacity);
    if (plain > capacity)
        return kMissingArgument;
    if (plain < 0)
        return kPrimitiveFailed;
    if (plain > 0) {
        *outLength = plain;
        return kOk;
    }
    const EVP_MD* md = CAlgorithms::Get().Digest(digestId);
    if (!md)
        return kPrimitiveFailed; // MD4 without the legacy provider
    // EVP_Digest is not told the capacity, so the size has to be compared before it writes.
    if (EVP_MD_get_size(md) > capacity)
        return kMissingArgument;
    unsigned int produced = 0;
    if (EVP_Digest(data ? data : &empty, static_cast<size_t>(length), out, &produced, md, nullptr) != 1)
        return kPrimitiveFailed;
    *outLength = static_cast<int>(produced);
    return kOk;
}

// Hashes on the stack first, where EVP_MAX_MD_SIZE has room for the largest digest, then allocates
// exactly the size produced. The caller releases *out with free.
int CryptoDigest(const unsigned char* data, int length, unsigned char** out, int* outLength, int digestId)
{
    ClearOutput(out, outLength);
    if (!out || !outLength)
        return kMissingArgument;
    unsigned char digest[EVP_MAX_MD_SIZE];
    int produced = 0;
    const int result = CryptoDigestInto(data, length, digest, sizeof digest, &produced, digestId);
    if (result != kOk)
        return result;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(produced)));
    if (!buffer)
        return kOutOfMemory;
    std::memcpy(buffer, digest, static_cast<size_t>(produced));
    OPENSSL_cleanse(digest, sizeof digest);
    *out = buffer;
    *outLength = produced;
    return kOk;
}

// Hashes a file piece by piece, so memory use does not grow with its size. An empty file gives the
// digest of the empty message. A path that is null, empty or cannot be opened gives kBadInput for
// SHA-1 and kPrimitiveFailed for MD5 and SHA-256.
int CryptoDigestFile(const char* path, unsigned char** out, int* outLength, int digestId)
{
    ClearOutput(out, outLength);
    if (digestId != CryptoDigestId::kSha1 && digestId != CryptoDigestId::kMd5 && digestId != CryptoDigestId::kSha256)
        return kUnsupported;
    if (!out || !outLength)
        return kMissingArgument;
    // Read with stdio, not a file stream: the crypto primitives sit below the
    // stream library, whose part cipher stream calls them.
    std::unique_ptr<FILE, FileClose> file(path && *path ? std::fopen(path, "rb") : nullptr);
    if (!file)
        return digestId == CryptoDigestId::kSha1 ? kBadInput : kPrimitiveFailed;
    const EVP_MD* md = CAlgorithms::Get().Digest(digestId);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!md || !ctx || EVP_DigestInit_ex2(ctx.get(), md, nullptr) != 1)
        return kPrimitiveFailed;
    unsigned char piece[kFilePiece];
    for (;;) {
        const size_t got = std::fread(piece, 1, sizeof piece, file.get());
        if (got > 0 && EVP_DigestUpdate(ctx.get(), piece, got) != 1)
            return kPrimitiveFailed;
        // A short read is either the end of the file or an error, and only ferror tells them
        // apart. Without it, a failed read would yield the digest of a truncated file.
        if (got < sizeof piece) {
            if (std::ferror(file.get()))
                return kPrimitiveFailed;
            break;
        }
    }
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(EVP_MD_get_size(md))));
    if (!buffer)
        return kOutOfMemory;
    unsigned int produced = 0;
    if (EVP_DigestFinal_ex(ctx.get(), buffer, &produced) != 1) {
        std::free(buffer);
        return kPrimitiveFailed;
    }
    *out = buffer;
    *outLength = static_cast<int>(produced);
    return kOk;
}

// Writes the string that ReadPubKeyString splits: the byte 1, three little-endian lengths, then
// modulus, public exponent and private exponent back to back. Returns the total length, or -1 with
// *out null. A missing private exponent becomes length 0: a 128-byte modulus and a 3-byte exponent
// give 144 bytes, with 128, 3 and 0 at offsets 1, 5 and 9.
int FormatPubKeyString(const unsigned char* modulus, int modulusLength, const unsigned char* publicExponent,
                       int publicExponentLength, const unsigned char* privateExponent, int privateExponentLength,
                       unsigned char** out, int /*unused*/)
{
    if (out)
        *out = nullptr;
    if (!out || !modulus || modulusLength <= 0 || !publicExponent || publicExponentLength <= 0)
        return -1;
    const int privateLength = (privateExponent && privateExponentLength > 0) ? privateExponentLength : 0;
    const int64_t total = int64_t(kPubKeyHeader) + modulusLength + publicExponentLength + privateLength;
    if (total > INT32_MAX)
        return -1;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(total)));
    if (!buffer)
        return -1;
    buffer[0] = 1;
    PutLE(buffer + 1, static_cast<uint32_t>(modulusLength), 4);
    PutLE(buffer + 5, static_cast<uint32_t>(publicExponentLength), 4);
    PutLE(buffer + 9, static_cast<uint32_t>(privateLength), 4);
    unsigned char* p = buffer + kPubKeyHeader;
    std::memcpy(p, modulus, static_cast<size_t>(modulusLength));
    p += modulusLength;
    std::memcpy(p, publicExponent, static_cast<size_t>(publicExponentLength));
    p += publicExponentLength;
    if (privateLength > 0)
        std::memcpy(p, privateExponent, static_cast<size_t>(privateLength));
    *out = buffer;
    return static_cast<int>(total);
}

// Compares nothing itself. For RSA it recovers the signed bytes with the public exponent and
// leaves the comparison to the caller; for ECDSA it takes keyData as a private key and produces
// the signature text, which CryptoSign relies on. The low 16 bits of algorithm hold the kind, the
// high 16 the curve.
int CryptoVerifySignature(const unsigned char* data, int dataLength, const unsigned char* keyData, int keyDataLength,
                          unsigned char** out, int* outLength, unsigned int algorithm)
{
    ClearOutput(out, outLength);
    if (!out || !outLength)
        return kMissingArgument;
    const unsigned int kind = algorithm & 0xFFFFu;
    if (kind == CryptoSignature::kRsa) {
        PubKeyParts parts;
        if (!ReadPubKeyString(keyData, keyDataLength, parts))
            return kBadKey;
        // This check reports a key it cannot build as 2, like a failed
        // allocation; a string whose lengths run past its bytes is 4.
        if (parts.modulusLength == 0 || parts.publicExponentLength == 0)
            return kOutOfMemory;
        auto key = MakeRsaKey(parts);
        if (!key)
            return kOutOfMemory;
        const std::vector<unsigned char> recovered = RsaRecover(key.get(), data, dataLength);
        // Missing data, padding that does not come out and an empty message all give the same
        // empty result, and so the same code.
        if (recovered.empty())
            return kMissingArgument;
        auto* buffer = static_cast<unsigned char*>(std::malloc(recovered.size()));
        if (!buffer)
            return kOutOfMemory;
        std::memcpy(buffer, recovered.data(), recovered.size());
        *out = buffer;
        *outLength = static_cast<int>(recovered.size());
        return kOk;
    }
    if (kind == CryptoSignature::kEcdsa) {
        if (!keyData || keyDataLength <= 0)
            return kBadKey;
        CEcKey key;
        key.SetGroup(CurveFor(algorithm));
        // All of keyData is one big-endian private number. Zero cannot serve as a private key and
        // is refused below, together with a failed conversion or curve.
        key.SetPrivateKey(BN_bin2bn(keyData, keyDataLength, nullptr));
        if (!key.Group() || !key.PrivateKey() || BN_is_zero(key.PrivateKey()))
            return kBadKey;
        int error = 0;
        char* text = nullptr;
        int textLength = 0;
        if (!EcdsaSignText(&error, data, dataLength, &text, &textLength, &key))
            return kSignErrorBase + error;
        *out = reinterpret_cast<unsigned char*>(text);
        *outLength = textLength;
        return kOk;
    }
    return kUnsupported;
}

// kOk means that the check ran, not that it passed: the verdict is in *valid, which is written on
// that path only and keeps its old value on an error. For RSA the message must be the very bytes
// that were signed, since no digest is computed here.
int CryptoVerifyMessage(const unsigned char* message, int messageLength, const unsigned char* keyData,
                        int keyDataLength, const unsigned char* signature, int signatureLength, unsigned int algorithm,
                        int* valid)
{
    if (!valid)
        return kMissingArgument;
    const unsigned int kind = algorithm & 0xFFFFu;
    if (kind == CryptoSignature::kRsa) {
        if (!message || messageLength <= 0 || !signature || signatureLength <= 0)
            return kBadInput;
        PubKeyParts parts;
        if (!ReadPubKeyString(keyData, keyDataLength, parts) || parts.modulusLength == 0 ||
            parts.publicExponentLength == 0)
            return kBadKey;
        auto key = MakeRsaKey(parts);
        if (!key)
            return kBadKey;
        // A PKCS #1 signature is exactly as long as the modulus, so another length is refused
        // before any arithmetic.
        if (signatureLength != EVP_PKEY_get_size(key.get()))
            return kBadInput;
        const std::vector<unsigned char> recovered = RsaRecover(key.get(), signature, signatureLength);
        // A signature whose padding does not come out is reported by this code, not by a *valid of
        // 0.
        if (recovered.empty())
            return kMissingArgument;
        *valid =
            (recovered.size() == size_t(messageLength) && std::memcmp(recovered.data(), message, recovered.size()) == 0)
                ? 1
                : 0;
        return kOk;
    }
    if (kind == CryptoSignature::kEcdsa) {
        CEcKey key;
        key.SetGroup(CurveFor(algorithm));
        if (!key.Group() || !keyData || keyDataLength <= 0)
            return kBadKey;
        // The point arrives as a big-endian number: leading zero bytes carry
        // nothing and are dropped before the octet form is read.
        int skip = 0;
        // For 00 00 04 and so on, reading starts at the 04 that marks an uncompressed point. Input
        // made of zeros alone leaves nothing and is refused below.
        while (skip < keyDataLength && keyData[skip] == 0)
            ++skip;
        EC_POINT* point = EC_POINT_new(key.Group());
        if (!point || skip == keyDataLength ||
            EC_POINT_oct2point(key.Group(), point, keyData + skip, static_cast<size_t>(keyDataLength - skip),
                               nullptr) != 1) {
            EC_POINT_free(point);
            return kBadKey;
        }
        key.SetPublicKey(point);
        *valid = EcdsaVerifyText(message, messageLength, reinterpret_cast<const char*>(signature),
                                 signature ? signatureLength : 0, &key) == 1
                     ? 1
                     : 0;
        return kOk;
    }
    return kUnsupported;
}

// Signs with the private key. ECDSA is passed to CryptoVerifySignature, whose ECDSA branch does
// the signing. RSA needs a key string with a private exponent, and the data must leave 11 bytes
// for the padding: at most 117 bytes with a 128-byte modulus. With the public key,
// CryptoVerifySignature gives the data back and CryptoVerifyMessage compares it.
int CryptoSign(const unsigned char* data, int dataLength, const unsigned char* keyData, int keyDataLength,
               unsigned char** out, int* outLength, unsigned int keyType)
{
    ClearOutput(out, outLength);
    if (!out || !outLength || !data || dataLength <= 0)
        return kMissingArgument;
    const unsigned int kind = keyType & 0xFFFFu;
    if (kind == CryptoSignature::kEcdsa)
        return CryptoVerifySignature(data, dataLength, keyData, keyDataLength, out, outLength, keyType);
    if (kind != CryptoSignature::kRsa)
        return kUnsupported;
    PubKeyParts parts;
    if (!ReadPubKeyString(keyData, keyDataLength, parts) || parts.modulusLength == 0 ||
        parts.publicExponentLength == 0 || parts.privateExponentLength == 0)
        return kBadKey;
    auto key = MakeRsaKey(parts);
    if (!key)
        return kBadKey;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
    // No digest is set: the data is padded and signed as given, which is
    // what the recovering check compares against.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return kPrimitiveFailed;
    size_t produced = 0;
    // With a null buffer the call only reports the room needed; the second call signs and sets
    // produced to the length written.
    if (EVP_PKEY_sign(ctx.get(), nullptr, &produced, data, static_cast<size_t>(dataLength)) != 1 || produced == 0)
        return kPrimitiveFailed;
    auto* buffer = static_cast<unsigned char*>(std::malloc(produced));
    if (!buffer)
        return kOutOfMemory;
    if (EVP_PKEY_sign(ctx.get(), buffer, &produced, data, static_cast<size_t>(dataLength)) != 1) {
        std::free(buffer);
        return kPrimitiveFailed;
    }
    *out = buffer;
    *outLength = static_cast<int>(produced);
    return kOk;
}

int CryptoRandomBytes(unsigned char** out, int size, const unsigned char* seed, int seedLength)
{
    if (out)
        *out = nullptr;
    if (!out || size <= 0)
        return kMissingArgument;
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer)
        return kOutOfMemory;
    *out = buffer;
    // The seed is mixed into OpenSSL's generator and does not replace its state, so the same seed
    // does not give the same bytes.
    if (seed && seedLength > 0)
        RAND_seed(seed, seedLength);
    // *out is already set, so the caller has a buffer to free after kPrimitiveFailed too.
    return RAND_bytes(buffer, size) == 1 ? kOk : kPrimitiveFailed;
}

// Line mode 0 gives one line; any other value breaks after every 64 characters and ends the last
// line with a newline as well. Empty input gives just the NUL in both modes. *outLength leaves the
// NUL out but counts the newlines.
int Base64Encode(const unsigned char* data, int length, int lineMode, char** out, int* outLength)
{
    if (out)
        *out = nullptr;
    if (outLength)
        *outLength = 0;
    if (!out || !outLength || length < 0 || (!data && length > 0))
        return kMissingArgument;
    const int64_t plain = 4 * ((int64_t(length) + 2) / 3);
    // 100 bytes give 4 * 34 = 136 characters. With breaks the capacity is 137 + 2 + 1 = 140, which
    // holds them, 3 newlines and the NUL.
    const int64_t capacity = lineMode == 0 ? plain + 1 : (plain + 1) + (plain + 1) / 64 + 1;
    auto* buffer = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer)
        return kOutOfMemory;
    auto* text = reinterpret_cast<unsigned char*>(buffer);
    int64_t written = 0;
    if (lineMode == 0) {
        written = length > 0 ? EVP_EncodeBlock(text, data, length) : 0;
    } else {
        // 48 input bytes make one line of 64 characters.
        for (int pos = 0; pos < length; pos += 48) {
            const int piece = length - pos < 48 ? length - pos : 48;
            // 48 is a multiple of 3, so padding can appear only in the last piece. EVP_EncodeBlock
            // also writes a NUL after each piece, which the newline then overwrites.
            written += EVP_EncodeBlock(text + written, data + pos, piece);
            buffer[written++] = '\n';
        }
    }
    buffer[written] = '\0';
    *out = buffer;
    *outLength = static_cast<int>(written);
    return kOk;
}

// Returns the text length without the NUL, or -1 when the arguments or the room do not suffice: 10
// bytes give 16 characters and need a capacity of 17.
int Base64EncodeInto(const unsigned char* data, int length, char* out, int capacity)
{
    if (!out || length < 0 || (!data && length > 0))
        return -1;
    const int64_t needed = 4 * ((int64_t(length) + 2) / 3) + 1;
    if (needed > capacity)
        return -1;
    const int written = length > 0 ? EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out), data, length) : 0;
    out[written] = '\0';
    return written;
}

int Base64Decode(const char* text, int length, int /*unused*/, unsigned char** out, int* outLength)
{
    ClearOutput(out, outLength);
    if (!text || length <= 0 || !out || !outLength)
        return kMissingArgument;
    // Up to 3 bytes for each started group of 4 characters: 16 give 12, 18 give 15. Line breaks
    // only make this larger than needed, since the decoder skips them.
    const int64_t capacity = 3 * ((int64_t(length) + 3) / 4);
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
    if (!buffer)
        return kOutOfMemory;
    EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
    if (!ctx) {
        std::free(buffer);
        return kOutOfMemory;
    }
    int produced = 0;
    int tail = 0;
    EVP_DecodeInit(ctx);
    // EVP_DecodeUpdate returns 0 at the end of the data and 1 when more could follow, so both
    // count as success. EVP_DecodeFinal fails when the characters do not make whole groups of
    // four. The two counts together leave out the bytes that padding stands for.
    const bool ok =
        EVP_DecodeUpdate(ctx, buffer, &produced, reinterpret_cast<const unsigned char*>(text), length) >= 0 &&
        EVP_DecodeFinal(ctx, buffer + produced, &tail) == 1;
    EVP_ENCODE_CTX_free(ctx);
    if (!ok) {
        std::free(buffer);
        return kBadKey;
    }
    *out = buffer;
    *outLength = produced + tail;
    return kOk;
}
