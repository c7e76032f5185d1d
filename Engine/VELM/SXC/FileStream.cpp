/*
 * Serves a file either as a buffered reader or as a writer straight through stdio, one mode at a
 * time. While reading, the position is m_bufferStart + m_current and stdio's own position runs
 * ahead of it; while writing, stdio's position is the one that counts. The reading calls and
 * GetSize pass through LeaveWriting, Write through EnterWriting, and each change of mode measures
 * the file again and rewinds to byte 0. Seek keeps the mode, so a position for writing has to be
 * set once writing has begun.
 */
#include "Engine/VELM/SXC/FileStream.h"

#include <sys/types.h>

#include <climits>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Engine/VELM/SXC/SXCCodeConvert.h"

namespace {

const char kCannotOpen[] = "CFileStream -- Cannot open file!";

} // namespace

CFileStream::CFileStream(const wchar_t* path, int readOnly) : m_readOnly(readOnly)
{
    if (path == nullptr)
        throw std::runtime_error(kCannotOpen);
    std::unique_ptr<char[]> narrow(SXCToNarrow(path, false, -1));
    if (!narrow)
        throw std::runtime_error(kCannotOpen);
    m_narrowPath = narrow.get();
    if (readOnly) {
        m_file = std::fopen(m_narrowPath.c_str(), "rb");
    } else {
        // "r+b" keeps the contents while "w+b" empties the file, so the creating mode is tried
        // second.
        m_file = std::fopen(m_narrowPath.c_str(), "r+b");
        if (m_file == nullptr)
            m_file = std::fopen(m_narrowPath.c_str(), "w+b");
    }
    if (m_file == nullptr)
        throw std::runtime_error(kCannotOpen);
    if (!Measure()) {
        // No destructor runs for an object whose constructor throws, so the handle has to be
        // closed here.
        std::fclose(m_file);
        m_file = nullptr;
        throw std::runtime_error(kCannotOpen);
    }
    Fill(0);
    fseeko(m_file, 0, SEEK_SET);
}

CFileStream::~CFileStream()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

bool CFileStream::Measure()
{
    if (m_file == nullptr || fseeko(m_file, 0, SEEK_END) != 0)
        return false;
    const off_t size = ftello(m_file);
    if (size < 0 || size > INT32_MAX)
        return false;
    m_size = static_cast<int32_t>(size);
    return true;
}

bool CFileStream::Fill(int64_t start)
{
    m_current = m_end = 0;
    m_bufferStart = static_cast<int32_t>(start);
    // Seeks on each fill because stdio's position need not match the buffer. At or past the end
    // the buffer stays empty at start, so asking again gives the same answer.
    if (m_file == nullptr || start >= m_size || fseeko(m_file, start, SEEK_SET) != 0) {
        m_filePosition = static_cast<int32_t>(start);
        return false;
    }
    // With 1,500 bytes in the file, the fill at 0 asks for 1,024 and the one at 1,024 for the
    // remaining 476.
    int64_t want = m_size - start;
    if (want > kBufferSize)
        want = kBufferSize;
    const size_t got = std::fread(m_buffer, 1, static_cast<size_t>(want), m_file);
    m_end = static_cast<int32_t>(got);
    m_filePosition = static_cast<int32_t>(start + static_cast<int64_t>(got));
    return got > 0;
}

int CFileStream::Clear()
{
    if (m_readOnly || m_narrowPath.empty())
        return 1;
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    // Opening with "w" is what empties the file; the handle is write-only, so it is swapped for an
    // "r+b" one that serves both modes.
    FILE* truncated = std::fopen(m_narrowPath.c_str(), "w");
    if (truncated == nullptr)
        return 1;
    std::fclose(truncated);
    m_file = std::fopen(m_narrowPath.c_str(), "r+b");
    m_size = m_filePosition = m_bufferStart = 0;
    m_current = m_end = 0;
    m_mode = 0;
    m_broken = false;
    return m_file == nullptr ? 1 : 0;
}

void CFileStream::SeekToBegin()
{
    if (m_file == nullptr)
        return;
    m_broken = !Measure();
    if (m_broken)
        m_size = 0;
    m_filePosition = 0;
    Fill(0);
    // Fill leaves stdio behind the buffered bytes. The first write must land at 0, and C requires
    // a positioning call between reading and writing on one handle.
    fseeko(m_file, 0, SEEK_SET);
}

// The object must come from new and must not be touched after this call. m_file is nulled so that
// the destructor does not close it twice.
void CFileStream::Discard()
{
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    if (!m_narrowPath.empty())
        std::remove(m_narrowPath.c_str());
    delete this;
}

void CFileStream::LeaveWriting()
{
    if (m_mode != 1)
        return;
    // Pending output has to reach the file before it is measured and read back.
    if (m_file != nullptr)
        std::fflush(m_file);
    SeekToBegin();
    m_mode = 0;
}

void CFileStream::EnterWriting()
{
    if (m_mode == 1)
        return;
    SeekToBegin();
    m_mode = 1;
}

int32_t CFileStream::GetSize()
{
    LeaveWriting();
    return m_size;
}

bool CFileStream::IsEOF()
{
    if (m_file == nullptr || m_broken)
        return true;
    if (m_mode == 1)
        return false;
    return BufferUsedUp() && static_cast<int64_t>(m_bufferStart) + m_end >= m_size;
}

bool CFileStream::Available()
{
    if (!BufferUsedUp())
        return true;
    if (m_broken)
        return false;
    // The next unread byte lies right behind the buffered ones, also after Seek or a direct read,
    // which leave m_end at 0.
    return Fill(static_cast<int64_t>(m_bufferStart) + m_end);
}

int CFileStream::ReadByte(uint8_t* byte)
{
    LeaveWriting();
    if (byte == nullptr)
        return 1;
    // The end of the file still returns 0 and yields 0xFF, which is also a valid data byte; IsEOF
    // tells the two apart.
    if (!Available()) {
        *byte = 0xFF;
        return 0;
    }
    *byte = m_buffer[m_current++];
    return 0;
}

int CFileStream::PeekByte(uint8_t* byte)
{
    LeaveWriting();
    if (byte == nullptr)
        return 1;
    *byte = Available() ? m_buffer[m_current] : 0xFF;
    return 0;
}

int CFileStream::Read(void* buffer, int32_t count, int32_t* countRead)
{
    LeaveWriting();
    if (countRead != nullptr)
        *countRead = 0;
    if (buffer == nullptr || count < 0 || m_file == nullptr || m_broken)
        return 1;
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t delivered = 0;
    while (delivered < count) {
        // Only an empty buffer may be bypassed, or its unread bytes would be lost. Reading 3,000
        // bytes of a 5,000-byte file from the start copies 1,024 from the buffer, then fetches
        // 1,976 directly.
        if (BufferUsedUp() && count - delivered >= kBufferSize) {
            // Large reads bypass the buffer.
            const int64_t start = static_cast<int64_t>(m_bufferStart) + m_end;
            if (start >= m_size || fseeko(m_file, start, SEEK_SET) != 0)
                break;
            int64_t want = count - delivered;
            if (want > m_size - start)
                want = m_size - start;
            const size_t got = std::fread(out + delivered, 1, static_cast<size_t>(want), m_file);
            delivered += static_cast<int32_t>(got);
            // Leaves an empty buffer at the new position, so Tell and the next Fill continue from
            // there.
            m_bufferStart = static_cast<int32_t>(start + static_cast<int64_t>(got));
            m_current = m_end = 0;
            m_filePosition = m_bufferStart;
            if (got == 0)
                break;
            continue;
        }
        if (!Available())
            break;
        int32_t n = m_end - m_current;
        if (n > count - delivered)
            n = count - delivered;
        std::memcpy(out + delivered, m_buffer + m_current, static_cast<size_t>(n));
        m_current += n;
        delivered += n;
    }
    if (countRead != nullptr)
        *countRead = delivered;
    return delivered == count ? 0 : 1;
}

int CFileStream::WriteByte(uint8_t byte) { return Write(&byte, 1); }

int CFileStream::Write(const void* buffer, int32_t count)
{
    if (m_file == nullptr || buffer == nullptr || count <= 0 || m_readOnly)
        return 1;
    EnterWriting();
    const off_t position = ftello(m_file);
    // Checked before any byte goes out, so a refused write leaves the file as it was.
    if (position < 0 || position + static_cast<int64_t>(count) > INT32_MAX) {
        m_failed = true;
        return 1;
    }
    const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(count), m_file);
    m_filePosition = static_cast<int32_t>(position + static_cast<off_t>(written));
    // Overwriting earlier bytes leaves the size alone; only writing past the end raises it.
    if (m_filePosition > m_size)
        m_size = m_filePosition;
    if (written != static_cast<size_t>(count)) {
        m_failed = true;
        return 1;
    }
    return 0;
}

void CFileStream::Flush()
{
    if (m_file != nullptr && std::fflush(m_file) != 0)
        m_failed = true;
}

int32_t CFileStream::Tell()
{
    if (m_mode == 1) {
        const off_t position = m_file != nullptr ? ftello(m_file) : -1;
        return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
    }
    return m_bufferStart + m_current;
}

int CFileStream::Seek(int32_t offset, int origin)
{
    if (m_file == nullptr)
        return 1;
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        // Moves past the end stop at m_size, but one that lands before the start fails.
        target = static_cast<int64_t>(Tell()) + offset;
        if (target > m_size)
            target = m_size;
        break;
    case 2:
        target = static_cast<int64_t>(m_size) + offset;
        // In a 100-byte file, -150 from the end gives 0 instead of failing.
        if (target < 0)
            target = 0;
        break;
    default:
        return 1;
    }
    if (target < 0 || target > INT32_MAX)
        return 1;
    if (fseeko(m_file, target, SEEK_SET) != 0)
        return 1;
    // Drops the buffered bytes, which belong to the old position; the next read fills from target.
    m_current = m_end = 0;
    m_bufferStart = m_filePosition = static_cast<int32_t>(target);
    return 0;
}

int CFileStream::SkipByte()
{
    LeaveWriting();
    // Unlike ReadByte, this reports the end of the file as a failure.
    if (!Available())
        return 1;
    ++m_current;
    return 0;
}
