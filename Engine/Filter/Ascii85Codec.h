// ASCII base-85 text: four bytes as five characters "!" to "u", "z" for four
// zero bytes, "~>" at the end.
#pragma once

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/CodecText.h"
#include "Engine/Filter/Decoder.h"

class C85De : public CDecoder {
public:
    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

private:
    // Ends decoding: the call's bytes with 0, or -1 when it produced none.
    int Finish(unsigned int produced, unsigned int& count);

    CCodecSource m_source;
    // A decoded group that did not fit the caller's room is kept here and
    // handed out first by the next call.
    unsigned char m_group[4] = {};
    unsigned int m_groupLength = 0;
    unsigned int m_groupPosition = 0;
    bool m_ended = false;
};

class C85En : public CTextEncoder {
public:
    int Encode(const unsigned char* data, unsigned int length) override;
    int Encode_EOD() override;

private:
    unsigned char m_buf[3] = {};
    int m_nAvailBytesInBuf = 0;
};
