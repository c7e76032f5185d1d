/*
 * Serves the stream operations from a fixed array by moving one position inside a window of it.
 * Open for append moves the window's start past the existing bytes and Close moves it back, so in
 * between every position, size and capacity counts from the old end. Reads and writes check the
 * open state and access first, then the arguments, and only then touch the bytes. A new stream
 * starts closed, so Open has to succeed before any data moves.
 */
#include "Engine/Base/Stream/MemoryStream.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamPosition.h"

using namespace EngineResult;

namespace {

constexpr int kMemoryFile = EngineResult::LocationFile::kMemoryStream;
constexpr int kMemoryReadBadArgument = Location(kMemoryFile, 10);
constexpr int kMemoryWriteBadArgument = Location(kMemoryFile, 20);
constexpr int kWriteBeyondCapacity = Location(kMemoryFile, 21);
constexpr int kMemorySeekOutOfRange = Location(kMemoryFile, 30);
constexpr int kSetSizeOutOfRange = Location(kMemoryFile, 40);
constexpr int kMemorySetAccessClosed = Location(kMemoryFile, 50);
constexpr int kMemorySetAccessRefused = Location(kMemoryFile, 51);

} // namespace

CEosMemoryStream::CEosMemoryStream(void* buffer, int64_t capacity, int64_t dataLength)
    : m_buffer(static_cast<unsigned char*>(buffer)), m_view(static_cast<unsigned char*>(buffer)), m_capacity(capacity),
      m_size(dataLength)
{
    if (buffer == nullptr || dataLength < 0 || capacity < dataLength)
        throw std::invalid_argument("CEosMemoryStream -- Cannot create stream - Arguments error!");
}

CEosMemoryStream::~CEosMemoryStream() { Close(); }

CEosMemoryStream* CEosMemoryStream::Create(void* buffer, int64_t capacity, int64_t dataLength)
{
    // Catches a failed allocation as well as refused arguments, so null stands for both.
    try {
        return new CEosMemoryStream(buffer, capacity, dataLength);
    } catch (...) {
        return nullptr;
    }
}

int CEosMemoryStream::Open(int mode)
{
    int result;
    // BeginOpen closes the stream first, which undoes an earlier append shift. Without that,
    // reopening for append would move the window twice.
    if (!BeginOpen(mode, &result))
        return result;
    m_mode = mode;
    m_access = AccessFromOpenMode(mode);
    // With capacity 100 and 30 valid bytes, the window becomes 70 bytes long and empty. If 10
    // bytes are then written, Close brings back capacity 100 and a size of 40.
    if (mode == kEosOpenAppend && m_size > 0) {
        m_view += m_size;
        m_capacity -= m_size;
        m_size = 0;
    }
    m_position = 0;
    // Has to be set before CompleteOpen: modes 2 and 5 empty the content, and Clear refuses a
    // closed stream.
    m_open = true;
    return CompleteOpen(mode);
}

int CEosMemoryStream::Close()
{
    if (!m_open)
        return kOk;
    m_open = false;
    // After an append the old bytes come back in front of what was added.
    const int64_t hidden = m_view - m_buffer;
    m_view = m_buffer;
    m_capacity += hidden;
    m_size += hidden;
    m_position = 0;
    m_mode = kEosOpenNone;
    m_access = kEosAccessRead;
    return kOk;
}

bool CEosMemoryStream::IsOpen() { return m_open; }

int CEosMemoryStream::Clear()
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    // Only the counters change; the bytes stay in the buffer. In append mode the old content lies
    // before the window and is kept.
    m_size = 0;
    m_position = 0;
    return kOk;
}

void CEosMemoryStream::Discard() { delete this; }

int64_t CEosMemoryStream::GetSize() { return m_size; }

bool CEosMemoryStream::IsEOF() { return !m_open || m_position >= m_size; }

int CEosMemoryStream::GetType() { return kEosStreamMemory; }

int CEosMemoryStream::PeekByte(int* byte)
{
    if (const int status = ReadStatus(m_open, m_access); status != kOk)
        return status;
    // The position does not move, and the end of the data gives -1 with a success status.
    if (byte == nullptr)
        return kInvalidArgument;
    *byte = m_position < m_size ? m_view[m_position] : -1;
    return kOk;
}

int CEosMemoryStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (const int status = ReadStatus(m_open, m_access); status != kOk)
        return status;
    if (buffer == nullptr || count < 0)
        return kMemoryReadBadArgument;
    // Set before the early return below, so a read at the end succeeds and reports 0 bytes. A
    // refused call leaves the count untouched.
    if (read != nullptr)
        *read = 0;
    // With size 10 and position 8, a request for 5 bytes delivers 2.
    const int64_t available = m_size - m_position;
    const int64_t n = count < available ? count : available;
    if (n <= 0)
        return kOk;
    std::memcpy(buffer, m_view + m_position, static_cast<size_t>(n));
    m_position += n;
    if (read != nullptr)
        *read = n;
    return kOk;
}

int CEosMemoryStream::Write(const void* data, int64_t length)
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    if (data == nullptr || length < 0)
        return kMemoryWriteBadArgument;
    if (length == 0)
        return kOk;
    // Subtracting avoids the overflow that position plus length could cause. A write is all or
    // nothing: at position 6 of capacity 8, 3 bytes are refused and none is stored.
    if (length > m_capacity - m_position)
        return kWriteBeyondCapacity;
    // The caller can reach the same buffer, so the source may overlap the target; memmove allows
    // that.
    std::memmove(m_view + m_position, data, static_cast<size_t>(length));
    m_position += length;
    if (m_position > m_size)
        m_size = m_position;
    return kOk;
}

int CEosMemoryStream::Flush() { return WriteStatus(m_open, m_access); }

int64_t CEosMemoryStream::Tell() { return m_open ? m_position : -1; }

int CEosMemoryStream::Seek(int64_t offset, int origin)
{
    if (!m_open)
        return kStreamNotOpen;
    int64_t target;
    const int result = SeekTarget(offset, origin, 0, m_position, m_size, kMemorySeekOutOfRange, &target);
    if (result == kOk)
        m_position = target;
    return result;
}

// The size stays below the capacity: a size equal to it is refused.
int CEosMemoryStream::SetSize(int64_t size)
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    if (size < 0 || size >= m_capacity)
        return kSetSizeOutOfRange;
    // Growing does not clear anything: the added range shows whatever the buffer already holds.
    m_size = size;
    if (m_position > m_size)
        m_position = m_size;
    return kOk;
}

bool CEosMemoryStream::IsRandomAccess() { return true; }

IEosStream* CEosMemoryStream::Clone()
{
    // A derived kind that reports another type gets null instead of a plain memory stream.
    if (GetType() != kEosStreamMemory)
        return nullptr;
    // The clone shares the bytes and starts at the current window. It takes the size as it is now,
    // so data appended later through this stream lies past the clone's end.
    return Create(m_view, m_capacity, m_size);
}

int CEosMemoryStream::GetAccess() { return m_access; }

int CEosMemoryStream::SetAccess(int access)
{
    return ChangeAccess(m_open, &m_access, access, kMemorySetAccessClosed, kMemorySetAccessRefused);
}
