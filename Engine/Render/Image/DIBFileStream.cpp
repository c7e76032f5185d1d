/*
 * Serves reads from a virtual BMP file in three pieces: a 14-byte file header built by the
 * constructor, the caller's info header with its colour table, and the caller's pixel rows. The
 * constructor works out where the pieces meet, and Read maps its position onto them. Header and
 * rows are kept as pointers, not copied, so both must outlive the stream.
 */
#include "Engine/Render/Image/DIBFileStream.h"

#include "Engine/Base/ByteReader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

uint32_t CDIBFileStream::ColorTableBytes(const DIBInfoHeader& header)
{
    if (header.colorsUsed)
        return std::min(header.colorsUsed, kMaxDIBColors) * 4;
    if (header.bitCount >= 1 && header.bitCount <= 8)
        return 4u << header.bitCount;
    return 0;
}

uint64_t CDIBFileStream::RowBytes(const DIBInfoHeader& header)
{
    uint64_t width = static_cast<uint64_t>(std::llabs(static_cast<long long>(header.width)));
    // Rows are padded to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, so 12 bytes.
    return (width * header.bitCount + 31) / 32 * 4;
}

CDIBFileStream::CDIBFileStream(const DIBInfoHeader* header, const void* bits)
    : m_header(reinterpret_cast<const uint8_t*>(header)), m_bits(static_cast<const uint8_t*>(bits))
{
    std::memset(m_fileHeader, 0, sizeof(m_fileHeader));
    // Without a header the sizes stay zero, so Rewind fails and Read returns 0.
    if (!header)
        return;
    m_pixelOffset = 54 + static_cast<uint64_t>(ColorTableBytes(*header));
    uint64_t rows = static_cast<uint64_t>(std::llabs(static_cast<long long>(header->height)));
    m_fileSize = m_pixelOffset + rows * RowBytes(*header);
    m_fileHeader[0] = 'B';
    m_fileHeader[1] = 'M';
    PutLE(m_fileHeader + 2, static_cast<uint32_t>(std::min<uint64_t>(m_fileSize, UINT32_MAX)), 4);
    PutLE(m_fileHeader + 10, static_cast<uint32_t>(m_pixelOffset), 4);
}

bool CDIBFileStream::Rewind()
{
    m_position = 0;
    return m_header != nullptr;
}

size_t CDIBFileStream::Read(void* buffer, size_t size)
{
    uint64_t remaining = m_fileSize - m_position;
    if (!buffer) {
        if (size == 0)
            return static_cast<size_t>(m_fileSize);
        size_t skip = static_cast<size_t>(std::min<uint64_t>(size, remaining));
        m_position += skip;
        return skip;
    }
    size_t count = static_cast<size_t>(std::min<uint64_t>(size, remaining));
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    // One request may cross the borders between pieces: 20 bytes from position 10 take 4 from
    // m_fileHeader, then continue at the start of m_header.
    while (done < count) {
        uint64_t pos = m_position + done;
        size_t n;
        if (pos < 14) {
            n = static_cast<size_t>(std::min<uint64_t>(14 - pos, count - done));
            std::memcpy(out + done, m_fileHeader + pos, n);
        } else if (pos < m_pixelOffset) {
            n = static_cast<size_t>(std::min<uint64_t>(m_pixelOffset - pos, count - done));
            std::memcpy(out + done, m_header + (pos - 14), n);
        } else {
            n = count - done;
            // Missing pixel rows read as zero bytes.
            if (m_bits)
                std::memcpy(out + done, m_bits + (pos - m_pixelOffset), n);
            else
                std::memset(out + done, 0, n);
        }
        done += n;
    }
    m_position += count;
    return count;
}
