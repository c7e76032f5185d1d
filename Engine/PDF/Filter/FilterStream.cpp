/*
 * Runs one codec over a source stream and serves its output to readers block by block. A reset
 * resets the source, then StartCodec makes the codec, connects it to Pull and gives it its record.
 * Readers take bytes between m_cursor and m_end; when these meet, FillBuffer asks the codec for
 * another block, and the codec in turn pulls encoded bytes from the source. A null m_codec is the
 * shared sign that no more blocks come, whether decoding finished, failed or never started.
 */
#include "Engine/PDF/Filter/FilterStream.h"

#include <cstring>
#include <new>

#include "Engine/Filter/CodecFactory.h"

namespace {

// A codec that keeps promising more output without producing any is asked
// this often before the stage gives up on it: a damaged codec state must
// not spin a reader forever.
constexpr int kMaxEmptyDecodes = 4096;

} // namespace

CDPKFilterStream::CDPKFilterStream(CDPKByteStream* source) : m_source(source)
{
    if (m_source != nullptr)
        m_source->AddRef();
}

CDPKFilterStream::~CDPKFilterStream()
{
    // The codec goes before the source, since its read callback reaches the source through this
    // stage.
    ReleaseCodec();
    if (m_source != nullptr)
        m_source->Release();
}

void CDPKFilterStream::SetCryptFilter(CDPKCryptFilter*, int, int) {}

void CDPKFilterStream::ReleaseCodec()
{
    if (m_codec != nullptr)
        ReleaseDecoder(m_codec);
}

bool CDPKFilterStream::PrepareBuffer(int32_t capacity)
{
    if (capacity < 0)
        capacity = 0;
    if (!m_buffer || m_bufferSize != capacity) {
        m_buffer.reset(new (std::nothrow) uint8_t[size_t(capacity) + 1]);
        m_bufferSize = m_buffer ? capacity : 0;
    }
    m_start = m_end = m_cursor = m_buffer.get();
    return m_buffer != nullptr;
}

// length must not exceed m_bufferSize; it is not checked here, so FillBuffer clamps it first.
void CDPKFilterStream::SetBlock(int32_t length)
{
    m_start = m_cursor = m_buffer.get();
    m_end = m_start + length;
}

void CDPKFilterStream::Reset()
{
    if (m_source != nullptr) {
        m_source->Reset();
        if (m_source->GetStreamType() == kDPKStreamWindow && m_source->GetLength() < 1) {
            // An empty body: nothing to decode, and nothing left of an
            // earlier pass either.
            ReleaseCodec();
            m_finished = false;
            m_start = m_end = m_cursor = m_buffer.get();
            return;
        }
    }
    StartCodec(false);
}

void CDPKFilterStream::ResetSmall()
{
    if (m_source != nullptr)
        m_source->ResetSmall();
    StartCodec(true);
}

void CDPKFilterStream::StartCodec(bool small)
{
    ReleaseCodec();
    m_finished = false;
    // PrepareBuffer stands first so that the old block is emptied even when there is no source.
    if (!PrepareBuffer(kCapacity) || m_source == nullptr)
        return;
    m_codec = CreateDecoder(GetCodecId());
    if (m_codec == nullptr)
        return;
    try {
        // The context is this as a CDPKFilterStream pointer, the very type Pull casts it back to;
        // a stage with a second base class depends on that match.
        if (m_codec->SetInput(reinterpret_cast<intptr_t>(this), small ? ReadSmallCallback : ReadCallback) == 0) {
            ReleaseCodec();
            return;
        }
        if (m_codec->SetParameters(PrepareCodecRecord()) == -1)
            ReleaseCodec();
    } catch (...) {
        ReleaseCodec();
    }
}

int CDPKFilterStream::ReadCallback(intptr_t context, unsigned char* buffer, unsigned int capacity,
                                   unsigned int* delivered)
{
    return Pull(context, buffer, capacity, delivered, false);
}

int CDPKFilterStream::ReadSmallCallback(intptr_t context, unsigned char* buffer, unsigned int capacity,
                                        unsigned int* delivered)
{
    return Pull(context, buffer, capacity, delivered, true);
}

int CDPKFilterStream::Pull(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered,
                           bool small)
{
    if (delivered != nullptr)
        *delivered = 0;
    auto* stage = reinterpret_cast<CDPKFilterStream*>(context);
    if (stage == nullptr || stage->m_source == nullptr || buffer == nullptr || delivered == nullptr)
        return 0;
    // The codec counts in unsigned, the source in int32_t, so the request is capped here and the
    // answer is forced into 0 to want below.
    int32_t want = capacity > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(capacity);
    int32_t got = 0;
    if (small)
        stage->m_source->ReadSmall(buffer, want, &got);
    else
        stage->m_source->Read(buffer, want, &got);
    *delivered = got < 0 ? 0 : unsigned(got > want ? want : got);
    // The codec learns that no more input comes as soon as the source says
    // so, not only from an empty read.
    return stage->m_source->AtEnd() ? 0 : 1;
}

bool CDPKFilterStream::FillBuffer()
{
    if (m_codec == nullptr || !m_buffer)
        return false;
    for (int attempt = 0; attempt < kMaxEmptyDecodes; ++attempt) {
        // length goes in as the room in the buffer and comes back as the number of bytes decoded.
        unsigned int length = unsigned(m_bufferSize);
        int result;
        try {
            result = m_codec->Decode(m_buffer.get(), length);
        } catch (...) {
            result = -1;
        }
        if (result == -1) {
            // Nothing more comes from a codec that failed.
            ReleaseCodec();
            return false;
        }
        if (length > unsigned(m_bufferSize))
            length = unsigned(m_bufferSize);
        if (length > 0)
            SetBlock(int32_t(length));
        // The final block may still carry data. If 100000 bytes come in full blocks, the first
        // call yields 65536 and the second 34464 with result 0: that call still returns true, and
        // the next one finds no codec.
        if (result == 0) {
            ReleaseCodec();
            m_finished = true;
            return length > 0;
        }
        if (length > 0)
            return true;
    }
    ReleaseCodec();
    return false;
}

// With an empty block and full blocks to come, n of 70000 copies 65536 bytes, refills, then copies
// 4464. A successful refill holds at least one byte, so each round moves forward.
int32_t CDPKFilterStream::CopyDecoded(uint8_t* out, int32_t n)
{
    int32_t copied = 0;
    while (copied < n) {
        if (m_cursor >= m_end && !FillBuffer())
            break;
        int64_t available = m_end - m_cursor;
        int32_t piece = int32_t(available < n - copied ? available : n - copied);
        std::memcpy(out + copied, m_cursor, size_t(piece));
        m_cursor += piece;
        copied += piece;
    }
    return copied;
}

int CDPKFilterStream::Read(void* buffer, int32_t n, int32_t* count)
{
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || n < 1)
        return 0;
    int32_t copied = CopyDecoded(static_cast<uint8_t*>(buffer), n);
    if (count != nullptr)
        *count = copied;
    return copied == n ? 1 : 0;
}

// Only the source is restored; the codec and the decoded block stay as they are.
void CDPKFilterStream::Restore()
{
    if (m_source != nullptr)
        m_source->Restore();
}

int CDPKFilterStream::PeekByte()
{
    if (m_cursor < m_end || FillBuffer())
        return *m_cursor;
    return -1;
}

// Never decodes: on a used-up block it does nothing, so a caller peeks first to have the block
// filled.
void CDPKFilterStream::SkipByte()
{
    if (m_cursor < m_end)
        ++m_cursor;
}

int32_t CDPKFilterStream::Tell() { return m_source != nullptr ? m_source->Tell() : 0; }

// Earlier blocks are gone and cannot be reached again. Steps forward may decode new blocks, and a
// later Seek then counts from the newest one. Stops quietly at the end of the data.
void CDPKFilterStream::Seek(int32_t position)
{
    m_cursor = m_start;
    for (int32_t i = 0; i < position; ++i) {
        if (NextByte() < 0)
            break;
    }
}

// False is no promise of another byte: a codec still running may yet end without output.
bool CDPKFilterStream::AtEnd() { return m_cursor >= m_end && m_codec == nullptr && !HasPendingData(); }

CDPKByteStream* CDPKFilterStream::GetBaseStream() { return m_source != nullptr ? m_source->GetBaseStream() : nullptr; }
