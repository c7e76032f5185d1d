/*
 * Undoes row prediction over the bytes a stage has decoded. The constructor checks the parameters
 * and allocates two rows; without them reading yields nothing. FillRow builds one row at a time
 * for byte-wise reading and for rows split between blocks, while Read has DecodeRowsInPlace write
 * complete rows straight to the caller. Both paths leave the last finished row in m_current, and
 * the next row is predicted from it.
 */
#include "Engine/PDF/Filter/DPKPredictor.h"

#include <cstring>
#include <new>
#include <utility>

#include "Engine/Filter/CodecLimits.h"
#include "Engine/Filter/Predictor.h"
#include "Engine/PDF/Filter/IDPKPredictorSource.h"

namespace {

constexpr int kTiffPredictor = 2;
constexpr int kFirstPngPredictor = 10;
constexpr int kLastPngTag = 4;

bool IsTiffSampleSize(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16; }

} // namespace

CDPKPredictor::CDPKPredictor(IDPKPredictorSource* stage, int predictor, int columns, int colors, int bitsPerComponent)
    : m_stage(stage), m_predictor(predictor), m_colors(colors), m_bitsPerComponent(bitsPerComponent)
{
    if (columns < 1 || colors < 1 || bitsPerComponent < 1)
        return;
    if (predictor == kTiffPredictor && !IsTiffSampleSize(bitsPerComponent))
        return;
    const uint64_t pixelBits = uint64_t(colors) * uint64_t(bitsPerComponent);
    // Rounded up, since PNG prediction works on whole bytes: 1 color of 1 bit gives 1 byte per
    // pixel, and 10 such columns give (10 + 7) / 8 = 2 bytes per row.
    const uint64_t bytesPerPixel = (pixelBits + 7) / 8;
    if (bytesPerPixel > uint64_t(kMaxBytesPerPixel))
        return;
    // Below 2^31 * 32 * 8 bits, so the product cannot wrap in 64 bits.
    const uint64_t rowBytes = (pixelBits * uint64_t(columns) + 7) / 8;
    if (rowBytes == 0 || rowBytes > CodecLimits::kMaxRowBytes)
        return;
    m_bytesPerPixel = int32_t(bytesPerPixel);
    m_rowBytes = int32_t(rowBytes);
    m_samplesPerRow = int32_t(uint64_t(colors) * uint64_t(columns));
    m_rows.reset(new (std::nothrow) uint8_t[size_t(rowBytes) * 2]);
    Reset();
}

void CDPKPredictor::Reset()
{
    if (!m_rows)
        return;
    std::memset(m_rows.get(), 0, size_t(m_rowBytes) * 2);
    m_current = m_rows.get();
    m_previous = m_rows.get() + m_rowBytes;
    // A position at the row's end marks the row as used up, so the first read fetches a row; the
    // zeroed buffer stands in as the row above it.
    m_position = m_rowBytes;
}

bool CDPKPredictor::FillRow()
{
    if (!m_rows)
        return false;
    const bool png = m_predictor >= kFirstPngPredictor;
    int tag = 0;
    if (png) {
        tag = m_stage->RawNextByte();
        if (tag < 0)
            return false;
    }
    // The finished row becomes the previous one and the older buffer is overwritten. The tag was
    // read first, so data ending there leaves both rows untouched.
    std::swap(m_current, m_previous);
    const int32_t got = m_stage->RawRead(m_current, m_rowBytes);
    if (got <= 0 && !png) {
        std::swap(m_current, m_previous);
        return false;
    }
    if (got < m_rowBytes)
        std::memcpy(m_current + got, m_previous + got, size_t(m_rowBytes - got));
    UndoRow(tag, m_current, m_previous, got);
    m_position = 0;
    return true;
}

void CDPKPredictor::UndoRow(int tag, uint8_t* row, const uint8_t* previous, int32_t got)
{
    if (m_predictor >= kFirstPngPredictor) {
        if (tag <= kLastPngTag)
            Predictor::PngUndo(tag, row, previous, size_t(got), size_t(m_bytesPerPixel));
    } else if (m_predictor == kTiffPredictor) {
        Predictor::TiffUndo(row, size_t(got), m_colors, m_bitsPerComponent, size_t(m_samplesPerRow));
    }
}

int32_t CDPKPredictor::DecodeRowsInPlace(uint8_t* out, int32_t maxRows)
{
    const bool png = m_predictor >= kFirstPngPredictor;
    const int32_t unit = m_rowBytes + (png ? 1 : 0);
    // Only rows complete with their tag count: with 4 data bytes a PNG unit is 5, so 23 available
    // bytes give 4 rows and leave 3 for FillRow.
    int32_t rows = m_stage->RawAvailable() / unit;
    if (rows > maxRows)
        rows = maxRows;
    const uint8_t* in = m_stage->RawData();
    // Read calls this only once the current row is used up, so m_current is the row above the
    // first one decoded here.
    const uint8_t* previous = m_current;
    uint8_t* row = out;
    for (int32_t r = 0; r < rows; ++r) {
        int tag = 0;
        if (png)
            tag = *in++;
        std::memcpy(row, in, size_t(m_rowBytes));
        in += m_rowBytes;
        UndoRow(tag, row, previous, m_rowBytes);
        previous = row;
        row += m_rowBytes;
    }
    if (rows > 0) {
        m_stage->RawConsume(rows * unit);
        // The last row is the one the next row is predicted from.
        std::memcpy(m_current, previous, size_t(m_rowBytes));
    }
    return rows;
}

int32_t CDPKPredictor::Read(uint8_t* out, int32_t n)
{
    if (!m_rows)
        return 0;
    int32_t copied = 0;
    while (copied < n) {
        if (m_position >= m_rowBytes) {
            // Whole rows go straight to the caller while the block holds
            // them; a row split between blocks, or the last, short one, is
            // made by FillRow.
            int32_t rows = DecodeRowsInPlace(out + copied, (n - copied) / m_rowBytes);
            if (rows > 0) {
                copied += rows * m_rowBytes;
                continue;
            }
            if (!FillRow())
                break;
        }
        // Reached with part of a row still to deliver; m_position keeps the place when the
        // caller's room ends mid-row.
        int32_t piece = m_rowBytes - m_position;
        if (piece > n - copied)
            piece = n - copied;
        std::memcpy(out + copied, m_current + m_position, size_t(piece));
        m_position += piece;
        copied += piece;
    }
    return copied;
}
