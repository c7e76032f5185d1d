// The push side of the codec library: an encoder takes bytes from its caller
// and pushes encoded bytes out through a write callback.
#pragma once

#include <cstdint>

// Writes count bytes of data, stores the number written in *written and
// returns nonzero on success.
typedef int (*CodecWriteProc)(intptr_t context, const unsigned char* data, unsigned int count, unsigned int* written);

class CEncoder {
public:
    virtual ~CEncoder() = default;

    // 1 when connected; 0 for a null callback, a negative context or a
    // failed allocation.
    virtual int Init(intptr_t context, CodecWriteProc writeProc) = 0;

    // -1 on failure, otherwise 0 or a codec-specific non-negative value.
    virtual int SetParameters(const void* params) = 0;

    // Takes all of data (what cannot be encoded yet stays buffered); -1 on
    // failure, else a non-negative count.
    virtual int Encode(const unsigned char* data, unsigned int length) = 0;

    // Pushes what is encoded so far; 0 on success, -1 on a short write.
    virtual int Flush() = 0;

    // Encodes what is buffered, writes the end-of-data mark and flushes; -1
    // on failure.
    virtual int Encode_EOD() = 0;
};
