#include "Engine/Base/Crypto/AesCtrCipher.h"

#include "Engine/Base/Crypto/CipherUpdate.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include <openssl/aes.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/modes.h>

namespace {

// Fetched once for the process: a fetch costs more than a 64 KB block.
class CCtrCiphers {
public:
    static const CCtrCiphers& Get()
    {
        static const CCtrCiphers instance;
        return instance;
    }

    const EVP_CIPHER* For(int keyLength) const
    {
        switch (keyLength) {
        case 16:
            return m_cipher[0];
        case 24:
            return m_cipher[1];
        case 32:
            return m_cipher[2];
        default:
            return nullptr;
        }
    }

private:
    CCtrCiphers()
    {
        m_cipher[0] = EVP_CIPHER_fetch(nullptr, "AES-128-CTR", nullptr);
        m_cipher[1] = EVP_CIPHER_fetch(nullptr, "AES-192-CTR", nullptr);
        m_cipher[2] = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
    }
    ~CCtrCiphers()
    {
        for (EVP_CIPHER* c : m_cipher)
            EVP_CIPHER_free(c);
    }

    EVP_CIPHER* m_cipher[3] = {};
};

// Bytes a process runs through the small path before the library's
// ciphers are fetched: the block function takes about twenty cycles a byte
// where the library takes one or two, and the fetch costs about as much as
// 150 KB through the block function.
constexpr int64_t kCtrSmallBudget = 16 * 1024;
std::atomic<int64_t> g_ctrSmallBytes{0};

// True, with length bytes counted, while the budget holds them.
bool CtrSmallBudgetLeft(int64_t length)
{
    int64_t used = g_ctrSmallBytes.load(std::memory_order_relaxed);
    while (used + length <= kCtrSmallBudget) {
        if (length == 0 || g_ctrSmallBytes.compare_exchange_weak(used, used + length, std::memory_order_relaxed))
            return true;
    }
    return false;
}

} // namespace

CAesCtrCipher::CAesCtrCipher() = default;

CAesCtrCipher::~CAesCtrCipher()
{
    EVP_CIPHER_CTX_free(m_ctx);
    OPENSSL_cleanse(m_key, sizeof m_key);
    if (m_smallKey)
        OPENSSL_cleanse(m_smallKey.get(), sizeof(AES_KEY));
}

bool CAesCtrCipher::SetKey(const unsigned char* key, int keyLength)
{
    m_keySet = false;
    m_library = false;
    if (!key || (keyLength != 16 && keyLength != 24 && keyLength != 32))
        return false;
    std::memcpy(m_key, key, static_cast<size_t>(keyLength));
    m_keyLength = keyLength;
    std::memset(m_counter, 0, sizeof m_counter);
    m_streamUsed = 0;
    if (CtrSmallBudgetLeft(0)) {
        if (!m_smallKey)
            m_smallKey = std::make_unique<AES_KEY>();
// The plain block function is marked as superseded by EVP, whose first
// fetch is what the small path saves.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        m_keySet = AES_set_encrypt_key(key, keyLength * 8, m_smallKey.get()) == 0;
#pragma GCC diagnostic pop
        return m_keySet;
    }
    m_keySet = StartLibrary(nullptr);
    return m_keySet;
}

bool CAesCtrCipher::SetKeyAndStart(const unsigned char* key, int keyLength, const unsigned char* counter)
{
    if (!counter) {
        m_keySet = false;
        return false;
    }
    if (!SetKey(key, keyLength))
        return false;
    return Start(counter);
}

bool CAesCtrCipher::Start(const unsigned char* counter)
{
    if (!m_keySet || !counter)
        return false;
    // Setting the counter restarts the key stream at its first byte.
    if (m_library)
        return EVP_CipherInit_ex2(m_ctx, nullptr, nullptr, counter, 1, nullptr) == 1;
    std::memcpy(m_counter, counter, sizeof m_counter);
    m_streamUsed = 0;
    return true;
}

bool CAesCtrCipher::StartLibrary(const unsigned char* counter)
{
    const EVP_CIPHER* cipher = CCtrCiphers::Get().For(m_keyLength);
    if (!m_ctx)
        m_ctx = EVP_CIPHER_CTX_new();
    if (!m_ctx || !cipher)
        return false;
    m_library = EVP_CipherInit_ex2(m_ctx, cipher, m_key, counter, 1, nullptr) == 1;
    return m_library;
}

bool CAesCtrCipher::ContinueSmall(const unsigned char* in, unsigned char* out, int64_t length)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    CRYPTO_ctr128_encrypt(in, out, static_cast<size_t>(length), m_smallKey.get(), m_counter, m_stream, &m_streamUsed,
                          reinterpret_cast<block128_f>(AES_encrypt));
#pragma GCC diagnostic pop
    return true;
}

bool CAesCtrCipher::Continue(const unsigned char* in, unsigned char* out, int64_t length)
{
    if (!m_keySet || length < 0 || (length > 0 && (!in || !out)))
        return false;
    if (m_library)
        return CryptoCipherUpdate(m_ctx, in, out, length);
    if (CtrSmallBudgetLeft(length))
        return ContinueSmall(in, out, length);
    // The rest of the current key stream block from the small path, then
    // the library from the next counter block on, which is where the
    // small path's counter stands once its block is used up.
    const int64_t rest = m_streamUsed == 0 ? 0 : std::min<int64_t>(length, kCounterSize - m_streamUsed);
    if (rest > 0) {
        ContinueSmall(in, out, rest);
        in += rest;
        out += rest;
        length -= rest;
        if (length == 0)
            return true;
    }
    if (!StartLibrary(m_counter)) {
        m_keySet = false;
        return false;
    }
    return CryptoCipherUpdate(m_ctx, in, out, length);
}

bool CAesCtrCipher::Process(const unsigned char* counter, const unsigned char* in, unsigned char* out, int64_t length)
{
    return Start(counter) && Continue(in, out, length);
}

void CAesCtrCipher::RestoreSmallBudget() { g_ctrSmallBytes.store(0); }
