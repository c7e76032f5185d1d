// The two adapters between the caller's stream interface and the engine's:
// a caller's IXEKStream read and written as an IEosStream, and an engine
// stream handed out to callers as a read-only IXEKStream.
#pragma once

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/VELM/Binding/XEKStream.h"

// The caller's stream stays the caller's: it is closed when the adapter goes,
// never deleted; only a clone, which the engine asked for, is deleted with its
// adapter. Without a caller stream every operation fails with its code.
class CXEKCallerStream final : public IEosStream {
public:
    explicit CXEKCallerStream(IXEKStream* caller, bool owns = false) : m_caller(caller), m_owns(owns) {}
    ~CXEKCallerStream() override;
    CXEKCallerStream(const CXEKCallerStream&) = delete;
    CXEKCallerStream& operator=(const CXEKCallerStream&) = delete;

    int Open(int mode) override;
    int Close() override;
    bool IsOpen() override { return m_caller != nullptr; }
    // The caller's interface cannot truncate: only an empty stream can be
    // cleared (3 otherwise), so no old bytes survive a reported success.
    int Clear() override;
    int SeekToBegin() override;
    // The caller's stream is not the engine's to delete.
    void Discard() override {}
    int64_t GetSize() override;
    bool IsEOF() override;
    int GetType() override { return 0; }
    int ReadByte(int* byte) override;
    int PeekByte(int* byte) override;
    int Read(void* buffer, int64_t count, int64_t* read) override;
    int WriteByte(int byte) override;
    int Write(const void* data, int64_t length) override;
    int Flush() override;
    int64_t Tell() override;
    int Seek(int64_t offset, int origin) override;
    int SetSize(int64_t size) override;
    bool IsRandomAccess() override { return true; }
    IEosStream* Clone() override;
    int GetAccess() override;
    int SetAccess(int access) override;

    IXEKStream* GetCaller() const { return m_caller; }

private:
    bool CallerReadOnly() const { return m_caller->IsReadOnly() != 0; }

    IXEKStream* m_caller;
    bool m_owns;
};

// Read-only: Write answers -1 and changes nothing, Clone is not offered.
class CXEKPartStream final : public IXEKStream {
public:
    CXEKPartStream(IEosStream* stream, bool owns) : m_stream(stream), m_owns(owns) {}
    ~CXEKPartStream() override;
    CXEKPartStream(const CXEKPartStream&) = delete;
    CXEKPartStream& operator=(const CXEKPartStream&) = delete;

    IXEKStream* Clone() override { return nullptr; }
    int Open(int readOnly) override;
    void Close() override;
    int64_t GetSize() override;
    int64_t Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int IsReadOnly() override { return 1; }
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void*, int64_t) override { return -1; }
    int Flush() override { return 0; }

private:
    IEosStream* m_stream;
    bool m_owns;
};
