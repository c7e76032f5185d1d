// Deflates or inflates one whole buffer at once. Used by the "!IFC" block
// file for its compressed groups and items.
#pragma once

#include <cstdint>

// Frees a buffer still held in *out (array delete), then deflates (default
// level) or inflates `input`. The result is a new array one byte longer than
// the output, the extra byte zero; the caller releases it with delete[].
// Returns 0, 8 (out of memory) or a location code of the block file.
int ZlibBlockCodec(bool deflate, uint8_t** out, uint32_t* outLength,
                   const uint8_t* input, uint32_t inputLength);
