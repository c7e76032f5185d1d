/*
 * Converts between bytes and hexadecimal text. The decoder pairs digits across white space and
 * keeps no partial byte between calls, since it reads both digits of a byte before it checks the
 * room again. The encoder holds nothing back either, so its closing call only writes the end mark.
 */
#include "Engine/Filter/AsciiHexCodec.h"

#include <new>
#include <vector>

#include "Engine/Base/NumberParse.h"
#include "Engine/Filter/CodecText.h"

namespace {

using CodecText::NextNonWhite;

} // namespace

int CHexDe::DecodeText(unsigned char* buffer, unsigned int& count)
{
    const unsigned int room = count;
    unsigned int produced = 0;
    if (m_ended) {
        count = 0;
        return 0;
    }
    while (produced < room) {
        int c = NextNonWhite(m_source);
        if (c < 0 || c == '>') {
            m_ended = true;
            count = produced;
            return 0;
        }
        int high = IsHexDigit(c) ? HexDigitValue(c) : -1;
        int low = -1;
        if (high >= 0) {
            c = NextNonWhite(m_source);
            // An odd last digit counts as the high half with a zero low half: "4>" gives 0x40.
            if (c < 0 || c == '>') {
                buffer[produced++] = static_cast<unsigned char>(high << 4);
                m_ended = true;
                count = produced;
                return 0;
            }
            low = IsHexDigit(c) ? HexDigitValue(c) : -1;
        }
        // A valid high digit followed by a stray character is dropped with it: "414x" yields only
        // 0x41.
        if (low < 0) {
            // A stray character ends the data; what came before it is kept.
            m_ended = true;
            count = produced;
            return produced != 0 ? 0 : -1;
        }
        buffer[produced++] = static_cast<unsigned char>((high << 4) | low);
    }
    // There is no look ahead here: if the room ends exactly at the data's end, the next call meets
    // the end and returns 0 with no bytes.
    count = produced;
    return CodecCountResult(produced);
}

int CHexEn::Encode(const unsigned char* data, unsigned int length)
{
    static const char kDigits[] = "0123456789abcdef";
    if (!m_writeProc || (length != 0 && data == nullptr))
        return -1;
    return WriteText(length, [&](std::vector<unsigned char>& out) {
        out.reserve(size_t(length) * 2 + size_t(length) / 40 + 1);
        for (unsigned int i = 0; i < length; ++i) {
            CodecText::PutCounted(out, kDigits[data[i] >> 4], m_lineCount);
            CodecText::PutCounted(out, kDigits[data[i] & 15], m_lineCount);
        }
    });
}

int CHexEn::Encode_EOD()
{
    if (!m_writeProc)
        return -1;
    static const unsigned char kEnd = '>';
    // Starts at zero so that a callback which reports nothing counts as a failure.
    unsigned int written = 0;
    m_writeProc(m_context, &kEnd, 1, &written);
    return written == 1 ? 1 : -1;
}
