#include "Engine/PDF/Object/StreamData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <zlib.h>

CDPKStreamData::CDPKStreamData() = default;

CDPKStreamData::~CDPKStreamData() = default;

CDPKStreamData* CDPKStreamData::Create() { return new (std::nothrow) CDPKStreamData; }

bool CDPKStreamData::SetData(const uint8_t* bytes, int32_t length)
{
    if (length < 0 || (bytes == nullptr && length > 0))
        return false;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(length) + 1]);
    if (!data)
        return false;
    if (length > 0)
        std::memcpy(data.get(), bytes, size_t(length));
    data[size_t(length)] = 0;
    m_data = std::move(data);
    m_length = length;
    m_compressed = 0;
    return true;
}

bool CDPKStreamData::SetDataAndDict(CDPKObjectOwner* owner, const uint8_t* bytes, int32_t length,
                                    const CDPKValue& dictionary)
{
    m_owner = owner;
    m_dictionary = dictionary;
    return SetData(bytes, length);
}

std::unique_ptr<uint8_t[]> CDPKStreamData::GetDataCopy(int32_t& length) const
{
    length = 0;
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size_t(m_length) + 1]);
    if (!copy)
        return copy;
    if (m_length > 0)
        std::memcpy(copy.get(), m_data.get(), size_t(m_length));
    copy[size_t(m_length)] = 0;
    length = m_length;
    return copy;
}

bool CDPKStreamData::Compress()
{
    if (m_compressed != 0)
        return true;
    // The window and hash table are sized to the data: an appearance stream
    // of a few hundred bytes needs no 32 KB window, and setting up and
    // tearing down zlib's full-size state (about 270 KB, cleared on every
    // start) cost far more than compressing it. A window at least as long as
    // the data finds every match the full one would.
    int windowBits = 9;
    while (windowBits < 15 && (int64_t(1) << windowBits) < int64_t(m_length) + 262)
        ++windowBits;
    const int memLevel = windowBits >= 15 ? 8 : std::max(1, windowBits - 7);
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, memLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // Room for the whole result, so that one Z_FINISH call completes it: the
    // classic bound of length x 1.001 + 12.5, or zlib's own where that is
    // larger.
    uint64_t capacity = uint64_t(double(m_length) * 1.001 + 12.5);
    uint64_t bound = deflateBound(&stream, uLong(m_length));
    if (capacity < bound)
        capacity = bound;
    std::unique_ptr<uint8_t[]> output;
    if (capacity < 0x7FFFFFFF)
        output.reset(new (std::nothrow) uint8_t[size_t(capacity) + 1]);
    if (!output) {
        deflateEnd(&stream);
        return false;
    }
    static const uint8_t kNothing = 0;
    stream.next_in = const_cast<Bytef*>(m_length > 0 ? m_data.get() : &kNothing);
    stream.avail_in = uInt(m_length);
    stream.next_out = output.get();
    stream.avail_out = uInt(capacity);
    int result = deflate(&stream, Z_FINISH);
    uint64_t length = capacity - stream.avail_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return false;
    output[size_t(length)] = 0;
    m_data = std::move(output);
    m_length = int32_t(length);
    m_compressed = 1;
    return true;
}
