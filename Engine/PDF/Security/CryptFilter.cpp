/*
 * Decrypts data with one of four methods picked by name: a plain copy, RC4, or AES in CBC mode
 * with a 128-bit or 256-bit key. Set stores the method and file key, SetObject then gives the
 * object the data belongs to, and Decrypt works from that state. The map hands out copies of its
 * filters, so each caller can set its own object. The file key is borrowed and has to outlive the
 * filter and its copies.
 */
#include "Engine/PDF/Security/CryptFilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/Base/MD5.h"

namespace {

constexpr int32_t kMinRc4KeyBytes = 5;
constexpr int32_t kMaxRc4KeyBytes = 16;
constexpr int32_t kAes128KeyBytes = 16;
constexpr int32_t kAes256KeyBytes = 32;
// Length values above this are bit counts.
constexpr int32_t kLargestByteCount = 32;
// The AESV2 object key's salt, "sAlT".
constexpr uint8_t kAesSalt[4] = {0x73, 0x41, 0x6C, 0x54};

struct MethodName {
    const char* name;
    int32_t method;
};
const MethodName kMethods[] = {
    {"None", kDPKCryptNone}, {"V2", kDPKCryptV2}, {"AESV2", kDPKCryptAESV2}, {"AESV3", kDPKCryptAESV3}};

} // namespace

int32_t DPKCryptKeyBytes(int32_t length, int32_t method)
{
    if (method == kDPKCryptAESV3)
        return kAes256KeyBytes;
    // Lengths up to 32 count as bytes, larger ones as bits: 128 gives 16 and 40 gives 5. The
    // result is then held to 5 to 16 bytes, so 0 becomes 5 and 256 becomes 16.
    int32_t bytes = length > kLargestByteCount ? length / 8 : length;
    if (bytes < kMinRc4KeyBytes)
        bytes = kMinRc4KeyBytes;
    if (bytes > kMaxRc4KeyBytes)
        bytes = kMaxRc4KeyBytes;
    return bytes;
}

CDPKCryptFilter::~CDPKCryptFilter() { Destroy(); }

void CDPKCryptFilter::Clear()
{
    Destroy();
    m_method = kDPKCryptNone;
    m_keyLength = 0;
    m_number = 0;
    m_generation = 0;
    m_fileKey = nullptr;
}

int CDPKCryptFilter::Set(const char* methodName, int32_t keyLength, const uint8_t* fileKey)
{
    if (methodName == nullptr)
        return 0;
    // An unknown name returns 0 and leaves the earlier settings as they were.
    for (const MethodName& m : kMethods) {
        if (std::strcmp(methodName, m.name) == 0) {
            m_method = m.method;
            m_keyLength = DPKCryptKeyBytes(keyLength, m.method);
            m_fileKey = fileKey;
            return 1;
        }
    }
    return 0;
}

int CDPKCryptFilter::SetObject(int number, int generation)
{
    // Dropped first, so that after a failure Decrypt refuses V2 data rather than use the previous
    // object's key. AES needs no cipher here, as DecryptAes builds its key from the stored values.
    m_rc4.reset();
    m_number = number;
    m_generation = generation;
    if (m_method != kDPKCryptV2)
        return 1;
    std::unique_ptr<CDPKRc4Cipher> rc4(new (std::nothrow) CDPKRc4Cipher);
    if (!rc4 || !rc4->Init(m_fileKey, number, generation & 0xFFFF, m_keyLength * 8))
        return 0;
    m_rc4 = std::move(rc4);
    return 1;
}

int CDPKCryptFilter::Reset()
{
    // RC4 is a running keystream, so it has state to rewind; the AES path reads a new IV from each
    // input.
    if (m_rc4)
        m_rc4->Reset();
    return 1;
}

int CDPKCryptFilter::Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length)
{
    if (source == nullptr || destination == nullptr || length < 0) {
        length = 0;
        return 0;
    }
    switch (m_method) {
    case kDPKCryptNone:
        if (source != destination && length > 0)
            std::memmove(destination, source, size_t(length));
        return 1;
    case kDPKCryptV2:
        if (m_rc4 && m_rc4->Crypt(source, destination, length))
            return 1;
        length = 0;
        return 0;
    default:
        return DecryptAes(source, destination, length);
    }
}

int CDPKCryptFilter::DecryptAes(const uint8_t* source, uint8_t* destination, int32_t& length)
{
    const int32_t total = length;
    // Zeroed first, so every failure below reports no output. The input must hold the IV and at
    // least one byte more.
    length = 0;
    const uint8_t* fileKey = m_fileKey;
    if (fileKey == nullptr || total <= kIvSize)
        return 0;

    uint8_t key[kAes256KeyBytes];
    int keyBytes;
    unsigned int algorithm;
    if (m_method == kDPKCryptAESV2) {
        // Object key: MD5 of the file key's first n bytes, the number's three
        // lowest bytes, the generation's two, lowest first, and the salt.
        uint8_t material[kMaxRc4KeyBytes + 5 + sizeof kAesSalt];
        // Set limits m_keyLength to 16 for AESV2, so n is at most 16 + 3 + 2 = 21 and the salt
        // then ends exactly at the buffer's 25 bytes.
        const int n = DPKObjectKeyMaterial(fileKey, m_keyLength, m_number, m_generation, material);
        std::memcpy(material + n, kAesSalt, sizeof kAesSalt);
        if (!DPKMd5(material, n + int(sizeof kAesSalt), key))
            return 0;
        keyBytes = kAes128KeyBytes;
        algorithm = CryptoAlgorithm::kAesCbc;
    } else {
        std::memcpy(key, fileKey, size_t(m_keyLength));
        keyBytes = m_keyLength;
        algorithm = CryptoAlgorithm::kAesCbcPdf;
    }

    if (!m_iv) {
        m_iv.reset(new (std::nothrow) uint8_t[kIvSize]);
        if (!m_iv)
            return 0;
    }
    std::memcpy(m_iv.get(), source, kIvSize);
    unsigned char* plain = nullptr;
    int plainLength = 0;
    const int code = CryptoDecrypt(source + kIvSize, total - kIvSize, key, keyBytes, m_iv.get(), kIvSize, &plain,
                                   &plainLength, algorithm);
    if (code != CryptoResult::kOk || plain == nullptr || plainLength < 1) {
        std::free(plain);
        return 0;
    }
    // The padding's value is the last byte; AES-128 data never pads by more
    // than one block.
    const int pad = plain[plainLength - 1];
    // With 32 plain bytes ending in 5, length becomes 27. A pad of 20 fails for AESV2 but passes
    // for AESV3; a pad equal to plainLength is a successful, empty result.
    const bool padOk = pad >= 1 && pad <= plainLength && (m_method != kDPKCryptAESV2 || pad <= kIvSize);
    if (padOk) {
        length = plainLength - pad;
        if (length > 0)
            std::memcpy(destination, plain, size_t(length));
    }
    std::free(plain);
    return padOk ? 1 : 0;
}

void CDPKCryptFilter::Destroy()
{
    m_rc4.reset();
    m_iv.reset();
}

std::unique_ptr<CDPKCryptFilter> CDPKCryptFilter::Copy() const
{
    std::unique_ptr<CDPKCryptFilter> copy(new (std::nothrow) CDPKCryptFilter);
    if (!copy)
        return nullptr;
    // The cipher and the IV buffer are not copied, so a V2 copy needs SetObject before Decrypt.
    copy->m_method = m_method;
    copy->m_keyLength = m_keyLength;
    copy->m_fileKey = m_fileKey;
    copy->m_number = m_number;
    copy->m_generation = m_generation;
    return copy;
}

int CDPKCryptFilterMap::Add(const char* name, std::unique_ptr<CDPKCryptFilter> filter)
{
    if (name == nullptr || !filter)
        return 0;
    try {
        m_entries.emplace_back(name, std::move(filter));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

std::unique_ptr<CDPKCryptFilter> CDPKCryptFilterMap::Find(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // With duplicate names the first one added wins.
    for (const auto& [entryName, filter] : m_entries) {
        if (entryName == name)
            return filter->Copy();
    }
    return nullptr;
}
