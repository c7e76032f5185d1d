// LZW with the early-change rule, symbols of 1 to 8 bits, optional bit
// reversal of the coded bytes and the TIFF horizontal predictor.
#pragma once

#include <cstdint>

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/MixEnDe.h"

// Parameter record; null gives the defaults shown.
struct LzwParams {
    int predictor = 1; // 2: TIFF horizontal differencing; others: none
    int columns = 0;
    int colors = 1;
    int bitsPerComponent = 8;
    int earlyChange = 1;
    int unitSize = 8; // bits per symbol
    int bitReversal = 0;
};

class CLzwFilter : public CMixEnDe {
public:
    static constexpr int MAX_BIT_LEN = 12;
    static constexpr int kTableSize = 4097;

    CLzwFilter();

    int SetEncodeParameters(const void* params) override;
    int SetDecodeParameters(const void* params) override;
    int Encode(const unsigned char* data, unsigned int length) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

    int EncodeUnit(const unsigned char* data, unsigned int length) override;
    int WriteEOD() override;
    int DecodeUnit(unsigned char* buffer, unsigned int& count) override;

private:
    bool TakeParams(const void* params);
    void ResetCoder();
    void GrowCodeLength();

    // Encoder.
    bool EncodeSymbol(unsigned int symbol);
    bool WriteCode(unsigned int code);

    // Decoder.
    int ReadCode();
    int DecodeCore(unsigned char* buffer, unsigned int& count);
    bool EmitSymbols(const uint8_t* symbols, unsigned int n, unsigned char* buffer, unsigned int room,
                     unsigned int& placed);

    uint16_t m_firstChild[kTableSize];
    uint16_t m_nextSibling[kTableSize];
    uint8_t m_suffix[kTableSize];
    // Decoder: prefix code, length and first symbol of every string.
    uint16_t m_prefix[kTableSize];
    uint16_t m_length[kTableSize];
    uint8_t m_firstSymbol[kTableSize];

    uint64_t m_bitAccumulator = 0;
    int m_bitCount = 0;

    uint32_t m_dwPredictor = 1;
    int m_columns = 0;
    int m_colors = 1;
    int m_bitsPerComponent = 8;
    uint32_t m_rowLength = 0;
    int m_earlyChange = 1;
    uint32_t m_dwUnitSize = 8;
    int m_bitReversal = 0;
    unsigned int m_clearCode = 256;
    unsigned int m_endCode = 257;
    unsigned int m_dwNextCode = 258;
    unsigned int m_dwCodeLen = 9;
    unsigned int m_switchPoint = 512;
    int m_previousCode = -1;
    unsigned int m_currentString = 0;
    bool m_firstSymbolPending = true;
    bool m_unitsOn = false;

    // Symbols not 8 bits wide are packed into bytes most significant first.
    unsigned int m_packer = 0;
    int m_packerBits = 0;

    CCodecSource m_source;
    bool m_finished = false;
    // Decoded bytes that did not fit the caller's room.
    uint8_t m_pending[kTableSize + 1];
    unsigned int m_pendingLength = 0;
    unsigned int m_pendingPosition = 0;
    uint8_t m_stringBuffer[kTableSize];
};
