// A file for the PDF engine's resource readers, with stdio's open modes,
// read through the engine's file stream. Every operation on a closed file
// answers 0, -1 or an empty line instead of failing.
#pragma once

#include <cstddef>

class IEosStream;

class CDPKStdFile {
public:
    CDPKStdFile() = default;
    CDPKStdFile(const CDPKStdFile&) = delete;
    CDPKStdFile& operator=(const CDPKStdFile&) = delete;
    virtual ~CDPKStdFile();

    // Opens path (the platform's form) with the stdio mode ("r", "rb", "w+b",
    // ...); 1 when the file opened, else 0. A file already open is closed
    // first.
    virtual int Open(const char* path, const char* mode);
    virtual void Close();
    // The next byte (0-255), or -1 at the end or when closed.
    virtual int GetChar();
    // One line into buffer, terminator included and a NUL after it; a line
    // longer than size - 1 bytes comes in pieces. Returns the bytes stored,
    // 0 at the end of the file.
    virtual int ReadLine(char* buffer, int size);
    virtual size_t Write(const void* data, size_t itemSize, size_t itemCount);
    virtual size_t Read(void* buffer, size_t count);
    // origin 0 start, 1 current, 2 end; 0, or -1 when closed or the target
    // lies outside the file.
    virtual int Seek(long offset, int origin);
    virtual int Rewind();

    bool IsOpen() const { return m_file != nullptr; }

private:
    IEosStream* m_file = nullptr;
};
