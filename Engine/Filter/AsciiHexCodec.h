// Hexadecimal text: two digits per byte, ">" at the end.
#pragma once

#include "Engine/Filter/CodecText.h"

class CHexDe : public CTextDecoder {
private:
    int DecodeText(unsigned char* buffer, unsigned int& count) override;
};

class CHexEn : public CTextEncoder {
public:
    int Encode(const unsigned char* data, unsigned int length) override;
    int Encode_EOD() override;
};
