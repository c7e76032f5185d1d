// JPEG 2000 decoding (JP2 files and raw codestreams) through OpenJPEG. The
// whole image is decoded at set-up; samples are handed out pixel by pixel,
// all components of a pixel in turn, 8 bits each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Filter/Decoder.h"

class CJpxDe : public CDecoder {
public:
    CJpxDe();
    ~CJpxDe() override;

    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

    // The next byte of the stored input, -1 at its end; PeekByte leaves it.
    int ReadByte();
    int PeekByte() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};
