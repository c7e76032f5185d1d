/*
 * Adapts an engine stream with 64-bit sizes and positions to the 32-bit stream interface of the
 * codec. Most calls are passed on with their result reduced to 0 or 1; without a stream they fail
 * or do nothing, and the end counts as reached. The file variant opens its own engine stream and
 * releases it on destruction, and keeps a second pointer to it because the one in the base class
 * is private.
 */
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

#include <climits>
#include <new>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"

int CXEKStreamWrapper::Clear()
{
    if (m_stream == nullptr)
        return 1;
    return m_stream->Clear() != 0 ? 1 : 0;
}

void CXEKStreamWrapper::SeekToBegin()
{
    if (m_stream != nullptr)
        m_stream->SeekToBegin();
}

// Discarding is the one request that ends the engine stream (with its
// backing data); the wrapper forgets it afterwards.
void CXEKStreamWrapper::Discard()
{
    if (m_stream != nullptr)
        m_stream->Discard();
    m_stream = nullptr;
}

int32_t CXEKStreamWrapper::GetSize()
{
    if (m_stream == nullptr)
        return -1;
    const int64_t size = m_stream->GetSize();
    return size < 0 || size > INT32_MAX ? -1 : static_cast<int32_t>(size);
}

bool CXEKStreamWrapper::IsEOF() { return m_stream == nullptr || m_stream->IsEOF(); }

int CXEKStreamWrapper::ReadByte(uint8_t* byte)
{
    // Starting at -1 makes a call that reports success without delivering a byte count as a
    // failure.
    int value = -1;
    if (m_stream == nullptr || byte == nullptr || m_stream->ReadByte(&value) != 0 || value < 0)
        return 1;
    *byte = static_cast<uint8_t>(value);
    return 0;
}

int CXEKStreamWrapper::PeekByte(uint8_t* byte)
{
    int value = -1;
    if (m_stream == nullptr || byte == nullptr || m_stream->PeekByte(&value) != 0 || value < 0)
        return 1;
    *byte = static_cast<uint8_t>(value);
    return 0;
}

int CXEKStreamWrapper::Read(void* buffer, int32_t count, int32_t* countRead)
{
    // Set first, so that every early return reports 0 bytes.
    if (countRead != nullptr)
        *countRead = 0;
    if (m_stream == nullptr || buffer == nullptr || count < 0)
        return 1;
    int64_t got = 0;
    const int result = m_stream->Read(buffer, count, &got);
    if (got < 0 || got > count)
        return 1;
    if (countRead != nullptr)
        *countRead = static_cast<int32_t>(got);
    // Success means that exactly count bytes came. If 100 are asked for and the stream delivers
    // 40, the result is 1 and *countRead is 40.
    return result != 0 || got != count ? 1 : 0;
}

int CXEKStreamWrapper::WriteByte(uint8_t byte)
{
    if (m_stream == nullptr)
        return 1;
    return m_stream->WriteByte(byte) != 0 ? 1 : 0;
}

int CXEKStreamWrapper::Write(const void* buffer, int32_t count)
{
    if (m_stream == nullptr || buffer == nullptr || count < 0)
        return 1;
    const int64_t position = m_stream->Tell();
    // The sum is formed in 64 bits: at position 2,147,483,640 a write of 10 bytes would end at
    // 2,147,483,650, beyond INT32_MAX, and is refused before anything is written. A negative
    // position skips this test.
    if (position >= 0 && position + count > INT32_MAX)
        return 1;
    return m_stream->Write(buffer, count) != 0 ? 1 : 0;
}

void CXEKStreamWrapper::Flush()
{
    if (m_stream != nullptr)
        m_stream->Flush();
}

int32_t CXEKStreamWrapper::Tell()
{
    if (m_stream == nullptr)
        return -1;
    const int64_t position = m_stream->Tell();
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

int CXEKStreamWrapper::Seek(int32_t offset, int origin)
{
    if (m_stream == nullptr)
        return 1;
    // An origin other than these two counts as the beginning, so an unknown value never reaches
    // the engine stream.
    if (origin != kEosSeekCurrent && origin != kEosSeekEnd)
        origin = kEosSeekBegin;
    return m_stream->Seek(offset, origin) != 0 ? 1 : 0;
}

int CXEKStreamWrapper::SkipByte()
{
    if (m_stream == nullptr)
        return 1;
    return m_stream->SkipByte() != 0 ? 1 : 0;
}

std::unique_ptr<CXEKFileStreamWrapper> CXEKFileStreamWrapper::Open(const wchar_t* path, bool forWriting)
{
    if (path == nullptr || *path == L'\0')
        return nullptr;
    const EosFileStreamParam param{path, 0};
    IEosStream* file = nullptr;
    if (CreateStream(&file, kEosStreamFile, &param, forWriting ? kEosOpenTruncRW : kEosOpenRead) != 0)
        return nullptr;
    if (!forWriting && file->GetSize() > INT32_MAX) {
        ReleaseStream(&file);
        return nullptr;
    }
    std::unique_ptr<CXEKFileStreamWrapper> wrapper(new (std::nothrow) CXEKFileStreamWrapper(file));
    // Without a wrapper nobody owns the open file, so it is released here and the caller gets
    // null.
    if (!wrapper)
        ReleaseStream(&file);
    return wrapper;
}

CXEKFileStreamWrapper::~CXEKFileStreamWrapper() { ReleaseStream(&m_file); }

void CXEKFileStreamWrapper::Discard()
{
    IEosStream* file = m_file;
    // Cleared before the delete below, whose destructor would otherwise release the stream that
    // was just discarded. The object must not be used after this call.
    m_file = nullptr;
    if (file != nullptr)
        file->Discard();
    delete this;
}

int CXEKFileStreamWrapper::Close()
{
    // A file that is closed already counts as success, so Close may be repeated. m_file is kept
    // afterwards for Discard or the destructor.
    if (m_file == nullptr || !m_file->IsOpen())
        return 0;
    return m_file->Close() != 0 ? 1 : 0;
}
