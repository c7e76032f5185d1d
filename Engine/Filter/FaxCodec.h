// CCITT Group 3 and Group 4 fax coding of bi-level rows.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/MixEnDe.h"

// Parameter record; null gives the defaults shown.
struct FaxParams {
    int firstField = 0; // kept, not used
    int k = 0;          // < 0 two-dimensional, 0 one-dimensional, > 0 mixed
    int endOfLine = 0;
    int encodedByteAlign = 0;
    int columns = 1728;
    int rows = 0; // kept, not used
    int endOfBlock = 1;
    int blackIs1 = 0;
};

class CFaxFilter : public CMixEnDe {
public:
    CFaxFilter();

    int SetEncodeParameters(const void* params) override;
    int SetDecodeParameters(const void* params) override;
    int Flush() override;

    int EncodeUnit(const unsigned char* data, unsigned int length) override;
    int WriteEOD() override;
    int DecodeUnit(unsigned char* buffer, unsigned int& count) override;

private:
    bool TakeParams(const void* params);

    // Bit input, most significant first. The accumulator holds m_bits
    // valid bits at its top; bits past the end of the input read as 0.
    void Refill()
    {
        while (m_bits <= 56) {
            int b = m_source.GetByte();
            if (b < 0)
                break;
            m_acc |= uint64_t(b) << (56 - m_bits);
            m_bits += 8;
        }
    }
    uint32_t Peek(int n)
    {
        if (m_bits < n)
            Refill();
        return uint32_t(m_acc >> (64 - n));
    }
    void Skip(int n)
    {
        m_acc <<= n;
        m_bits -= n;
    }
    bool HasBits(int n)
    {
        if (m_bits < n)
            Refill();
        return m_bits >= n;
    }

    // Changing elements a decoded row may take: its line also needs the
    // closing element and the four sentinels after it.
    int MaxChanges() const { return m_lineCapacity - 5; }

    bool StartData();
    bool DecodeRow();
    bool Decode1D(int& count, bool& damaged);
    bool Decode2D(int& count, bool& damaged);
    int ReadRun(bool black);
    void AfterRow(bool damaged);
    void RenderRow(unsigned char* out) const;

    // Encoder.
    bool PutBits(uint32_t bits, int length);
    bool PutRun(int run, bool black);
    bool PutLineStart();
    bool EncodeRow(const uint8_t* row);

    FaxParams m_params;
    int m_columns = 1728;
    uint32_t m_rowBytes = 216;

    // Decoder.
    CCodecSource m_source;
    uint64_t m_acc = 0;
    int m_bits = 0;
    std::unique_ptr<int32_t[]> m_lines;
    int32_t* m_refLine = nullptr;
    int32_t* m_codingLine = nullptr;
    int m_refCount = 0;
    int m_codingCount = 0;
    int m_lineCapacity = 0;
    bool m_nextTwoD = false;
    bool m_end = false;
    bool m_started = false;
    int m_rowCounter = 0;

    // Encoder.
    uint64_t m_outAcc = 0;
    int m_outBits = 0;
    std::unique_ptr<uint8_t[]> m_scratch;
};
