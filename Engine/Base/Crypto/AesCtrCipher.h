// AES in counter mode with the key schedule kept between calls: the crypto
// interface's CTR ids and the part cipher stream both run on it, the stream
// once per 64 KB block with a counter computed for that block.
#pragma once

#include <cstdint>

struct evp_cipher_ctx_st;

class CAesCtrCipher {
public:
    static constexpr int kCounterSize = 16;

    CAesCtrCipher();
    ~CAesCtrCipher();
    CAesCtrCipher(const CAesCtrCipher&) = delete;
    CAesCtrCipher& operator=(const CAesCtrCipher&) = delete;

    // A key of 16, 24 or 32 bytes; false for any other length or when the
    // library refuses it.
    bool SetKey(const unsigned char* key, int keyLength);
    // The key and the counter block set at once, as Process would go on
    // after SetKey and Start: a one-time use sets up the library's context
    // once instead of twice.
    bool SetKeyAndStart(const unsigned char* key, int keyLength, const unsigned char* counter);
    // Encrypts or decrypts (the same operation) length bytes from in to out,
    // which may be the same buffer, the first block under the counter block.
    bool Process(const unsigned char* counter, const unsigned char* in, unsigned char* out, int64_t length);
    // The same in steps: Start sets the counter block, each Continue goes on
    // with the key stream where the previous one stopped.
    bool Start(const unsigned char* counter);
    bool Continue(const unsigned char* in, unsigned char* out, int64_t length);

private:
    evp_cipher_ctx_st* m_ctx = nullptr;
    bool m_keySet = false;
};
