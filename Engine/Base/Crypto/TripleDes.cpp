/*
 * Encrypts and decrypts byte strings with triple DES. Run checks the arguments, picks the mode and
 * owns the output buffer until success; CTripleDes expands the key into three schedules and
 * handles single 8-byte blocks through DesBlock. The mode functions chain those blocks, and each
 * writes exactly as many bytes as it reads. The only state kept between calls is the constant
 * look-up table behind Sp, which is built on first use.
 */
#include "Engine/Base/Crypto/TripleDes.h"

#include "Engine/Base/ByteReader.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kResultMissingArgument = 1;
constexpr int kResultOutOfMemory = 2;
constexpr int kResultUnsupported = 7;

// Bit positions count from 1 at the most significant bit of the input word.
constexpr uint8_t kInitialPermutation[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the table above: that one moves input bit 1 to position 40, and the first entry
// here reads position 40 back into position 1.
constexpr uint8_t kFinalPermutation[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                                           38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                                           36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                                           34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 bits to 48 by using the bits at the edges of each group of four twice, which gives
// each of the eight S-boxes a 6-bit input.
constexpr uint8_t kExpansion[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                                    12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                                    22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kRoundPermutation[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                           2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Bits 8, 16 and so on up to 64 are left out, so the lowest bit of each key byte has no effect on
// the result.
constexpr uint8_t kPermutedChoice1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
                                          35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
                                          46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr uint8_t kPermutedChoice2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                          26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                          51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The steps add up to 28, a full turn of each 28-bit half, so the last round works on the halves
// as they were before the first rotation.
constexpr uint8_t kRotations[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr uint8_t kSBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8, 14, 6,  11, 3,  4, 9, 7, 2,  13, 12, 0, 5, 10, 3,  13, 4,  7, 15, 2,  8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0,  14, 7, 11, 10, 4,  13, 1, 5, 8, 12, 6,  9,  3, 2, 15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0, 8, 13, 3,  12, 9, 7, 5, 10, 6, 1, 13, 0,  11, 7, 4, 9, 1,  10, 14, 3, 5, 12, 2,  15, 8, 6,
     1, 4,  11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5,  9, 2, 6,  11, 13, 8, 1, 4, 10, 7,  9,  5, 0, 15, 14, 2,  3, 12},
    {13, 2, 8, 4, 6,  15, 11, 1, 10, 9,  3,  14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7,  4,  12, 5, 6, 11, 0, 14, 9, 2, 7,
     11, 4, 1, 9, 12, 14, 2,  0, 6,  10, 13, 15, 3, 5, 8,  2, 1, 14, 7,  4, 10, 8, 13, 15, 12, 9, 0, 3,  5, 6,  11}};

// Builds the output from its most significant bit down, with table[i] naming the source bit. The
// input must be right-aligned in inBits bits: with 64 bits, entry 58 is read by a shift of 6,
// while with 32 bits, entry 32 is the lowest bit.
uint64_t Permute(uint64_t in, int inBits, const uint8_t* table, int outBits)
{
    uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1u);
    return out;
}

// For every S-box and 6-bit input: the box's 4-bit output already moved to
// its place by the round permutation, so a round is eight look-ups.
struct SpTables {
    uint32_t entry[8][64];
    SpTables()
    {
        for (int box = 0; box < 8; ++box) {
            for (int in = 0; in < 64; ++in) {
                // The outer two of the six bits choose the row and the inner four the column.
                // Input 27 (011011) gives row 1 and column 13, which is the value 5 in the first
                // box.
                const int row = ((in & 0x20) >> 4) | (in & 1);
                const int column = (in >> 1) & 0xF;
                const uint64_t nibble = kSBoxes[box][row * 16 + column];
                // Box 0 fills the top four bits and box 7 the lowest four, so the 5 from the first
                // box becomes 0x50000000 before the permutation.
                const uint64_t placed = nibble << (28 - 4 * box);
                entry[box][in] = static_cast<uint32_t>(Permute(placed, 32, kRoundPermutation, 32));
            }
        }
    }
};

const SpTables& Sp()
{
    // A function-local static is initialised once, even when several threads get here first
    // together; afterwards the tables are only read.
    static const SpTables tables;
    return tables;
}

struct DesKeySchedule {
    uint64_t subkey[16];
};

// Reads exactly 8 bytes, splits the chosen 56 bits into two 28-bit halves and takes one 48-bit
// subkey after each round's rotation. The rotations build on each other, so the rounds have to be
// computed in order.
DesKeySchedule MakeSchedule(const unsigned char* key8)
{
    const uint64_t key = CByteSpan(key8, 8).U64BE(0);
    const uint64_t cd = Permute(key, 64, kPermutedChoice1, 56);
    uint32_t c = static_cast<uint32_t>(cd >> 28) & 0x0FFFFFFFu;
    uint32_t d = static_cast<uint32_t>(cd) & 0x0FFFFFFFu;
    DesKeySchedule schedule{};
    for (int round = 0; round < 16; ++round) {
        for (int r = 0; r < kRotations[round]; ++r) {
            // A 28-bit rotation in a 32-bit word: the mask drops what leaves the top while c >> 27
            // brings it back in below. 0x08000001 becomes 0x00000003.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFFu;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFFu;
        }
        schedule.subkey[round] = Permute((uint64_t(c) << 28) | d, 56, kPermutedChoice2, 48);
    }
    return schedule;
}

uint32_t RoundFunction(uint32_t right, uint64_t subkey)
{
    const uint64_t mixed = Permute(right, 32, kExpansion, 48) ^ subkey;
    const SpTables& sp = Sp();
    uint32_t out = 0;
    // The first box takes the top six of the 48 bits (shift 42) and the last takes the lowest six
    // (shift 0). OR is enough to join them, because the permuted outputs occupy separate bits.
    for (int box = 0; box < 8; ++box)
        out |= sp.entry[box][(mixed >> (42 - 6 * box)) & 0x3F];
    return out;
}

uint64_t DesBlock(uint64_t block, const DesKeySchedule& schedule, bool decrypt)
{
    const uint64_t permuted = Permute(block, 64, kInitialPermutation, 64);
    uint32_t left = static_cast<uint32_t>(permuted >> 32);
    uint32_t right = static_cast<uint32_t>(permuted);
    for (int round = 0; round < 16; ++round) {
        // Decryption is the same sixteen rounds with the subkeys taken in reverse order.
        const uint64_t subkey = schedule.subkey[decrypt ? 15 - round : round];
        const uint32_t next = left ^ RoundFunction(right, subkey);
        left = right;
        right = next;
    }
    // The halves go in crosswise, right half first. This cancels the swap of the last round and is
    // what lets the same function undo itself with reversed subkeys.
    return Permute((uint64_t(right) << 32) | left, 64, kFinalPermutation, 64);
}

using Block = std::array<unsigned char, 8>;

class CTripleDes {
public:
    // A key shorter than 24 bytes leaves the remaining DES keys (or their
    // tails) as zeros: a 16-byte key makes the third key all zeros.
    explicit CTripleDes(const unsigned char* key, int keyLength)
    {
        unsigned char material[24] = {};
        // Key bytes after the 24th are ignored. The length must be positive, since a negative one
        // would turn into a huge size here; Run checks that beforehand.
        std::memcpy(material, key, static_cast<size_t>(std::min(keyLength, 24)));
        for (int i = 0; i < 3; ++i)
            m_keys[i] = MakeSchedule(material + 8 * i);
    }

    void Encrypt(unsigned char* block) const
    {
        uint64_t v = CByteSpan(block, 8).U64BE(0);
        // The middle step runs DES backwards, so three equal keys give the same result as a single
        // DES encryption.
        v = DesBlock(v, m_keys[0], false);
        v = DesBlock(v, m_keys[1], true);
        v = DesBlock(v, m_keys[2], false);
        PutBE(block, v, 8);
    }

    void Decrypt(unsigned char* block) const
    {
        uint64_t v = CByteSpan(block, 8).U64BE(0);
        // Undoes Encrypt from the outside in: the third key comes first, and each step runs in the
        // opposite direction.
        v = DesBlock(v, m_keys[2], true);
        v = DesBlock(v, m_keys[1], false);
        v = DesBlock(v, m_keys[0], true);
        PutBE(block, v, 8);
    }

private:
    DesKeySchedule m_keys[3];
};

void XorInto(unsigned char* target, const unsigned char* source, int count)
{
    for (int i = 0; i < count; ++i)
        target[i] ^= source[i];
}

// Fewer than 8 bytes leave no block to steal from; they are combined with
// the encrypted IV so that both directions stay inside the output.
void ShortMessage(const CTripleDes& des, const Block& iv, const unsigned char* in, int n, unsigned char* out)
{
    // The IV is encrypted for both directions; XOR with the same pad restores the input, so
    // encryption and decryption share this function.
    Block pad = iv;
    des.Encrypt(pad.data());
    for (int i = 0; i < n; ++i)
        out[i] = in[i] ^ pad[i];
}

void EncryptCbcStealing(const CTripleDes& des, const Block& iv, const unsigned char* in, int n, unsigned char* out)
{
    if (n < 8) {
        ShortMessage(des, iv, in, n, out);
        return;
    }
    Block reg = iv;
    int pos = 0;
    // One whole block is plain CBC. Without this case the loop below would not run, and the final
    // copy would start 8 bytes before the output.
    if (n == 8) {
        XorInto(reg.data(), in, 8);
        des.Encrypt(reg.data());
        std::memcpy(out, reg.data(), 8);
        return;
    }
    // Stops with 1 to 8 bytes left, so a final piece remains even when n is a multiple of 8. For n
    // = 13 it runs once and leaves 5; for n = 16 it also runs once and leaves 8.
    while (n - pos > 8) {
        XorInto(reg.data(), in + pos, 8);
        des.Encrypt(reg.data());
        std::memcpy(out + pos, reg.data(), 8);
        pos += 8;
    }
    // The last block trades places with the one before it, even when the
    // data ends on a block boundary.
    const int last = n - pos;
    // Must come before the XOR, while reg still holds the previous ciphertext block. For n = 13,
    // its first 5 bytes go to positions 8 to 12.
    std::memcpy(out + pos, reg.data(), static_cast<size_t>(last));
    // Only the first bytes are changed, which equals padding the last plaintext with zeros. The
    // untouched tail carries the stolen bytes of the previous block into the encryption.
    XorInto(reg.data(), in + pos, last);
    des.Encrypt(reg.data());
    // Overwrites the block the loop wrote last. For n = 13 this is positions 0 to 7, so the output
    // stays at 13 bytes.
    std::memcpy(out + pos - 8, reg.data(), 8);
}

void DecryptCbcStealing(const CTripleDes& des, const Block& iv, const unsigned char* in, int n, unsigned char* out)
{
    if (n < 8) {
        ShortMessage(des, iv, in, n, out);
        return;
    }
    Block reg = iv;
    if (n == 8) {
        Block b;
        std::memcpy(b.data(), in, 8);
        des.Decrypt(b.data());
        XorInto(b.data(), reg.data(), 8);
        std::memcpy(out, b.data(), 8);
        return;
    }
    int pos = 0;
    // Leaves the last 9 to 16 bytes, the swapped pair, for the code below. For n = 20 one block is
    // done here and 12 bytes remain; for n = 16 none is done.
    while (n - pos > 16) {
        Block b;
        std::memcpy(b.data(), in + pos, 8);
        des.Decrypt(b.data());
        XorInto(b.data(), reg.data(), 8);
        std::memcpy(out + pos, b.data(), 8);
        // The next block is chained to this ciphertext, not to the plaintext just written.
        std::memcpy(reg.data(), in + pos, 8);
        pos += 8;
    }
    const int last = n - pos - 8; // 1 to 8
    Block swapped;
    std::memcpy(swapped.data(), in + pos, 8);
    des.Decrypt(swapped.data());
    // swapped = previous ciphertext block xor the zero-filled last plaintext.
    Block previous;
    std::memcpy(previous.data(), in + pos + 8, static_cast<size_t>(last));
    // The stolen bytes come back here: the plaintext was zero beyond last, so the tail of swapped
    // is the missing tail of the previous ciphertext block. For n = 13, 5 bytes come from the
    // input and 3 from swapped.
    std::memcpy(previous.data() + last, swapped.data() + last, static_cast<size_t>(8 - last));
    for (int i = 0; i < last; ++i)
        out[pos + 8 + i] = swapped[i] ^ previous[i];
    // The rebuilt block can be decrypted only now, as the loop above still needs its ciphertext
    // bytes. It is chained to reg, the block before the pair, or the IV when there is none.
    des.Decrypt(previous.data());
    XorInto(previous.data(), reg.data(), 8);
    std::memcpy(out + pos, previous.data(), 8);
}

void RunFeedback(const CTripleDes& des, const Block& iv, const unsigned char* in, int n, unsigned char* out,
                 bool cipherFeedback, bool decrypt)
{
    Block stream = iv;
    // Both feedback modes use the cipher only to make a key stream, so it encrypts even when the
    // data is being decrypted.
    des.Encrypt(stream.data());
    int used = 0;
    for (int i = 0; i < n; ++i) {
        // Refilled when the next byte needs it, not after the eighth, so n = 8 costs one
        // encryption and n = 20 costs three.
        if (used == 8) {
            des.Encrypt(stream.data());
            used = 0;
        }
        const unsigned char result = in[i] ^ stream[used];
        out[i] = result;
        // In CFB, ciphertext replaces the used stream bytes, so after 8 bytes the block to encrypt
        // is the last ciphertext block. When decrypting, the ciphertext is the input byte. In OFB
        // the stream stays as it is and feeds itself.
        if (cipherFeedback)
            stream[used] = decrypt ? in[i] : result;
        ++used;
    }
}

int Run(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength, const unsigned char* iv,
        int ivLength, unsigned char** out, int* outLength, unsigned int algorithm, bool decrypt)
{
    // Cleared before any check, so a caller sees null and 0 after every failure. Each pointer is
    // tested alone, because the other may be valid.
    if (out)
        *out = nullptr;
    if (outLength)
        *outLength = 0;
    if (!data || dataLength <= 0 || !key || keyLength <= 0 || !iv || ivLength <= 0 || !out || !outLength)
        return kResultMissingArgument;
    // Only the high half selects the mode; 0x40001 runs as kCfb.
    const unsigned int mode = algorithm & 0xFFFF0000u;
    if (mode != TripleDesMode::kCbcStealing && mode != TripleDesMode::kCfb && mode != TripleDesMode::kOfb)
        return kResultUnsupported;
    // A separate buffer keeps input and output apart, which the stealing code relies on when it
    // writes the last two blocks out of order.
    auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(dataLength)));
    if (!buffer)
        return kResultOutOfMemory;

    const CTripleDes des(key, keyLength);
    // A short IV is taken as far as it goes, the rest zeros.
    Block vector{};
    std::memcpy(vector.data(), iv, static_cast<size_t>(std::min(ivLength, 8)));

    if (mode == TripleDesMode::kCbcStealing) {
        if (decrypt)
            DecryptCbcStealing(des, vector, data, dataLength, buffer);
        else
            EncryptCbcStealing(des, vector, data, dataLength, buffer);
    } else {
        RunFeedback(des, vector, data, dataLength, buffer, mode == TripleDesMode::kCfb, decrypt);
    }
    *out = buffer;
    *outLength = dataLength;
    return 0;
}

} // namespace

int TripleDesEncrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                     const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm)
{
    return Run(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm, false);
}

int TripleDesDecrypt(const unsigned char* data, int dataLength, const unsigned char* key, int keyLength,
                     const unsigned char* iv, int ivLength, unsigned char** out, int* outLength, unsigned int algorithm)
{
    return Run(data, dataLength, key, keyLength, iv, ivLength, out, outLength, algorithm, true);
}
