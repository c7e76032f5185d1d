/*
 * Shows a fixed byte range of an inner stream as a read-only stream by translating positions: the
 * range starts at m_offset in the inner stream and runs for m_length bytes. No position is stored
 * here; Tell, IsEOF, PeekByte and Read ask the inner stream where it stands, so Open has to place
 * it at m_offset first. Reads are cut at the end of the range, and operations that would change
 * the data are refused.
 */
#include "Engine/Base/Stream/ReadOnlySubStream.h"

#include <new>
#include <stdexcept>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamPosition.h"

using namespace EngineResult;

namespace {

constexpr int kSubStreamFile = EngineResult::LocationFile::kReadOnlySubStream;
constexpr int kOpenInnerWritable = Location(kSubStreamFile, 10);
constexpr int kOpenRewindFailed = Location(kSubStreamFile, 11);
constexpr int kSubStreamSeekOutOfRange = Location(kSubStreamFile, 30);
constexpr int kSeekInnerFailed = Location(kSubStreamFile, 31);
constexpr int kReadInnerFailed = Location(kSubStreamFile, 40);
constexpr int kPeekInnerFailed = Location(kSubStreamFile, 41);

} // namespace

CEosReadOnlySubStream::CEosReadOnlySubStream(IEosStream** inner, int64_t offset, int64_t length)
    : m_inner(TakeInnerStream(inner)), m_offset(offset), m_length(length)
{
    int64_t end;
    // Throwing from a constructor skips the destructor, so the inner stream already taken has to
    // be released here.
    if (m_inner == nullptr || offset < 0 || length < 0 || !AddStreamOffset(offset, length, &end)) {
        ReleaseStream(&m_inner);
        throw std::invalid_argument("CEosReadOnlySubStream -- Cannot Decorate Stream -- Invalid argument!");
    }
}

CEosReadOnlySubStream::~CEosReadOnlySubStream()
{
    if (m_open && m_inner != nullptr)
        m_inner->Close();
    ReleaseStream(&m_inner);
}

int CEosReadOnlySubStream::Open(int mode)
{
    int result;
    if (!BeginOpen(mode, &result))
        return result;
    result = m_inner->Open(mode);
    if (result != kOk)
        return result;
    // Set before the checks below, because Close does nothing while m_open is false and the inner
    // stream would stay open after a refusal.
    m_open = true;
    if (m_inner->GetAccess() > kEosAccessRead) {
        Close();
        return kOpenInnerWritable;
    }
    result = m_inner->Seek(m_offset, kEosSeekBegin);
    if (result != kOk) {
        Close();
        return Propagate(result, kOpenRewindFailed);
    }
    return kOk;
}

int CEosReadOnlySubStream::Close()
{
    if (!m_open)
        return kOk;
    m_open = false;
    return m_inner->Close();
}

bool CEosReadOnlySubStream::IsOpen() { return m_open; }

int CEosReadOnlySubStream::Clear() { return kUnsupportedAlgorithm; }

void CEosReadOnlySubStream::Discard() { delete this; }

int64_t CEosReadOnlySubStream::GetSize() { return m_length; }

bool CEosReadOnlySubStream::IsEOF()
{
    if (!m_open)
        return true;
    // With offset 100 and length 50, inner position 149 is the last one inside; 150 gives 50 >=
    // 50, the end.
    const int64_t position = m_inner->Tell();
    if (position < m_offset || position - m_offset >= m_length)
        return true;
    return m_inner->IsEOF();
}

int CEosReadOnlySubStream::GetType() { return kEosStreamSubStream; }

int CEosReadOnlySubStream::PeekByte(int* byte)
{
    if (!m_open)
        return kStreamNotOpen;
    if (byte == nullptr)
        return kInvalidArgument;
    const int64_t position = m_inner->Tell();
    // Outside the range the answer is -1 with kOk, so a byte that follows the range in the inner
    // stream is not shown.
    if (position < m_offset || position - m_offset >= m_length) {
        *byte = -1;
        return kOk;
    }
    return Propagate(m_inner->PeekByte(byte), kPeekInnerFailed);
}

int CEosReadOnlySubStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (!m_open)
        return kStreamNotOpen;
    if (buffer == nullptr || count < 0)
        return kInvalidArgument;
    if (read != nullptr)
        *read = 0;
    const int64_t position = m_inner->Tell();
    if (position < m_offset)
        return kOk;
    // With offset 100, length 50 and the inner stream at 140, left is 10, so a request for 30
    // bytes asks for 10. At or past the end left is zero or negative, and the read answers kOk
    // with no bytes.
    const int64_t left = m_length - (position - m_offset);
    const int64_t n = count < left ? count : left;
    if (n <= 0)
        return kOk;
    int64_t got = 0;
    int result = m_inner->Read(buffer, n, &got);
    // Passed on even when the inner read failed, so the caller still gets the count it reported.
    if (read != nullptr)
        *read = got;
    return Propagate(result, kReadInnerFailed);
}

int CEosReadOnlySubStream::Write(const void*, int64_t) { return kUnsupportedAlgorithm; }

int CEosReadOnlySubStream::Flush() { return kUnsupportedAlgorithm; }

int64_t CEosReadOnlySubStream::Tell()
{
    if (!m_open)
        return -1;
    const int64_t position = m_inner->Tell() - m_offset;
    return position < m_length ? position : m_length;
}

int CEosReadOnlySubStream::Seek(int64_t offset, int origin)
{
    if (!m_open)
        return kStreamNotOpen;
    // The constructor made sure that offset + length fits.
    int64_t target;
    // The start, the current position and the end are all given as inner positions, so the target
    // can go straight to the inner Seek.
    const int result =
        SeekTarget(offset, origin, m_offset, m_inner->Tell(), m_offset + m_length, kSubStreamSeekOutOfRange, &target);
    if (result != kOk)
        return result;
    return Propagate(m_inner->Seek(target, kEosSeekBegin), kSeekInnerFailed);
}

int CEosReadOnlySubStream::SetSize(int64_t) { return kUnsupportedAlgorithm; }

bool CEosReadOnlySubStream::IsRandomAccess() { return m_inner != nullptr && m_inner->IsRandomAccess(); }

IEosStream* CEosReadOnlySubStream::Clone()
{
    // A derived class that reports another type gets null instead of a copy without its derived
    // part.
    if (GetType() != kEosStreamSubStream)
        return nullptr;
    return CloneOverInner(m_inner,
                          [this](IEosStream** inner) { return new CEosReadOnlySubStream(inner, m_offset, m_length); });
}

int CEosReadOnlySubStream::GetAccess() { return kEosAccessRead; }

int CEosReadOnlySubStream::SetAccess(int access)
{
    if (access != kEosAccessRead)
        return kFailed;
    return m_inner->SetAccess(access);
}

bool CEosReadOnlySubStream::IsValidAccess(int access) { return access == kEosAccessRead; }
