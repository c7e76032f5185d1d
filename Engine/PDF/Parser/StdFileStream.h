// The engine's own file callbacks over stdio, for documents opened by path.
// Opened read-only; switched once to read-write before the first save. Its
// reference counting is the owning document's: AddRef and Release count
// nothing. Without an open file every operation answers 0.
#pragma once

#include <cstdio>
#include <string>

#include "Engine/PDF/Parser/FileCallbacks.h"

class CDPKStdFileStream final : public IDPKCBFileOP {
public:
    explicit CDPKStdFileStream(const wchar_t* path);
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

    // Hands what stdio holds to the file: false when a write fails there.
    bool Flush();
    // Cuts the file to length bytes (a failed save gives back what it
    // appended): false when it cannot.
    bool Truncate(int64_t length);

    bool IsOpen() const { return m_file != nullptr; }
    int GetAccess() const { return m_access; }

private:
    enum LastAccess { kNone, kReading, kWriting };

    // Moves the FILE to m_position when the last access went the other way
    // (stdio needs a positioning call between reads and writes).
    void Turn(LastAccess next);

    std::FILE* m_file = nullptr;
    // The FILE's position as this object moved it; -1 when unknown. Every
    // window refill asks for the position and seeks to where it continues,
    // which mostly is where the file already stands: answered from here,
    // those cost no system call.
    int64_t m_position = -1;
    LastAccess m_last = kNone;
    int m_access = 0;
    std::wstring m_path;
    // The platform form of the path, for the reopen of SetAccess.
    std::string m_narrowPath;
};
