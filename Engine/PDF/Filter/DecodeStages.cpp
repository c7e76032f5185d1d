/*
 * Fills in the codec records of the parameterised decode stages and puts row prediction between
 * codec and reader. The constructors settle the record and codec id; the base class makes the
 * codec at each reset and asks for the record through PrepareCodecRecord. A Flate or LZW predictor
 * pulls decoded bytes back out of its stage through the Raw methods, and the reading methods go
 * through it when there is one. The JBIG2 stage instead rebuilds its record at each reset from a
 * second stream.
 */
#include "Engine/PDF/Filter/DecodeStages.h"

#include <cstring>
#include <new>

#include "Engine/Filter/CodecFactory.h"
#include "Engine/Filter/CodecLimits.h"
#include "Engine/PDF/Object/PdfStream.h"

// ---- stages with a predictor ----

CDPKPredictedStream::CDPKPredictedStream(CDPKByteStream* source, int predictor, int columns, int colors,
                                         int bitsPerComponent)
    : CDPKFilterStream(source)
{
    if (predictor == 1)
        return;
    // Refusal is kept as a flag for GetCodecId, which then answers -1 so that a reset makes no
    // codec. A failed allocation counts as refused too, or bytes still in predicted form would
    // reach the reader.
    m_predictor.reset(new (std::nothrow) CDPKPredictor(this, predictor, columns, colors, bitsPerComponent));
    m_refused = !m_predictor || !m_predictor->IsUsable();
}

void CDPKPredictedStream::Reset()
{
    // The base goes first: it empties the block and restarts the codec, so the predictor begins
    // again on fresh bytes.
    CDPKFilterStream::Reset();
    if (m_predictor)
        m_predictor->Reset();
}

void CDPKPredictedStream::ResetSmall()
{
    CDPKFilterStream::ResetSmall();
    if (m_predictor)
        m_predictor->Reset();
}

int CDPKPredictedStream::PeekByte()
{
    if (m_predictor)
        return m_predictor->PeekByte();
    return CDPKFilterStream::PeekByte();
}

void CDPKPredictedStream::SkipByte()
{
    if (m_predictor)
        m_predictor->SkipByte();
    else
        CDPKFilterStream::SkipByte();
}

bool CDPKPredictedStream::AtEnd()
{
    // The last row can outlast the codec: the block is used up and the codec gone while bytes of
    // that row are still unread.
    if (m_predictor && !m_predictor->RowConsumed())
        return false;
    return CDPKFilterStream::AtEnd();
}

int CDPKPredictedStream::Read(void* buffer, int32_t n, int32_t* count)
{
    if (!m_predictor)
        return CDPKFilterStream::Read(buffer, n, count);
    if (count != nullptr)
        *count = 0;
    if (buffer == nullptr || n < 1)
        return 0;
    // With 7 bytes left and n of 10, count becomes 7 and the result is 0.
    int32_t copied = m_predictor->Read(static_cast<uint8_t*>(buffer), n);
    if (count != nullptr)
        *count = copied;
    return copied == n ? 1 : 0;
}

CDPKFlateStream::CDPKFlateStream(CDPKByteStream* source, int predictor, int columns, int colors, int bitsPerComponent)
    : CDPKPredictedStream(source, predictor, columns, colors, bitsPerComponent)
{
    m_record.predictor = 1;
    m_record.columns = columns;
    m_record.colors = colors;
    m_record.bitsPerComponent = bitsPerComponent;
}

CDPKLZWStream::CDPKLZWStream(CDPKByteStream* source, int predictor, int columns, int colors, int bitsPerComponent,
                             int earlyChange)
    : CDPKPredictedStream(source, predictor, columns, colors, bitsPerComponent)
{
    m_record.predictor = 1;
    m_record.columns = columns;
    m_record.colors = colors;
    m_record.bitsPerComponent = bitsPerComponent;
    m_record.earlyChange = earlyChange != 0 ? 1 : 0;
}

// ---- image stages ----

CDPKCCITTFaxStream::CDPKCCITTFaxStream(CDPKByteStream* source, int k, bool endOfLine, bool encodedByteAlign,
                                       int columns, int rows, bool endOfBlock, bool blackIs1)
    : CDPKFilterStream(source)
{
    m_record.k = k;
    m_record.endOfLine = endOfLine ? 1 : 0;
    m_record.encodedByteAlign = encodedByteAlign ? 1 : 0;
    m_record.columns = columns;
    m_record.rows = rows;
    m_record.endOfBlock = endOfBlock ? 1 : 0;
    m_record.blackIs1 = blackIs1 ? 1 : 0;
}

namespace {

bool HasDctVariant()
{
    CDecoder* probe = CreateDecoder(kDPKCodecDCTVariant);
    bool exists = probe != nullptr;
    ReleaseDecoder(probe);
    return exists;
}

} // namespace

// The probe runs only when variant is set; if that codec cannot be made, the ordinary DCT codec is
// used.
CDPKDCTStream::CDPKDCTStream(CDPKByteStream* source, bool variant)
    : CDPKFilterStream(source), m_codecId(variant && HasDctVariant() ? kDPKCodecDCTVariant : kDPKCodecDCT)
{
}

CDPKJBIG2Stream::CDPKJBIG2Stream(CDPKByteStream* source, const CDPKValue& globals)
    : CDPKFilterStream(source), m_globals(globals)
{
}

namespace {

// Set while a globals stream is being read: a globals stream whose own
// chain asks for JBIG2 globals (a stream naming itself, or a loop of them)
// gets none instead of recursing without end.
thread_local bool t_readingJbig2Globals = false;

} // namespace

const void* CDPKJBIG2Stream::PrepareCodecRecord()
{
    m_record.clear();
    m_globalsLength = 0;
    auto* stream = static_cast<CDPKStream*>(m_globals.IsStream() ? m_globals.GetObject() : nullptr);
    if (stream == nullptr || t_readingJbig2Globals)
        return nullptr;
    // Set before the globals are opened and reset, because resetting a JBIG2 stage in their own
    // chain runs this method again; that inner run then returns null above.
    t_readingJbig2Globals = true;
    CDPKByteStream* decoded = stream->OpenDecoded();
    if (decoded != nullptr) {
        // The decoded globals are read to their end: their stored length says
        // nothing about how long they are once decoded.
        decoded->Reset();
        try {
            // Leaves room for the length that goes in front of the data: 300 bytes of globals make
            // a 304-byte record that starts with the int32_t 300.
            m_record.resize(sizeof(int32_t));
            uint8_t piece[4096];
            for (;;) {
                int32_t got = 0;
                decoded->Read(piece, int32_t(sizeof piece), &got);
                if (got <= 0)
                    break;
                // Globals over the limit are dropped whole, not cut short; the length prefix is
                // not counted.
                if (m_record.size() - sizeof(int32_t) + size_t(got) > CodecLimits::kMaxWholeInput) {
                    m_record.clear();
                    break;
                }
                m_record.insert(m_record.end(), piece, piece + got);
            }
        } catch (...) {
            m_record.clear();
        }
        decoded->Restore();
        decoded->Release();
    }
    t_readingJbig2Globals = false;
    // Nothing but the prefix, or a record cleared above, means no globals: the codec gets null and
    // the length stays 0.
    if (m_record.size() <= sizeof(int32_t)) {
        m_record.clear();
        return nullptr;
    }
    m_globalsLength = int32_t(m_record.size() - sizeof(int32_t));
    std::memcpy(m_record.data(), &m_globalsLength, sizeof(int32_t));
    return m_record.data();
}

CDPKDjVuStream::CDPKDjVuStream(CDPKByteStream* source, int components, int bitsPerComponent, int length)
    : CDPKFilterStream(source), m_record{components, bitsPerComponent, length}
{
}
