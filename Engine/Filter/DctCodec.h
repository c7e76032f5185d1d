// JPEG (baseline and progressive) decoding through libjpeg. Rows come out as
// libjpeg gives them by default: 8-bit samples, output components per pixel.
#pragma once

#include <memory>

#include "Engine/Filter/Decoder.h"

class CDctFilter : public CDecoder {
public:
    // fillSize: bytes asked of the read callback per refill; 1 keeps the
    // decoder from taking any byte past the end of the JPEG data.
    explicit CDctFilter(unsigned int fillSize);
    ~CDctFilter() override;

    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
