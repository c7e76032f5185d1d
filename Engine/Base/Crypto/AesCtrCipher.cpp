#include "Engine/Base/Crypto/AesCtrCipher.h"

#include "Engine/Base/Crypto/CipherUpdate.h"

#include <openssl/evp.h>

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

} // namespace

CAesCtrCipher::CAesCtrCipher() : m_ctx(EVP_CIPHER_CTX_new()) {}

CAesCtrCipher::~CAesCtrCipher() { EVP_CIPHER_CTX_free(m_ctx); }

bool CAesCtrCipher::SetKey(const unsigned char* key, int keyLength)
{
    m_keySet = false;
    const EVP_CIPHER* cipher = CCtrCiphers::Get().For(keyLength);
    if (!m_ctx || !cipher || !key)
        return false;
    m_keySet = EVP_CipherInit_ex2(m_ctx, cipher, key, nullptr, 1, nullptr) == 1;
    return m_keySet;
}

bool CAesCtrCipher::SetKeyAndStart(const unsigned char* key, int keyLength, const unsigned char* counter)
{
    m_keySet = false;
    const EVP_CIPHER* cipher = CCtrCiphers::Get().For(keyLength);
    if (!m_ctx || !cipher || !key || !counter)
        return false;
    m_keySet = EVP_CipherInit_ex2(m_ctx, cipher, key, counter, 1, nullptr) == 1;
    return m_keySet;
}

bool CAesCtrCipher::Start(const unsigned char* counter)
{
    // Setting the counter restarts the key stream at its first byte.
    return m_keySet && counter && EVP_CipherInit_ex2(m_ctx, nullptr, nullptr, counter, 1, nullptr) == 1;
}

bool CAesCtrCipher::Continue(const unsigned char* in, unsigned char* out, int64_t length)
{
    return m_keySet && CryptoCipherUpdate(m_ctx, in, out, length);
}

bool CAesCtrCipher::Process(const unsigned char* counter, const unsigned char* in, unsigned char* out, int64_t length)
{
    return Start(counter) && Continue(in, out, length);
}
