#include "Engine/PDF/Parser/FileStream.h"

#include <cstring>
#include <new>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Parser/Parser.h"

namespace {

constexpr int kFromStart = 0;
constexpr int kFromCurrent = 1;
constexpr int kFromEnd = 2;

// One locked section on the shared file.
class CFileLock {
public:
    CFileLock() : m_mutex(DPKFileMutex) { MutexLock(m_mutex); }
    ~CFileLock() { MutexUnlock(m_mutex); }
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

private:
    MutexHandle m_mutex;
};

int32_t ClampToPosition(int64_t value)
{
    if (value < 0)
        return 0;
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

} // namespace

CDPKFileStream::CDPKFileStream(CDPKParser* parser, IDPKCBFileOP* callbacks, int32_t start, int32_t length,
                               int32_t fileSize, const CDPKValue& dict, CDPKByteStream* parent, int32_t capacity)
    : CDPKRawStream(parser, dict, parent), m_callbacks(callbacks), m_start(start < 0 ? 0 : start),
      m_length(length < -1 ? 0 : length), m_capacity(capacity < 1 ? kSmallCapacity : capacity),
      m_fileSize(fileSize < 0 ? 0 : fileSize), m_bufferOffset(m_start)
{
    // Where the first read continues: the window's start, so that what comes
    // out always lies where Tell says, Reset or not.
    m_filePosition = m_start;
    m_buffer = new (std::nothrow) uint8_t[size_t(m_capacity)];
    if (m_buffer == nullptr)
        m_capacity = 0;
    m_cursor = m_end = m_buffer;
}

CDPKFileStream* CDPKFileStream::Create(CDPKParser* parser, IDPKCBFileOP* callbacks, int32_t start, int32_t length,
                                       int32_t fileSize, const CDPKValue& dict, CDPKByteStream* parent,
                                       int32_t capacity)
{
    if (start < 0 || length < -1 || fileSize < 0 || capacity < 1)
        return nullptr;
    auto* window =
        new (std::nothrow) CDPKFileStream(parser, callbacks, start, length, fileSize, dict, parent, capacity);
    if (window != nullptr && window->m_buffer == nullptr) {
        window->Destroy();
        return nullptr;
    }
    return window;
}

CDPKFileStream::~CDPKFileStream()
{
    // A Reset without its Restore: give the shared file its position back.
    if (m_savedPosition >= 0 && m_callbacks != nullptr) {
        CFileLock lock;
        m_callbacks->Seek(m_savedPosition, kFromStart);
    }
    delete[] m_buffer;
}

CDPKFileStream* CDPKFileStream::GetRootWindow(CDPKByteStream* stream)
{
    if (stream == nullptr || stream->GetStreamType() != kDPKStreamWindow)
        return nullptr;
    auto* window = static_cast<CDPKFileStream*>(stream);
    // Parents are fixed at construction, so the chain cannot loop.
    while (window->m_parent != nullptr && window->m_parent->GetStreamType() == kDPKStreamWindow)
        window = static_cast<CDPKFileStream*>(window->m_parent);
    return window;
}

void CDPKFileStream::Reset()
{
    if (m_callbacks != nullptr) {
        CFileLock lock;
        m_savedPosition = m_callbacks->Seek(0, kFromCurrent);
        m_filePosition = m_callbacks->Seek(m_start, kFromStart);
    }
    m_cursor = m_end = m_buffer;
    m_bufferOffset = m_start;
}

void CDPKFileStream::Restore()
{
    if (m_savedPosition < 0)
        return;
    // The shared file goes back; this window keeps its own place, so reading
    // on after Restore continues where it stopped.
    if (m_callbacks != nullptr) {
        CFileLock lock;
        m_callbacks->Seek(m_savedPosition, kFromStart);
    }
    m_savedPosition = -1;
}

bool CDPKFileStream::Fill(int32_t want, bool checkStart)
{
    int64_t offset = m_bufferOffset + (m_end - m_buffer);
    m_cursor = m_end = m_buffer;
    m_bufferOffset = offset;
    if (m_callbacks == nullptr || m_buffer == nullptr)
        return false;
    if (checkStart && offset < m_start)
        return false;
    if (offset > INT32_MAX)
        return false;
    int64_t count = want < m_capacity ? want : m_capacity;
    int64_t end = WindowEnd();
    if (end >= 0 && offset + count > end)
        count = end - offset > 0 ? end - offset : 0;
    if (count == 0)
        return false;
    int32_t got;
    {
        CFileLock lock;
        m_callbacks->Seek(m_filePosition, kFromStart);
        got = m_callbacks->Read(m_buffer, int32_t(count));
        m_filePosition = m_callbacks->Seek(0, kFromCurrent);
    }
    // File callbacks come from outside the engine: what they report is
    // trusted no further than the buffer.
    if (got <= 0)
        return false;
    m_end = m_buffer + (got < count ? got : count);
    if (m_rc4 != nullptr && !Decrypt(offset, m_end - m_buffer)) {
        m_end = m_buffer;
        return false;
    }
    return true;
}

void CDPKFileStream::SetObjectKey(const uint8_t* key, int number, int generation, int keyBits)
{
    if (m_parser != nullptr)
        m_parser->SetObjectKey(this, key, number, generation, keyBits);
}

void CDPKFileStream::SetRc4State(std::unique_ptr<CDPKRc4Cipher> state)
{
    m_rc4 = std::move(state);
    m_rc4Position = 0;
    if (m_rc4 != nullptr)
        m_rc4->Reset();
}

bool CDPKFileStream::Decrypt(int64_t offset, int64_t count)
{
    const int64_t place = offset - m_start;
    if (place < 0)
        return false;
    if (place != m_rc4Position) {
        // A jump in the window: the keystream is run up to the new place.
        if (place < m_rc4Position) {
            m_rc4->Reset();
            m_rc4Position = 0;
        }
        uint8_t skip[256] = {};
        while (m_rc4Position < place) {
            const int64_t n = place - m_rc4Position < int64_t(sizeof skip) ? place - m_rc4Position : sizeof skip;
            m_rc4->Crypt(skip, skip, n);
            m_rc4Position += n;
        }
    }
    m_rc4->Crypt(m_buffer, m_buffer, count);
    m_rc4Position += count;
    return true;
}

int CDPKFileStream::ReadWith(void* buffer, int32_t n, int32_t* count, bool small)
{
    int32_t copied = 0;
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || n < 1)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    while (copied < n) {
        if (m_cursor >= m_end && !(small ? FillSmall() : FillBuffer())) {
            if (count != nullptr)
                *count = copied;
            return 0;
        }
        int64_t available = m_end - m_cursor;
        int32_t piece = int32_t(available < n - copied ? available : n - copied);
        std::memcpy(out + copied, m_cursor, size_t(piece));
        m_cursor += piece;
        copied += piece;
    }
    if (count != nullptr)
        *count = copied;
    return 1;
}

void CDPKFileStream::Seek(int32_t position)
{
    m_cursor = m_end = m_buffer;
    if (m_callbacks == nullptr) {
        m_bufferOffset = position < 0 ? 0 : position;
        return;
    }
    CFileLock lock;
    if (position >= 0) {
        m_filePosition = m_callbacks->Seek(position, kFromStart);
        m_bufferOffset = position;
        return;
    }
    int64_t size = m_callbacks->Seek(0, kFromEnd);
    if (size < 0)
        size = 0;
    int64_t back = -int64_t(position);
    if (size < back)
        back = size;
    m_filePosition = m_callbacks->Seek(int32_t(-back), kFromEnd);
    m_bufferOffset = size - back;
}

bool CDPKFileStream::AtEnd()
{
    if (m_cursor < m_end)
        return false;
    // Where the next refill would read: at or past the end of the file or of
    // the window, nothing more can come. (Counting a whole buffer from the
    // buffer's start instead would call a fresh window ended before its
    // first byte.)
    int64_t next = m_bufferOffset + (m_end - m_buffer);
    if (next >= m_fileSize)
        return true;
    int64_t end = WindowEnd();
    return end >= 0 && next >= end;
}

int32_t CDPKFileStream::GetLength()
{
    if (m_length >= 0)
        return m_length;
    return ClampToPosition(int64_t(m_fileSize) - m_start);
}

int32_t CDPKFileStream::GetHeldLength()
{
    int64_t end = WindowEnd();
    if (end < 0 || end > m_fileSize)
        end = m_fileSize;
    return ClampToPosition(end - m_start);
}

CDPKRawStream* CDPKFileStream::OpenWindow(int32_t start, int32_t length, const CDPKValue& dict)
{
    int32_t capacity = length > kSmallWindowLimit ? kLargeCapacity : kSmallCapacity;
    return Create(m_parser, m_callbacks, start, length, m_fileSize, dict, this, capacity);
}

void CDPKFileStream::MoveStart(int32_t delta)
{
    m_start = ClampToPosition(int64_t(m_start) + delta);
    m_cursor = m_end = m_buffer;
    m_bufferOffset = m_start;
    // The next refill reads from the new start, where Tell now points.
    m_filePosition = m_start;
}
