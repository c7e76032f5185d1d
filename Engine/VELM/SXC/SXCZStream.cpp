/*
 * Combines an output file that can switch between plain and zlib-compressed writing with a block
 * store for inflated data. BeginDeflate and EndDeflate enclose a compressed section; between them
 * Write feeds deflate, which collects its result in m_out, and only full buffers reach the file
 * until EndDeflate drains the rest. Independently of the output, InflateFrom fills the blocks and
 * ReadInflated then copies them out in order, keeping its place between calls.
 */
#include "Engine/VELM/SXC/SXCZStream.h"

#include <cstring>

CSXCZStream::CSXCZStream() = default;

CSXCZStream::~CSXCZStream()
{
    // This only frees zlib's memory: what an unfinished section still holds is not written.
    if (m_deflating)
        deflateEnd(&m_zstream);
}

bool CSXCZStream::OpenOutput(const wchar_t* path, int forWriting)
{
    if (path == nullptr)
        return false;
    m_output = CXEKFileStreamWrapper::Open(path, forWriting == 1);
    return m_output != nullptr;
}

int CSXCZStream::WriteOut(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return 0;
    return m_output->Write(bytes, count) == 0 ? 0 : Z_ERRNO;
}

int CSXCZStream::Write(const void* bytes, int32_t count)
{
    if (!m_output)
        return 0;
    if (count <= 0)
        return 0;
    if (!m_deflating)
        return WriteOut(static_cast<const uint8_t*>(bytes), count);
    m_zstream.next_in = static_cast<Bytef*>(const_cast<void*>(bytes));
    m_zstream.avail_in = static_cast<uInt>(count);
    // One deflate call may stop because m_out is full, so it is repeated until the input is used
    // up. Less than a full buffer stays in m_out for the next Write or for EndDeflate.
    while (m_zstream.avail_in > 0) {
        const int result = deflate(&m_zstream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_BUF_ERROR)
            return result;
        if (m_zstream.avail_out == 0) {
            if (WriteOut(m_out, sizeof m_out) != 0)
                return Z_ERRNO;
            m_zstream.next_out = m_out;
            m_zstream.avail_out = sizeof m_out;
        }
    }
    return 0;
}

int CSXCZStream::BeginDeflate()
{
    if (!m_output || m_deflating)
        return Z_STREAM_ERROR;
    // The zeroed allocator fields make zlib use its own default allocation functions.
    std::memset(&m_zstream, 0, sizeof m_zstream);
    const int result = deflateInit(&m_zstream, Z_DEFAULT_COMPRESSION);
    if (result != Z_OK)
        return result;
    m_zstream.next_out = m_out;
    m_zstream.avail_out = sizeof m_out;
    m_deflating = true;
    return 0;
}

int CSXCZStream::EndDeflate()
{
    if (!m_deflating)
        return Z_STREAM_ERROR;
    int status = 0;
    // Z_FINISH has to be repeated until zlib reports Z_STREAM_END. If 2,500 bytes are left,
    // counting those already in m_out, they go out as 1,024, 1,024 and 452.
    for (;;) {
        const int result = deflate(&m_zstream, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
            status = result;
            break;
        }
        if (m_zstream.avail_out == 0 || result == Z_STREAM_END) {
            const int32_t produced = static_cast<int32_t>(sizeof m_out - m_zstream.avail_out);
            if (WriteOut(m_out, produced) != 0) {
                status = Z_ERRNO;
                break;
            }
            m_zstream.next_out = m_out;
            m_zstream.avail_out = sizeof m_out;
        }
        if (result == Z_STREAM_END)
            break;
    }
    // Reached after an error too, so the section is over in either case and Tell, Seek and
    // BeginDeflate are possible again.
    deflateEnd(&m_zstream);
    m_deflating = false;
    return status;
}

int32_t CSXCZStream::Tell()
{
    // Inside a section part of the data is still held by deflate and m_out, so the file position
    // would not match what was written.
    if (!m_output || m_deflating)
        return -1;
    return m_output->Tell();
}

int CSXCZStream::Seek(int32_t position)
{
    if (!m_output || m_deflating)
        return -1;
    return m_output->Seek(position, 0);
}

bool CSXCZStream::InflateFrom(const uint8_t* bytes, int64_t count, int64_t limit)
{
    m_inflated.Reset();
    // The pointer leads into the blocks just freed and has to go with them.
    m_readBlock = nullptr;
    m_readLength = m_readOffset = 0;
    // zlib takes the input length as a 32-bit number.
    if (bytes == nullptr || count <= 0 || count > UINT32_MAX)
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(count);
    uint8_t block[CSXCByteChain::kBlockSize];
    int64_t produced = 0;
    bool complete = false;
    for (;;) {
        // With a limit of 1,500 the passes have room for 1,024 and then 476 bytes; the next finds
        // room 0 and only checks for the end.
        int64_t room = sizeof block;
        if (limit >= 0 && room > limit - produced)
            room = limit - produced;
        if (room == 0) {
            // At the limit: the stream may still end here, with nothing
            // more to give.
            uint8_t spare;
            z.next_out = &spare;
            z.avail_out = 1;
            // A stream that still has data fills the spare byte, and then the result is not
            // complete.
            complete = inflate(&z, Z_NO_FLUSH) == Z_STREAM_END && z.avail_out == 1;
            break;
        }
        z.next_out = block;
        z.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z, Z_NO_FLUSH);
        const int64_t got = room - z.avail_out;
        // Stored before the result is judged, so that output produced ahead of damage is kept.
        m_inflated.Append(block, got);
        produced += got;
        if (result == Z_STREAM_END) {
            complete = true;
            break;
        }
        // No output and no end of stream means that the input ran out early; another pass would
        // bring nothing.
        if (result != Z_OK || got == 0)
            break;
    }
    inflateEnd(&z);
    m_inflated.Rewind();
    return complete;
}

int64_t CSXCZStream::ReadInflated(void* buffer, int64_t count)
{
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t copied = 0;
    while (copied < count) {
        if (m_readOffset >= m_readLength) {
            m_readBlock = m_inflated.NextBlock(&m_readLength);
            m_readOffset = 0;
            if (m_readBlock == nullptr)
                break;
        }
        // A request may span blocks: 1,500 bytes from full 1,024-byte blocks take 1,024 and then
        // 476, and the next call goes on at offset 476.
        int64_t n = m_readLength - m_readOffset;
        if (n > count - copied)
            n = count - copied;
        std::memcpy(out + copied, m_readBlock + m_readOffset, static_cast<size_t>(n));
        m_readOffset += static_cast<int32_t>(n);
        copied += n;
    }
    return copied;
}

int CSXCZStream::Close()
{
    m_inflated.Reset();
    if (!m_output)
        return 0;
    if (m_output->Close() != 0)
        return 1;
    m_output.reset();
    return 0;
}

void CSXCZStream::DiscardOutput()
{
    if (m_deflating) {
        deflateEnd(&m_zstream);
        m_deflating = false;
    }
    if (m_output)
        m_output.release()->Discard();
}
