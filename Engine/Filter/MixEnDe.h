// Shared base of the codecs that encode and decode in one class and work in
// units (an image row, or a size fixed by the first piece of data). One
// object is used in one direction only.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Filter/Decoder.h"
#include "Engine/Filter/Encoder.h"

// The decoder part of a CMixEnDe object: its parameters go to
// SetDecodeParameters so that they cannot be confused with the encoder's.
class CMixDecoderPart : public CDecoder {
public:
    int SetParameters(const void* params) final { return SetDecodeParameters(params); }
    virtual int SetDecodeParameters(const void* params) = 0;
};

// The encoder part, for the same reason.
class CMixEncoderPart : public CEncoder {
public:
    int SetParameters(const void* params) final { return SetEncodeParameters(params); }
    virtual int SetEncodeParameters(const void* params) = 0;
};

class CMixEnDe : public CMixEncoderPart, public CMixDecoderPart {
public:
    static constexpr unsigned int kIoBufferSize = 0x4000;

    CMixEnDe();
    ~CMixEnDe() override;

    int Init(intptr_t context, CodecWriteProc writeProc) override;
    int Encode(const unsigned char* data, unsigned int length) override;
    int Flush() override;
    int Encode_EOD() override;

    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int Decode(unsigned char* buffer, unsigned int& count) override;

    // Encodes one unit (or the partial last one); -1 on error.
    virtual int EncodeUnit(const unsigned char* data, unsigned int length) = 0;
    // Writes the end-of-data mark and flushes; -1 on error.
    virtual int WriteEOD() = 0;
    // Decodes the next unit into buffer; count is its size on entry and the
    // bytes placed on return. -1 error, 0 the data is finished, else more
    // follows.
    virtual int DecodeUnit(unsigned char* buffer, unsigned int& count) = 0;

protected:
    // Sets the unit size and allocates the unit buffer with extra bytes
    // beyond it; false when the allocation fails.
    bool SetUnit(unsigned int bytesOfUnit, unsigned int extra = 0);
    void ClearUnit();

    // Appends to the I/O buffer, flushing it when full; false on a short
    // write.
    bool PutByte(unsigned char byte)
    {
        if (m_pCurrent == m_pEnd && Flush() != 0)
            return false;
        *m_pCurrent++ = byte;
        return true;
    }
    bool HasIoBuffer() const { return m_ioBuffer != nullptr; }
    unsigned int IoRoom() const { return static_cast<unsigned int>(m_pEnd - m_pCurrent); }

    intptr_t m_context = -1;
    CodecWriteProc m_writeProc = nullptr;
    CodecReadProc m_readProc = nullptr;
    std::unique_ptr<unsigned char[]> m_ioBuffer;
    unsigned char* m_pCurrent = nullptr;
    unsigned char* m_pEnd = nullptr;
    int m_codecUse = 0;
    int m_flushed = 0;
    int m_moreUnits = 1;
    std::unique_ptr<unsigned char[]> m_pBuffer;
    unsigned int m_dwBytesOfUnit = 0;
    unsigned int m_unitPosition = 0;
    // Bytes of the current decoded unit; below the unit size only for a
    // short last unit.
    unsigned int m_unitLength = 0;

private:
    bool AllocateIoBuffer();
};
