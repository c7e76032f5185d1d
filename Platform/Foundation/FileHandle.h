// A seekable handle on an open file, closed when it goes away.
#pragma once

#include <cstdint>
#include <string>

namespace pf {

class CFileHandle {
public:
    enum class EMode { kRead, kWrite, kUpdate }; // write creates and empties; update keeps content
    CFileHandle() = default;
    ~CFileHandle() { Close(); }
    CFileHandle(CFileHandle&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    CFileHandle& operator=(CFileHandle&& other) noexcept;
    CFileHandle(const CFileHandle&) = delete;
    CFileHandle& operator=(const CFileHandle&) = delete;

    // 0, or kIOError / kNotFound.
    int Open(const std::string& path, EMode mode);
    bool IsOpen() const { return m_fd >= 0; }
    void Close();

    // Reads up to count bytes at the offset (fewer at the end of the file).
    std::string Read(size_t count);
    bool Write(const std::string& bytes);
    bool Seek(int64_t offset);
    int64_t SeekToEnd();
    int64_t Offset() const;
    int64_t Size() const;
    bool Truncate(int64_t size);

private:
    int m_fd = -1;
};

} // namespace pf
