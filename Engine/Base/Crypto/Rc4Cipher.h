// RC4 keystream cipher over OpenSSL's legacy provider. The key schedule is
// kept, so the keystream can be restarted (Reset) without setting the key
// again, and data may be processed in any number of pieces: each piece goes
// on where the previous one stopped.
#pragma once

#include <cstdint>

struct evp_cipher_ctx_st;

class CRc4Cipher {
public:
    static constexpr int kMaxKeyLength = 256;

    CRc4Cipher();
    ~CRc4Cipher();
    CRc4Cipher(const CRc4Cipher&) = delete;
    CRc4Cipher& operator=(const CRc4Cipher&) = delete;

    // A key of 1 to 256 bytes; the keystream starts at its beginning. False
    // for any other length, a null key, or when RC4 is not available.
    bool SetKey(const uint8_t* key, int keyLength);
    // Back to the start of the keystream of the key set last; false when no
    // key is set.
    bool Reset();
    // Encrypts or decrypts (the same operation) length bytes from in to out,
    // which may be the same buffer. False without a key, for a negative
    // length or when the library fails.
    bool Process(const uint8_t* in, uint8_t* out, int64_t length);

    bool HasKey() const { return m_keySet; }

private:
    evp_cipher_ctx_st* m_ctx = nullptr;
    // The key is kept because a restart runs the key schedule again.
    uint8_t m_key[kMaxKeyLength] = {};
    bool m_keySet = false;
};
