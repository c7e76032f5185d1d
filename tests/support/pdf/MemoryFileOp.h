// File callbacks over bytes in memory, for tests and fuzzers of the PDF
// engine's window streams: fseek's rules for positions, counts of the calls
// made, and optional misbehaviour (short reads, over-long answers) to check
// that windows trust callbacks no further than their buffer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/PDF/Object/FileCallbacks.h"

class MemoryFileOp : public IDPKCBFileOP {
public:
    explicit MemoryFileOp(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    int AddRef() override { return 0; }
    int Release() override { return 0; }
    int64_t GetSize() override { return int64_t(m_bytes.size()); }
    int32_t Seek(int32_t offset, int whence) override;
    int32_t Read(void* buffer, int32_t n) override;
    int32_t Write(const void* bytes, int32_t n) override;
    void Close() override {}
    int SetAccess(int mode) override { return mode == 0 || mode == 1; }
    void BeginStreamData() override {}
    int32_t WriteStreamData(const void* bytes, int32_t n) override { return Write(bytes, n); }
    void EndStreamData() override {}
    void GetPath(wchar_t* buffer, int size) override;
    void SetPath(const wchar_t* path) override { m_path = path ? path : L""; }

    int64_t Position() const { return m_position; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    int ReadCalls() const { return m_reads; }
    int SeekCalls() const { return m_seeks; }
    // Each Read hands out at most this many bytes (0: no limit).
    void SetReadLimit(int32_t limit) { m_readLimit = limit; }
    // Each Read claims this many bytes more than it copied.
    void SetOverclaim(int32_t extra) { m_overclaim = extra; }

private:
    std::vector<uint8_t> m_bytes;
    std::wstring m_path;
    int64_t m_position = 0;
    int m_reads = 0;
    int m_seeks = 0;
    int32_t m_readLimit = 0;
    int32_t m_overclaim = 0;
};
