#include "Engine/PDF/Parser/StdFileStream.h"

#include <cstdint>
#include <cwchar>
#include <memory>
#include <new>

#include <stdio_ext.h>
#include <unistd.h>

#include "Engine/Base/Charset.h"

CDPKStdFileStream::CDPKStdFileStream(const wchar_t* path)
{
    if (path == nullptr)
        return;
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path, kCodePageLocale));
    if (narrow == nullptr)
        return;
    m_file = std::fopen(narrow.get(), "rb");
    if (m_file != nullptr) {
        m_position = 0;
        m_path = path;
        m_narrowPath = narrow.get();
    }
}

CDPKStdFileStream::~CDPKStdFileStream() { Close(); }

CDPKStdFileStream* CDPKStdFileStream::Create(const wchar_t* path) { return new (std::nothrow) CDPKStdFileStream(path); }

int64_t CDPKStdFileStream::GetSize()
{
    if (m_file == nullptr)
        return 0;
    off_t position = ftello(m_file);
    off_t size = fseeko(m_file, 0, SEEK_END) == 0 ? ftello(m_file) : -1;
    fseeko(m_file, position, SEEK_SET);
    m_position = position;
    m_last = kNone;
    return size < 0 ? 0 : int64_t(size);
}

int32_t CDPKStdFileStream::Seek(int32_t offset, int whence)
{
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (m_file == nullptr || whence < 0 || whence > 2)
        return 0;
    int64_t target = whence == 0 ? int64_t(offset) : whence == 1 && m_position >= 0 ? m_position + offset : -1;
    if (target < 0 || target != m_position) {
        fseeko(m_file, off_t(offset), kWhence[whence]);
        m_position = ftello(m_file);
        m_last = kNone;
    }
    if (m_position < 0)
        return 0;
    return m_position > INT32_MAX ? INT32_MAX : int32_t(m_position);
}

void CDPKStdFileStream::Turn(LastAccess next)
{
    if (m_last != kNone && m_last != next && m_position >= 0)
        fseeko(m_file, off_t(m_position), SEEK_SET);
    m_last = next;
}

int32_t CDPKStdFileStream::Read(void* buffer, int32_t n)
{
    if (m_file == nullptr || buffer == nullptr || n < 1)
        return 0;
    Turn(kReading);
    size_t got = std::fread(buffer, 1, size_t(n), m_file);
    if (m_position >= 0)
        m_position += int64_t(got);
    return int32_t(got);
}

int32_t CDPKStdFileStream::Write(const void* bytes, int32_t n)
{
    if (m_file == nullptr || bytes == nullptr || n < 1)
        return 0;
    Turn(kWriting);
    if (std::fwrite(bytes, size_t(n), 1, m_file) == 1) {
        if (m_position >= 0)
            m_position += n;
        return n;
    }
    // A failed write leaves the position unknown.
    m_position = -1;
    return 0;
}

void CDPKStdFileStream::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    m_position = -1;
    m_last = kNone;
}

int CDPKStdFileStream::SetAccess(int mode)
{
    if (mode == m_access)
        return 1;
    if (mode != 1 || m_file == nullptr)
        return 0;
    off_t position = ftello(m_file);
    std::fclose(m_file);
    m_file = std::fopen(m_narrowPath.c_str(), "r+b");
    if (m_file == nullptr) {
        m_position = -1;
        return 0;
    }
    fseeko(m_file, position < 0 ? 0 : position, SEEK_SET);
    m_position = ftello(m_file);
    m_last = kNone;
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
    return m_file != nullptr && std::fflush(m_file) == 0;
}

bool CDPKStdFileStream::Truncate(int64_t length)
{
    if (m_file == nullptr || length < 0)
        return false;
    // What stdio still holds would land after the cut: it is dropped.
    __fpurge(m_file);
    const bool cut = ftruncate(fileno(m_file), off_t(length)) == 0;
    m_position = -1;
    m_last = kNone;
    return cut;
}
