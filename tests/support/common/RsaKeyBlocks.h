// RSA keys made at test time, in the key blocks signing and checking take:
// a "PRI\0" block with modulus, public and private exponent, and the "PUB\0"
// block of the same key with and without its private-exponent length word.
#pragma once

#include <cstdint>
#include <vector>

struct RsaKeyBlocks {
    std::vector<uint8_t> privateBlock;
    std::vector<uint8_t> publicBlock;      // tag and four words
    std::vector<uint8_t> shortPublicBlock; // tag and three words
    std::vector<uint8_t> modulus;
};

// A fresh key of the size in bits; empty blocks when the library fails.
RsaKeyBlocks MakeRsaKeyBlocks(int bits);
