/*
 * Puts a codec between callers and an inner stream: reads hand out bytes made by DecodeBlock or
 * DecodeDirect, and writes collect plain bytes for EncodeBlock. Both work through one block at a
 * time, bounded by m_blockStart, m_validEnd and m_capacityEnd, with m_current as the place in it.
 * A reader refills the block through MakeDataAvailable; a writer fills it, then encodes it or,
 * when the codec encodes the whole stream, moves on to another kept block. Flush encodes what is
 * pending as final, and Close flushes a writer before closing the inner stream. The inner stream's
 * access decides which side is in use.
 */
#include "Engine/Base/Stream/StreamDecorator.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamPosition.h"

using namespace EngineResult;

namespace {

constexpr int kDecoratorFile = EngineResult::LocationFile::kStreamDecorator;
constexpr int kOpenInnerFailed = Location(kDecoratorFile, 10);
constexpr int kOpenInnerAccessFailed = Location(kDecoratorFile, 11);
constexpr int kClearNotWriter = Location(kDecoratorFile, 20);
constexpr int kClearInnerFailed = Location(kDecoratorFile, 21);
constexpr int kRewindInnerFailed = Location(kDecoratorFile, 30);
constexpr int kDecodeFailed = Location(kDecoratorFile, 40);
constexpr int kReadBadCount = Location(kDecoratorFile, 50);
constexpr int kWriteBadArgument = Location(kDecoratorFile, 60);
constexpr int kWriteAfterFinal = Location(kDecoratorFile, 61);
constexpr int kWriteEncodeFailed = Location(kDecoratorFile, 62);
constexpr int kWriteBlockInconsistent = Location(kDecoratorFile, 63);
constexpr int kKeptBlockPastList = Location(kDecoratorFile, 70);
constexpr int kKeptBlockNotLast = Location(kDecoratorFile, 71);
constexpr int kFlushEncodeFailed = Location(kDecoratorFile, 80);
constexpr int kFlushInnerFailed = Location(kDecoratorFile, 81);
constexpr int kSeekNegative = Location(kDecoratorFile, 90);
constexpr int kSeekWriterNotKept = Location(kDecoratorFile, 91);
constexpr int kSeekWriterPastTotal = Location(kDecoratorFile, 92);
constexpr int kSeekReaderPastEnd = Location(kDecoratorFile, 93);
constexpr int kSeekOverflow = Location(kDecoratorFile, 94);

constexpr int64_t kBlock = CEosStreamDecorator::kBlockSize;

} // namespace

CEosStreamDecorator::CEosStreamDecorator(IEosStream** inner) : m_inner(TakeInnerStream(inner))
{
    if (m_inner == nullptr)
        throw std::invalid_argument("CEosStreamDecorator -- Cannot Decorate Stream - Stream arguments error!");
}

CEosStreamDecorator::~CEosStreamDecorator()
{
    // The kind's destructor has closed the stream with its own codec; an
    // inner stream still open here only gets closed.
    if (m_inner != nullptr && m_inner->IsOpen())
        m_inner->Close();
    // The derived part is already destroyed at this point, so only this class's own reset can run.
    CEosStreamDecorator::ResetCodec();
    ReleaseStream(&m_inner);
}

bool CEosStreamDecorator::IsReader() { return GetAccess() == kEosAccessRead; }

bool CEosStreamDecorator::IsWriter() { return GetAccess() == kEosAccessWrite; }

void CEosStreamDecorator::ResetCodec()
{
    // The block pointers may point into the kept blocks, so they are nulled together with freeing
    // them. Clearing m_decodeFailure and m_inputExhausted lets a reader decode again after a
    // failure or the end.
    m_keptBlocks.clear();
    m_blockStart = m_current = m_capacityEnd = m_validEnd = nullptr;
    m_singleBlock = m_inputExhausted = m_pending = false;
    m_position = 0;
    m_total = 0;
    m_decodeFailure = 0;
}

int CEosStreamDecorator::Open(int mode)
{
    int result;
    if (!BeginOpen(mode, &result))
        return result;
    result = m_inner->Open(mode);
    if (result != kOk) {
        Close();
        return Propagate(result, kOpenInnerFailed);
    }
    // IsReader and IsWriter ask the inner stream for its access, so it has to match the mode
    // before anything is read or written.
    result = m_inner->SetAccess(AccessFromOpenMode(mode));
    if (result != kOk) {
        Close();
        return Propagate(result, kOpenInnerAccessFailed);
    }
    ResetCodec();
    return kOk;
}

int CEosStreamDecorator::Close()
{
    int result = kOk;
    if (m_inner != nullptr && m_inner->IsOpen()) {
        // The flush needs the inner stream still open. Its failure does not stop the closing, and
        // its code is returned unless closing fails too, in which case the closing code wins.
        const int flushed = IsWriter() ? Flush() : kOk;
        const int closed = m_inner->Close();
        result = closed != kOk ? closed : flushed;
    }
    ResetCodec();
    return result;
}

bool CEosStreamDecorator::IsOpen() { return m_inner != nullptr && m_inner->IsOpen(); }

int CEosStreamDecorator::Clear()
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (!IsWriter())
        return kClearNotWriter;
    // Drops written bytes that are still pending without encoding them.
    ResetCodec();
    return Propagate(m_inner->Clear(), kClearInnerFailed);
}

int CEosStreamDecorator::Rewind()
{
    // The inner stream moves first: if that fails, the decoded block and the position are left as
    // they were.
    int result = m_inner->SeekToBegin();
    if (result != kOk)
        return Propagate(result, kRewindInnerFailed);
    ResetCodec();
    return kOk;
}

int CEosStreamDecorator::SeekToBegin()
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (IsReader()) {
        // When the whole decoded stream lies in the one block held, going back only moves the
        // pointer and nothing is decoded again. After a decoding failure the slower path is taken,
        // which clears the failure and starts over.
        if (m_inputExhausted && m_singleBlock && m_blockStart != nullptr && m_decodeFailure == kOk) {
            m_position = 0;
            m_current = m_blockStart;
            return kOk;
        }
        return Rewind();
    }
    // Bytes already written can be gone back to only while their plain form is kept. m_total stays
    // as it is, so later writes replace bytes in place and do not shorten the data.
    if (m_total > 0) {
        if (!KeepsDecodedData())
            return kNotSupported;
        SelectKeptBlock(0, 0);
        return kOk;
    }
    return Rewind();
}

void CEosStreamDecorator::Discard()
{
    Close();
    IEosStream* inner = m_inner;
    // Nulled before the delete, so the destructor neither closes nor releases an inner stream that
    // has already been discarded.
    m_inner = nullptr;
    if (inner != nullptr)
        inner->Discard();
    delete this;
}

// A reader's size is known once everything was decoded; a damaged input
// never reports the size of the part that could be decoded.
int64_t CEosStreamDecorator::GetSize()
{
    if (!IsOpen())
        return -1;
    if (IsWriter() || (m_inputExhausted && m_decodeFailure == kOk))
        return m_total;
    return -1;
}

bool CEosStreamDecorator::IsEOF()
{
    if (!IsOpen())
        return true;
    if (IsWriter())
        return m_position >= m_total;
    if (m_current != nullptr && m_current < m_validEnd)
        return false;
    // For a reader the end shows only after a decode has found it: a freshly opened stream answers
    // false even when it holds no data.
    return m_inputExhausted;
}

int CEosStreamDecorator::MakeDataAvailable(bool* available)
{
    *available = false;
    if (m_current != nullptr && m_current < m_validEnd) {
        *available = true;
        return kOk;
    }
    // A failure is kept and answered again on later calls; the codec is not called after it has
    // failed or ended.
    if (m_inputExhausted)
        return m_decodeFailure;
    int result = DecodeBlock();
    if (result != kOk) {
        m_decodeFailure = Propagate(result, kDecodeFailed);
        m_inputExhausted = true;
    }
    // Bytes decoded before a failure come first. If DecodeBlock leaves 500 bytes and an error,
    // this call answers kOk, and the stored failure is answered once those 500 are used up. kOk
    // with *available false means the end.
    if (m_current != nullptr && m_current < m_validEnd) {
        *available = true;
        return kOk;
    }
    return m_decodeFailure;
}

int CEosStreamDecorator::DecodeDirect(unsigned char*, int64_t, int64_t* produced)
{
    *produced = 0;
    // Makes Read fall back on decoding through the block; a codec that can fill the caller's
    // buffer overrides this.
    return kNotSupported;
}

int CEosStreamDecorator::PeekByte(int* byte)
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (!IsReader())
        return kStreamNotReadable;
    if (byte == nullptr)
        return kInvalidArgument;
    *byte = -1;
    // At the end of the data the byte stays -1 and the status is kOk.
    bool available = false;
    int result = MakeDataAvailable(&available);
    if (result != kOk)
        return result;
    if (available)
        *byte = *m_current;
    return kOk;
}

// A decoding failure ends the read with its status after the bytes decoded
// before it; the read count tells how many there were.
int CEosStreamDecorator::Read(void* buffer, int64_t count, int64_t* read)
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (!IsReader())
        return kStreamNotReadable;
    if (buffer == nullptr)
        return kInvalidArgument;
    if (count < 0)
        return kReadBadCount;
    if (read != nullptr)
        *read = 0;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int64_t delivered = 0;
    int result = kOk;
    while (delivered < count) {
        const bool blockUsedUp = m_current == nullptr || m_current >= m_validEnd;
        // Decoding straight into the caller's buffer saves a copy, but is tried only when the
        // block is used up, since its unread bytes come first in the stream, and when at least
        // kBlockSize bytes are still wanted.
        if (blockUsedUp && !m_inputExhausted && count - delivered >= kBlockSize) {
            int64_t produced = 0;
            const int direct = DecodeDirect(out + delivered, count - delivered, &produced);
            if (direct != kNotSupported) {
                if (produced < 0 || produced > count - delivered) {
                    result = kDecodeFailed;
                    break;
                }
                // Counted before the status is looked at, so bytes made ahead of a failure are
                // still delivered.
                m_position += produced;
                delivered += produced;
                if (direct != kOk) {
                    m_decodeFailure = Propagate(direct, kDecodeFailed);
                    m_inputExhausted = true;
                    result = m_decodeFailure;
                    break;
                }
                // With no bytes and no end reported, the loop would try the same call forever;
                // going on to the block path below ensures progress or a stop.
                if (produced > 0 || m_inputExhausted)
                    continue;
            }
        }
        bool available = false;
        result = MakeDataAvailable(&available);
        // The end of the data stops the loop with kOk, so a short count is the only sign of it.
        if (result != kOk || !available)
            break;
        int64_t n = m_validEnd - m_current;
        if (n > count - delivered)
            n = count - delivered;
        std::memcpy(out + delivered, m_current, static_cast<size_t>(n));
        m_current += n;
        m_position += n;
        delivered += n;
    }
    if (read != nullptr)
        *read = delivered;
    return result;
}

void CEosStreamDecorator::SelectKeptBlock(size_t index, int64_t offsetInBlock)
{
    unsigned char* block = m_keptBlocks[index].get();
    m_blockStart = block;
    m_capacityEnd = block + kBlock;
    m_current = block + offsetInBlock;
    const int64_t blockPosition = static_cast<int64_t>(index) * kBlock;
    // The valid part follows from m_total. With two full blocks and 10 bytes more, block 1 is
    // valid up to its capacity and block 2 for 10 bytes; a block just added at the end of the data
    // has none.
    const int64_t validBytes = m_total - blockPosition;
    m_validEnd = validBytes >= kBlock ? m_capacityEnd : block + (validBytes > 0 ? validBytes : 0);
    m_position = blockPosition + offsetInBlock;
}

int CEosStreamDecorator::NextKeptBlock()
{
    // Called when the current block is full, so m_position lies on a block boundary: after filling
    // block 0 it equals kBlock and the index is 1. A block that exists, as after a seek back, is
    // reused and overwritten; otherwise one is added.
    const int64_t index = m_position / kBlock;
    const int64_t count = static_cast<int64_t>(m_keptBlocks.size());
    if (index > count)
        return kKeptBlockPastList;
    if (index < count) {
        SelectKeptBlock(static_cast<size_t>(index), 0);
        return kOk;
    }
    // A block is added only right behind the last one, so the kept blocks cover the data without a
    // gap and index times kBlock stays the position of each.
    if (count == 0 || m_blockStart != m_keptBlocks.back().get())
        return kKeptBlockNotLast;
    try {
        m_keptBlocks.emplace_back(new unsigned char[kBlock]());
    } catch (...) {
        return kOutOfMemory;
    }
    SelectKeptBlock(static_cast<size_t>(index), 0);
    return kOk;
}

int CEosStreamDecorator::Write(const void* data, int64_t length)
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (IsReader())
        return kStreamNotWritable;
    if (data == nullptr || length < 0)
        return kWriteBadArgument;
    if (length == 0)
        return kOk;
    int64_t end;
    // Only the check matters here: a write that would carry the position past the 64-bit limit is
    // refused before any byte is copied.
    if (!AddStreamOffset(m_position, length, &end))
        return kWriteBadArgument;
    // Bytes counted in m_total with none pending have gone out as the final block. A codec that
    // works block by block cannot add to that, while one that encodes the whole stream can encode
    // it anew.
    if (!m_pending && m_total > 0 && !EncodesWholeStream())
        return kWriteAfterFinal;

    // The first block is allocated on the first write, so a stream that is opened and never
    // written needs none.
    if (m_blockStart == nullptr) {
        ResetCodec();
        try {
            m_keptBlocks.emplace_back(new unsigned char[kBlock]());
        } catch (...) {
            return kOutOfMemory;
        }
        SelectKeptBlock(0, 0);
    }

    const unsigned char* in = static_cast<const unsigned char*>(data);
    int64_t written = 0;
    while (written < length) {
        // A full block is passed on only when more bytes follow it. Writing exactly kBlock bytes
        // leaves the block pending, so that Flush can encode it as the final one.
        if (m_current == m_capacityEnd) {
            int result = EncodesWholeStream() ? NextKeptBlock() : EncodeBlock(false);
            if (result != kOk)
                return Propagate(result, kWriteEncodeFailed);
            // The encoder has to leave a block with room in it. A pointer outside the block would
            // make the copy below write elsewhere, and one at the capacity end would copy nothing
            // and loop forever.
            if (m_blockStart == nullptr || m_current < m_blockStart || m_current >= m_capacityEnd ||
                m_validEnd < m_current || m_validEnd > m_capacityEnd)
                return kWriteBlockInconsistent;
        }
        int64_t n = m_capacityEnd - m_current;
        if (n > length - written)
            n = length - written;
        std::memcpy(m_current, in + written, static_cast<size_t>(n));
        m_current += n;
        m_position += n;
        written += n;
        // Both ends only grow. With 1000 bytes written, going back to 200 and writing 50 moves the
        // position to 250 and leaves the total at 1000.
        if (m_current > m_validEnd)
            m_validEnd = m_current;
        if (m_position > m_total)
            m_total = m_position;
        m_pending = true;
    }
    return kOk;
}

int CEosStreamDecorator::Flush()
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (!IsWriter())
        return kStreamNotWritable;
    // Without pending bytes only the inner stream is flushed, so a repeated Flush adds no second
    // final block once the encoder has cleared m_pending.
    if (m_pending) {
        int result = EncodeBlock(true);
        if (result != kOk)
            return Propagate(result, kFlushEncodeFailed);
    }
    return Propagate(m_inner->Flush(), kFlushInnerFailed);
}

int64_t CEosStreamDecorator::Tell() { return IsOpen() ? m_position : -1; }

int CEosStreamDecorator::SeekWriter(int64_t target)
{
    if (!KeepsDecodedData())
        return kSeekWriterNotKept;
    if (target > m_total)
        return kSeekWriterPastTotal;
    // Before the first write there is no block to select, and the start is the only valid target.
    if (m_keptBlocks.empty())
        return target == 0 ? kOk : kSeekWriterPastTotal;
    size_t index = static_cast<size_t>(target / kBlock);
    int64_t offset = target % kBlock;
    // The end of data that fills its last block lies at that block's end.
    if (index == m_keptBlocks.size() && offset == 0 && index > 0) {
        // With two full blocks and the target at 2 * kBlock, index 2 and offset 0 become index 1
        // and offset kBlock. The next write then finds the block full and adds another.
        --index;
        offset = kBlock;
    }
    if (index >= m_keptBlocks.size())
        return kSeekWriterPastTotal;
    SelectKeptBlock(index, offset);
    return kOk;
}

int CEosStreamDecorator::SeekReader(int64_t target)
{
    // Decoding runs forward only, so a target behind the position means starting over from the
    // first byte, at the cost of decoding everything before it again.
    if (target < m_position) {
        int result = Rewind();
        if (result != kOk)
            return result;
    }
    for (;;) {
        if (target == m_position)
            return kOk;
        const int64_t unread = m_current != nullptr ? m_validEnd - m_current : 0;
        if (target - m_position <= unread) {
            m_current += target - m_position;
            m_position = target;
            return kOk;
        }
        // Drops the rest of the block, because MakeDataAvailable decodes only when nothing is
        // unread. From position 100 with 50 unread bytes and target 400, the position becomes 150
        // and the next block is decoded.
        m_current += unread;
        m_position += unread;
        bool available = false;
        int result = MakeDataAvailable(&available);
        if (result != kOk)
            return result;
        // Seeking exactly to the end succeeds above; a target beyond it fails here and leaves the
        // position at the end.
        if (!available)
            return kSeekReaderPastEnd;
    }
}

int CEosStreamDecorator::Seek(int64_t offset, int origin)
{
    if (!IsOpen())
        return kStreamNotOpen;
    int64_t from;
    switch (origin) {
    case kEosSeekBegin:
        from = 0;
        break;
    case kEosSeekCurrent:
        from = m_position;
        break;
    case kEosSeekEnd:
        // A reader does not know its total until everything is decoded, so seeking from the end is
        // refused for it at any time.
        if (!IsWriter())
            return kUnsupportedAlgorithm;
        from = m_total;
        break;
    default:
        return kInvalidArgument;
    }
    int64_t target;
    if (!AddStreamOffset(from, offset, &target))
        return kSeekOverflow;
    if (target == m_position)
        return kOk;
    if (m_blockStart != nullptr) {
        // A target within the valid bytes needs only a pointer move, even backwards and even for a
        // writer that keeps no older data. At position 5120, 120 bytes into the block, the block
        // starts at 5000; with 300 valid bytes, targets 5000 to 5300 are served here.
        const int64_t blockPosition = m_position - (m_current - m_blockStart);
        if (target >= blockPosition && target - blockPosition <= m_validEnd - m_blockStart) {
            m_current = m_blockStart + (target - blockPosition);
            m_position = target;
            return kOk;
        }
    }
    if (target < 0)
        return kSeekNegative;
    return IsWriter() ? SeekWriter(target) : SeekReader(target);
}

int CEosStreamDecorator::SetSize(int64_t)
{
    if (!IsOpen())
        return kStreamNotOpen;
    if (IsReader())
        return kStreamNotWritable;
    return kNotSupported;
}

bool CEosStreamDecorator::IsRandomAccess() { return false; }

int CEosStreamDecorator::SkipByte() { return Seek(1, kEosSeekCurrent); }

// Discard nulls m_inner before the destructors run; without an inner stream the access reads as
// read-only, so nothing is taken for a writer.
int CEosStreamDecorator::GetAccess() { return m_inner != nullptr ? m_inner->GetAccess() : kEosAccessRead; }

int CEosStreamDecorator::SetAccess(int access)
{
    // Combined access is refused, since the one block and position serve either reading or
    // writing.
    if (access != kEosAccessRead && access != kEosAccessWrite)
        return kFailed;
    return m_inner->SetAccess(access);
}

bool CEosStreamDecorator::IsValidAccess(int access) { return access == kEosAccessRead || access == kEosAccessWrite; }
