// RunLength packets: a length byte L, then L + 1 literal bytes (L below 128)
// or one byte repeated 257 - L times (L above 128); 128 ends the data.
#pragma once

#include "Engine/Filter/MixEnDe.h"

class CRunFilter : public CMixEnDe {
public:
    // Encoder record: one int, the run unit size (packets never span a
    // unit); null gives 0, packing each piece of data as it comes.
    int SetEncodeParameters(const void* params) override;
    // Decoder record: ignored.
    int SetDecodeParameters(const void* params) override;

    int EncodeUnit(const unsigned char* data, unsigned int length) override;
    int WriteEOD() override;
    int DecodeUnit(unsigned char* buffer, unsigned int& count) override;

private:
    bool PackPiece(const unsigned char* data, unsigned int length);
    // One byte per callback call, so that decoding never takes a byte past
    // the end mark from the source; -1 at the end of the input.
    int ReadByte();

    unsigned int m_runUnitSize = 0;
    int m_nextLength = -1;
    unsigned char m_leftover[128] = {};
    unsigned int m_leftoverLength = 0;
    unsigned int m_leftoverPosition = 0;
    bool m_sourceEnded = false;
    bool m_finished = false;
};
