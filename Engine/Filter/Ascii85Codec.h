// ASCII base-85 text: four bytes as five characters "!" to "u", "z" for four
// zero bytes, "~>" at the end.
#pragma once

#include "Engine/Filter/CodecText.h"

class C85De : public CTextDecoder {
private:
    void Restart() override;
    int DecodeText(unsigned char* buffer, unsigned int& count) override;
    // Ends decoding: the call's bytes with 0, or -1 when it produced none.
    int Finish(unsigned int produced, unsigned int& count);

    // A decoded group that did not fit the caller's room is kept here and
    // handed out first by the next call.
    unsigned char m_group[4] = {};
    unsigned int m_groupLength = 0;
    unsigned int m_groupPosition = 0;
};

class C85En : public CTextEncoder {
public:
    int Encode(const unsigned char* data, unsigned int length) override;
    int Encode_EOD() override;

private:
    unsigned char m_buf[3] = {};
    int m_nAvailBytesInBuf = 0;
};
