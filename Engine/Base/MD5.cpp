/*
 * Computes MD5 digests, in one call or piece by piece, and a XOR checksum. A context goes through
 * MD5Init, then MD5Update for each piece, then MD5Final, after which its digest can be read.
 * MD5Update first completes a partial block left in the context's buffer, then compresses whole
 * blocks straight from the caller's memory and stores the tail. MD5Final sends the padding and
 * length through the same ProcessBlocks. The bit count also tells how full the buffer is, so the
 * two must change together.
 */
#include "Engine/Base/MD5.h"

#include "Engine/Base/ByteReader.h"

#include <cstring>

namespace {

// The shift s must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined.
inline uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The four auxiliary functions in forms that need no NOT where possible.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Picks the bit of x where z is 1 and the bit of y where z is 0.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements, so it must not be the body of an if or loop without braces.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                               \
    (a) += f((b), (c), (d)) + (x) + (t);                                                                               \
    (a) = Rotl((a), (s)) + (b)

// Runs the compression over whole blocks with the state kept in registers.
void ProcessBlocks(uint32_t* state, const unsigned char* data, size_t blocks)
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        const CByteSpan block(data, 64);
        uint32_t x[16];
        // MD5 reads its words low byte first; U32LE gives the same words on a host of either byte
        // order.
        for (int i = 0; i < 16; ++i)
            x[i] = block.U32LE(4 * static_cast<size_t>(i));
        // The values from before the block are added back after the 64 steps, which chains each
        // block to the one before it.
        const uint32_t aa = a, bb = b, cc = c, dd = d;

        // Round 1 takes the words in order. The variable names rotate from step to step (a, d, c,
        // b), so that no values need to be moved between variables.
        MD5_STEP(MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[2], 0x242070db, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
        MD5_STEP(MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
        MD5_STEP(MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
        MD5_STEP(MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
        MD5_STEP(MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

        // Round 2 takes word (5i + 1) mod 16 at step i: 1, 6, 11, 0 and so on.
        MD5_STEP(MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[10], 0x02441453, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
        MD5_STEP(MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
        MD5_STEP(MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
        MD5_STEP(MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
        MD5_STEP(MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

        // Round 3 takes word (3i + 5) mod 16: 5, 8, 11, 14, 1 and so on.
        MD5_STEP(MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
        MD5_STEP(MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
        MD5_STEP(MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
        MD5_STEP(MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
        MD5_STEP(MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

        // Round 4 takes word 7i mod 16: 0, 7, 14, 5 and so on.
        MD5_STEP(MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
        MD5_STEP(MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
        MD5_STEP(MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
        MD5_STEP(MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
        MD5_STEP(MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I
#undef MD5_STEP

uint64_t BitCount(const CMD5Context* context)
{
    return (static_cast<uint64_t>(context->count[1]) << 32) | context->count[0];
}

} // namespace

void MD5Init(CMD5Context* context)
{
    if (context == nullptr)
        return;
    // Clearing also resets the length and the finished flag; with that flag set, MD5Update and
    // MD5Final would return without doing anything.
    std::memset(context, 0, sizeof(*context));
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

// Changes the state alone: the block is not added to the length, so a later MD5Final does not
// count it in the padding.
void MD5Transform(CMD5Context* context, const unsigned char* block)
{
    if (context == nullptr || block == nullptr)
        return;
    ProcessBlocks(context->state, block, 1);
}

void MD5Update(CMD5Context* context, const void* data, int64_t count)
{
    if (context == nullptr || context->finished || data == nullptr || count <= 0)
        return;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint64_t bits = BitCount(context);
    // Bytes waiting in the buffer: after 70 bytes the count is 560 bits, and 560 / 8 mod 64 = 6.
    const size_t used = static_cast<size_t>((bits >> 3) & 63);
    // The length is kept modulo 2^64 bits, as the padding records it.
    bits += static_cast<uint64_t>(count) << 3;
    context->count[0] = static_cast<uint32_t>(bits);
    context->count[1] = static_cast<uint32_t>(bits >> 32);

    uint64_t remaining = static_cast<uint64_t>(count);
    if (used > 0) {
        const size_t room = 64 - used;
        // A piece that exactly fills the room goes on to be compressed, so the buffer holds at
        // most 63 bytes between calls.
        if (remaining < room) {
            std::memcpy(context->buffer + used, in, static_cast<size_t>(remaining));
            return;
        }
        std::memcpy(context->buffer + used, in, room);
        ProcessBlocks(context->state, context->buffer, 1);
        in += room;
        remaining -= room;
    }
    const uint64_t blocks = remaining / 64;
    if (blocks > 0) {
        ProcessBlocks(context->state, in, static_cast<size_t>(blocks));
        in += blocks * 64;
        remaining -= blocks * 64;
    }
    if (remaining > 0)
        std::memcpy(context->buffer, in, static_cast<size_t>(remaining));
}

int MD5Final(CMD5Context* context)
{
    if (context == nullptr || context->finished)
        return 1;
    const uint64_t bits = BitCount(context);
    size_t used = static_cast<size_t>((bits >> 3) & 63);
    // The marker byte has room because at most 63 bytes are waiting.
    context->buffer[used++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes waiting, used is now 56 and one
    // block suffices; with 56 it is 57, so this block is filled with zeros and the length goes
    // into a second one.
    if (used > 56) {
        std::memset(context->buffer + used, 0, 64 - used);
        ProcessBlocks(context->state, context->buffer, 1);
        used = 0;
    }
    std::memset(context->buffer + used, 0, 56 - used);
    // The length is stored low word first, each word low byte first. It is the message length
    // alone, as padding does not touch count.
    PutLE(context->buffer + 56, context->count[0], 4);
    PutLE(context->buffer + 60, context->count[1], 4);
    ProcessBlocks(context->state, context->buffer, 1);
    for (int i = 0; i < 4; ++i)
        PutLE(context->digest + 4 * i, context->state[i], 4);
    std::memset(context->buffer, 0, 4);
    context->finished = 1;
    return 1;
}

int MD5Digest(const void* data, int64_t count, unsigned char* output)
{
    if (data == nullptr || output == nullptr || count < 0)
        return 0;
    CMD5Context context;
    MD5Init(&context);
    // A count of 0 adds nothing here, and MD5Final then pads the empty message.
    MD5Update(&context, data, count);
    MD5Final(&context);
    // The output is written only after all input has been read, which is why it may overlap data.
    std::memcpy(output, context.digest, 16);
    return 1;
}

// XORs eight bytes at a time and folds the result to one byte. XOR ignores order, so the host's
// byte order does not affect the result.
unsigned char ByteXorChecksum(const void* data, int64_t count)
{
    if (data == nullptr || count <= 0)
        return 0;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint64_t wide = 0;
    int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t w;
        // Copying avoids an unaligned read, as data may start at any address.
        std::memcpy(&w, in + i, 8);
        wide ^= w;
    }
    // Each fold XORs the upper half into the lower, so after three the low byte combines all
    // eight.
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    unsigned char x = static_cast<unsigned char>(wide);
    // The up to seven bytes left over are added singly.
    for (; i < count; ++i)
        x ^= in[i];
    return x;
}
