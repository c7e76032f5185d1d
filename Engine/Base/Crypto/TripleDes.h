// Triple DES (encrypt-decrypt-encrypt with three DES keys) in the three modes
// the engine's documents use: CBC with ciphertext stealing, CFB with 8-byte
// feedback and OFB. The output always has the input's length.
#pragma once

#include <cstdint>

namespace TripleDesMode {
constexpr unsigned int kCbcStealing = 0x30000;
constexpr unsigned int kCfb = 0x40000;
constexpr unsigned int kOfb = 0x50000;
} // namespace TripleDesMode

// Results are those of the crypto interface: 0, 1 (missing data, key or IV),
// 2 (out of memory), 7 (the id's high half names no mode). The output is
// allocated with malloc and released by the caller with free.
int TripleDesEncrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                     const unsigned char* iv, int ivLength, unsigned char** out, int* outLength,
                     unsigned int algorithm);
int TripleDesDecrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                     const unsigned char* iv, int ivLength, unsigned char** out, int* outLength,
                     unsigned int algorithm);
