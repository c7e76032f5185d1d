/*
 * Answers image stream calls from an engine stream. m_stream is the stream in use: the caller's at
 * first, then an in-memory copy once a size query finds the length unknown. m_caller remembers the
 * original so that the destructor can close it, while only the copy is released.
 */
#include "Engine/Render/Image/DrawStreamAdapter.h"

#include "Engine/Base/Stream/IEosStream.h"

CDrawStreamAdapter::CDrawStreamAdapter(IEosStream* stream) : m_stream(stream), m_caller(stream) {}

CDrawStreamAdapter::~CDrawStreamAdapter()
{
    if (m_caller)
        m_caller->Close();
    ReleaseStream(&m_copy);
}

bool CDrawStreamAdapter::EnsureReadable()
{
    if (m_stream->IsOpen() && m_stream->GetAccess() == kEosAccessRead)
        return true;
    return m_stream->Open(kEosOpenRead) == 0;
}

bool CDrawStreamAdapter::Rewind()
{
    if (!m_stream || !EnsureReadable())
        return false;
    return m_stream->SeekToBegin() == 0;
}

size_t CDrawStreamAdapter::Read(void* buffer, size_t size)
{
    // A null buffer is let through with size 0, since that pair asks for the total size.
    if (!m_stream || (buffer && size == 0))
        return 0;
    if (!EnsureReadable())
        return 0;
    if (buffer) {
        int64_t read = 0;
        if (m_stream->Read(buffer, static_cast<int64_t>(size), &read) != 0 || read < 0)
            return 0;
        return static_cast<size_t>(read);
    }
    if (size) {
        if (m_stream->Seek(static_cast<int64_t>(size), kEosSeekCurrent) != 0)
            return 0;
        return size;
    }
    int peek = 0;
    m_stream->PeekByte(&peek);
    int64_t length = m_stream->GetSize();
    if (length >= 0)
        return static_cast<size_t>(length);
    if (m_stream->GetType() == kEosStreamDynamicMemory)
        return 0;
    // The size is known only after reading everything: read it into memory
    // once and continue there, at the same position. The caller's stream
    // stays the caller's.
    int64_t position = m_stream->Tell();
    IEosStream* copy = CopyToMemoryStream(m_stream);
    if (!copy)
        return 0;
    // The switch happens only once the copy is open; until then a failure leaves m_stream on the
    // caller's stream.
    if (copy->Open(kEosOpenRead) != 0) {
        ReleaseStream(&copy);
        return 0;
    }
    m_stream->Close();
    ReleaseStream(&m_copy);
    m_copy = copy;
    m_stream = copy;
    // The size query must not move the reader, so the copy takes up the position noted before
    // copying.
    if (position > 0)
        m_stream->Seek(position, kEosSeekBegin);
    length = m_stream->GetSize();
    return length > 0 ? static_cast<size_t>(length) : 0;
}
