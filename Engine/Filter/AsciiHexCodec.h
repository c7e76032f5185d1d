// Hexadecimal text: two digits per byte, ">" at the end.
#pragma once

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/CodecText.h"
#include "Engine/Filter/Decoder.h"

class CHexDe : public CDecoder {
public:
    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

private:
    CCodecSource m_source;
    bool m_ended = false;
};

class CHexEn : public CTextEncoder {
public:
    int Encode(const unsigned char* data, unsigned int length) override;
    int Encode_EOD() override;
};
