// JBIG2 decoding of embedded streams (the page data of one image, optionally
// with a globals stream) through jbig2dec.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine/Filter/Decoder.h"

// Parameter record: an int length followed by that many bytes of globals.
// Null when there are none.
struct JBig2GlobalsRecord {
    int length;
    // length bytes follow
};

class JBig2De : public CDecoder {
public:
    JBig2De();
    ~JBig2De() override;

    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

    struct State;

private:
    void Release();

    std::unique_ptr<State> m_state;
};
