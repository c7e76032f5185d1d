/*
 * Translates calls between the caller's stream interface and the engine's, in both directions. The
 * two tell success differently: the caller's side answers nonzero from Open and a position or
 * count elsewhere, negative on failure, while the engine's side answers a result code and hands
 * counts out through a pointer. The methods that forward a call check for a missing stream, make
 * the call and translate its answer. Neither adapter keeps a position or a buffer, so the wrapped
 * stream's own position is the one that counts.
 */
#include "Engine/VELM/Binding/StreamAdapters.h"

#include <new>

namespace {

using EngineResult::Location;
// The codes below join this file value with a place number of their own, so a result tells which
// check or call failed.
constexpr int kStreamAdaptersFile = EngineResult::LocationFile::kShared;

// Places of the caller-stream adapter in the shared file.
constexpr int kClearNoStream = Location(kStreamAdaptersFile, 38);
constexpr int kClearReadOnly = Location(kStreamAdaptersFile, 39);
constexpr int kClearSeek = Location(kStreamAdaptersFile, 41);
constexpr int kClearFlush = Location(kStreamAdaptersFile, 42);
constexpr int kOpenNoStream = Location(kStreamAdaptersFile, 50);
constexpr int kOpenRefused = Location(kStreamAdaptersFile, 54);
constexpr int kRewindNoStream = Location(kStreamAdaptersFile, 68);
constexpr int kReadByteNoStream = Location(kStreamAdaptersFile, 109);
constexpr int kReadNoStream = Location(kStreamAdaptersFile, 128);
constexpr int kStreamAdaptersReadFailed = Location(kStreamAdaptersFile, 132);
constexpr int kWriteNoStream = Location(kStreamAdaptersFile, 144);
constexpr int kWriteReadOnly = Location(kStreamAdaptersFile, 145);
constexpr int kWriteFailed = Location(kStreamAdaptersFile, 147);
constexpr int kFlushNoStream = Location(kStreamAdaptersFile, 155);
constexpr int kFlushReadOnly = Location(kStreamAdaptersFile, 156);
constexpr int kStreamAdaptersFlushFailed = Location(kStreamAdaptersFile, 158);
constexpr int kSeekNoStream = Location(kStreamAdaptersFile, 178);
constexpr int kSeekFailed = Location(kStreamAdaptersFile, 198);
constexpr int kAccessNoStream = Location(kStreamAdaptersFile, 230);
constexpr int kAccessReadOnly = Location(kStreamAdaptersFile, 232);

// Shared by both Seek methods: an unknown origin is refused here and does not reach the wrapped
// stream.
bool KnownOrigin(int origin)
{
    return origin == kEosSeekBegin || origin == kEosSeekCurrent || origin == kEosSeekEnd;
}

} // namespace

CXEKCallerStream::~CXEKCallerStream()
{
    // Closed first, since after the delete an owned clone could no longer be called.
    if (m_caller != nullptr)
        m_caller->Close();
    if (m_owns)
        delete m_caller;
}

int CXEKCallerStream::Open(int mode)
{
    if (m_caller == nullptr)
        return kOpenNoStream;
    // The caller's Open answers 0 for a refusal. A mode other than kEosOpenRead asks for a
    // writable stream.
    return m_caller->Open(mode == kEosOpenRead ? 1 : 0) == 0 ? kOpenRefused : EngineResult::kOk;
}

int CXEKCallerStream::Close()
{
    if (m_caller != nullptr)
        m_caller->Close();
    return EngineResult::kOk;
}

int CXEKCallerStream::Clear()
{
    if (m_caller == nullptr)
        return kClearNoStream;
    if (CallerReadOnly())
        return kClearReadOnly;
    // A size that could not be told is negative, so it is refused here as well.
    if (m_caller->GetSize() != 0)
        return EngineResult::kNotSupported;
    if (SeekToBegin() == EngineResult::kFailed)
        return kClearSeek;
    return EngineResult::Propagate(Flush(), kClearFlush);
}

int CXEKCallerStream::SeekToBegin()
{
    if (m_caller == nullptr)
        return kRewindNoStream;
    m_caller->Seek(0, kEosSeekBegin);
    return EngineResult::kOk;
}

int64_t CXEKCallerStream::GetSize()
{
    return m_caller != nullptr ? m_caller->GetSize() : -1;
}

bool CXEKCallerStream::IsEOF()
{
    const int64_t size = GetSize();
    // A missing caller stream gives -1 and an empty one 0; both count as the end, so a read loop
    // stops at once.
    if (size <= 0)
        return true;
    return Tell() >= size;
}

int CXEKCallerStream::ReadByte(int* byte)
{
    if (m_caller == nullptr)
        return kReadByteNoStream;
    // An unsigned value keeps the byte 0xFF at 255, apart from the -1 that stands for no byte.
    unsigned char value = 0;
    *byte = m_caller->Read(&value, 1) == 1 ? value : -1;
    return EngineResult::kOk;
}

int CXEKCallerStream::PeekByte(int*)
{
    return EngineResult::kUnsupportedAlgorithm;
}

int CXEKCallerStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (m_caller == nullptr)
        return kReadNoStream;
    // A count smaller than asked for is a success. The count is passed on as it came, negative
    // included.
    const int64_t got = m_caller->Read(buffer, count);
    if (read != nullptr)
        *read = got;
    return got < 0 ? kStreamAdaptersReadFailed : EngineResult::kOk;
}

int CXEKCallerStream::WriteByte(int byte)
{
    // Only the low eight bits are written: 0x141 goes out as 0x41.
    const unsigned char value = static_cast<unsigned char>(byte);
    return Write(&value, 1);
}

int CXEKCallerStream::Write(const void* data, int64_t length)
{
    if (m_caller == nullptr)
        return kWriteNoStream;
    if (CallerReadOnly())
        return kWriteReadOnly;
    return m_caller->Write(data, length) < 0 ? kWriteFailed : EngineResult::kOk;
}

int CXEKCallerStream::Flush()
{
    if (m_caller == nullptr)
        return kFlushNoStream;
    if (CallerReadOnly())
        return kFlushReadOnly;
    return EngineResult::Propagate(m_caller->Flush(), kStreamAdaptersFlushFailed);
}

int64_t CXEKCallerStream::Tell()
{
    return m_caller != nullptr ? m_caller->Tell() : -1;
}

int CXEKCallerStream::Seek(int64_t offset, int origin)
{
    if (m_caller == nullptr)
        return kSeekNoStream;
    if (!KnownOrigin(origin))
        return EngineResult::kUnsupportedAlgorithm;
    return m_caller->Seek(offset, origin) < 0 ? kSeekFailed : EngineResult::kOk;
}

int CXEKCallerStream::SetSize(int64_t)
{
    return EngineResult::kNotSupported;
}

IEosStream* CXEKCallerStream::Clone()
{
    if (m_caller == nullptr)
        return nullptr;
    IXEKStream* copy = m_caller->Clone();
    if (copy == nullptr)
        return nullptr;
    auto* adapter = new (std::nothrow) CXEKCallerStream(copy, /*owns=*/true);
    if (adapter == nullptr) {
        // The clone is ours alone: nobody else would free it.
        delete copy;
        return nullptr;
    }
    return adapter;
}

int CXEKCallerStream::GetAccess()
{
    // The null test comes first because CallerReadOnly dereferences m_caller.
    if (m_caller == nullptr || CallerReadOnly())
        return kEosAccessRead;
    return kEosAccessReadWrite;
}

int CXEKCallerStream::SetAccess(int access)
{
    if (m_caller == nullptr)
        return kAccessNoStream;
    // Nothing is switched here: the call only answers whether the caller's stream allows the
    // access. After a request for read access on a writable stream, GetAccess still reports
    // reading and writing.
    if (access == kEosAccessRead)
        return EngineResult::kOk;
    return CallerReadOnly() ? kAccessReadOnly : EngineResult::kOk;
}

CXEKPartStream::~CXEKPartStream()
{
    if (m_owns)
        ReleaseStream(&m_stream);
}

int CXEKPartStream::Open(int readOnly)
{
    if (m_stream == nullptr)
        return 0;
    // The reverse of CXEKCallerStream::Open: a flag becomes a mode, and a result code becomes 1 or
    // 0.
    return m_stream->Open(readOnly != 0 ? kEosOpenRead : kEosOpenReadWrite) == EngineResult::kOk ? 1 : 0;
}

void CXEKPartStream::Close()
{
    if (m_stream != nullptr)
        m_stream->Close();
}

int64_t CXEKPartStream::GetSize()
{
    return m_stream != nullptr ? m_stream->GetSize() : -1;
}

int64_t CXEKPartStream::Seek(int64_t offset, int origin)
{
    if (m_stream == nullptr || !KnownOrigin(origin))
        return -1;
    if (m_stream->Seek(offset, origin) != EngineResult::kOk)
        return -1;
    // The engine's Seek returns a code, while this interface promises the new position, so it is
    // asked for afterwards.
    return m_stream->Tell();
}

int64_t CXEKPartStream::Tell()
{
    return m_stream != nullptr ? m_stream->Tell() : -1;
}

int64_t CXEKPartStream::Read(void* buffer, int64_t count)
{
    if (m_stream == nullptr)
        return -1;
    // Code and count are folded into one number: 0 means that nothing was read and nothing failed.
    int64_t got = 0;
    if (m_stream->Read(buffer, count, &got) != EngineResult::kOk)
        return -1;
    return got;
}
