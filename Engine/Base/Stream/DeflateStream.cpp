#include "Engine/Base/Stream/DeflateStream.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"

using namespace EngineResult;

namespace {

constexpr int kDeflateFile = EngineResult::LocationFile::kDeflateStream;
constexpr int kDecodeNotStarted = Location(kDeflateFile, 10);
constexpr int kDecodeInitFailed = Location(kDeflateFile, 11);
constexpr int kDecodeNoOutputBuffer = Location(kDeflateFile, 12);
constexpr int kDecodeInnerReadFailed = Location(kDeflateFile, 13);
constexpr int kEncodeInitFailed = Location(kDeflateFile, 20);
constexpr int kEncodeInnerWriteFailed = Location(kDeflateFile, 21);

constexpr int kRawWindowBits = -15;
constexpr int kZlibWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr int kLevel = 9;
constexpr unsigned kDeflateBlock = static_cast<unsigned>(CEosStreamDecorator::kBlockSize);
constexpr uInt kMaxInflateOut = 1u << 30; // zlib counts output room in 32 bits
constexpr int64_t kFirstStep = 8192;      // the first block's first step
static_assert(CEosStreamDecorator::kBlockSize == CStreamBufferCache::kBufferSize);

} // namespace

CEosDeflateStream::CEosDeflateStream(IEosStream** inner, bool raw) : CEosStreamDecorator(inner), m_raw(raw) {}

CEosDeflateStream::~CEosDeflateStream()
{
    Close();
    EndInflate();
    EndDeflate();
}

int CEosDeflateStream::GetType() { return kEosStreamDeflate; }

IEosStream* CEosDeflateStream::Clone()
{
    if (GetType() != kEosStreamDeflate)
        return nullptr;
    return CloneOverInner(m_inner, [this](IEosStream** inner) {
        auto* copy = new CEosDeflateStream(inner, m_raw);
        copy->m_outputLimit = m_outputLimit;
        copy->m_bufferCache = m_bufferCache;
        return copy;
    });
}

bool CEosDeflateStream::KeepsDecodedData() { return false; }

bool CEosDeflateStream::EncodesWholeStream() { return false; }

void CEosDeflateStream::EndInflate()
{
    if (m_inflateActive) {
        inflateEnd(&m_inflate);
        m_inflateActive = false;
    }
    m_inflate = z_stream{};
    GiveStreamBuffer(m_bufferCache.get(), m_arena);
    m_arenaUsed = 0;
}

voidpf CEosDeflateStream::ArenaAlloc(voidpf opaque, uInt items, uInt size)
{
    auto* self = static_cast<CEosDeflateStream*>(opaque);
    const uint64_t bytes = (uint64_t{items} * size + 15) & ~uint64_t{15};
    if (self->m_arena && bytes <= kDeflateBlock - self->m_arenaUsed) {
        void* place = self->m_arena.get() + self->m_arenaUsed;
        self->m_arenaUsed += static_cast<size_t>(bytes);
        return place;
    }
    return std::malloc(static_cast<size_t>(uint64_t{items} * size));
}

void CEosDeflateStream::ArenaFree(voidpf opaque, voidpf address)
{
    auto* self = static_cast<CEosDeflateStream*>(opaque);
    const auto* place = static_cast<const unsigned char*>(address);
    const unsigned char* arena = self->m_arena.get();
    if (arena != nullptr && place >= arena && place < arena + kDeflateBlock)
        return; // the arena goes back whole when inflating ends
    std::free(address);
}

void CEosDeflateStream::EndDeflate()
{
    if (m_deflateActive) {
        deflateEnd(&m_deflate);
        m_deflateActive = false;
    }
    m_deflate = z_stream{};
}

void CEosDeflateStream::ResetCodec()
{
    EndInflate();
    EndDeflate();
    GiveStreamBuffer(m_bufferCache.get(), m_input);
    GiveStreamBuffer(m_bufferCache.get(), m_output);
    m_innerAtEnd = false;
    m_sawInput = false;
    CEosStreamDecorator::ResetCodec();
}

int CEosDeflateStream::StartDecoding()
{
    m_input = TakeStreamBuffer(m_bufferCache.get());
    if (!m_input)
        return kOutOfMemory;
    m_position = 0;
    m_total = 0;
    m_inflate = z_stream{};
    if (m_bufferCache) {
        m_arena = TakeStreamBuffer(m_bufferCache.get());
        m_arenaUsed = 0;
        m_inflate.zalloc = ArenaAlloc;
        m_inflate.zfree = ArenaFree;
        m_inflate.opaque = this;
    }
    if (inflateInit2(&m_inflate, m_raw ? kRawWindowBits : kZlibWindowBits) != Z_OK) {
        EndInflate();
        GiveStreamBuffer(m_bufferCache.get(), m_input);
        return kDecodeInitFailed;
    }
    m_inflateActive = true;
    m_fillingFirst = true;
    m_firstStep = kFirstStep;
    // zlib sums the Adler-32 of the output a byte at a time, as long as the
    // inflating itself on text; the sum is kept here instead, sixty-four
    // bytes a step, and held against the trailer at the end.
    m_ownCheck = !m_raw && inflateValidate(&m_inflate, 0) == Z_OK;
    m_check = 1;
    m_consumedTail = 0;
    m_consumedTailSize = 0;
    m_inputSize = 0;
    m_innerAtEnd = m_inner->IsEOF();
    m_sawInput = false;
    return kOk;
}

void CEosDeflateStream::KeepConsumedTail()
{
    // The whole buffer was consumed: its last bytes may begin the trailer.
    const size_t keep = std::min<size_t>(m_inputSize, 4);
    for (size_t i = m_inputSize - keep; i < m_inputSize; ++i)
        m_consumedTail = (m_consumedTail << 8) | m_input[i];
    m_consumedTailSize = std::min<size_t>(m_consumedTailSize + keep, 4);
}

bool CEosDeflateStream::TrailerMatches() const
{
    // At the end zlib has consumed the four trailer bytes and no more: they
    // end just before its next input byte, in this buffer or partly in the
    // buffers before it.
    const size_t used = static_cast<size_t>(m_inflate.next_in - m_input.get());
    uint32_t trailer = used >= 4 ? 0 : m_consumedTail;
    if (used < 4 && m_consumedTailSize < 4 - used)
        return false;
    for (size_t i = used >= 4 ? used - 4 : 0; i < used; ++i)
        trailer = (trailer << 8) | m_input[i];
    return trailer == m_check;
}

int CEosDeflateStream::InflateInto(unsigned char* out, int64_t capacity, int64_t* produced, bool* ended)
{
    *produced = 0;
    *ended = false;
    if (!m_inflateActive)
        return kDecodeNotStarted;
    // Under a limit that this call can reach, decoding goes on into a
    // one-byte probe once the limit is met: only the end of the data may
    // follow there.
    const bool limited = m_outputLimit >= 0 && m_outputLimit - m_total <= capacity;
    if (limited)
        capacity = m_outputLimit > m_total ? m_outputLimit - m_total : 0;
    unsigned char probe = 0;
    while (*produced < capacity || limited) {
        if (m_inflate.avail_in == 0 && !m_innerAtEnd) {
            if (m_ownCheck && m_inputSize > 0)
                KeepConsumedTail();
            m_inputSize = 0;
            int64_t got = 0;
            if (m_inner->Read(m_input.get(), kDeflateBlock, &got) != kOk || got < 0 || got > kDeflateBlock)
                return kDecodeInnerReadFailed;
            m_inputSize = static_cast<size_t>(got);
            if (got == 0) {
                // An inner decorator can answer an empty read before it
                // reports its end; what was decoded so far is kept.
                m_innerAtEnd = true;
            } else {
                m_inflate.next_in = m_input.get();
                m_inflate.avail_in = static_cast<uInt>(got);
                m_sawInput = true;
                m_innerAtEnd = m_inner->IsEOF();
            }
        }
        if (m_inflate.avail_in == 0 && m_innerAtEnd && !m_sawInput) {
            // No compressed byte at all: an empty part, not a damaged one.
            *ended = true;
            return kOk;
        }
        const int64_t room = capacity - *produced;
        const bool probing = room == 0;
        unsigned char* const into = probing ? &probe : out + *produced;
        m_inflate.next_out = into;
        m_inflate.avail_out = probing ? 1 : room > kMaxInflateOut ? kMaxInflateOut : static_cast<uInt>(room);
        const uInt before = m_inflate.avail_out;
        const int z = inflate(&m_inflate, Z_SYNC_FLUSH);
        const uInt made = before - m_inflate.avail_out;
        if (probing && made != 0)
            return kStreamDecodeFailed; // more bytes than the limit allows
        if (m_ownCheck && made != 0)
            m_check = static_cast<uint32_t>(libdeflate_adler32(m_check, into, made));
        *produced += made;
        if (z == Z_STREAM_END) {
            // The bytes before a damaged trailer are delivered, as zlib's own
            // check delivers them.
            if (m_ownCheck && !TrailerMatches())
                return kStreamDecodeFailed;
            *ended = true;
            return kOk;
        }
        if (z != Z_OK)
            return kStreamDecodeFailed;
    }
    return kOk;
}

// Ends decoding after the last byte or a failure; whatever was decoded before
// a failure is still delivered.
int CEosDeflateStream::FinishDecoding(int result, bool ended)
{
    if (result != kOk || ended) {
        EndInflate();
        m_inputExhausted = true;
    }
    return result;
}

int CEosDeflateStream::DecodeBlock()
{
    if (m_inputExhausted)
        return kOk;
    const bool first = !m_input;
    if (first) {
        const int result = StartDecoding();
        if (result != kOk)
            return FinishDecoding(result, false);
    }
    if (!m_output) {
        m_output = TakeStreamBuffer(m_bufferCache.get());
        if (!m_output)
            return FinishDecoding(kDecodeNoOutputBuffer, false);
    }
    // The first block fills in growing steps, each read once the one before
    // is used up: a part's first bytes come after a small inflate (a parser
    // starts on them sooner), and a part that fits one block still rewinds
    // without decoding again.
    const bool extend = m_fillingFirst && m_blockStart == m_output.get() && m_validEnd < m_capacityEnd;
    if (!extend) {
        if (!first)
            m_fillingFirst = false;
        m_blockStart = m_current = m_validEnd = m_output.get();
        m_capacityEnd = m_blockStart + kDeflateBlock;
    }
    int64_t room = m_capacityEnd - m_validEnd;
    if (m_fillingFirst) {
        room = std::min<int64_t>(room, m_firstStep);
        m_firstStep *= 2;
    }
    int64_t produced = 0;
    bool ended = false;
    const int result = InflateInto(m_validEnd, room, &produced, &ended);
    m_validEnd += produced;
    m_total += produced;
    if (ended && result == kOk)
        m_singleBlock = m_fillingFirst;
    return FinishDecoding(result, ended);
}

int CEosDeflateStream::DecodeDirect(unsigned char* out, int64_t capacity, int64_t* produced)
{
    *produced = 0;
    if (m_inputExhausted)
        return kOk;
    if (!m_input) {
        const int result = StartDecoding();
        if (result != kOk)
            return FinishDecoding(result, false);
    }
    // The decoded bytes go to the caller only: the current block is empty.
    m_blockStart = m_current = m_validEnd = m_capacityEnd = nullptr;
    m_fillingFirst = false;
    bool ended = false;
    const int result = InflateInto(out, capacity, produced, &ended);
    m_total += *produced;
    return FinishDecoding(result, ended);
}

int CEosDeflateStream::EncodeBlock(bool final)
{
    if (!m_pending || m_total == 0 || m_blockStart == nullptr || m_validEnd == m_blockStart)
        return kOk;
    // All but the last byte when more data may follow, so that the final call
    // always has input to finish the compressed data with.
    size_t inputLength = static_cast<size_t>(m_validEnd - m_blockStart);
    if (!final)
        --inputLength;
    if (inputLength == 0)
        return kOk;

    if (!m_deflateActive) {
        m_deflate = z_stream{};
        const int z =
            m_raw ? deflateInit2(&m_deflate, kLevel, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY)
                  : deflateInit(&m_deflate, kLevel);
        if (z != Z_OK) {
            m_deflate = z_stream{};
            return kEncodeInitFailed;
        }
        m_deflateActive = true;
    }
    if (!m_output) {
        m_output = TakeStreamBuffer(m_bufferCache.get());
        if (!m_output)
            return kOutOfMemory;
    }

    m_deflate.next_in = m_blockStart;
    m_deflate.avail_in = static_cast<uInt>(inputLength);
    for (;;) {
        m_deflate.next_out = m_output.get();
        m_deflate.avail_out = kDeflateBlock;
        const int z = deflate(&m_deflate, final ? Z_FINISH : Z_SYNC_FLUSH);
        // A repeated flush with nothing left to emit reports no progress.
        if (z != Z_OK && z != Z_STREAM_END && !(z == Z_BUF_ERROR && m_deflate.avail_in == 0))
            return kStreamEncodeFailed;
        const int64_t produced = kDeflateBlock - m_deflate.avail_out;
        if (produced > 0) {
            const int result = m_inner->Write(m_output.get(), produced);
            if (result != kOk)
                return Propagate(result, kEncodeInnerWriteFailed);
        }
        if (z == Z_STREAM_END || m_deflate.avail_out != 0)
            break;
    }

    if (final) {
        m_current = m_validEnd = m_blockStart;
        m_pending = false;
    } else {
        m_blockStart[0] = m_validEnd[-1];
        m_current = m_validEnd = m_blockStart + 1;
    }
    return kOk;
}
