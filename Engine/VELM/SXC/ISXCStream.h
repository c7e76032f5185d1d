// The byte stream of the binary XML module. The module reads and writes
// through it; its files and the package's parts alike are engine streams
// behind CXEKStreamWrapper. Results are 0 for success and
// 1 for failure unless an operation says otherwise; sizes and positions are
// 32-bit, so no implementation serves data beyond INT32_MAX bytes.
#pragma once

#include <cstdint>

class ISXCStream {
public:
    virtual ~ISXCStream() = default;

    // Empties the stream and rewinds it.
    virtual int Clear() = 0;
    virtual void SeekToBegin() = 0;
    // Closes the stream, deletes its backing data and destroys the object.
    virtual void Discard() = 0;
    virtual int32_t GetSize() = 0;
    virtual bool IsEOF() = 0;
    // 1 for the module's own file stream, 0 for an adapter.
    virtual int IsFileStream() = 0;
    virtual int ReadByte(uint8_t* byte) = 0;
    virtual int PeekByte(uint8_t* byte) = 0;
    // 0 only when count bytes were delivered; *countRead says how many were.
    virtual int Read(void* buffer, int32_t count, int32_t* countRead) = 0;
    virtual int WriteByte(uint8_t byte) = 0;
    virtual int Write(const void* buffer, int32_t count) = 0;
    virtual void Flush() = 0;
    virtual int32_t Tell() = 0;
    // origin 0 begin, 1 current, 2 end.
    virtual int Seek(int32_t offset, int origin) = 0;
    virtual int SkipByte() = 0;
};
