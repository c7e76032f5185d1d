// Hexadecimal text: two digits per byte, ">" at the end.
#pragma once

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/Decoder.h"
#include "Engine/Filter/Encoder.h"

class CHexDe : public CDecoder {
public:
    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

private:
    CCodecSource m_source;
    bool m_ended = false;
};

class CHexEn : public CEncoder {
public:
    int Init(intptr_t context, CodecWriteProc writeProc) override;
    int SetParameters(const void* params) override;
    int Encode(const unsigned char* data, unsigned int length) override;
    int Flush() override;
    int Encode_EOD() override;

private:
    CodecWriteProc m_writeProc = nullptr;
    intptr_t m_context = -1;
    unsigned char m_lineCount = 0;
};
