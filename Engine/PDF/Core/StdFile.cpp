#include "Engine/PDF/Core/StdFile.h"

#include <cstring>

CDPKStdFile::~CDPKStdFile() { Close(); }

int CDPKStdFile::Open(const char* path, const char* mode)
{
    // A second Open would otherwise leak the handle it replaces.
    Close();
    if (path == nullptr || mode == nullptr)
        return 0;
    m_file = std::fopen(path, mode);
    return m_file != nullptr ? 1 : 0;
}

void CDPKStdFile::Close()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

int CDPKStdFile::GetChar()
{
    if (m_file == nullptr)
        return -1;
    int c = std::fgetc(m_file);
    return c == EOF ? -1 : c;
}

int CDPKStdFile::ReadLine(char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    std::memset(buffer, 0, size_t(size));
    if (m_file == nullptr)
        return 0;
    int stored = 0;
    while (stored < size - 1) {
        int c = std::fgetc(m_file);
        if (c == EOF)
            break;
        buffer[stored++] = char(c);
        if (c == '\n')
            break;
        if (c == '\r') {
            int next = std::fgetc(m_file);
            if (next == '\n' && stored < size - 1)
                buffer[stored++] = '\n';
            else if (next != EOF)
                std::ungetc(next, m_file);
            break;
        }
    }
    buffer[stored] = '\0';
    return stored;
}

size_t CDPKStdFile::Write(const void* data, size_t itemSize, size_t itemCount)
{
    if (m_file == nullptr || data == nullptr)
        return 0;
    return std::fwrite(data, itemSize, itemCount, m_file);
}

size_t CDPKStdFile::Read(void* buffer, size_t count)
{
    if (m_file == nullptr || buffer == nullptr)
        return 0;
    return std::fread(buffer, 1, count, m_file);
}

int CDPKStdFile::Seek(long offset, int origin)
{
    if (m_file == nullptr)
        return -1;
    static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    return std::fseek(m_file, offset, kOrigins[origin]);
}

int CDPKStdFile::Rewind() { return Seek(0, 0); }
