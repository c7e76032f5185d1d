/*
 * Keeps an OpenSSL cipher context next to a copy of its key, so that the keystream can go back to
 * its start. SetKey must succeed before Reset or Process does anything, and a failed Reset drops
 * the key until SetKey succeeds again.
 */
#include "Engine/Base/Crypto/Rc4Cipher.h"

#include "Engine/Base/Crypto/CipherUpdate.h"
#include "Engine/Base/Crypto/LegacyAlgorithms.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cstring>

CRc4Cipher::CRc4Cipher() : m_ctx(EVP_CIPHER_CTX_new()) {}

CRc4Cipher::~CRc4Cipher()
{
    EVP_CIPHER_CTX_free(m_ctx);
    OPENSSL_cleanse(m_key, sizeof m_key);
}

bool CRc4Cipher::SetKey(const uint8_t* key, int keyLength)
{
    // Cleared first, so that a failed call leaves no earlier key in use.
    m_keySet = false;
    const EVP_CIPHER* cipher = CryptoLegacyRc4();
    if (!m_ctx || !cipher || !key || keyLength < 1 || keyLength > kMaxKeyLength)
        return false;
    // RC4's key length is variable: it is set before the key itself.
    size_t length = static_cast<size_t>(keyLength);
    const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_CIPHER_PARAM_KEYLEN, &length),
                                 OSSL_PARAM_construct_end()};
    if (EVP_CipherInit_ex2(m_ctx, cipher, nullptr, nullptr, 1, params) != 1 ||
        EVP_CipherInit_ex2(m_ctx, nullptr, key, nullptr, 1, nullptr) != 1)
        return false;
    std::memcpy(m_key, key, length);
    m_keySet = true;
    return true;
}

bool CRc4Cipher::Reset()
{
    if (!m_keySet)
        return false;
    // The null cipher keeps the algorithm and key length chosen in SetKey, so just that many bytes
    // of m_key are read.
    if (EVP_CipherInit_ex2(m_ctx, nullptr, m_key, nullptr, 1, nullptr) != 1) {
        m_keySet = false;
        return false;
    }
    return true;
}

bool CRc4Cipher::Process(const uint8_t* in, uint8_t* out, int64_t length)
{
    return m_keySet && CryptoCipherUpdate(m_ctx, in, out, length);
}
