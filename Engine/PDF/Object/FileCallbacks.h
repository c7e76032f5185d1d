// IDPKCBFileOP: the file a PDF document is read from and saved to, an
// interface so that a book can come from anywhere that can seek and read
// (a book opened through file callbacks brings its own implementation);
// documents opened by path use CDPKStdFileStream. Window
// streams call Seek and Read under the engine-wide file mutex; saves call
// SetAccess(1) once, then Write and the stream-data calls.
#pragma once

#include <cstdint>

class IDPKCBFileOP {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // The file's size in bytes.
    virtual int64_t GetSize() = 0;
    // whence 0 from the start, 1 from the current position, 2 from the end;
    // returns the new position.
    virtual int32_t Seek(int32_t offset, int whence) = 0;
    // Returns the number of bytes read (0 to n).
    virtual int32_t Read(void* buffer, int32_t n) = 0;
    // Writes n bytes at the current position; returns the bytes written.
    virtual int32_t Write(const void* bytes, int32_t n) = 0;
    virtual void Close() = 0;
    // 0 read only, 1 read and write; non-zero on success.
    virtual int SetAccess(int mode) = 0;
    // Around the raw data of a file-backed stream when a save copies it.
    virtual void BeginStreamData() = 0;
    virtual int32_t WriteStreamData(const void* bytes, int32_t n) = 0;
    virtual void EndStreamData() = 0;
    // Copies the path, NUL-terminated, into buffer of size wide characters
    // (cut to fit); an empty path when there is none.
    virtual void GetPath(wchar_t* buffer, int size) = 0;
    virtual void SetPath(const wchar_t* path) = 0;

    virtual ~IDPKCBFileOP() = default;
};
