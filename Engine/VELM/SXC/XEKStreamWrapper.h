// ISXCStream over an engine stream, so that the binary XML codec reads
// package part streams. The engine stream is held, never closed or released.
// Sizes and positions beyond INT32_MAX are not shown as 32-bit values: the
// wrapper answers -1 (size, position) or failure (reads) instead.
#pragma once

#include <memory>

#include "Engine/VELM/SXC/ISXCStream.h"

class IEosStream;

class CXEKStreamWrapper : public ISXCStream {
public:
    explicit CXEKStreamWrapper(IEosStream* stream) : m_stream(stream) {}

    int Clear() override;
    void SeekToBegin() override;
    void Discard() override;
    int32_t GetSize() override;
    bool IsEOF() override;
    int IsFileStream() override { return 0; }
    int ReadByte(uint8_t* byte) override;
    int PeekByte(uint8_t* byte) override;
    int Read(void* buffer, int32_t count, int32_t* countRead) override;
    int WriteByte(uint8_t byte) override;
    int Write(const void* buffer, int32_t count) override;
    void Flush() override;
    int32_t Tell() override;
    int Seek(int32_t offset, int origin) override;
    int SkipByte() override;

private:
    IEosStream* m_stream;
};

// The module's files: an engine file stream that the wrapper opens and
// owns. A file that cannot be opened gives null, so no exception leaves the
// module through its file paths.
class CXEKFileStreamWrapper final : public CXEKStreamWrapper {
public:
    // Read-only, or emptied for writing (created when missing). Files over
    // INT32_MAX bytes are refused for reading: no 32-bit size or position
    // would stand for them.
    static std::unique_ptr<CXEKFileStreamWrapper> Open(const wchar_t* path, bool forWriting);
    ~CXEKFileStreamWrapper() override;
    CXEKFileStreamWrapper(const CXEKFileStreamWrapper&) = delete;
    CXEKFileStreamWrapper& operator=(const CXEKFileStreamWrapper&) = delete;

    // Removes the file and deletes this object.
    void Discard() override;
    // Writes out what is buffered and closes the file; nonzero when that
    // failed (the file is then still there, for Discard).
    int Close();

private:
    explicit CXEKFileStreamWrapper(IEosStream* file) : CXEKStreamWrapper(file), m_file(file) {}

    IEosStream* m_file;
};
