// AES in counter mode with the key schedule kept between calls: the crypto
// interface's CTR ids and the part cipher stream both run on it, the stream
// once per 64 KB block with a counter computed for that block.
#pragma once

#include <cstdint>
#include <memory>

struct aes_key_st;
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

    // Lets the next ciphers start on the small path again, as at the start
    // of a process (for the tests of the hand-over).
    static void RestoreSmallBudget();

private:
    bool StartLibrary(const unsigned char* counter);
    bool ContinueSmall(const unsigned char* in, unsigned char* out, int64_t length);

    evp_cipher_ctx_st* m_ctx = nullptr;
    bool m_keySet = false;
    // Until a process has run more than a few kilobytes through the cipher,
    // the key stream comes from the plain block function (a protected
    // book's key check, small parts): OpenSSL's first cipher fetch builds
    // every cipher of its provider, which costs more than that much data.
    // Past that, the cipher goes on through the library's context where
    // the small path stopped.
    bool m_library = false;
    std::unique_ptr<aes_key_st> m_smallKey;
    unsigned char m_key[32] = {};
    int m_keyLength = 0;
    unsigned char m_counter[kCounterSize] = {};
    unsigned char m_stream[kCounterSize] = {};
    unsigned int m_streamUsed = 0;
};
