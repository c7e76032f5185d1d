/*
 * Reads a file through C stdio; with a null buffer, Read reports the file size or skips forward
 * instead. If the path is null or opening fails, m_file stays null, Rewind fails and Read returns
 * 0.
 */
#include "Engine/Render/Image/FileImageStream.h"

#include <sys/stat.h>

CFileImageStream::CFileImageStream(const char* path)
{
    if (!path)
        return;
    m_path = path;
    m_file = std::fopen(path, "rb");
}

CFileImageStream::~CFileImageStream()
{
    if (m_file)
        std::fclose(m_file);
}

bool CFileImageStream::Rewind() { return m_file && std::fseek(m_file, 0, SEEK_SET) == 0; }

size_t CFileImageStream::Read(void* buffer, size_t size)
{
    if (!m_file)
        return 0;
    if (buffer)
        return std::fread(buffer, 1, size, m_file);
    if (size == 0) {
        struct stat st;
        if (fstat(fileno(m_file), &st) != 0 || st.st_size < 0)
            return 0;
        return static_cast<size_t>(st.st_size);
    }
    struct stat st;
    off_t position = ftello(m_file);
    if (fstat(fileno(m_file), &st) != 0 || position < 0 || st.st_size < position)
        return 0;
    // Seeking past the end would succeed, so the skip is cut first: with 10 bytes left, a request
    // for 25 moves 10 and returns 10.
    uint64_t remaining = static_cast<uint64_t>(st.st_size - position);
    uint64_t skip = size < remaining ? size : remaining;
    if (fseeko(m_file, static_cast<off_t>(skip), SEEK_CUR) != 0)
        return 0;
    return static_cast<size_t>(skip);
}
