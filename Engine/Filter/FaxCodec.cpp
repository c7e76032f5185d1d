/*
 * Decodes and encodes CCITT fax rows as lists of changing elements, the columns where the colour
 * flips, starting from white. In decoding, DecodeUnit has DecodeRow read one line of codes into
 * m_codingLine and swap it with m_refLine, from which RenderRow paints packed pixels. In encoding,
 * EncodeUnit passes each packed row to EncodeRow, which builds the list and writes codes through
 * PutBits. A negative k means two-dimensional coding against the line before, zero one-dimensional
 * coding, and a positive k marks lines with a tag bit. Parameters must be set first, as TakeParams
 * allocates both lists.
 */
#include "Engine/Filter/FaxCodec.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Filter/CodecLimits.h"
#include "Engine/Filter/FaxTables.h"

using namespace FaxTables;

namespace {

// Sets pixels [start, end) of a packed row to value (1 or 0).
inline void FillPixels(uint8_t* row, int start, int end, bool value)
{
    int sb = start >> 3;
    int eb = end >> 3;
    uint8_t head = uint8_t(0xFF >> (start & 7));
    if (sb == eb) {
        // Both ends lie in one byte: pixels 3 to 5 (start 3, end 6) give 0x1F & 0xFC = 0x1C.
        uint8_t mask = uint8_t(head & (0xFF << (8 - (end & 7))));
        row[sb] = value ? uint8_t(row[sb] | mask) : uint8_t(row[sb] & ~mask);
        return;
    }
    row[sb] = value ? uint8_t(row[sb] | head) : uint8_t(row[sb] & ~head);
    if (eb - sb > 1)
        std::memset(row + sb + 1, value ? 0xFF : 0x00, size_t(eb - sb - 1));
    // When end falls on a byte boundary, row[eb] holds no pixel of the range and may lie past the
    // row, so it is not touched.
    if (end & 7) {
        uint8_t tail = uint8_t(0xFF << (8 - (end & 7)));
        row[eb] = value ? uint8_t(row[eb] | tail) : uint8_t(row[eb] & ~tail);
    }
}

// Pixels of one colour (1 black) from pos on, in a row whose 1 bits are black.
int RunLength(const uint8_t* row, int pos, int columns, int color)
{
    const uint8_t whole = color ? 0xFF : 0x00;
    int p = pos;
    while (p < columns) {
        // Takes eight pixels at once when the byte is aligned, lies wholly inside the row and has
        // a single colour; everything else goes bit by bit.
        if ((p & 7) == 0 && p + 8 <= columns && row[p >> 3] == whole) {
            p += 8;
            continue;
        }
        if (((row[p >> 3] >> (7 - (p & 7))) & 1) != color)
            break;
        ++p;
    }
    return p - pos;
}

// Indexed by mode: how far the change lies from b1, the reference line's change. Right shifts come
// before left ones, the order EncodeRow relies on when it computes a mode from the distance.
constexpr int kVerticalDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};

} // namespace

CFaxFilter::CFaxFilter() { Tables(); }

// Shared by both directions. Without params the defaults of FaxParams apply. A column count below
// 1 is raised to 1, while one above the limit is refused, which also keeps the sizes below in
// range.
bool CFaxFilter::TakeParams(const void* params)
{
    FaxParams p;
    if (params)
        std::memcpy(&p, params, sizeof(p));
    if (p.columns < 1)
        p.columns = 1;
    if (p.columns > CodecLimits::kMaxFaxColumns)
        return false;
    m_params = p;
    m_columns = p.columns;
    m_rowBytes = uint32_t((p.columns + 7) / 8);
    // Room for one changing element per pixel, the closing one and the
    // sentinels the mode search reads.
    m_lineCapacity = m_columns + 8;
    // One allocation holds both lists; m_refLine and m_codingLine point to its halves and are
    // swapped after rows instead of copied.
    m_lines.reset(new (std::nothrow) int32_t[size_t(m_lineCapacity) * 2]);
    if (!m_lines)
        return false;
    m_refLine = m_lines.get();
    m_codingLine = m_lines.get() + m_lineCapacity;
    m_refCount = 0;
    m_codingCount = 0;
    // A reference line with all its changes at the right edge is an all-white row, which is what
    // the first two-dimensional row is coded against.
    for (int i = 0; i < 4; ++i)
        m_refLine[i] = m_columns;
    m_rowCounter = 0;
    m_moreUnits = 1;
    return true;
}

// ---- decoding ----

int CFaxFilter::SetDecodeParameters(const void* params)
{
    // The callback must be connected beforehand. Allocating again also drops bytes left from an
    // earlier run, and the bit accumulator is emptied to match.
    if (!m_readProc)
        return -1;
    m_source.Connect(m_context, m_readProc);
    if (!m_source.Allocate())
        return -1;
    if (!TakeParams(params))
        return -1;
    m_acc = 0;
    m_bits = 0;
    m_nextTwoD = m_params.k < 0;
    m_end = false;
    m_started = false;
    if (!SetUnit(m_rowBytes, 256))
        return -1;
    return int(m_rowBytes);
}

bool CFaxFilter::StartData()
{
    // Fill is a run of zeros before an end-of-line code, which is eleven zeros and a one. Dropping
    // one bit at a time while twelve zeros are in view stops exactly where the code fills the
    // window.
    while (HasBits(1) && Peek(12) == 0)
        Skip(1);
    if (HasBits(12) && Peek(12) == kEol.bits)
        Skip(12);
    if (m_params.k > 0 && HasBits(1)) {
        // The tag bit after an end-of-line code announces the next row: 1 for one-dimensional, 0
        // for two-dimensional.
        m_nextTwoD = Peek(1) == 0;
        Skip(1);
    }
    return true;
}

// Adds up make-up codes (multiples of 64) until a terminating code below 64 closes the run: 128
// followed by 5 gives 133. Returns -1 when no bits are left.
int CFaxFilter::ReadRun(bool black)
{
    const DecodeTables& t = Tables();
    const RunEntry* table = black ? t.black : t.white;
    const int width = black ? kBlackBits : kWhiteBits;
    int total = 0;
    for (;;) {
        if (m_bits < width)
            Refill();
        if (m_bits <= 0)
            return -1;
        // The next bits stand at the top of m_acc, so the shift leaves the table index. A code
        // longer than the bits left counts as unreadable.
        RunEntry e = table[m_acc >> (64 - width)];
        if (e.length == 0 || e.length > m_bits) {
            // An unreadable code word costs one bit and counts as one pixel.
            Skip(1);
            return total + 1;
        }
        Skip(e.length);
        // The cap prevents overflow over many make-up codes and still exceeds every permitted
        // width, so the caller sees that the run is too long.
        total = std::min(total + e.run, CodecLimits::kMaxFaxColumns + 1);
        if (e.run < 64)
            return total;
    }
}

// Reads alternating white and black runs and stores where each one ends. The result is false only
// if not a single run could be read; a row cut off by the end of the input is kept and flagged as
// damaged.
bool CFaxFilter::Decode1D(int& count, bool& damaged)
{
    const int columns = m_columns;
    const int maxCount = MaxChanges();
    int32_t* cur = m_codingLine;
    int n = 0;
    int a0 = 0;
    int color = 0;
    bool any = false;
    while (a0 < columns) {
        int run = ReadRun(color != 0);
        if (run < 0) {
            m_end = true;
            damaged = true;
            break;
        }
        any = true;
        int a1 = a0 + run;
        if (a1 > columns) {
            a1 = columns;
            damaged = true;
        }
        // A run of 0 adds an entry without moving a0, so the columns alone do not bound n.
        if (n >= maxCount) {
            damaged = true;
            break;
        }
        cur[n++] = a1;
        a0 = a1;
        color ^= 1;
    }
    count = n;
    return any;
}

bool CFaxFilter::Decode2D(int& count, bool& damaged)
{
    const ModeEntry* modes = Tables().mode;
    const int columns = m_columns;
    const int maxCount = MaxChanges();
    const int32_t* ref = m_refLine;
    int32_t* cur = m_codingLine;
    int n = 0;
    // Starts left of the row, so that a reference change at column 0 still counts as lying to the
    // right of a0.
    int a0 = -1;
    int color = 0;
    int bi = 0;
    bool any = false;
    while (a0 < columns) {
        // Finds b1, the first reference change right of a0 that flips away from the current
        // colour. Even entries turn black and odd ones white, so steps of 2 keep the direction.
        // The entries at the row's width stop the search.
        while (ref[bi] <= a0)
            bi += 2;
        if (m_bits < kModeBits)
            Refill();
        ModeEntry m = modes[m_acc >> (64 - kModeBits)];
        if (m.length == 0 || m.length > m_bits) {
            // A mode code that cannot be read ends the data.
            m_end = true;
            damaged = true;
            break;
        }
        Skip(m.length);
        any = true;
        if (m.mode == kPass) {
            // Pass mode moves beyond b2 without storing a change: the current colour simply goes
            // on.
            a0 = ref[bi + 1];
            bi += 2;
        } else if (m.mode == kHorizontal) {
            // Horizontal mode carries two runs, the current colour first and then the other, so
            // color and the parity of bi stay as they are.
            int r1 = ReadRun(color != 0);
            int r2 = r1 < 0 ? -1 : ReadRun(color == 0);
            if (r2 < 0) {
                m_end = true;
                damaged = true;
                break;
            }
            int a1 = (a0 < 0 ? 0 : a0) + r1;
            int a2 = a1 + r2;
            if (a2 > columns) {
                a1 = std::min(a1, columns);
                a2 = columns;
                damaged = true;
            }
            if (n + 2 > maxCount) {
                damaged = true;
                break;
            }
            cur[n++] = a1;
            cur[n++] = a2;
            a0 = a2;
        } else {
            // With b1 at 10 and a left shift of 2 the change is at 8. Clamping keeps the list
            // ascending and within the row, which RenderRow and the next row's search depend on.
            int a1 = ref[bi] + kVerticalDelta[m.mode];
            int lowest = a0 < 0 ? 0 : a0;
            if (a1 < lowest || a1 > columns) {
                a1 = std::clamp(a1, lowest, columns);
                damaged = true;
            }
            if (n + 1 > maxCount) {
                damaged = true;
                break;
            }
            cur[n++] = a1;
            a0 = a1;
            color ^= 1;
            // The colour has flipped, so bi must change parity. It steps back rather than forward
            // because after a left shift the previous reference change may still lie right of a0.
            if (bi > 0)
                --bi;
            else
                ++bi;
        }
    }
    count = n;
    return any;
}

void CFaxFilter::AfterRow(bool damaged)
{
    const int k = m_params.k;
    bool gotEol = false;
    if (m_params.encodedByteAlign && !m_params.endOfLine) {
        // With end-of-line codes the fill bits sit before each code and are
        // skipped with the zeros below; aligning here would cut into it.
        Skip(m_bits & 7);
    }
    while (HasBits(1) && Peek(12) == 0)
        Skip(1);
    if (HasBits(12) && Peek(12) == kEol.bits) {
        Skip(12);
        gotEol = true;
    }
    if (k > 0 && HasBits(1)) {
        m_nextTwoD = Peek(1) == 0;
        Skip(1);
    }
    // Two end-of-line codes in a row end the block. With a negative k these two are the whole
    // mark; otherwise it has six, and the loop takes up to four more, each with its tag bit when k
    // is positive.
    if (m_params.endOfBlock && gotEol && HasBits(12) && Peek(12) == kEol.bits) {
        Skip(12);
        if (k > 0 && HasBits(1))
            Skip(1);
        for (int i = 0; k >= 0 && i < 4 && HasBits(12) && Peek(12) == kEol.bits; ++i) {
            Skip(12);
            if (k > 0 && HasBits(1))
                Skip(1);
        }
        m_end = true;
        return;
    }
    if (damaged && m_params.endOfLine) {
        while (HasBits(12) && Peek(12) != kEol.bits)
            Skip(1);
        if (HasBits(12)) {
            Skip(12);
            if (k > 0 && HasBits(1)) {
                m_nextTwoD = Peek(1) == 0;
                Skip(1);
            }
        }
    }
}

bool CFaxFilter::DecodeRow()
{
    // The leading fill and end-of-line code are read with the first row, not while parameters are
    // set.
    if (!m_started) {
        m_started = true;
        StartData();
    }
    if (m_end || !m_lines)
        return false;
    int n = 0;
    bool damaged = false;
    bool any = m_nextTwoD ? Decode2D(n, damaged) : Decode1D(n, damaged);
    if (!any) {
        m_end = true;
        return false;
    }
    // A pass that reaches the right edge stores no change there, so the list is closed here.
    if (n == 0 || m_codingLine[n - 1] < m_columns)
        m_codingLine[n++] = m_columns;
    if (!m_end)
        AfterRow(damaged);
    // The finished row becomes the reference for the next one and the line RenderRow reads. The
    // entries written behind it let Decode2D look past the last change without a bounds test.
    std::swap(m_refLine, m_codingLine);
    m_refCount = n;
    for (int i = 0; i < 4; ++i)
        m_refLine[n + i] = m_columns;
    ++m_rowCounter;
    return true;
}

// Must follow DecodeRow. Black spans run from an even entry to the next odd one: changes 4, 12, 16
// in a row of 16 give F0 0F when white is 1. Padding bits after the last column keep the white
// value.
void CFaxFilter::RenderRow(unsigned char* out) const
{
    // White pixels are 1 bits unless BlackIs1 asks for the opposite.
    const bool whiteBit = !m_params.blackIs1;
    std::memset(out, whiteBit ? 0xFF : 0x00, m_rowBytes);
    const int32_t* line = m_refLine;
    const int n = m_refCount;
    for (int i = 0; i < n; i += 2) {
        int start = line[i];
        int end = i + 1 < n ? line[i + 1] : m_columns;
        if (end > start)
            FillPixels(out, start, end, !whiteBit);
    }
}

int CFaxFilter::DecodeUnit(unsigned char* buffer, unsigned int& count)
{
    if (!DecodeRow()) {
        count = 0;
        return 0;
    }
    RenderRow(buffer);
    count = m_rowBytes;
    // The last row comes with result 0 and a full count, so the caller has to use count and not
    // the result to tell whether there is data.
    return m_end ? 0 : CodecCountResult(m_rowBytes);
}

// ---- encoding ----

int CFaxFilter::SetEncodeParameters(const void* params)
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    if (!TakeParams(params))
        return -1;
    // EncodeRow codes each row one-dimensionally when k is positive, so only the sign matters.
    if (m_params.k > 0)
        m_params.k = 1;
    m_outAcc = 0;
    m_outBits = 0;
    m_pCurrent = m_ioBuffer.get();
    m_pEnd = m_pCurrent + kIoBufferSize;
    m_scratch.reset(new (std::nothrow) uint8_t[m_rowBytes]);
    if (!m_scratch || !SetUnit(m_rowBytes))
        return -1;
    return int(m_rowBytes);
}

// Between calls fewer than 8 bits wait in m_outAcc. With 5 waiting, a 12-bit code makes 17: two
// bytes go out and 1 bit stays.
bool CFaxFilter::PutBits(uint32_t bits, int length)
{
    m_outAcc = (m_outAcc << length) | bits;
    m_outBits += length;
    while (m_outBits >= 8) {
        m_outBits -= 8;
        if (!PutByte(uint8_t(m_outAcc >> m_outBits)))
            return false;
    }
    m_outAcc &= (uint64_t(1) << m_outBits) - 1;
    return true;
}

// A run of 5000 is written as 2560, then 2432 (extended entry 10), then the terminating code for
// 8. The terminating code is written even for 0, because the decoder reads on until it finds one.
bool CFaxFilter::PutRun(int run, bool black)
{
    const Code* terminating = black ? kBlackTerminating : kWhiteTerminating;
    const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
    while (run > 2559) {
        if (!PutBits(kExtendedMakeUp[12].bits, kExtendedMakeUp[12].length))
            return false;
        run -= 2560;
    }
    if (run >= 64) {
        int m = run / 64 * 64;
        const Code& c = m <= 1728 ? makeUp[m / 64 - 1] : kExtendedMakeUp[(m - 1792) / 64];
        if (!PutBits(c.bits, c.length))
            return false;
        run -= m;
    }
    return PutBits(terminating[run].bits, terminating[run].length);
}

bool CFaxFilter::PutLineStart()
{
    if (m_params.endOfLine) {
        // Pads so that the 12-bit code ends on a byte boundary: with 3 bits waiting, 1 zero makes
        // 16 in all.
        if (m_params.encodedByteAlign && !PutBits(0, (8 - ((m_outBits + 12) & 7)) & 7))
            return false;
        if (!PutBits(kEol.bits, kEol.length))
            return false;
    } else if (m_params.encodedByteAlign && !PutBits(0, (8 - (m_outBits & 7)) & 7)) {
        return false;
    }
    return true;
}

bool CFaxFilter::EncodeRow(const uint8_t* row)
{
    if (!PutLineStart())
        return false;
    // Tag 1 tells the decoder that this row is one-dimensional.
    if (m_params.k > 0 && !PutBits(1, 1))
        return false;
    const int columns = m_columns;
    int32_t* cur = m_codingLine;
    int n = 0;
    // Collects the columns where the colour flips. A row that begins black has a white run of 0
    // first, so its first entry is 0.
    for (int pos = 0, color = 0; pos < columns; color ^= 1) {
        pos += RunLength(row, pos, columns, color);
        if (pos < columns)
            cur[n++] = pos;
    }
    for (int i = 0; i < 4; ++i)
        cur[n + i] = columns;

    if (m_params.k >= 0) {
        int previous = 0;
        // Runs to i = n inclusive, so the first entry behind the list, the row's width, closes the
        // last run.
        for (int i = 0; i <= n; ++i) {
            if (!PutRun(cur[i] - previous, (i & 1) != 0))
                return false;
            previous = cur[i];
        }
        return true;
    }

    const int32_t* ref = m_refLine;
    int a0 = -1;
    int color = 0;
    int ai = 0;
    int bi = 0;
    // Against an all-white reference, changes 4 and 12 in a row of 16 are coded as horizontal mode
    // with white 4 and black 8, then as V0 for the right edge, which ends the loop.
    while (a0 < columns) {
        while (ref[bi] <= a0)
            bi += 2;
        int b1 = ref[bi];
        int b2 = ref[bi + 1];
        int a1 = cur[ai];
        if (b2 < a1) {
            if (!PutBits(kModeCodes[kPass].bits, kModeCodes[kPass].length))
                return false;
            a0 = b2;
            bi += 2;
            continue;
        }
        int d = a1 - b1;
        if (d >= -3 && d <= 3) {
            // A distance of 2 selects kV0 + 2, and -2 selects kVR3 + 2, as the left shifts follow
            // the right ones.
            Mode mode = d == 0 ? kV0 : d > 0 ? Mode(kV0 + d) : Mode(kVR3 - d);
            if (!PutBits(kModeCodes[mode].bits, kModeCodes[mode].length))
                return false;
            a0 = a1;
            color ^= 1;
            ++ai;
            if (bi > 0)
                --bi;
            else
                ++bi;
            continue;
        }
        int a2 = cur[ai + 1];
        if (!PutBits(kModeCodes[kHorizontal].bits, kModeCodes[kHorizontal].length) ||
            !PutRun(a1 - (a0 < 0 ? 0 : a0), color != 0) || !PutRun(a2 - a1, color == 0))
            return false;
        a0 = a2;
        ai += 2;
    }
    std::swap(m_refLine, m_codingLine);
    m_refCount = n;
    return true;
}

int CFaxFilter::EncodeUnit(const unsigned char* data, unsigned int length)
{
    if (!HasIoBuffer() || !m_scratch)
        return -1;
    // Only whole rows are taken; a partial one is refused with -2 before anything is written.
    if (length % m_rowBytes != 0)
        return -2;
    for (unsigned int r = 0; r < length; r += m_rowBytes) {
        const uint8_t* row = data + r;
        // EncodeRow counts 1 bits as black, so rows with white as 1 are inverted in m_scratch,
        // leaving the caller's data alone. Inverted padding does no harm, since RunLength stops at
        // the column count.
        if (!m_params.blackIs1) {
            for (uint32_t i = 0; i < m_rowBytes; ++i)
                m_scratch[i] = uint8_t(~row[i]);
            row = m_scratch.get();
        }
        if (!EncodeRow(row))
            return -1;
        ++m_rowCounter;
    }
    return CodecCountResult(length);
}

int CFaxFilter::Flush() { return CMixEnDe::Flush(); }

int CFaxFilter::WriteEOD()
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    if (m_params.endOfBlock) {
        if (m_params.encodedByteAlign) {
            int pad = m_params.endOfLine ? (8 - ((m_outBits + 12) & 7)) & 7 : (8 - (m_outBits & 7)) & 7;
            if (!PutBits(0, pad))
                return -1;
        }
        // The end mark is two end-of-line codes for two-dimensional data and six otherwise, which
        // is what AfterRow looks for.
        int codes = m_params.k < 0 ? 2 : 6;
        for (int i = 0; i < codes; ++i) {
            if (!PutBits(kEol.bits, kEol.length) || (m_params.k > 0 && !PutBits(1, 1)))
                return -1;
        }
    }
    // Completes the last byte with zeros before the flush: 5 waiting bits get 3.
    if (m_outBits > 0 && !PutBits(0, 8 - m_outBits))
        return -1;
    // Releases the lists, so parameters have to be set again before another row.
    m_lines.reset();
    m_refLine = m_codingLine = nullptr;
    return Flush() == 0 ? 1 : -1;
}
