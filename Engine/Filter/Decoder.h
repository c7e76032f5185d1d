// The pull side of the codec library: a decoder takes encoded bytes from a
// read callback and hands decoded bytes out on request.
#pragma once

#include <cstdint>

// Stores the number of bytes placed in buffer (0 to capacity) in *delivered;
// returns 0 once the source is exhausted. A delivered count of 0 always
// means the end of the input.
typedef int (*CodecReadProc)(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered);

class CDecoder {
public:
    virtual ~CDecoder() = default;

    // 1 when connected; 0 for a null callback, a negative context or a
    // failed allocation.
    virtual int SetInput(intptr_t context, CodecReadProc readProc) = 0;

    // -1 on failure, otherwise 0 or a codec-specific non-negative value.
    virtual int SetParameters(const void* params) = 0;

    // count: room in buffer on entry, bytes placed on return. Result -1 for
    // an error with nothing usable produced, 0 when the data ended with this
    // call, anything else when more may follow.
    virtual int Decode(unsigned char* buffer, unsigned int& count) = 0;
};
