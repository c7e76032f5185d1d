/*
 * Moves a file's bytes through one buffer that holds a window of the stream: m_valid bytes from
 * m_bufferStart on. Read, PeekByte and Write call Sync before they use the buffer; it writes out a
 * dirty window that does not serve m_position, then has Reload start a new one there. Seek moves
 * m_position alone, so the window follows at the next access. Positions and sizes count from
 * m_base, which is added where a file offset is needed. m_size can run ahead of the real file
 * length while new bytes wait in the buffer.
 */
#include "Engine/Base/Stream/FileStream.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/OpenFileRegistry.h"
#include "Engine/Base/Stream/StreamPosition.h"

using namespace EngineResult;

namespace {

constexpr int kFileStreamFile = EngineResult::LocationFile::kFileStream;
// Every failing step has its own number within this file, so a returned code tells which step gave
// up.
constexpr int kOpenMeasureFailed = Location(kFileStreamFile, 10);
constexpr int kOpenAppendModeFailed = Location(kFileStreamFile, 11);
constexpr int kClearTruncateFailed = Location(kFileStreamFile, 20);
constexpr int kReloadDirty = Location(kFileStreamFile, 30);
constexpr int kReloadPastSize = Location(kFileStreamFile, 31);
constexpr int kReloadReadFailed = Location(kFileStreamFile, 32);
constexpr int kDirectReadFailed = Location(kFileStreamFile, 33);
constexpr int kFlushFileTooShort = Location(kFileStreamFile, 40);
constexpr int kFlushWriteFailed = Location(kFileStreamFile, 41);
constexpr int kFlushMeasureFailed = Location(kFileStreamFile, 42);
constexpr int kReadBadArgument = Location(kFileStreamFile, 50);
constexpr int kSeekOutOfRange = Location(kFileStreamFile, 60);
constexpr int kSetSizeTooLarge = Location(kFileStreamFile, 70);
constexpr int kSetSizeTruncateFailed = Location(kFileStreamFile, 71);
constexpr int kSetAccessClosed = Location(kFileStreamFile, 80);
constexpr int kSetAccessRefused = Location(kFileStreamFile, 81);

constexpr int64_t kBuffer = CEosFileStream::kBufferSize;

} // namespace

CEosFileStream::CEosFileStream(const wchar_t* path, bool noLock) : m_path(path), m_noLock(noLock)
{
    if (m_path.IsEmpty())
        throw std::invalid_argument("CEosFileStream -- Cannot open file!");
}

// The result of this last Close is lost; a caller that must know whether its bytes reached the
// file calls Flush or Close itself.
CEosFileStream::~CEosFileStream() { Close(); }

void CEosFileStream::ResetBuffer()
{
    m_bufferStart = 0;
    m_valid = 0;
    m_dirty = false;
}

// The length on disk right now, which lags behind m_base + m_size while written bytes wait in the
// buffer; -1 when fstat fails.
int64_t CEosFileStream::PhysicalLength()
{
    struct stat info;
    if (fstat(m_fd, &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

// BeginOpen closes the stream first, so opening an open stream starts over, and kEosOpenNone ends
// there with kOk and the stream closed. Once m_file is set, every failure goes through Close,
// which gives back the handle and the buffer.
int CEosFileStream::Open(int mode)
{
    int result;
    if (!BeginOpen(mode, &result))
        return result;
    m_file = OpenFileRegistry::Instance().Acquire(m_path, mode, m_noLock);
    if (m_file == nullptr)
        return kStreamOpenFailed;
    m_fd = fileno(m_file);
    m_mode = mode;
    m_access = AccessFromOpenMode(mode);
    if (!m_buffer) {
        m_buffer = TakeStreamBuffer(m_bufferCache.get());
        if (!m_buffer) {
            Close();
            return kOutOfMemory;
        }
    }
    ResetBuffer();
    if (mode == kEosOpenAppend) {
        // The stream writes at its own positions; an append descriptor would
        // move every write to the end, also a rewrite of bytes already added.
        const int flags = fcntl(m_fd, F_GETFL);
        if (flags < 0 || fcntl(m_fd, F_SETFL, flags & ~O_APPEND) != 0) {
            Close();
            return kOpenAppendModeFailed;
        }
    }
    const int64_t length = PhysicalLength();
    if (length < 0) {
        Close();
        return kOpenMeasureFailed;
    }
    if (mode == kEosOpenAppend) {
        // The old end becomes the stream's origin: with 1000 bytes in the file, stream position 0
        // is file offset 1000, and the size starts at 0 because nothing has been added yet.
        m_base = length;
        m_size = 0;
    } else {
        m_base = 0;
        m_size = length;
    }
    m_position = 0;
    return kOk;
}

int CEosFileStream::Close()
{
    if (m_file == nullptr)
        return kOk;
    // The write-out needs the descriptor, so it comes before Release. A failure is returned at the
    // end, but the stream closes all the same and the bytes that did not go out are dropped with
    // the buffer.
    const int result = m_access != kEosAccessRead ? WriteOut() : kOk;
    OpenFileRegistry::Instance().Release(m_path, m_file);
    m_file = nullptr;
    m_fd = -1;
    GiveStreamBuffer(m_bufferCache.get(), m_buffer);
    ResetBuffer();
    m_size = -1;
    m_base = 0;
    m_position = 0;
    m_mode = kEosOpenNone;
    m_access = kEosAccessRead;
    return result;
}

bool CEosFileStream::IsOpen() { return m_file != nullptr; }

// Empties the stream's content. In append mode that is what was added after
// the old end; the bytes before it stay.
int CEosFileStream::Clear()
{
    if (const int status = WriteStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    // Bytes waiting in the buffer belong to the content being dropped, so they go without a
    // write-out.
    ResetBuffer();
    if (ftruncate(m_fd, static_cast<off_t>(m_base)) != 0)
        return kClearTruncateFailed;
    m_size = 0;
    m_position = 0;
    return kOk;
}

// The object deletes itself, so it must have been made with new and must not be touched after this
// call. The file is closed before it is removed.
void CEosFileStream::Discard()
{
    Close();
    RemoveFile(m_path.GetString());
    delete this;
}

int64_t CEosFileStream::GetSize() { return m_size; }

bool CEosFileStream::IsEOF() { return m_file == nullptr || m_position >= m_size; }

int CEosFileStream::GetType() { return kEosStreamFile; }

// The second case lets small writes add up without a refill: after 10 bytes written to an empty
// file, position and end are both 10 and the next write continues at index 10. If end were below
// m_size, the file would hold bytes there that the buffer lacks, so a reload is needed.
bool CEosFileStream::Serves() const
{
    const int64_t end = m_bufferStart + m_valid;
    if (m_position >= m_bufferStart && m_position < end)
        return true;
    return m_position == end && m_valid < kBuffer && end >= m_size;
}

// Starts a new window at m_position. A dirty buffer is refused, because filling it would overwrite
// bytes the file does not have yet.
int CEosFileStream::Reload()
{
    if (m_dirty)
        return kReloadDirty;
    if (m_position > m_size)
        return kReloadPastSize;
    // At position 70000 of a 100000-byte stream 30000 bytes are wanted; at position 0 the default
    // read-ahead cuts the 100000 to 65536.
    int64_t want = m_size - m_position;
    if (want > m_readAhead)
        want = m_readAhead;
    int64_t got = 0;
    // A write-only descriptor cannot be read: the buffer then holds only what
    // the stream writes into it, and only those bytes go out.
    if (m_access != kEosAccessWrite) {
        while (got < want) {
            const ssize_t n = pread(m_fd, m_buffer.get() + got, static_cast<size_t>(want - got),
                                    static_cast<off_t>(m_position + m_base + got));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // Earlier passes may have overwritten part of the old window, so its start and
                // length no longer describe what the buffer holds.
                ResetBuffer();
                return kReloadReadFailed;
            }
            if (n == 0)
                break; // the file is shorter than it was: fewer valid bytes
            got += n;
        }
    }
    m_bufferStart = m_position;
    m_valid = got;
    return kOk;
}

int CEosFileStream::ReadDirect(unsigned char* out, int64_t count, int64_t* got)
{
    *got = 0;
    const int64_t want = count < m_size - m_position ? count : m_size - m_position;
    while (*got < want) {
        const ssize_t n =
            pread(m_fd, out + *got, static_cast<size_t>(want - *got), static_cast<off_t>(m_position + m_base + *got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes that arrived before the failure count as read, so the position stays in step
            // with *got.
            m_position += *got;
            return kDirectReadFailed;
        }
        if (n == 0)
            break; // the file is shorter than it was
        *got += n;
    }
    m_position += *got;
    return kOk;
}

int CEosFileStream::Sync()
{
    if (Serves())
        return kOk;
    // If this write-out fails, the window stays as it is and still dirty, so its bytes are not
    // lost to the reload.
    if (m_dirty) {
        const int result = WriteOut();
        if (result != kOk)
            return result;
    }
    return Reload();
}

int CEosFileStream::WriteOut()
{
    if (m_file == nullptr)
        return kStreamNotOpen;
    if (!m_dirty)
        return kOk;
    const int64_t length = PhysicalLength();
    if (length < 0)
        return kFlushMeasureFailed;
    // Writing past the file's end would leave a gap of zeros, so a file that has been cut below
    // the window's start is refused.
    if (length < m_bufferStart + m_base)
        return kFlushFileTooShort;
    int64_t done = 0;
    while (done < m_valid) {
        const ssize_t n = pwrite(m_fd, m_buffer.get() + done, static_cast<size_t>(m_valid - done),
                                 static_cast<off_t>(m_bufferStart + m_base + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written counts as a failure too; otherwise the loop could spin without
        // progress.
        if (n <= 0)
            return kFlushWriteFailed;
        done += n;
    }
    // Reached only when the whole window went out. After a partial write the buffer stays dirty,
    // and the next call sends all of it again to the same offsets.
    m_dirty = false;
    return kOk;
}

int CEosFileStream::PeekByte(int* byte)
{
    if (const int status = ReadStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    if (byte == nullptr)
        return kInvalidArgument;
    const int result = Sync();
    if (result != kOk)
        return result;
    // After Sync an index equal to m_valid means there is nothing more to read: the answer is then
    // -1 with kOk. The position does not move.
    const int64_t index = m_position - m_bufferStart;
    *byte = index < m_valid ? m_buffer[static_cast<size_t>(index)] : -1;
    return kOk;
}

// The end of the content is no error: the result is kOk with *read below count. When a read fails
// midway, *read still tells how many bytes arrived; it may be null if the caller does not care.
int CEosFileStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (const int status = ReadStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    if (buffer == nullptr || count < 0)
        return kReadBadArgument;
    if (read != nullptr)
        *read = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int64_t delivered = 0;
    // In a read of a buffer or more, what the buffer does not hold comes
    // straight from the file, also a short rest after the buffered part.
    const bool large = count >= kBuffer;
    while (delivered < count) {
        // With bytes 0 to 65535 buffered and clean, a read of 100000 at position 65000 takes 536
        // bytes from the buffer and the other 99464 directly. A dirty buffer goes through Sync
        // first, since the file may lack its bytes.
        if (large && !m_dirty && m_position < m_size && !Serves()) {
            int64_t got = 0;
            const int result = ReadDirect(out + delivered, count - delivered, &got);
            delivered += got;
            // No bytes and no error means the file is shorter than m_size says; going on would
            // loop forever.
            if (result != kOk || got == 0) {
                if (read != nullptr)
                    *read = delivered;
                return result;
            }
            continue;
        }
        const int result = Sync();
        if (result != kOk) {
            if (read != nullptr)
                *read = delivered;
            return result;
        }
        const int64_t index = m_position - m_bufferStart;
        int64_t n = m_valid - index;
        if (n <= 0)
            break;
        if (n > count - delivered)
            n = count - delivered;
        std::memcpy(out + delivered, m_buffer.get() + index, static_cast<size_t>(n));
        m_position += n;
        delivered += n;
    }
    if (read != nullptr)
        *read = delivered;
    return kOk;
}

// Writing 100000 bytes to an empty file fills the buffer with 65536, writes it out, starts a new
// window at 65536 and leaves the last 34464 dirty in it.
int CEosFileStream::Write(const void* data, int64_t length)
{
    if (const int status = WriteStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    if (data == nullptr || length < 0)
        return kInvalidArgument;
    int64_t end;
    // Both the end in the stream and its file offset are tested before the first byte is copied,
    // so a refused length changes nothing.
    if (!AddStreamOffset(m_position, length, &end) || !AddStreamOffset(end, m_base, &end))
        return kInvalidArgument;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    int64_t written = 0;
    while (written < length) {
        if (m_position - m_bufferStart == kBuffer && m_dirty) {
            const int result = WriteOut();
            if (result != kOk)
                return result;
        }
        const int result = Sync();
        if (result != kOk)
            return result;
        const int64_t index = m_position - m_bufferStart;
        int64_t n = kBuffer - index;
        if (n <= 0)
            return kOk;
        if (n > length - written)
            n = length - written;
        std::memcpy(m_buffer.get() + index, in + written, static_cast<size_t>(n));
        // Overwriting inside the window must not shrink it: the bytes behind the new ones are
        // still valid.
        if (index + n > m_valid)
            m_valid = index + n;
        m_position += n;
        written += n;
        m_dirty = true;
        if (m_position > m_size)
            m_size = m_position;
    }
    return kOk;
}

int CEosFileStream::Flush()
{
    if (const int status = WriteStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    return WriteOut();
}

int64_t CEosFileStream::Tell() { return m_file != nullptr ? m_position : -1; }

int CEosFileStream::Seek(int64_t offset, int origin)
{
    if (m_file == nullptr)
        return kStreamNotOpen;
    int64_t target;
    const int result = SeekTarget(offset, origin, 0, m_position, m_size, kSeekOutOfRange, &target);
    if (result == kOk)
        m_position = target;
    return result;
}

// The file is cut or extended by truncation: extended bytes read as zeros.
int CEosFileStream::SetSize(int64_t size)
{
    if (const int status = WriteStatus(m_file != nullptr, m_access); status != kOk)
        return status;
    if (size < 0 || size == m_size)
        return kOk;
    if (size == 0)
        return Clear();
    int64_t fileLength;
    if (!AddStreamOffset(size, m_base, &fileLength))
        return kSetSizeTooLarge;
    // Buffered bytes below the new size must survive the cut, so they go to the file first. The
    // buffer is then emptied, since it may hold bytes beyond the new end.
    int result = WriteOut();
    if (result != kOk)
        return result;
    ResetBuffer();
    if (ftruncate(m_fd, static_cast<off_t>(fileLength)) != 0)
        return kSetSizeTruncateFailed;
    m_size = size;
    // Reload refuses a position past the size, so the position is pulled back to the new end.
    if (m_position > m_size)
        m_position = m_size;
    return kOk;
}

bool CEosFileStream::IsRandomAccess() { return true; }

IEosStream* CEosFileStream::Clone()
{
    // A subclass that reports another type would be copied as a plain file stream, so it gets no
    // clone from here.
    if (GetType() != kEosStreamFile)
        return nullptr;
    try {
        // The clone starts closed, with its own position and the default read-ahead; path, lock
        // setting and buffer cache are taken over.
        auto* copy = new CEosFileStream(m_path.GetString(), m_noLock);
        copy->m_bufferCache = m_bufferCache;
        return copy;
    } catch (...) {
        return nullptr;
    }
}

int CEosFileStream::GetAccess() { return m_access; }

// With 0, a refill would fetch nothing and Read would take that for the end of the file, hence the
// lower bound of 1.
void CEosFileStream::SetReadAhead(int64_t bytes) { m_readAhead = bytes < 1 ? 1 : bytes > kBuffer ? kBuffer : bytes; }

int CEosFileStream::SetAccess(int access)
{
    return ChangeAccess(m_file != nullptr, &m_access, access, kSetAccessClosed, kSetAccessRefused);
}
