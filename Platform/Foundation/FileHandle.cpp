/*
 * Wraps one POSIX descriptor, with -1 meaning closed. On a closed handle reads come back empty,
 * and the other operations report false or -1. The file offset lives in the kernel, so reading,
 * writing and seeking all move the same position.
 */
#include "Platform/Foundation/FileHandle.h"

#include "Engine/Base/FileSystem.h"
#include "Platform/Foundation/FoundationResult.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

CFileHandle& CFileHandle::operator=(CFileHandle&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far must be closed before it is overwritten, or it would leak;
        // the self check keeps a handle from closing its own file.
        Close();
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

int CFileHandle::Open(const std::string& path, EMode mode)
{
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case EMode::kRead:
        flags |= O_RDONLY;
        break;
    case EMode::kWrite:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case EMode::kUpdate:
        flags |= O_RDWR;
        break;
    }
    m_fd = ::open(path.c_str(), flags, 0644);
    if (m_fd < 0)
        return errno == ENOENT ? kNotFound : kIOError;
    return kOk;
}

void CFileHandle::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string CFileHandle::Read(size_t count)
{
    std::string out;
    if (m_fd < 0)
        return out;
    // Never more than what is left, whatever the caller asks for.
    const int64_t left = Size() - Offset();
    // At offset 90 of a 100-byte file, a count of 50 gives 10. An offset past the end makes left
    // negative, which becomes 0.
    out.resize(static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(left, static_cast<int64_t>(count)))));
    size_t done = 0;
    // What was read before a failure is still handed back.
    ReadFully(m_fd, out.data(), out.size(), &done);
    out.resize(done);
    return out;
}

bool CFileHandle::Write(const std::string& bytes)
{
    return m_fd >= 0 && WriteFully(m_fd, bytes.data(), bytes.size()) == 0;
}

bool CFileHandle::Seek(int64_t offset) { return m_fd >= 0 && offset >= 0 && ::lseek(m_fd, offset, SEEK_SET) == offset; }

int64_t CFileHandle::SeekToEnd() { return m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_END) : -1; }

// Moving by 0 from the current position reports the offset without changing it.
int64_t CFileHandle::Offset() const { return m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_CUR) : -1; }

int64_t CFileHandle::Size() const
{
    struct stat st {};
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool CFileHandle::Truncate(int64_t size) { return m_fd >= 0 && size >= 0 && ::ftruncate(m_fd, size) == 0; }

} // namespace pf
