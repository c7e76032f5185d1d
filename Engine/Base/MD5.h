// The engine's own MD5 (RFC 1321), used by the package container apart from
// the crypto interface, and a one-byte XOR checksum over buffers.
#pragma once

#include <cstdint>

struct CMD5Context {
    uint32_t state[4];        // A, B, C, D
    uint32_t count[2];        // message length in bits: low word, high word
    unsigned char buffer[64]; // partial block
    unsigned char digest[16];
    unsigned char finished;
};

// Starts a context: RFC 1321 initial state, length 0, not finished.
void MD5Init(CMD5Context* context);
// Adds bytes; ignored once the context is finished, and for null data or a
// negative count.
void MD5Update(CMD5Context* context, const void* data, int64_t count);
// The compression of one 64-byte block into the state.
void MD5Transform(CMD5Context* context, const unsigned char* block);
// Pads, stores the digest and marks the context finished; a finished context
// is left as it is. Returns 1.
int MD5Final(CMD5Context* context);
// The MD5 of a buffer as 16 bytes; 0 (nothing written) for null data or
// output or a negative count, else 1.
int MD5Digest(const void* data, int64_t count, unsigned char* output);
// The same digest under the name the PDF engine's security code knows it by:
// true on success, and null data of length 0 is the empty message. out may
// be data itself (the repeated hashing of the password checks).
inline bool DPKMd5(const uint8_t* data, int64_t length, uint8_t* out)
{
    static const uint8_t kEmpty = 0;
    if (data == nullptr && length == 0)
        data = &kEmpty;
    return MD5Digest(data, length, out) == 1;
}

// XOR of all bytes; 0 for null data or a count of 0 or less.
unsigned char ByteXorChecksum(const void* data, int64_t count);
