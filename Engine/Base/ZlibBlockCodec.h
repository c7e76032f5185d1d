// Deflates or inflates one whole buffer at once. Used by the "!IFC" block
// file for its compressed groups and items.
#pragma once

#include <cstdint>

// The longest output: its length and the zero byte after it fit 32 bits.
constexpr uint32_t kZlibBlockMaxOutput = UINT32_MAX - 1;

// Frees a buffer still held in *out (array delete), then deflates (default
// level) or inflates `input`. The result is a new array one byte longer than
// the output, the extra byte zero; the caller releases it with delete[].
// Output that would grow past `limit` bytes fails (as a zlib error) as soon
// as it does, before more memory is taken for it.
// Returns 0, 8 (out of memory) or a location code of the block file.
int ZlibBlockCodec(bool deflate, uint8_t** out, uint32_t* outLength, const uint8_t* input, uint32_t inputLength,
                   uint32_t limit = kZlibBlockMaxOutput);
