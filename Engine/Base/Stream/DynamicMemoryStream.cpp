/*
 * Stores a growable byte stream in heap chunks whose sizes follow from their index alone, so
 * growth never moves bytes already written and a position maps to its chunk by arithmetic.
 * m_position, m_end and m_base are absolute offsets into the chunks; Tell and GetSize subtract
 * m_base, the origin that append mode moves to the old end. Anything that extends the content
 * calls EnsureChunksFor first, then lets ForEachPiece split the range at chunk borders, and only
 * then moves m_end.
 */
#include "Engine/Base/Stream/DynamicMemoryStream.h"

#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamPosition.h"

using namespace EngineResult;

namespace {

constexpr int kDynamicFile = EngineResult::LocationFile::kDynamicMemoryStream;
constexpr int kDynamicReadBadCount = Location(kDynamicFile, 10);
constexpr int kDynamicWriteBadArgument = Location(kDynamicFile, 20);
constexpr int kWriteTooLong = Location(kDynamicFile, 21);
constexpr int kDynamicSeekOutOfRange = Location(kDynamicFile, 30);
constexpr int kSkipAtEnd = Location(kDynamicFile, 35);
constexpr int kSetSizeNoChunk = Location(kDynamicFile, 40);
constexpr int kDynamicSetAccessClosed = Location(kDynamicFile, 50);
constexpr int kDynamicSetAccessRefused = Location(kDynamicFile, 51);

constexpr int64_t kFirstChunk = 1024;
constexpr int64_t kLargestChunk = 65536;
constexpr size_t kDoublings = 6;                                                 // 1 KB << 6 = 64 KB
// 1024 * 63 = 64512, the total size of chunks 0 to 5.
constexpr int64_t kGrowingPart = kFirstChunk * ((int64_t{1} << kDoublings) - 1); // bytes before chunk 6

} // namespace

int64_t CEosDynamicMemoryStream::ChunkCapacity(size_t index)
{
    return index < kDoublings ? kFirstChunk << index : kLargestChunk;
}

int64_t CEosDynamicMemoryStream::ChunkStart(size_t index)
{
    // The start is the sum of the earlier sizes: chunk 3 begins at 1024 * 7 = 7168. At index 6
    // both formulas give 64512.
    if (index <= kDoublings)
        return kFirstChunk * ((int64_t{1} << index) - 1);
    return kGrowingPart + static_cast<int64_t>(index - kDoublings) * kLargestChunk;
}

size_t CEosDynamicMemoryStream::ChunkIndex(int64_t position)
{
    if (position >= kGrowingPart)
        return kDoublings + static_cast<size_t>((position - kGrowingPart) / kLargestChunk);
    // Inverts ChunkStart by taking the highest set bit. For position 5000: 5000 / 1024 + 1 = 5,
    // whose bit width is 3, so the index is 2, the chunk covering 3072 to 7167.
    return static_cast<size_t>(std::bit_width(static_cast<uint64_t>(position / kFirstChunk + 1)) - 1);
}

CEosDynamicMemoryStream::CEosDynamicMemoryStream() = default;

// Each chunk the range touches must already exist, as nothing here checks the index. A length of
// zero looks up no chunk, so a read at the end of a full last chunk stays within the list.
template <typename Visit>
void CEosDynamicMemoryStream::ForEachPiece(int64_t from, int64_t length, Visit visit)
{
    while (length > 0) {
        const size_t index = ChunkIndex(from);
        const int64_t offset = from - ChunkStart(index);
        int64_t n = ChunkCapacity(index) - offset;
        if (n > length)
            n = length;
        visit(m_chunks[index].get() + offset, n);
        from += n;
        length -= n;
    }
}

CEosDynamicMemoryStream::~CEosDynamicMemoryStream() = default;

// Takes the position of the last byte needed, not one past it. On failure the chunks added so far
// are dropped again, while those holding content stay.
int CEosDynamicMemoryStream::EnsureChunksFor(int64_t last)
{
    const size_t needed = ChunkIndex(last) + 1;
    if (needed <= m_chunks.size())
        return kOk;
    if (needed > m_chunks.max_size())
        return kOutOfMemory;
    try {
        // Reserving up front means push_back does not have to reallocate the list inside the loop;
        // a failed reserve throws into the handler below.
        m_chunks.reserve(needed);
        while (m_chunks.size() < needed) {
            std::unique_ptr<unsigned char[]> chunk(
                new (std::nothrow) unsigned char[static_cast<size_t>(ChunkCapacity(m_chunks.size()))]);
            if (!chunk) {
                DropChunksPastEnd();
                return kOutOfMemory;
            }
            m_chunks.push_back(std::move(chunk));
        }
    } catch (...) {
        DropChunksPastEnd();
        return kOutOfMemory;
    }
    return kOk;
}

void CEosDynamicMemoryStream::DropChunksPastEnd()
{
    // Looks up the last byte rather than the end: with m_end at 3072, byte 3071 lies in chunk 1,
    // so two chunks stay. Looking up 3072 would keep a third, empty one.
    const size_t keep = m_end == 0 ? 0 : ChunkIndex(m_end - 1) + 1;
    if (m_chunks.size() > keep)
        m_chunks.resize(keep);
}

int CEosDynamicMemoryStream::Open(int mode)
{
    int result;
    if (!BeginOpen(mode, &result))
        return result;
    m_mode = mode;
    m_access = AccessFromOpenMode(mode);
    m_open = true;
    // An append session starts counting at the existing end, so Tell returns 0 there and GetSize
    // covers only what is added.
    m_base = mode == kEosOpenAppend ? m_end : 0;
    m_position = m_base;
    return CompleteOpen(mode);
}

int CEosDynamicMemoryStream::Close()
{
    // The chunks and m_end stay, so closing does not discard content. With m_base back at 0,
    // GetSize counts all of it again, including what preceded an append.
    m_open = false;
    m_base = 0;
    m_position = 0;
    m_mode = kEosOpenNone;
    m_access = kEosAccessRead;
    return kOk;
}

bool CEosDynamicMemoryStream::IsOpen() { return m_open; }

// While appending, the bytes before the origin lie outside the stream: a
// clear empties the stream's own content and leaves them alone.
int CEosDynamicMemoryStream::Clear()
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    m_end = m_base;
    m_position = m_base;
    DropChunksPastEnd();
    return kOk;
}

void CEosDynamicMemoryStream::Discard() { delete this; }

int64_t CEosDynamicMemoryStream::GetSize() { return m_end - m_base; }

bool CEosDynamicMemoryStream::IsEOF() { return !m_open || m_position >= m_end; }

int CEosDynamicMemoryStream::GetType() { return kEosStreamDynamicMemory; }

int CEosDynamicMemoryStream::PeekByte(int* byte)
{
    if (const int status = ReadStatus(m_open, m_access); status != kOk)
        return status;
    if (byte == nullptr)
        return kInvalidArgument;
    // The end of the data is not an error here: the call succeeds and -1 marks it, a value no
    // stored byte can have.
    if (m_position >= m_end) {
        *byte = -1;
        return kOk;
    }
    const size_t index = ChunkIndex(m_position);
    *byte = m_chunks[index][static_cast<size_t>(m_position - ChunkStart(index))];
    return kOk;
}

int CEosDynamicMemoryStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (buffer == nullptr)
        return kInvalidArgument;
    if (count < 0)
        return kDynamicReadBadCount;
    if (const int status = ReadStatus(m_open, m_access); status != kOk)
        return status;
    // Reached only after the checks above pass; when they fail, *read keeps the caller's value.
    if (read != nullptr)
        *read = 0;
    if (count == 0)
        return kOk;

    unsigned char* out = static_cast<unsigned char*>(buffer);
    const int64_t available = m_position < m_end ? m_end - m_position : 0;
    // A read that crosses the end is shortened and still succeeds, so callers learn the real count
    // from *read.
    const int64_t delivered = count < available ? count : available;
    int64_t copied = 0;
    ForEachPiece(m_position, delivered, [&](unsigned char* piece, int64_t n) {
        std::memcpy(out + copied, piece, static_cast<size_t>(n));
        copied += n;
    });
    m_position += delivered;
    // Callers that load text rely on a terminator after a short read.
    if (delivered < count)
        out[delivered] = 0;
    if (read != nullptr)
        *read = delivered;
    return kOk;
}

int CEosDynamicMemoryStream::Write(const void* data, int64_t length)
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    if (data == nullptr || length < 0)
        return kDynamicWriteBadArgument;
    if (length == 0)
        return kOk;
    // Writers hand over a few bytes at a time: when they fit in the chunk
    // the position is in, copy them without the general walk.
    const size_t index = ChunkIndex(m_position);
    // The position can lie just past the last chunk: after 1024 bytes it is 1024, which maps to
    // index 1 while only chunk 0 exists. Such a write takes the general path, which allocates.
    if (index < m_chunks.size()) {
        const int64_t offset = m_position - ChunkStart(index);
        if (length <= ChunkCapacity(index) - offset) {
            std::memmove(m_chunks[index].get() + offset, data, static_cast<size_t>(length));
            m_position += length;
            // Overwriting in the middle leaves the end alone; only a write that passes it makes
            // the stream longer.
            if (m_position > m_end)
                m_end = m_position;
            return kOk;
        }
    }
    int64_t last;
    if (!AddStreamOffset(m_position, length - 1, &last))
        return kWriteTooLong;
    // All chunks exist before the first byte is copied, so a write that runs out of memory changes
    // neither content nor position.
    int result = EnsureChunksFor(last);
    if (result != kOk)
        return result;

    const unsigned char* in = static_cast<const unsigned char*>(data);
    ForEachPiece(m_position, length, [&](unsigned char* piece, int64_t n) {
        std::memmove(piece, in, static_cast<size_t>(n));
        in += n;
    });
    m_position += length;
    if (m_position > m_end)
        m_end = m_position;
    return kOk;
}

int CEosDynamicMemoryStream::Flush() { return kOk; }

int64_t CEosDynamicMemoryStream::Tell() { return m_open ? m_position - m_base : -1; }

int CEosDynamicMemoryStream::Seek(int64_t offset, int origin)
{
    if (!m_open)
        return kStreamNotOpen;
    int64_t target;
    const int result = SeekTarget(offset, origin, m_base, m_position, m_end, kDynamicSeekOutOfRange, &target);
    if (result == kOk)
        m_position = target;
    return result;
}

int CEosDynamicMemoryStream::SetSize(int64_t size)
{
    if (const int status = WriteStatus(m_open, m_access); status != kOk)
        return status;
    if (size < 0)
        return kInvalidArgument;
    if (size == GetSize())
        return kOk;
    // The size counts from the origin: with m_base at 100, a size of 50 puts the absolute end at
    // 150.
    int64_t newEnd;
    if (!AddStreamOffset(m_base, size, &newEnd))
        return kSetSizeNoChunk;
    if (newEnd > m_end) {
        int result = EnsureChunksFor(newEnd - 1);
        if (result != kOk)
            return result == kOutOfMemory ? kOutOfMemory : kSetSizeNoChunk;
        // The gained bytes read as zeros, like a file that grows.
        ForEachPiece(m_end, newEnd - m_end,
                     [](unsigned char* piece, int64_t n) { std::memset(piece, 0, static_cast<size_t>(n)); });
        m_end = newEnd;
    } else {
        // The end must drop first, because the trim below reads it. The last kept chunk still
        // holds old bytes beyond the new end, which is why growing must zero its range even inside
        // an existing chunk.
        m_end = newEnd;
        DropChunksPastEnd();
        // Without this the position could point into a chunk that was just freed.
        if (m_position > m_end)
            m_position = m_end;
    }
    return kOk;
}

bool CEosDynamicMemoryStream::IsRandomAccess() { return true; }

int CEosDynamicMemoryStream::SkipByte()
{
    // Unlike PeekByte and Read, this checks only that the stream is open, not its access mode.
    if (!m_open)
        return kStreamNotOpen;
    if (m_position >= m_end)
        return kSkipAtEnd;
    ++m_position;
    return kOk;
}

IEosStream* CEosDynamicMemoryStream::Clone()
{
    if (GetType() != kEosStreamDynamicMemory)
        return nullptr;
    try {
        // Owned until release, so an allocation that throws partway frees the partial copy.
        std::unique_ptr<CEosDynamicMemoryStream> copy(new CEosDynamicMemoryStream());
        copy->m_chunks.reserve(m_chunks.size());
        for (size_t i = 0; i < m_chunks.size(); ++i) {
            const int64_t capacity = ChunkCapacity(i);
            // Only bytes before the end are copied. With m_end at 1500, chunk 0 gives 1500, cut to
            // 1024, and chunk 1 gives 476; a chunk wholly past the end gives a negative number,
            // raised to 0.
            int64_t used = m_end - ChunkStart(i);
            used = used < 0 ? 0 : (used > capacity ? capacity : used);
            std::unique_ptr<unsigned char[]> chunk(new unsigned char[static_cast<size_t>(capacity)]);
            std::memcpy(chunk.get(), m_chunks[i].get(), static_cast<size_t>(used));
            copy->m_chunks.push_back(std::move(chunk));
        }
        copy->m_access = m_access;
        copy->m_mode = m_mode;
        copy->m_end = m_end;
        copy->m_base = m_base;
        // The copy starts at the origin instead of this stream's current position, and m_open is
        // not carried over.
        copy->m_position = m_base;
        return copy.release();
    } catch (...) {
        return nullptr;
    }
}

int CEosDynamicMemoryStream::GetAccess() { return m_access; }

int CEosDynamicMemoryStream::SetAccess(int access)
{
    return ChangeAccess(m_open, &m_access, access, kDynamicSetAccessClosed, kDynamicSetAccessRefused);
}
