// CDPKByteStream: the one reader interface of the PDF engine. Window streams
// (a range of the document file), inline-image streams, the decode stages and
// the lexer implement it. Failure and the end of the data are the same:
// -1 from the byte operations, 0 from Read, null from ReadLine.
//
// Reference counted with plain integers: a new stream starts at 0 and every
// holder calls AddRef; the last Release destroys it. One stream is used by
// one thread at a time.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfValue.h"

// GetStreamType codes. Codes below 3 are raw data (windows, the bodies of
// streams made in memory, and inline images); the rest are the decode
// stages.
constexpr int kDPKStreamWindow = 0;
constexpr int kDPKStreamMemory = 1;
constexpr int kDPKStreamInlineImage = 2;
constexpr int kDPKStreamASCII = 5; // ASCIIHexDecode and ASCII85Decode
constexpr int kDPKStreamLZW = 7;
constexpr int kDPKStreamRunLength = 8;
constexpr int kDPKStreamCCITTFax = 9;
constexpr int kDPKStreamDCT = 10;
constexpr int kDPKStreamFlate = 11;
constexpr int kDPKStreamJBIG2 = 20;
constexpr int kDPKStreamWavelet = 21;
constexpr int kDPKStreamJPX = 22;
constexpr int kDPKStreamDjVu = 23;
constexpr int kDPKStreamCrypt = 24;
constexpr int kDPKStreamEmpty = 25;

class CDPKByteStream {
public:
    CDPKByteStream() = default;
    CDPKByteStream(const CDPKByteStream&) = delete;
    CDPKByteStream& operator=(const CDPKByteStream&) = delete;

    // Returns the new count.
    int AddRef() { return ++m_refCount; }
    // Returns the new count; at 0 the stream is destroyed and 0 returned.
    int Release();

    // Rewind to the first byte of the data.
    virtual void Reset() = 0;
    // Rewind for reading in small pieces.
    virtual void ResetSmall() = 0;
    // Give back what Reset borrowed (for windows: the shared file position).
    virtual void Restore() = 0;
    // The next byte 0-255, -1 at the end; NextByteSmall refills in small
    // pieces.
    virtual int NextByte() = 0;
    virtual int NextByteSmall() = 0;
    // The next byte without consuming it, -1 at the end.
    virtual int PeekByte() = 0;
    // Consumes the byte PeekByte made available.
    virtual void SkipByte() = 0;
    // One text line into buffer without its CR, LF or CR LF, NUL-terminated;
    // at most size - 1 bytes (a longer line comes in pieces). Null at the end
    // of the data, or when size is below 2 (nothing is read).
    virtual char* ReadLine(char* buffer, int size);
    // The next n bits (1 to 32), most significant first, as an unsigned
    // number; -1 at the end of the data or for n outside 1-32. A 32-bit
    // result whose first bit is 1 comes back as its negative bit pattern.
    virtual int ReadBits(int n);
    // Forgets the bits ReadBits has read but not yet handed out, so that the
    // next read starts at a byte boundary.
    void DropPendingBits() { m_pendingBitCount = 0; }
    virtual int32_t Tell() = 0;
    virtual void Seek(int32_t position) = 0;
    virtual bool AtEnd() = 0;
    // The data's length where known, else 0.
    virtual int32_t GetLength() = 0;
    // Copies up to n bytes; count receives the number copied. 1 when all n
    // were copied, 0 otherwise.
    virtual int Read(void* buffer, int32_t n, int32_t* count) = 0;
    virtual int ReadSmall(void* buffer, int32_t n, int32_t* count) = 0;
    // A copy of the stream dictionary; the null value for a reader without
    // one.
    virtual CDPKValue GetDict() { return CDPKValue::Null(); }
    // The innermost window under this reader; a raw stream returns itself.
    virtual CDPKByteStream* GetBaseStream() = 0;
    virtual int GetStreamType() = 0;
    // Load the next buffer of data / at most 256 further bytes; false when
    // nothing more comes.
    virtual bool FillBuffer() = 0;
    virtual bool FillSmall() = 0;
    virtual void Destroy() { delete this; }

protected:
    virtual ~CDPKByteStream() = default;

private:
    // Bits ReadBits has read but not yet handed out, one per entry, oldest
    // first.
    static constexpr int kMaxPendingBits = 7;

    int m_refCount = 0;
    int m_pendingBits[kMaxPendingBits] = {};
    int m_pendingBitCount = 0;
};

inline int CDPKByteStream::Release()
{
    if (--m_refCount > 0)
        return m_refCount;
    m_refCount = 0;
    Destroy();
    return 0;
}
