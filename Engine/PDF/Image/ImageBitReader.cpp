#include "Engine/PDF/Image/ImageBitReader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/PDF/Filter/DecodeStages.h"
#include "Engine/PDF/Image/ImageLimits.h"
#include "Engine/PDF/Object/ByteStream.h"

namespace {

bool IsSupportedDepth(int32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

} // namespace

CDPKImageBitReader::CDPKImageBitReader(CDPKByteStream* stream, int32_t width, int32_t components,
                                       int32_t bitsPerComponent)
    : m_stream(stream)
{
    if (!IsSupportedDepth(bitsPerComponent) || !DPKImageSizeFits(width, 1, components))
        return;
    m_width = width;
    m_components = components;
    m_bitsPerComponent = bitsPerComponent;
    m_samplesPerRow = width * components;
    m_rowSize = bitsPerComponent == 1 ? (m_samplesPerRow + 7) / 8 * 8 : m_samplesPerRow;
    m_packedRowBytes = static_cast<int32_t>((int64_t(bitsPerComponent) * m_samplesPerRow + 7) / 8);
    m_row.reset(new (std::nothrow) uint8_t[m_rowSize]());
    m_packed.reset(new (std::nothrow) uint8_t[m_packedRowBytes]());
    if (!m_packed)
        m_row.reset();
    // No row is loaded yet: the first ReadBytes unpacks one.
    m_position = m_samplesPerRow;
    // Raw data, and Flate stages with a predictor, read as if byte by byte:
    // bytes past the end arrive as 0xFF. The predicted stage is read in
    // whole rows, which gives the same bytes.
    const int type = stream ? stream->GetStreamType() : -1;
    if (type == kDPKStreamWindow || type == kDPKStreamInlineImage) {
        m_endsInFF = kByteByByte;
    } else if (type == kDPKStreamFlate) {
        const auto* stage = dynamic_cast<CDPKPredictedStream*>(stream);
        if (stage != nullptr && stage->GetPredictor() != nullptr)
            m_endsInFF = kWholeRows;
    }
}

CDPKImageBitReader::~CDPKImageBitReader() = default;

bool CDPKImageBitReader::ReadPacked(uint8_t* packed)
{
    if (!m_stream)
        return false;
    if (m_endsInFF == kByteByByte) {
        for (int32_t i = 0; i < m_packedRowBytes; ++i)
            packed[i] = static_cast<uint8_t>(m_stream->NextByte());
        return true;
    }
    int32_t count = 0;
    m_stream->Read(packed, m_packedRowBytes, &count);
    if (m_endsInFF == kWholeRows && count >= 0 && count < m_packedRowBytes) {
        // What NextByte would deliver past the end: -1 as a byte.
        std::memset(packed + count, 0xFF, size_t(m_packedRowBytes - count));
        return true;
    }
    return count >= m_packedRowBytes;
}

int CDPKImageBitReader::ReadRow(uint8_t* buffer)
{
    if (!IsValid() || !buffer)
        return 0;
    ReadPacked(buffer);
    m_position = 0;
    return 1;
}

int CDPKImageBitReader::UnpackRow()
{
    if (!IsValid())
        return 0;
    uint8_t* packed = m_packed.get();
    const bool whole = ReadPacked(packed);
    uint8_t* row = m_row.get();
    switch (m_bitsPerComponent) {
    case 8:
        std::memcpy(row, packed, static_cast<size_t>(m_samplesPerRow));
        return whole ? 1 : 0;
    case 16:
        // The high byte of each sample; the low byte is dropped.
        for (int32_t i = 0; i < m_samplesPerRow; ++i)
            row[i] = packed[2 * i];
        return 1;
    case 1:
        // The spare bits of the last byte fill the row's tail.
        for (int32_t i = 0; i < m_packedRowBytes; ++i) {
            const uint8_t byte = packed[i];
            for (int bit = 0; bit < 8; ++bit)
                row[i * 8 + bit] = (byte >> (7 - bit)) & 1;
        }
        return 1;
    default: {
        const int bits = m_bitsPerComponent;
        const int perByte = 8 / bits;
        const uint8_t mask = static_cast<uint8_t>((1 << bits) - 1);
        for (int32_t i = 0; i < m_samplesPerRow; ++i) {
            const int shift = 8 - bits * (i % perByte + 1);
            row[i] = (packed[i / perByte] >> shift) & mask;
        }
        return 1;
    }
    }
}

int CDPKImageBitReader::ReadBytes(uint8_t* destination, int32_t n)
{
    if (!destination || !IsValid())
        return 0;
    if (m_position >= m_samplesPerRow) {
        if (!UnpackRow())
            return 0;
        m_position = 0;
    }
    // Each call hands out one whole row, from where the last ReadRow left the
    // position (the row start).
    const int32_t take = std::clamp(std::min(m_rowSize - m_position, n), 0, m_rowSize);
    std::memcpy(destination, m_row.get() + m_position, static_cast<size_t>(take));
    m_position += m_rowSize;
    return 1;
}
