/*
 * Inflates and deflates zlib streams, undoing or applying a TIFF or PNG row predictor on the way.
 * Each direction is connected first, then given its parameters, which starts the zlib stream; data
 * calls fail before that. Without a predictor, bytes pass straight between the caller and zlib.
 * With one, they go through row buffers, because a PNG row is predicted from the row before it.
 * The encoder collects its output in a fixed buffer that goes to the write callback when full and
 * when the stream is finished.
 */
#include "Engine/Filter/FlateCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "Engine/Filter/Predictor.h"

namespace {

// Checks a record and derives the row shape; false for values outside the
// accepted ranges or a row shape that cannot be held.
bool TakeFlateParams(const void* params, bool encoder, FlateRowShape& shape, int& level)
{
    // Copying the record means that params need not be aligned; a null pointer leaves the defaults
    // in p.
    FlateParams p;
    if (params)
        std::memcpy(&p, params, sizeof(p));
    level = p.level;
    if (encoder && (p.level < -1 || p.level > 9))
        return false;
    if (!params)
        return true;
    bool tiff = p.predictor == 2;
    bool png = p.predictor >= 10 && p.predictor <= 15;
    if (p.predictor != 1 && !tiff && !png)
        return false;
    int bpc = p.bitsPerComponent;
    if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
        return false;
    if (tiff && bpc != 8 && bpc != 16)
        return false;
    shape.predictor = p.predictor;
    shape.colors = p.colors;
    shape.bitsPerComponent = bpc;
    if (tiff)
        return Predictor::TiffRowBytes(p.columns, p.colors, bpc, shape.rowBytes);
    // A PNG row of zero bytes is refused, because CFlateEn::Encode advances by rowBytes and would
    // never get past it.
    if (png)
        return Predictor::PngRowBytes(p.columns, p.colors, bpc, shape.rowBytes, shape.bytesPerPixel) &&
               shape.rowBytes != 0;
    return true;
}

// TakeFlateParams lets through only 1, 2 and 10 to 15, so one comparison is enough.
bool IsPng(const FlateRowShape& shape) { return shape.predictor >= 10; }

} // namespace

// ---- decoder ----

CFlateDe::~CFlateDe() { EndInflate(); }

// Can be called repeatedly, since m_inflating guards inflateEnd. Clearing the stream also drops
// next_in, which may point into the source's buffer, and leaves the null allocator fields that
// make inflateInit use zlib's defaults.
void CFlateDe::EndInflate()
{
    if (m_inflating)
        inflateEnd(&m_stream);
    m_inflating = false;
    m_stream = z_stream{};
}

// The inflater is stopped before the source is reconnected, as its unread input belongs to the old
// connection. SetParameters has to run again before anything more is inflated.
int CFlateDe::SetInput(intptr_t context, CodecReadProc readProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    EndInflate();
    m_source.Connect(context, readProc);
    return m_source.Allocate() ? 1 : 0;
}

int CFlateDe::SetParameters(const void* params)
{
    // What was set up before ends here: after a failure nothing is decoded
    // (an inflater left running with a predictor but no rows would write
    // through a null row) until a record is accepted.
    EndInflate();
    m_shape = FlateRowShape{};
    m_rows.reset();
    m_prevRow = m_curRow = nullptr;
    m_rowFill = m_rowPosition = 0;
    m_ended = false;
    // Work goes on in locals, and the members take the results only once every step that can fail
    // has succeeded.
    FlateRowShape shape;
    int level = 0;
    if (!TakeFlateParams(params, false, shape, level))
        return -1;
    std::unique_ptr<uint8_t[]> rows;
    if (shape.predictor != 1) {
        // Two rows, each with a leading byte for the PNG filter type. They are zeroed because the
        // first PNG row is predicted from a row of zeros. The sum is done in size_t so that adding
        // 1 cannot wrap a 32-bit row size.
        size_t rowArea = size_t(shape.rowBytes) + 1;
        rows.reset(new (std::nothrow) uint8_t[rowArea * 2]);
        if (!rows)
            return -1;
        std::memset(rows.get(), 0, rowArea * 2);
    }
    if (inflateInit(&m_stream) != Z_OK) {
        m_stream = z_stream{};
        return -1;
    }
    m_inflating = true;
    m_shape = shape;
    m_rows = std::move(rows);
    if (m_rows) {
        m_prevRow = m_rows.get();
        m_curRow = m_rows.get() + size_t(shape.rowBytes) + 1;
    }
    return 0;
}

// Fills out with up to room bytes and sets produced in every case. kMore means the room was
// filled; kEnd and kError may come with fewer bytes, which are still valid output.
CFlateDe::Step CFlateDe::Inflate(unsigned char* out, unsigned int room, unsigned int& produced)
{
    m_stream.next_out = out;
    m_stream.avail_out = room;
    Step step = Step::kMore;
    while (m_stream.avail_out > 0) {
        bool exhausted = false;
        if (m_stream.avail_in == 0) {
            // inflate reads straight from the read-ahead buffer; it is
            // refilled only after inflate has taken every byte of it.
            unsigned int n = m_source.Available();
            // With no input left, inflate is still called once more, since it may hold output that
            // did not fit earlier.
            if (n == 0) {
                exhausted = true;
            } else {
                m_stream.next_in = const_cast<Bytef*>(m_source.Data());
                m_stream.avail_in = n;
                m_source.Consume(n);
            }
        }
        unsigned int before = m_stream.avail_out;
        int ret = inflate(&m_stream, Z_SYNC_FLUSH);
        if (ret == Z_STREAM_END) {
            step = Step::kEnd;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible this time, which is normal when
        // input runs out, so it is not treated as damage here.
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            step = Step::kError;
            break;
        }
        // If the output is full, the step stays kMore and the next call collects whatever inflate
        // still holds.
        if (exhausted) {
            // Input that stops before the stream's end: what inflate could
            // produce from it is the data.
            if (m_stream.avail_out > 0)
                step = Step::kEnd;
            break;
        }
        // Input and room were both there and yet nothing came out; another round would repeat this
        // forever.
        if (ret == Z_BUF_ERROR && m_stream.avail_in > 0 && m_stream.avail_out == before) {
            step = Step::kError;
            break;
        }
    }
    produced = room - m_stream.avail_out;
    return step;
}

// Returns 0 at the end of the data, possibly together with the last bytes, and -1 on failure;
// count is set to the number of bytes placed in buffer.
int CFlateDe::Decode(unsigned char* buffer, unsigned int& count)
{
    // Neither running nor ended means that SetParameters has not succeeded since the last set-up.
    if (!m_inflating && !m_ended) {
        count = 0;
        return -1;
    }
    if (buffer == nullptr) {
        count = 0;
        return -1;
    }
    // This comes before the m_ended test because a finished stream may still have part of its last
    // row waiting to be handed out.
    if (m_shape.predictor != 1)
        return DecodeRows(buffer, count);
    if (m_ended) {
        count = 0;
        return 0;
    }
    if (count == 0)
        return 0;
    unsigned int produced = 0;
    Step step = Inflate(buffer, count, produced);
    count = produced;
    if (step == Step::kMore)
        return CodecCountResult(produced);
    m_ended = true;
    EndInflate();
    // Bytes produced before an error are delivered as the end of the data; -1 is left for an error
    // that yields nothing.
    if (step == Step::kError)
        return produced != 0 ? 0 : -1;
    return 0;
}

// Hands out the rest of the current row, then inflates and unfilters the next, until buffer is
// full or the data ends. With 10-byte rows and a count of 25 it places 10, 10 and 5 bytes and
// leaves m_rowPosition at 5 for the next call.
int CFlateDe::DecodeRows(unsigned char* buffer, unsigned int& count)
{
    const unsigned int room = count;
    unsigned int placed = 0;
    const bool png = IsPng(m_shape);
    uint8_t* rowData = png ? m_curRow + 1 : m_curRow;
    for (;;) {
        unsigned int n = std::min(room - placed, m_rowFill - m_rowPosition);
        std::memcpy(buffer + placed, rowData + m_rowPosition, n);
        placed += n;
        m_rowPosition += n;
        // The end is tested after the copy, so a last row read in the previous round is still
        // delivered.
        if (placed == room || m_ended)
            break;
        // The next row.
        if (png) {
            // The row just handed out becomes the reference for the next one. The swap must come
            // before Inflate overwrites m_curRow, and rowData must follow it to the other buffer.
            std::swap(m_prevRow, m_curRow);
            rowData = m_curRow + 1;
        }
        unsigned int want = m_shape.rowBytes + (png ? 1u : 0u);
        unsigned int got = 0;
        Step step = Inflate(m_curRow, want, got);
        m_rowFill = m_rowPosition = 0;
        if (step != Step::kMore) {
            m_ended = true;
            EndInflate();
            // Bytes inflated by the call that met the error (a bad check
            // value comes after the last row) are data like those before
            // it: whether they arrive in that call or an earlier one
            // depends only on how the input was cut into pieces.
            if (step == Step::kError && got == 0) {
                count = placed;
                return placed != 0 ? 0 : -1;
            }
        }
        if (png) {
            if (got == 0)
                break;
            // The filter byte is not row data. A short last row is undone over its own length: got
            // 7 leaves 6 bytes.
            uint32_t length = got - 1;
            if (!Predictor::PngUndo(m_curRow[0], rowData, m_prevRow + 1, length, m_shape.bytesPerPixel)) {
                // An unknown filter type ends the data with the rows before it.
                m_ended = true;
                EndInflate();
                count = placed;
                return placed != 0 ? 0 : -1;
            }
            m_rowFill = length;
        } else {
            Predictor::TiffUndo(rowData, got, m_shape.colors, m_shape.bitsPerComponent);
            m_rowFill = got;
        }
    }
    count = placed;
    // The end is reported only once the last row has been handed out in full; until then the
    // caller is told to come back.
    if (m_ended && m_rowPosition == m_rowFill)
        return 0;
    return CodecCountResult(placed);
}

// ---- encoder ----

CFlateEn::~CFlateEn() { EndDeflate(); }

// deflateEnd discards what zlib still holds, so Finish must have run first if the stream is to be
// complete.
void CFlateEn::EndDeflate()
{
    if (m_deflating)
        deflateEnd(&m_stream);
    m_deflating = false;
    m_stream = z_stream{};
}

// A refused connection changes nothing. An accepted one ends the running stream, so SetParameters
// must follow before Encode.
int CFlateEn::Init(intptr_t context, CodecWriteProc writeProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(writeProc)))
        return 0;
    m_context = context;
    m_writeProc = writeProc;
    EndDeflate();
    return 1;
}

int CFlateEn::SetParameters(const void* params)
{
    // As for the decoder: a failure leaves nothing that Encode could write
    // through.
    EndDeflate();
    m_finished = false;
    m_shape = FlateRowShape{};
    m_rows.reset();
    m_prevRow = m_curRow = m_candidates = nullptr;
    m_rowFill = 0;
    m_output.reset();
    m_outputFill = 0;
    FlateRowShape shape;
    int level = -1;
    if (!m_writeProc || !TakeFlateParams(params, true, shape, level))
        return -1;
    std::unique_ptr<uint8_t[]> rows;
    const size_t area = size_t(shape.rowBytes) + 1;
    // One block of six areas: the previous row, the row being gathered, and from the third on the
    // filtered candidates. The zeroed previous row is what the first PNG row is predicted from.
    if (shape.predictor != 1) {
        rows.reset(new (std::nothrow) uint8_t[area * 6]);
        if (!rows)
            return -1;
        std::memset(rows.get(), 0, area * 6);
    }
    std::unique_ptr<uint8_t[]> output(new (std::nothrow) uint8_t[kOutputSize]);
    if (!output)
        return -1;
    if (deflateInit(&m_stream, level) != Z_OK) {
        m_stream = z_stream{};
        return -1;
    }
    m_deflating = true;
    m_shape = shape;
    m_output = std::move(output);
    m_rows = std::move(rows);
    if (m_rows) {
        m_prevRow = m_rows.get();
        m_curRow = m_prevRow + area;
        m_candidates = m_curRow + area;
    }
    return 0;
}

// Sends the buffered bytes to the callback and adds them to written. A short write counts as
// failure, and the buffer is emptied only on success.
bool CFlateEn::WriteOutput(uint64_t& written)
{
    if (m_outputFill == 0)
        return true;
    unsigned int done = 0;
    int ok = m_writeProc(m_context, m_output.get(), m_outputFill, &done);
    if (ok == 0 || done != m_outputFill)
        return false;
    written += m_outputFill;
    m_outputFill = 0;
    return true;
}

// Runs until zlib has taken all the input, which may yield no output yet. The local written is
// dropped, so bytes sent from here are not part of the count that Flush returns.
bool CFlateEn::Deflate(const uint8_t* data, unsigned int length)
{
    m_stream.next_in = const_cast<Bytef*>(data);
    m_stream.avail_in = length;
    uint64_t written = 0;
    while (m_stream.avail_in > 0) {
        m_stream.next_out = m_output.get() + m_outputFill;
        m_stream.avail_out = kOutputSize - m_outputFill;
        if (deflate(&m_stream, Z_NO_FLUSH) == Z_STREAM_ERROR)
            return false;
        m_outputFill = kOutputSize - m_stream.avail_out;
        if (m_outputFill == kOutputSize && !WriteOutput(written))
            return false;
    }
    return true;
}

bool CFlateEn::EncodeRow(const uint8_t* row, uint32_t length)
{
    const FlateRowShape& s = m_shape;
    if (s.predictor == 2) {
        // TiffApply works in place and the row may be the caller's own data, so a copy is
        // filtered.
        std::memcpy(m_candidates, row, length);
        Predictor::TiffApply(m_candidates, length, s.colors, s.bitsPerComponent);
        return Deflate(m_candidates, length);
    }
    const size_t area = size_t(s.rowBytes) + 1;
    uint8_t* prev = m_prevRow + 1;
    uint8_t* out = m_candidates;
    if (s.predictor == 15) {
        // Types 0 to 3 compete; the smallest sum of magnitudes wins, the
        // first on a tie.
        uint64_t best = UINT64_MAX;
        uint8_t* candidate = m_candidates;
        uint8_t* spare = m_candidates + area;
        for (int type = 0; type <= 3; ++type) {
            spare[0] = static_cast<uint8_t>(type);
            Predictor::PngApply(type, spare + 1, row, prev, length, s.bytesPerPixel);
            // Filtered bytes are scored as signed differences: 0xFF counts as 1 and 0x80 as 128.
            uint64_t score = 0;
            for (uint32_t i = 0; i < length; ++i)
                score += static_cast<uint64_t>(std::abs(static_cast<int>(static_cast<int8_t>(spare[1 + i]))));
            // After the swap, candidate holds the best row so far and spare is free for the next
            // type, so two buffers are enough. Type 0 always beats the starting value.
            if (score < best) {
                best = score;
                std::swap(candidate, spare);
            }
        }
        out = candidate;
    } else {
        // Predictors 10 to 14 map to the fixed filter types 0 to 4.
        out[0] = static_cast<uint8_t>(s.predictor - 10);
        Predictor::PngApply(out[0], out + 1, row, prev, length, s.bytesPerPixel);
    }
    if (!Deflate(out, length + 1))
        return false;
    // The next row is predicted from the unfiltered bytes, so the raw row is kept, and only after
    // the filters have read the old one.
    std::memcpy(prev, row, length);
    return true;
}

int CFlateEn::Encode(const unsigned char* data, unsigned int length)
{
    // Every failure is reported as -1, never as a count.
    if (!m_deflating || m_finished || (length != 0 && data == nullptr))
        return -1;
    if (m_shape.predictor == 1)
        return Deflate(data, length) ? 1 : -1;
    const uint32_t rowBytes = m_shape.rowBytes;
    unsigned int i = 0;
    while (i < length) {
        // With nothing pending, whole rows are encoded straight from the caller's data. For
        // 10-byte rows and 25 bytes, two rows go this way and 5 bytes wait in m_curRow for the
        // next call.
        if (m_rowFill == 0 && length - i >= rowBytes) {
            if (!EncodeRow(data + i, rowBytes))
                return -1;
            i += rowBytes;
            continue;
        }
        unsigned int n = std::min(length - i, rowBytes - m_rowFill);
        std::memcpy(m_curRow + m_rowFill, data + i, n);
        m_rowFill += n;
        i += n;
        if (m_rowFill == rowBytes) {
            // Cleared before encoding, so that FinishRows does not encode the row again if this
            // fails. Here m_curRow holds row data from its first byte, without the filter byte the
            // decoder keeps there.
            m_rowFill = 0;
            if (!EncodeRow(m_curRow, rowBytes))
                return -1;
        }
    }
    return 1;
}

bool CFlateEn::FinishRows()
{
    // A partial last row is filtered over its own length rather than lost.
    if (m_shape.predictor == 1 || m_rowFill == 0)
        return true;
    uint32_t n = m_rowFill;
    m_rowFill = 0;
    return EncodeRow(m_curRow, n);
}

// Sends what is buffered before looking at m_finished, so a second call after the stream has ended
// still delivers the last piece left by the first.
bool CFlateEn::Finish(uint64_t& written)
{
    if (!WriteOutput(written))
        return false;
    if (m_finished)
        return true;
    m_stream.next_in = nullptr;
    m_stream.avail_in = 0;
    for (;;) {
        m_stream.next_out = m_output.get() + m_outputFill;
        m_stream.avail_out = kOutputSize - m_outputFill;
        int ret = deflate(&m_stream, Z_FINISH);
        if (ret == Z_STREAM_ERROR)
            return false;
        m_outputFill = kOutputSize - m_stream.avail_out;
        if (ret == Z_STREAM_END) {
            m_finished = true;
            return true;
        }
        // Z_FINISH has to be repeated with fresh output space until zlib reports Z_STREAM_END.
        if (m_outputFill == kOutputSize && !WriteOutput(written))
            return false;
    }
}

// Ends the deflate stream, so Encode refuses data afterwards. The result counts the bytes written
// during this call, not the piece still in m_output.
int CFlateEn::Flush()
{
    if (!m_deflating || !FinishRows())
        return -1;
    uint64_t written = 0;
    if (!Finish(written))
        return -1;
    return CodecCountResult(written);
}

// After an earlier Flush this only sends the remaining piece. The stream is released even on
// failure, so further encoding needs SetParameters.
int CFlateEn::Encode_EOD()
{
    if (!m_deflating || !FinishRows())
        return -1;
    uint64_t written = 0;
    bool ok = Finish(written) && WriteOutput(written);
    EndDeflate();
    return ok ? 0 : -1;
}
