/*
 * Converts between binary data and base-85 text, four bytes to five characters. The decoder fills
 * the caller's buffer group by group and parks bytes that do not fit in m_group, which the next
 * call hands out before it reads more input. The encoder holds up to three bytes in m_buf until
 * later input completes a group, so Encode_EOD must come last to write them and the end mark.
 */
#include "Engine/Filter/Ascii85Codec.h"

#include <new>
#include <vector>

#include "Engine/Filter/CodecText.h"

namespace {

using CodecText::NextNonWhite;

bool IsDigit85(int c) { return c >= '!' && c <= 'u'; }

} // namespace

void C85De::Restart() { m_groupLength = m_groupPosition = 0; }

// Digits of an unfinished or overflowing group are lost here; setting m_ended makes later calls
// return 0 with no bytes.
int C85De::Finish(unsigned int produced, unsigned int& count)
{
    m_ended = true;
    count = produced;
    return produced != 0 ? 0 : -1;
}

int C85De::DecodeText(unsigned char* buffer, unsigned int& count)
{
    const unsigned int room = count;
    unsigned int produced = 0;
    while (m_groupPosition < m_groupLength && produced < room)
        buffer[produced++] = m_group[m_groupPosition++];
    if (m_groupPosition < m_groupLength) {
        count = produced;
        return CodecCountResult(produced);
    }
    // Tested only after the held bytes are out, because a short final group can set m_ended while
    // some of its bytes still wait in m_group.
    if (m_ended) {
        count = produced;
        return 0;
    }

    while (produced < room) {
        int c = NextNonWhite(m_source);
        // Five digits can reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the sum needs 64
        // bits for the overflow tests below to work.
        uint64_t value = 0;
        unsigned int bytes = 4;
        if (c == 'z') {
            value = 0;
        } else {
            int digits = 0;
            while (IsDigit85(c)) {
                value = value * 85 + unsigned(c - 33);
                if (++digits == 5)
                    break;
                c = NextNonWhite(m_source);
            }
            if (digits < 5) {
                // The end mark completes a partial group as if padded with
                // "u"; anything else ends the data and drops it.
                if (c != '~' || m_source.GetByte() != '>' || digits < 2)
                    return Finish(produced, count);
                // For "5l~>" the digits 20 and 75, padded with three 84s, give 1090685999, whose
                // top byte 0x41 is the single byte kept. Padding with zeros would give 0x40, since
                // the encoder cuts the low digits off.
                for (int k = digits; k < 5; ++k)
                    value = value * 85 + 84;
                if (value > 0xFFFFFFFFu)
                    return Finish(produced, count);
                bytes = unsigned(digits - 1);
                m_ended = true;
            } else if (value > 0xFFFFFFFFu) {
                return Finish(produced, count);
            }
        }
        m_group[0] = uint8_t(value >> 24);
        m_group[1] = uint8_t(value >> 16);
        m_group[2] = uint8_t(value >> 8);
        m_group[3] = uint8_t(value);
        m_groupLength = bytes;
        m_groupPosition = 0;
        while (m_groupPosition < m_groupLength && produced < room)
            buffer[produced++] = m_group[m_groupPosition++];
        if (m_ended) {
            count = produced;
            if (m_groupPosition < m_groupLength)
                return CodecCountResult(produced);
            return produced != 0 ? 0 : -1;
        }
    }
    count = produced;
    if (m_groupPosition < m_groupLength)
        return CodecCountResult(produced);

    // The room is full: look at what follows so that a caller whose room
    // ends exactly at the data's end learns it now.
    int c;
    // A digit or "z" is only peeked at, so it stays in the source for the next call; end of input
    // or any other character ends the data.
    while ((c = m_source.PeekByte()) >= 0 && CodecText::IsWhite(c))
        m_source.GetByte();
    if (c == 'z' || IsDigit85(c))
        return CodecCountResult(produced);
    if (c == '~') {
        m_source.GetByte();
        if (m_source.PeekByte() == '>')
            m_source.GetByte();
    }
    m_ended = true;
    return 0;
}

namespace {

void PutGroup(std::vector<unsigned char>& out, uint32_t value, unsigned char& lineCount)
{
    // Only whole groups come here: "z" always decodes to four bytes, so Encode_EOD spells out a
    // short group of zeros instead.
    if (value == 0) {
        CodecText::PutCounted(out, 'z', lineCount);
        return;
    }
    unsigned char digits[5];
    // Remainders come out lowest digit first, hence the backward fill: 0x4D616E20 gives 24, 73,
    // 80, 78, 61, written "9jqo^".
    for (int k = 4; k >= 0; --k) {
        digits[k] = static_cast<unsigned char>(value % 85 + 33);
        value /= 85;
    }
    for (unsigned char d : digits)
        CodecText::PutCounted(out, d, lineCount);
}

} // namespace

int C85En::Encode(const unsigned char* data, unsigned int length)
{
    if (!m_writeProc || (length != 0 && data == nullptr))
        return -1;
    // Summed in 64 bits so that a length near the 32-bit limit cannot wrap and pass for a small
    // one.
    if (uint64_t(m_nAvailBytesInBuf) + length <= 3) {
        for (unsigned int i = 0; i < length; ++i)
            m_buf[m_nAvailBytesInBuf++] = data[i];
        return 0;
    }
    return WriteText(length, [&](std::vector<unsigned char>& out) {
        uint64_t total = uint64_t(m_nAvailBytesInBuf) + length;
        uint64_t groups = total / 4;
        out.reserve(size_t(groups * 5 + groups * 5 / 80 + 1));
        unsigned int i = 0;
        uint32_t value = 0;
        for (int k = 0; k < m_nAvailBytesInBuf; ++k)
            value = (value << 8) | m_buf[k];
        // The first group starts with the held bytes. With 2 held and 7 new bytes there are two
        // groups: the first takes 2 new bytes, the second 4, and the last byte is held.
        int have = m_nAvailBytesInBuf;
        for (uint64_t g = 0; g < groups; ++g) {
            while (have < 4) {
                value = (value << 8) | data[i++];
                ++have;
            }
            PutGroup(out, value, m_lineCount);
            value = 0;
            have = 0;
        }
        m_nAvailBytesInBuf = 0;
        while (i < length)
            m_buf[m_nAvailBytesInBuf++] = data[i++];
    });
}

int C85En::Encode_EOD()
{
    if (!m_writeProc)
        return -1;
    std::vector<unsigned char> out;
    if (m_nAvailBytesInBuf > 0) {
        uint32_t value = 0;
        // Missing bytes count as zero, and n held bytes yield n + 1 characters: a lone 0x41 is
        // written as "5l".
        for (int k = 0; k < 4; ++k)
            value = (value << 8) | (k < m_nAvailBytesInBuf ? m_buf[k] : 0);
        unsigned char digits[5];
        for (int k = 4; k >= 0; --k) {
            digits[k] = static_cast<unsigned char>(value % 85 + 33);
            value /= 85;
        }
        out.insert(out.end(), digits, digits + m_nAvailBytesInBuf + 1);
        out.push_back('\n');
        m_nAvailBytesInBuf = 0;
    }
    out.push_back('~');
    out.push_back('>');
    if (!CodecText::WriteAll(m_context, m_writeProc, out))
        return -1;
    return static_cast<int>(out.size());
}
