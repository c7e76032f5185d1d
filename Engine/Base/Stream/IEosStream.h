// The engine's byte stream. Every format engine reads and writes its files
// through this interface; the stream kinds (file, memory, growable memory,
// read-only window, decorators) implement it and CreateStream builds them.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"

// Open modes: the file-open mode string each one stands for.
constexpr int kEosOpenNone = 0;      // only closes the stream
constexpr int kEosOpenRead = 1;      // "rb"
constexpr int kEosOpenWrite = 2;     // "wb", content emptied
constexpr int kEosOpenAppend = 3;    // "ab", origin at the old end
constexpr int kEosOpenReadWrite = 4; // "r+b"
constexpr int kEosOpenTruncRW = 5;   // "w+b", content emptied

// Access modes.
constexpr int kEosAccessReadWrite = 0;
constexpr int kEosAccessRead = 1;
constexpr int kEosAccessWrite = 2;

// Seek origins.
constexpr int kEosSeekBegin = 0;
constexpr int kEosSeekCurrent = 1;
constexpr int kEosSeekEnd = 2;

// Stream types (GetType and the type argument of CreateStream).
constexpr int kEosStreamFile = 1;
constexpr int kEosStreamMemory = 2;
constexpr int kEosStreamDynamicMemory = 3;
constexpr int kEosStreamSXC = 4;
constexpr int kEosStreamDeflate = 5;
constexpr int kEosStreamODM = 6;
constexpr int kEosStreamSubStream = 7;

// Access implied by an open mode: 4 and 5 read-write, 2 and 3 write-only,
// everything else read-only.
int AccessFromOpenMode(int mode);

// Positions, sizes and counts are signed 64-bit; a byte value is 0-255, or -1
// at the end of the data. Every status is 0 on success. Streams are not
// reference counted: exactly one owner deletes each stream (ReleaseStream),
// and a decorator or window owns its inner stream. The order of the virtual
// operations is fixed; implementations of other kinds keep it.
class IEosStream {
public:
    virtual ~IEosStream();

    virtual int Open(int mode) = 0;
    virtual int Close() = 0;
    virtual bool IsOpen() = 0;
    virtual int Clear() = 0;
    virtual int SeekToBegin();
    // Closes, deletes the backing data where the kind has any, and deletes
    // the object: the pointer is dangling afterwards.
    virtual void Discard() = 0;
    virtual int64_t GetSize() = 0;
    virtual bool IsEOF() = 0;
    virtual int GetType() = 0;
    virtual int ReadByte(int* byte);
    virtual int PeekByte(int* byte) = 0;
    virtual int Read(void* buffer, int64_t count, int64_t* read) = 0;
    virtual int WriteByte(int byte);
    virtual int Write(const void* data, int64_t length) = 0;
    virtual int Flush() = 0;
    virtual int64_t Tell() = 0;
    virtual int Seek(int64_t offset, int origin) = 0;
    virtual int SetSize(int64_t size) = 0;
    virtual bool IsRandomAccess() = 0;
    virtual int SkipByte();
    // A new, closed stream of the same kind over the same data; null when
    // the kind cannot make one. The caller owns it.
    virtual IEosStream* Clone() = 0;
    virtual int GetAccess() = 0;
    virtual int SetAccess(int access) = 0;
    virtual bool IsValidAccess(int access);

    bool IsAccessPermitted(int access);
    bool IsValidOpenMode(int mode);
    // Brings freshly opened content into the state the mode asks for:
    // emptied for 2 and 5, rewound otherwise.
    int ApplyOpenMode(int mode);

protected:
    // The first steps of every kind's Open: closes the stream and vets the
    // mode. False when the open ends there, with its answer in *result: 6009
    // for a mode the kind does not take, 0 for mode 0 (which only closes).
    bool BeginOpen(int mode, int* result);
    // The last step of a kind's Open, once the stream stands open: applies
    // the mode to the content (ApplyOpenMode) and closes again on a failure.
    int CompleteOpen(int mode);
    // Narrows the access kept in *stored: closedCode while the stream is
    // closed, refusedCode for an access the current one does not include.
    int ChangeAccess(bool open, int* stored, int access, int closedCode, int refusedCode);

    // 6001 while closed, 6002 on a write-only stream, else 0.
    static int ReadStatus(bool open, int access)
    {
        if (!open)
            return EngineResult::kStreamNotOpen;
        return access == kEosAccessWrite ? EngineResult::kStreamNotReadable : EngineResult::kOk;
    }
    // 6001 while closed, 6003 on a read-only stream, else 0.
    static int WriteStatus(bool open, int access)
    {
        if (!open)
            return EngineResult::kStreamNotOpen;
        return access == kEosAccessRead ? EngineResult::kStreamNotWritable : EngineResult::kOk;
    }
};

// Deletes the stream when there is one and nulls the pointer.
void ReleaseStream(IEosStream** stream);

// For the kinds that own an inner stream: takes *inner, nulls the caller's
// pointer and closes the stream when it is open. Null when there is none.
IEosStream* TakeInnerStream(IEosStream** inner);

// Clone of a kind over an inner stream: make builds the new, closed stream
// over a clone of inner, taking it as the kind's constructor does. Null when
// the inner stream cannot be cloned or the construction throws.
template <typename Make>
IEosStream* CloneOverInner(IEosStream* inner, Make make)
{
    IEosStream* copy = inner->Clone();
    if (copy == nullptr)
        return nullptr;
    try {
        return make(&copy);
    } catch (...) {
        ReleaseStream(&copy);
        return nullptr;
    }
}

// Copies from the source at (sourceOffset, sourceOrigin) to the destination
// at (0, destinationOrigin). A length of 0 copies to the end of the source.
// When xorByte is given it receives the XOR of every byte copied.
int CopyStream(IEosStream* destination, IEosStream* source, unsigned char* xorByte, int destinationOrigin,
               int sourceOrigin, int64_t sourceOffset, int64_t length);

// A new growable memory stream, still open write-only, holding the whole
// source and rewound; null on any failure.
IEosStream* CopyToMemoryStream(IEosStream* source);

// Reads the whole stream from its start into a new array (delete[]) of
// length + 1 bytes; the spare byte is not part of the data.
int LoadStream(IEosStream* stream, unsigned char** buffer, int64_t* length);
