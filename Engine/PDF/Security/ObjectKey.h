// Object keys of encrypted documents and CDPKRc4Cipher, the RC4 state of
// one object (the cipher itself is the engine's CRc4Cipher). Its
// key is the object key of the standard security handler: the MD5 digest of
// the file key's first bytes, the object's number and its generation. The
// object parser decrypts strings with it, a stream's window decrypts the
// stream's bytes with it as it refills, and the RC4 crypt filter holds one.
#pragma once

#include <cstdint>

#include "Engine/Base/Crypto/Rc4Cipher.h"

// The input of an object key: n bytes of fileKey, then number's three
// lowest bytes and generation's two, lowest first, into out (n + 5 bytes);
// returns n + 5. The AES-128 crypt filter adds its salt after them.
int DPKObjectKeyMaterial(const uint8_t* fileKey, int n, int number, int generation, uint8_t* out);

class CDPKRc4Cipher {
public:
    // At most this much file key enters an object key: the file key of the
    // RC4 revisions is one MD5 digest, and the key material has room for
    // 16 bytes before the five of number and generation.
    static constexpr int kMaxFileKeyBytes = 16;
    static constexpr int kKeyMaterialSize = kMaxFileKeyBytes + 5;

    CDPKRc4Cipher() = default;
    CDPKRc4Cipher(const CDPKRc4Cipher&) = delete;
    CDPKRc4Cipher& operator=(const CDPKRc4Cipher&) = delete;

    // The object key of (fileKey, number, generation) for a file key of
    // keyBits bits: n = keyBits / 8 bytes of fileKey (at most 16) followed by
    // the three lowest bytes of number and the two lowest of generation,
    // lowest first, hashed with MD5; RC4 then runs under the first
    // min(n + 5, 16) bytes of the digest. False, and no usable state, for a
    // null file key, a key below 8 bits or when RC4 is not available.
    bool Init(const uint8_t* fileKey, int number, int generation, int keyBits);
    // Back to the start of the keystream; false when Init has not succeeded.
    bool Reset();
    // The next keystream byte applied to b; b unchanged without a key.
    uint8_t CryptByte(uint8_t b);
    // length bytes from in to out (the same buffer allowed) in one go, as
    // CryptByte on each; false without a key or for a negative length.
    bool Crypt(const uint8_t* in, uint8_t* out, int64_t length);

    // After Init: the object key and its length in bytes.
    const uint8_t* GetObjectKey() const { return m_keyMaterial; }
    int GetObjectKeyLength() const { return m_objectKeyLength; }
    // The file key length in bits given to Init.
    int GetKeyBits() const { return m_keyBits; }
    bool IsReady() const { return m_rc4.HasKey(); }

private:
    // File key bytes, number and generation; after Init its first 16 bytes
    // hold the digest that is the object key.
    uint8_t m_keyMaterial[kKeyMaterialSize] = {};
    int32_t m_keyBits = 0;
    int32_t m_objectKeyLength = 0;
    CRc4Cipher m_rc4;
};
