#include "Engine/PDF/Parser/StdFileStream.h"

#include <cstdint>
#include <cwchar>
#include <new>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"

CDPKStdFileStream::CDPKStdFileStream(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return;
    // No whole-file lock: the document file was never locked against other
    // processes, and a reader elsewhere must not make it unopenable here.
    const EosFileStreamParam param{path, 1};
    if (CreateStream(&m_stream, kEosStreamFile, &param, kEosOpenRead) != 0) {
        m_stream = nullptr;
        return;
    }
    m_path = path;
}

CDPKStdFileStream::CDPKStdFileStream(IEosStream* stream) : m_stream(stream)
{
    if (m_stream != nullptr && !m_stream->IsOpen() && m_stream->Open(kEosOpenRead) != 0)
        Drop();
    else if (m_stream != nullptr && m_stream->GetAccess() != kEosAccessRead)
        m_access = 1;
}

CDPKStdFileStream::~CDPKStdFileStream() { Close(); }

CDPKStdFileStream* CDPKStdFileStream::Create(const wchar_t* path) { return new (std::nothrow) CDPKStdFileStream(path); }

void CDPKStdFileStream::Drop()
{
    ReleaseStream(&m_stream);
    m_position = 0;
}

int64_t CDPKStdFileStream::GetSize()
{
    if (m_stream == nullptr)
        return 0;
    const int64_t size = m_stream->GetSize();
    return size < 0 ? 0 : size;
}

int32_t CDPKStdFileStream::Seek(int32_t offset, int whence)
{
    if (m_stream == nullptr || whence < 0 || whence > 2)
        return 0;
    const int64_t base = whence == 0 ? 0 : whence == 1 ? m_position : GetSize();
    const int64_t target = base + offset;
    if (target >= 0)
        m_position = target;
    return m_position > INT32_MAX ? INT32_MAX : int32_t(m_position);
}

bool CDPKStdFileStream::Place(bool forWriting)
{
    // A decoder may not know its size yet (-1); its Seek then tells.
    const int64_t size = m_stream->GetSize();
    if (size >= 0 && m_position > size) {
        if (!forWriting)
            return false;
        if (m_stream->SetSize(m_position) != 0)
            return false;
    }
    return m_stream->Tell() == m_position || m_stream->Seek(m_position, kEosSeekBegin) == 0;
}

int32_t CDPKStdFileStream::Read(void* buffer, int32_t n)
{
    if (m_stream == nullptr || buffer == nullptr || n < 1 || !Place(false))
        return 0;
    int64_t got = 0;
    m_stream->Read(buffer, n, &got);
    if (got < 0 || got > n)
        got = 0;
    m_position += got;
    return int32_t(got);
}

int32_t CDPKStdFileStream::Write(const void* bytes, int32_t n)
{
    if (m_stream == nullptr || bytes == nullptr || n < 1 || !Place(true))
        return 0;
    if (m_stream->Write(bytes, n) != 0) {
        // Part of it may have gone: the position is where the stream stands.
        const int64_t at = m_stream->Tell();
        m_position = at < 0 ? m_position : at;
        return 0;
    }
    m_position += n;
    return n;
}

void CDPKStdFileStream::Close()
{
    if (m_stream != nullptr)
        m_stream->Close();
    Drop();
}

int CDPKStdFileStream::SetAccess(int mode)
{
    if (mode == m_access)
        return 1;
    if (mode != 1 || m_stream == nullptr)
        return 0;
    // Open closes first; the stream object stays the same, on the same path.
    if (m_stream->Open(kEosOpenReadWrite) != 0) {
        Drop();
        return 0;
    }
    m_access = 1;
    return 1;
}

void CDPKStdFileStream::GetPath(wchar_t* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return;
    size_t n = m_path.size() < size_t(size - 1) ? m_path.size() : size_t(size - 1);
    std::wmemcpy(buffer, m_path.data(), n);
    buffer[n] = L'\0';
}

void CDPKStdFileStream::SetPath(const wchar_t* path)
{
    // Any length: the stored path grows as needed.
    m_path = path != nullptr ? path : L"";
}

bool CDPKStdFileStream::Flush()
{
    if (m_stream == nullptr)
        return false;
    return m_access != 1 || m_stream->Flush() == 0;
}

bool CDPKStdFileStream::Truncate(int64_t length)
{
    if (m_stream == nullptr || length < 0 || m_access != 1)
        return false;
    // What a failed write left buffered must not reach the file after the
    // cut: closing tries it once more (and gives it up when that fails too),
    // and the cut comes after, on the reopened file.
    m_stream->Close();
    if (m_position > length)
        m_position = length;
    if (m_stream->Open(kEosOpenReadWrite) != 0) {
        Drop();
        return false;
    }
    return m_stream->SetSize(length) == 0 && m_stream->Flush() == 0;
}
