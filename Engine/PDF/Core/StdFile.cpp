/*
 * Maps stdio-style calls onto an engine file stream. Open turns the mode string and the narrow
 * path into what CreateStream takes. The stream pointer is the only state: null means closed, and
 * reading, writing and seeking test it first. ReadLine is built on GetChar plus a one-byte peek,
 * and Rewind on Seek.
 */
#include "Engine/PDF/Core/StdFile.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/StreamFactory.h"

namespace {

// The stream open mode of a stdio mode string; 0 for one it does not name.
int OpenModeOf(const char* mode)
{
    // The '+' may stand anywhere, so "r+b" and "rb+" give the same mode; a 'b' changes nothing.
    const bool update = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return update ? kEosOpenReadWrite : kEosOpenRead;
    case 'w':
        return update ? kEosOpenTruncRW : kEosOpenWrite;
    case 'a':
        // Appending with reading has no stream mode of its own.
        return update ? 0 : kEosOpenAppend;
    default:
        return 0;
    }
}

} // namespace

CDPKStdFile::~CDPKStdFile() { Close(); }

int CDPKStdFile::Open(const char* path, const char* mode)
{
    // A second Open would otherwise leak the stream it replaces.
    Close();
    if (path == nullptr || mode == nullptr)
        return 0;
    const int openMode = OpenModeOf(mode);
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(path, kCodePageLocale));
    if (openMode == 0 || wide == nullptr)
        return 0;
    const EosFileStreamParam param{wide.get(), 0};
    if (CreateStream(&m_file, kEosStreamFile, &param, openMode) != 0) {
        m_file = nullptr;
        return 0;
    }
    return 1;
}

void CDPKStdFile::Close() { ReleaseStream(&m_file); }

int CDPKStdFile::GetChar()
{
    int c = -1;
    if (m_file == nullptr || m_file->ReadByte(&c) != 0)
        return -1;
    return c;
}

int CDPKStdFile::ReadLine(char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    // The whole buffer is cleared, so a closed file gives an empty string; size must not exceed
    // the buffer's real size.
    std::memset(buffer, 0, size_t(size));
    if (m_file == nullptr)
        return 0;
    int stored = 0;
    // One byte is kept for the NUL: with size 5, "abcdef\n" comes as "abcd", then "ef\n".
    while (stored < size - 1) {
        const int c = GetChar();
        if (c < 0)
            break;
        buffer[stored++] = char(c);
        if (c == '\n')
            break;
        // Without room for the LF it stays unread: with size 3, "a\r\n" gives "a\r", and the next
        // call returns "\n" alone.
        if (c == '\r') {
            // The LF of a CR LF joins the line when there is room for it.
            int next = -1;
            if (stored < size - 1 && m_file->PeekByte(&next) == 0 && next == '\n') {
                m_file->SkipByte();
                buffer[stored++] = '\n';
            }
            break;
        }
    }
    buffer[stored] = '\0';
    return stored;
}

size_t CDPKStdFile::Write(const void* data, size_t itemSize, size_t itemCount)
{
    if (m_file == nullptr || data == nullptr || itemSize == 0 || itemCount == 0 || itemCount > SIZE_MAX / itemSize)
        return 0;
    const size_t bytes = itemSize * itemCount;
    // All or nothing: a failed write answers 0 items, not a partial count as fwrite may.
    if (bytes > size_t(INT64_MAX) || m_file->Write(data, int64_t(bytes)) != 0)
        return 0;
    return itemCount;
}

size_t CDPKStdFile::Read(void* buffer, size_t count)
{
    if (m_file == nullptr || buffer == nullptr || count == 0 || count > size_t(INT64_MAX))
        return 0;
    int64_t got = 0;
    m_file->Read(buffer, int64_t(count), &got);
    return got > 0 ? size_t(got) : 0;
}

int CDPKStdFile::Seek(long offset, int origin)
{
    if (m_file == nullptr || origin < 0 || origin > 2)
        return -1;
    return m_file->Seek(offset, origin) == 0 ? 0 : -1;
}

int CDPKStdFile::Rewind() { return Seek(0, 0); }
