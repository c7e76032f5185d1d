/*
 * Compresses and expands LZW data, with one object set up for one direction. The encoder walks a
 * tree of known strings held in child and sibling links, writes a code when a string cannot be
 * extended, and adds the longer string. The decoder rebuilds the same strings from prefix links,
 * one code behind the encoder, and parks output that does not fit in m_pending. Both sides must
 * change code width at the same code, which ResetCoder and GrowCodeLength arrange through
 * m_switchPoint. With the TIFF predictor on, data passes through the unit buffer of CMixEnDe row
 * by row; otherwise it goes straight to the coder.
 */
#include "Engine/Filter/LzwCodec.h"

#include <algorithm>
#include <cstring>

#include "Engine/Filter/BitReversal.h"
#include "Engine/Filter/Predictor.h"

namespace {
// No code reaches this value, so it can end a child list.
constexpr uint16_t kNone = 0xFFFF;
constexpr unsigned int kCodeLimit = 4096; // codes of at most 12 bits
} // namespace

CLzwFilter::CLzwFilter()
{
    // Filling with 0xFF bytes makes each 16-bit link equal to kNone.
    std::memset(m_firstChild, 0xFF, sizeof(m_firstChild));
    std::memset(m_nextSibling, 0xFF, sizeof(m_nextSibling));
    std::memset(m_suffix, 0, sizeof(m_suffix));
    std::memset(m_prefix, 0, sizeof(m_prefix));
    std::memset(m_length, 0, sizeof(m_length));
    std::memset(m_firstSymbol, 0, sizeof(m_firstSymbol));
}

// Checks the parameters and puts the bit buffers, packer and pending state back to the start of a
// stream. Both set-up methods call it before ResetCoder, which needs the unit size and the clear
// and end codes set here.
bool CLzwFilter::TakeParams(const void* params)
{
    LzwParams p;
    if (params)
        std::memcpy(&p, params, sizeof(p));
    if (p.unitSize < 1 || p.unitSize > 8)
        return false;
    m_dwPredictor = p.predictor == 2 ? 2 : 1;
    m_columns = p.columns;
    m_colors = p.colors;
    m_bitsPerComponent = p.bitsPerComponent;
    m_earlyChange = p.earlyChange != 0 ? 1 : 0;
    m_dwUnitSize = static_cast<uint32_t>(p.unitSize);
    m_bitReversal = p.bitReversal;
    m_rowLength = 0;
    if (m_dwPredictor == 2) {
        // Differences are formed on whole 8- or 16-bit samples of 8-bit
        // symbols only.
        if (m_dwUnitSize != 8 || (p.bitsPerComponent != 8 && p.bitsPerComponent != 16))
            return false;
        uint32_t bpp = 0;
        if (!Predictor::PngRowBytes(p.columns, p.colors, p.bitsPerComponent, m_rowLength, bpp) || m_rowLength == 0)
            return false;
    }
    // Symbols take the codes below the clear code: 8-bit symbols give clear 256, end 257 and first
    // string 258, while 4-bit symbols give 16, 17 and 18.
    m_clearCode = 1u << m_dwUnitSize;
    m_endCode = m_clearCode + 1;
    m_bitAccumulator = 0;
    m_bitCount = 0;
    m_packer = 0;
    m_packerBits = 0;
    m_finished = false;
    m_pendingLength = m_pendingPosition = 0;
    m_moreUnits = 1;
    return true;
}

// With early change and 9-bit codes, the encoder widens when its next code reaches 512 and the
// decoder when its own reaches 511. Both have then handled 254 codes since the clear code.
void CLzwFilter::GrowCodeLength()
{
    // The decoder learns each entry one code after the encoder made it, so
    // its switch point lies one code lower.
    while (m_dwNextCode >= m_switchPoint && m_dwCodeLen < unsigned(MAX_BIT_LEN)) {
        ++m_dwCodeLen;
        m_switchPoint = m_readProc ? (1u << m_dwCodeLen) - unsigned(m_earlyChange)
                                   : (1u << m_dwCodeLen) + unsigned(1 - m_earlyChange);
    }
}

// Starts an empty string table at the smallest code width. A non-null m_readProc marks the
// decoder, which relies on SetInput and Init clearing each other's procedure.
void CLzwFilter::ResetCoder()
{
    m_dwCodeLen = m_dwUnitSize + 1;
    if (m_readProc) {
        m_dwNextCode = m_endCode;
        m_switchPoint = (1u << m_dwCodeLen) - unsigned(m_earlyChange);
        // No previous string: the next code must be a plain symbol and adds no entry.
        m_previousCode = -1;
    } else {
        // Clearing the first links is enough, because EncodeSymbol rewrites the sibling and suffix
        // of an entry when it creates it.
        std::memset(m_firstChild, 0xFF, sizeof(m_firstChild));
        m_dwNextCode = m_endCode + 1;
        m_switchPoint = (1u << m_dwCodeLen) + unsigned(1 - m_earlyChange);
    }
}

// ---- encoding ----

int CLzwFilter::SetEncodeParameters(const void* params)
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    if (!TakeParams(params))
        return -1;
    m_pCurrent = m_ioBuffer.get();
    m_pEnd = m_pCurrent + kIoBufferSize;
    for (unsigned int i = 0; i < m_clearCode; ++i)
        m_suffix[i] = static_cast<uint8_t>(i);
    // The code width has to be set before the clear code is written.
    ResetCoder();
    m_firstSymbolPending = true;
    m_currentString = 0;
    if (!WriteCode(m_clearCode))
        return -1;
    m_unitsOn = m_dwPredictor == 2;
    if (!m_unitsOn) {
        ClearUnit();
        return 0;
    }
    // The second half of the buffer is the scratch row in which EncodeUnit forms the differences.
    if (!SetUnit(m_rowLength, m_rowLength))
        return -1;
    return static_cast<int>(m_rowLength);
}

int CLzwFilter::Encode(const unsigned char* data, unsigned int length)
{
    // The base class would take the first piece of data as the unit size, so without a predictor
    // the data skips it.
    if (m_unitsOn)
        return CMixEnDe::Encode(data, length);
    if (length != 0 && data == nullptr)
        return -1;
    return EncodeUnit(data, length);
}

// Packs codes most significant bit first; fewer than 8 bits wait between calls. At 9 bits, clear
// code 256 gives the byte 0x80 and leaves one zero bit.
bool CLzwFilter::WriteCode(unsigned int code)
{
    m_bitAccumulator = (m_bitAccumulator << m_dwCodeLen) | code;
    m_bitCount += int(m_dwCodeLen);
    while (m_bitCount >= 8) {
        m_bitCount -= 8;
        uint8_t byte = static_cast<uint8_t>(m_bitAccumulator >> m_bitCount);
        if (m_bitReversal)
            byte = BitReversal::kTable[byte];
        if (!PutByte(byte))
            return false;
    }
    m_bitAccumulator &= (uint64_t(1) << m_bitCount) - 1;
    return true;
}

bool CLzwFilter::EncodeSymbol(unsigned int symbol)
{
    if (m_firstSymbolPending) {
        m_currentString = symbol;
        m_firstSymbolPending = false;
        return true;
    }
    // Looks for the current string plus this symbol among its children. If it is there, the string
    // just grows and nothing is written.
    for (uint16_t c = m_firstChild[m_currentString]; c != kNone; c = m_nextSibling[c]) {
        if (m_suffix[c] == symbol) {
            m_currentString = c;
            return true;
        }
    }
    if (!WriteCode(m_currentString))
        return false;
    // The new string goes to the head of its parent's child list. Without early change the last
    // entry before a clear is number 4096, which is why the tables hold 4097; that code is not
    // written out.
    unsigned int n = m_dwNextCode;
    m_suffix[n] = static_cast<uint8_t>(symbol);
    m_firstChild[n] = kNone;
    m_nextSibling[n] = m_firstChild[m_currentString];
    m_firstChild[m_currentString] = static_cast<uint16_t>(n);
    ++m_dwNextCode;
    if (m_dwNextCode >= m_switchPoint) {
        if (m_dwCodeLen == unsigned(MAX_BIT_LEN)) {
            // The clear code must go out at the old 12-bit width, so it precedes the reset.
            if (!WriteCode(m_clearCode))
                return false;
            ResetCoder();
        } else {
            GrowCodeLength();
        }
    }
    // A symbol's code is its own value, so the string restarts here. Four symbols 65 give the
    // codes 65, 258 and, at the end of data, 65.
    m_currentString = symbol;
    return true;
}

int CLzwFilter::EncodeUnit(const unsigned char* data, unsigned int length)
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    if (m_unitsOn) {
        // A partial row cannot be differenced. The negative result makes Encode_EOD fail instead
        // of closing the stream.
        if (length % m_rowLength != 0)
            return -2;
        uint8_t* scratch = m_pBuffer.get() + m_rowLength;
        for (unsigned int r = 0; r < length; r += m_rowLength) {
            std::memcpy(scratch, data + r, m_rowLength);
            Predictor::TiffApply(scratch, m_rowLength, m_colors, m_bitsPerComponent);
            for (unsigned int i = 0; i < m_rowLength; ++i)
                if (!EncodeSymbol(scratch[i]))
                    return -1;
        }
        return CodecCountResult(length);
    }
    if (m_dwUnitSize == 8) {
        for (unsigned int i = 0; i < length; ++i)
            if (!EncodeSymbol(data[i]))
                return -1;
    } else {
        const unsigned int mask = (1u << m_dwUnitSize) - 1;
        for (unsigned int i = 0; i < length; ++i) {
            // Splits bytes into symbols from the top bits down: with 4-bit symbols 0xAB gives 0xA,
            // then 0xB. Leftover bits wait in m_packer for the next byte or for WriteEOD.
            m_packer = (m_packer << 8) | data[i];
            m_packerBits += 8;
            while (m_packerBits >= int(m_dwUnitSize)) {
                m_packerBits -= int(m_dwUnitSize);
                if (!EncodeSymbol((m_packer >> m_packerBits) & mask))
                    return -1;
            }
            m_packer &= (1u << m_packerBits) - 1;
        }
    }
    return CodecCountResult(length);
}

// Order matters: first the leftover bits padded with zeros to a symbol, then the current string,
// the end code, the last partial byte and the flush. With no data at all, the end code directly
// follows the clear code.
int CLzwFilter::WriteEOD()
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    if (m_dwUnitSize < 8 && m_packerBits > 0) {
        unsigned int mask = (1u << m_dwUnitSize) - 1;
        if (!EncodeSymbol((m_packer << (int(m_dwUnitSize) - m_packerBits)) & mask))
            return -1;
        m_packerBits = 0;
        m_packer = 0;
    }
    if (!m_firstSymbolPending) {
        if (!WriteCode(m_currentString))
            return -1;
        // No entry is made for the last string, but the decoder still counts its code. Counting it
        // here keeps the end code at the width the decoder will read.
        ++m_dwNextCode;
        GrowCodeLength();
        m_firstSymbolPending = true;
    }
    if (!WriteCode(m_endCode))
        return -1;
    if (m_bitCount > 0) {
        uint8_t byte = static_cast<uint8_t>(m_bitAccumulator << (8 - m_bitCount));
        if (m_bitReversal)
            byte = BitReversal::kTable[byte];
        if (!PutByte(byte))
            return -1;
        m_bitCount = 0;
        m_bitAccumulator = 0;
    }
    return Flush() == 0 ? 1 : -1;
}

// ---- decoding ----

int CLzwFilter::SetDecodeParameters(const void* params)
{
    if (!m_readProc)
        return -1;
    if (!TakeParams(params))
        return -1;
    m_source.Connect(m_context, m_readProc);
    if (!m_source.Allocate())
        return -1;
    // Single symbols are strings of length 1, so decoding can treat them like table entries.
    for (unsigned int i = 0; i < m_clearCode; ++i) {
        m_suffix[i] = static_cast<uint8_t>(i);
        m_firstSymbol[i] = static_cast<uint8_t>(i);
        m_length[i] = 1;
    }
    ResetCoder();
    // The stream has to open with a clear code, or with the end code when it is empty.
    int first = ReadCode();
    if (first == int(m_endCode))
        m_finished = true;
    else if (first != int(m_clearCode))
        return -1;
    m_unitsOn = m_dwPredictor == 2;
    if (!m_unitsOn) {
        ClearUnit();
        return 0;
    }
    if (!SetUnit(m_rowLength))
        return -1;
    return static_cast<int>(m_rowLength);
}

// Returns the next code at the current width, or -1 when the input ends before the code is
// complete.
int CLzwFilter::ReadCode()
{
    while (m_bitCount < int(m_dwCodeLen)) {
        int b = m_source.GetByte();
        if (b < 0)
            return -1;
        if (m_bitReversal)
            b = BitReversal::kTable[b];
        m_bitAccumulator = (m_bitAccumulator << 8) | unsigned(b);
        m_bitCount += 8;
    }
    m_bitCount -= int(m_dwCodeLen);
    unsigned int code = unsigned(m_bitAccumulator >> m_bitCount) & ((1u << m_dwCodeLen) - 1);
    m_bitAccumulator &= (uint64_t(1) << m_bitCount) - 1;
    return int(code);
}

// Relies on m_pending being empty on entry, which holds because DecodeCore stops once the room is
// full. With room for 2 more bytes and 5 symbols of 8 bits, 2 go out and 3 wait.
bool CLzwFilter::EmitSymbols(const uint8_t* symbols, unsigned int n, unsigned char* buffer, unsigned int room,
                             unsigned int& placed)
{
    if (m_dwUnitSize == 8) {
        unsigned int direct = std::min(n, room - placed);
        std::memcpy(buffer + placed, symbols, direct);
        placed += direct;
        std::memcpy(m_pending, symbols + direct, n - direct);
        m_pendingLength = n - direct;
        m_pendingPosition = 0;
        return true;
    }
    for (unsigned int i = 0; i < n; ++i) {
        m_packer = (m_packer << m_dwUnitSize) | symbols[i];
        m_packerBits += int(m_dwUnitSize);
        if (m_packerBits >= 8) {
            m_packerBits -= 8;
            uint8_t byte = static_cast<uint8_t>(m_packer >> m_packerBits);
            m_packer &= (1u << m_packerBits) - 1;
            if (placed < room)
                buffer[placed++] = byte;
            else
                m_pending[m_pendingLength++] = byte;
        }
    }
    return true;
}

int CLzwFilter::DecodeCore(unsigned char* buffer, unsigned int& count)
{
    const unsigned int room = buffer ? count : 0;
    unsigned int placed = 0;
    // Bytes left from the last call come first, and no new code is read while some remain.
    while (m_pendingPosition < m_pendingLength && placed < room)
        buffer[placed++] = m_pending[m_pendingPosition++];
    if (m_pendingPosition < m_pendingLength) {
        count = placed;
        return 1;
    }
    m_pendingLength = m_pendingPosition = 0;
    if (m_finished) {
        count = placed;
        return 0;
    }
    while (placed < room) {
        int code = ReadCode();
        // Leftover bits of narrow symbols are padded with zeros to a last byte.
        if (code < 0 || code == int(m_endCode)) {
            // The end code, or input that stops without one.
            m_finished = true;
            if (m_dwUnitSize < 8 && m_packerBits > 0) {
                uint8_t last = static_cast<uint8_t>(m_packer << (8 - m_packerBits));
                m_packerBits = 0;
                if (placed < room)
                    buffer[placed++] = last;
                else
                    m_pending[m_pendingLength++] = last;
            }
            break;
        }
        if (code == int(m_clearCode)) {
            ResetCoder();
            continue;
        }
        unsigned int c = unsigned(code);
        unsigned int n = 0;
        if (m_previousCode < 0) {
            if (c >= m_clearCode)
                goto malformed;
            m_stringBuffer[0] = static_cast<uint8_t>(c);
            n = 1;
            m_dwNextCode = m_endCode + 1;
        } else {
            unsigned int prev = unsigned(m_previousCode);
            unsigned int source = c;
            if (c < m_clearCode || (c > m_endCode && c < m_dwNextCode)) {
                n = m_length[c];
            } else if (c == m_dwNextCode && c < kCodeLimit) {
                source = prev;
                n = m_length[prev] + 1u;
                m_stringBuffer[n - 1] = m_firstSymbol[prev];
            } else {
                goto malformed;
            }
            // Prefix links run from the last symbol to the first, so the buffer is filled
            // backwards.
            unsigned int p = source;
            unsigned int len = m_length[source];
            for (unsigned int i = len; i-- > 0;) {
                m_stringBuffer[i] = m_suffix[p];
                p = m_prefix[p];
            }
            // The new entry is the previous string plus the first symbol of this one: 65 followed
            // by 66 makes 258 = 65, 66. A full table adds nothing and decoding goes on with the
            // existing strings.
            if (m_dwNextCode < kCodeLimit) {
                unsigned int e = m_dwNextCode;
                m_prefix[e] = static_cast<uint16_t>(prev);
                m_suffix[e] = m_stringBuffer[0];
                m_length[e] = static_cast<uint16_t>(m_length[prev] + 1u);
                m_firstSymbol[e] = m_firstSymbol[prev];
                ++m_dwNextCode;
            }
        }
        GrowCodeLength();
        m_previousCode = code;
        EmitSymbols(m_stringBuffer, n, buffer, room, placed);
    }
    count = placed;
    return m_finished && m_pendingLength == 0 ? 0 : 1;

malformed:
    // Bytes already placed in this call are kept and end the data; with none placed, the call
    // reports the error.
    m_finished = true;
    m_pendingLength = 0;
    count = placed;
    return placed != 0 ? 0 : -1;
}

// With the predictor on, the incoming count is ignored, so the buffer must hold a full row. A
// string that crosses the row end waits in m_pending for the next row.
int CLzwFilter::DecodeUnit(unsigned char* buffer, unsigned int& count)
{
    if (!m_unitsOn)
        return DecodeCore(buffer, count);
    unsigned int n = m_rowLength;
    int r = DecodeCore(buffer, n);
    if (r == -1)
        return -1;
    if (n < m_rowLength) {
        // Rows are handed out whole; a partial last row is dropped.
        count = 0;
        return 0;
    }
    Predictor::TiffUndo(buffer, m_rowLength, m_colors, m_bitsPerComponent);
    count = n;
    // When the data ends exactly with this row, the end code may still be unread. The result is
    // then 1, and the next call finds no bytes and returns 0.
    return r == 0 ? 0 : 1;
}

int CLzwFilter::Decode(unsigned char* buffer, unsigned int& count)
{
    if (m_unitsOn)
        return CMixEnDe::Decode(buffer, count);
    // After the end or an error, further calls return 0 with no bytes.
    if (!m_moreUnits || !m_readProc) {
        count = 0;
        return 0;
    }
    int r = DecodeCore(buffer, count);
    if (r == 0 || r == -1)
        m_moreUnits = 0;
    return r;
}
