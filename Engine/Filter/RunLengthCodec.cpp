/*
 * Packs bytes into run-length packets and unpacks them again, through the inherited read and write
 * callbacks. For encoding, SetEncodeParameters prepares the buffer, EncodeUnit cuts its data into
 * units for PackPiece, and WriteEOD closes the data. For decoding, SetDecodeParameters must come
 * first, because it reads the first length byte into m_nextLength, and DecodeUnit then works one
 * length byte ahead. Packet bytes that do not fit the caller's buffer wait in m_leftover for the
 * next call.
 */
#include "Engine/Filter/RunLengthCodec.h"

#include <algorithm>

#include "Engine/Filter/CodecSource.h"

int CRunFilter::SetEncodeParameters(const void* params)
{
    if (!HasIoBuffer() || !m_writeProc)
        return -1;
    int unit = params ? *static_cast<const int*>(params) : 0;
    if (unit < 0)
        return -1;
    m_pCurrent = m_ioBuffer.get();
    m_pEnd = m_pCurrent + kIoBufferSize;
    m_runUnitSize = static_cast<unsigned int>(unit);
    if (!SetUnit(m_runUnitSize))
        return -1;
    // Success returns the unit itself, so 0 is a valid result and only a negative one means
    // failure.
    return unit;
}

int CRunFilter::SetDecodeParameters(const void*)
{
    if (!HasIoBuffer() || !m_readProc)
        return -1;
    ClearUnit();
    m_leftoverLength = m_leftoverPosition = 0;
    m_sourceEnded = false;
    m_finished = false;
    // An input without even one byte fails here, before any DecodeUnit call.
    m_nextLength = ReadByte();
    return m_nextLength < 0 ? -1 : 0;
}

int CRunFilter::ReadByte()
{
    if (m_sourceEnded)
        return -1;
    unsigned char byte = 0;
    unsigned int delivered = 0;
    int more = m_readProc(m_context, &byte, 1, &delivered);
    if (delivered == 0) {
        m_sourceEnded = true;
        return -1;
    }
    // The last byte may arrive together with the end signal. It is still returned, and the next
    // call reports the end.
    if (more == 0)
        m_sourceEnded = true;
    return byte;
}

bool CRunFilter::PackPiece(const unsigned char* data, unsigned int length)
{
    unsigned int i = 0;
    while (i < length) {
        unsigned int run = 1;
        while (i + run < length && data[i + run] == data[i])
            ++run;
        if (run >= 2) {
            // A single byte left after cutting a long run starts the next
            // literal stretch.
            while (run >= 2) {
                // A run of 300 becomes packets of 128, 128 and 44, with length bytes 129, 129 and
                // 213. A run of 129 leaves one byte over.
                unsigned int n = std::min(run, 128u);
                if (!PutByte(static_cast<unsigned char>(257 - n)) || !PutByte(data[i]))
                    return false;
                i += n;
                run -= n;
            }
            continue;
        }
        unsigned int end = i;
        // The literal stops before the next equal pair: for A B C C it covers A B, and C C becomes
        // a run. Since data[i] differs from its successor here, the stretch holds at least one
        // byte.
        while (end < length && !(end + 1 < length && data[end] == data[end + 1]))
            ++end;
        while (i < end) {
            unsigned int n = std::min(end - i, 128u);
            if (!PutByte(static_cast<unsigned char>(n - 1)))
                return false;
            for (unsigned int k = 0; k < n; ++k)
                if (!PutByte(data[i + k]))
                    return false;
            i += n;
        }
    }
    return true;
}

int CRunFilter::EncodeUnit(const unsigned char* data, unsigned int length)
{
    if (!HasIoBuffer())
        return -1;
    if (m_runUnitSize == 0)
        return PackPiece(data, length) ? CodecCountResult(length) : -1;
    // Units are counted from the start of this call's data, and the last one may be shorter.
    for (unsigned int i = 0; i < length; i += m_runUnitSize)
        if (!PackPiece(data + i, std::min(m_runUnitSize, length - i)))
            return -1;
    return CodecCountResult(length);
}

int CRunFilter::WriteEOD()
{
    if (!HasIoBuffer() || !PutByte(128) || Flush() != 0)
        return -1;
    return 1;
}

// On entry count is the room in buffer, on return the bytes placed. The result is 1 while more may
// follow and 0 once the data has ended.
int CRunFilter::DecodeUnit(unsigned char* buffer, unsigned int& count)
{
    const unsigned int room = buffer ? count : 0;
    unsigned int placed = 0;
    if (!m_readProc) {
        count = 0;
        return 0;
    }
    while (m_leftoverPosition < m_leftoverLength && placed < room)
        buffer[placed++] = m_leftover[m_leftoverPosition++];
    if (m_leftoverPosition < m_leftoverLength) {
        count = placed;
        return 1;
    }
    m_leftoverLength = m_leftoverPosition = 0;
    if (m_finished) {
        count = placed;
        return 0;
    }

    for (;;) {
        int length = m_nextLength;
        if (length < 0 || length == 128) {
            // The end mark, or input that stops without one.
            m_finished = true;
            count = placed;
            return 0;
        }
        // Checked after the end test, so a buffer filled exactly at the end of the data already
        // returns 0. Otherwise the packet stays unread, with its length kept in m_nextLength.
        if (placed == room) {
            count = placed;
            return 1;
        }
        if (length < 128) {
            // A packet starts only with room for at least one byte, so at most 127 of its bytes
            // spill and m_leftover cannot overflow.
            for (int k = 0; k <= length; ++k) {
                int b = ReadByte();
                if (b < 0) {
                    // A literal cut short by the end of the input: its bytes
                    // so far are data, whether they fit this call or wait
                    // for the next one.
                    m_finished = true;
                    count = placed;
                    return m_leftoverLength != 0 ? 1 : 0;
                }
                if (placed < room)
                    buffer[placed++] = static_cast<unsigned char>(b);
                else
                    m_leftover[m_leftoverLength++] = static_cast<unsigned char>(b);
            }
        } else {
            int b = ReadByte();
            if (b < 0) {
                m_finished = true;
                count = placed;
                return 0;
            }
            for (int k = 0; k < 257 - length; ++k) {
                if (placed < room)
                    buffer[placed++] = static_cast<unsigned char>(b);
                else
                    m_leftover[m_leftoverLength++] = static_cast<unsigned char>(b);
            }
        }
        m_nextLength = ReadByte();
        if (m_leftoverLength != 0) {
            count = placed;
            return 1;
        }
    }
}
