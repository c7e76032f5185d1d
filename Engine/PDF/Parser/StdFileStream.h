// The engine's own file callbacks for documents opened by path, over the
// engine's buffered file stream. Opened read-only; switched once to
// read-write before the first save. Its reference counting is the owning
// document's: AddRef and Release count nothing. Without an open file every
// operation answers 0.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/PDF/Object/FileCallbacks.h"

class IEosStream;

class CDPKStdFileStream final : public IDPKCBFileOP {
public:
    explicit CDPKStdFileStream(const wchar_t* path);
    // Over a stream of any kind, which the object takes (and releases);
    // opened for reading when it is closed. Holds no file when that fails.
    explicit CDPKStdFileStream(IEosStream* stream);
    ~CDPKStdFileStream() override;
    CDPKStdFileStream(const CDPKStdFileStream&) = delete;
    CDPKStdFileStream& operator=(const CDPKStdFileStream&) = delete;

    // A new object for path (holding no file when it does not open); null
    // only when memory runs out.
    static CDPKStdFileStream* Create(const wchar_t* path);

    int AddRef() override { return 0; }
    int Release() override { return 0; }
    // The true size, so that the open check refuses every file of 2^31 - 1
    // bytes or more (a 32-bit answer would wrap for larger files).
    int64_t GetSize() override;
    // A position past the end is kept (reads there deliver nothing), as a
    // damaged cross-reference offset asks for one; a negative one is refused
    // and the position stays.
    int32_t Seek(int32_t offset, int whence) override;
    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* bytes, int32_t n) override;
    void Close() override;
    int SetAccess(int mode) override;
    void BeginStreamData() override {}
    int32_t WriteStreamData(const void* bytes, int32_t n) override { return Write(bytes, n); }
    void EndStreamData() override {}
    void GetPath(wchar_t* buffer, int size) override;
    void SetPath(const wchar_t* path) override;

    // Hands what the stream buffers to the file: false when a write fails
    // there.
    bool Flush();
    // Cuts the file to length bytes (a failed save gives back what it
    // appended): false when it cannot.
    bool Truncate(int64_t length);

    bool IsOpen() const { return m_stream != nullptr; }
    int GetAccess() const { return m_access; }

private:
    void Drop();
    // Puts the stream at m_position, growing the file with zeros up to it
    // for a write; false when it cannot stand there.
    bool Place(bool forWriting);

    IEosStream* m_stream = nullptr;
    // The position the callbacks stand at, which may lie past the end.
    int64_t m_position = 0;
    int m_access = 0;
    // What GetPath reports; the stream keeps the path it was opened on.
    std::wstring m_path;
};
