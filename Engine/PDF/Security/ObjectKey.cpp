#include "Engine/PDF/Security/ObjectKey.h"

#include <cstring>

#include "Engine/Base/MD5.h"

int DPKObjectKeyMaterial(const uint8_t* fileKey, int n, int number, int generation, uint8_t* out)
{
    std::memcpy(out, fileKey, size_t(n));
    const uint32_t num = uint32_t(number);
    const uint32_t gen = uint32_t(generation);
    out[n] = uint8_t(num);
    out[n + 1] = uint8_t(num >> 8);
    out[n + 2] = uint8_t(num >> 16);
    out[n + 3] = uint8_t(gen);
    out[n + 4] = uint8_t(gen >> 8);
    return n + 5;
}

bool CDPKRc4Cipher::Init(const uint8_t* fileKey, int number, int generation, int keyBits)
{
    m_keyBits = keyBits;
    m_objectKeyLength = 0;
    std::memset(m_keyMaterial, 0, sizeof m_keyMaterial);
    // Resetting with a failed key leaves the cipher without a key.
    m_rc4.SetKey(nullptr, 0);
    int n = keyBits / 8;
    if (fileKey == nullptr || n < 1)
        return false;
    // A crypt filter may ask for more than the file key holds; the key
    // material never takes more than its 16 bytes.
    if (n > kMaxFileKeyBytes)
        n = kMaxFileKeyBytes;
    const int length = DPKObjectKeyMaterial(fileKey, n, number, generation, m_keyMaterial);
    if (!DPKMd5(m_keyMaterial, length, m_keyMaterial))
        return false;
    m_objectKeyLength = n + 5 < 16 ? n + 5 : 16;
    return m_rc4.SetKey(m_keyMaterial, m_objectKeyLength);
}

bool CDPKRc4Cipher::Reset() { return m_rc4.Reset(); }

uint8_t CDPKRc4Cipher::CryptByte(uint8_t b)
{
    uint8_t out = b;
    return m_rc4.Process(&b, &out, 1) ? out : b;
}

bool CDPKRc4Cipher::Crypt(const uint8_t* in, uint8_t* out, int64_t length) { return m_rc4.Process(in, out, length); }
