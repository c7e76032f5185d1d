/*
 * Cuts a byte stream into fixed-size units for a derived codec and buffers its output. When
 * encoding, Encode fills m_pBuffer, passes each full unit to EncodeUnit, and Encode_EOD sends the
 * partial rest before WriteEOD. When decoding, Decode has DecodeUnit refill the same buffer and
 * copies from it across calls. Init or SetInput must come first, and each clears the other's
 * procedure.
 */
#include "Engine/Filter/MixEnDe.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/Filter/CodecSource.h"

CMixEnDe::CMixEnDe() = default;
CMixEnDe::~CMixEnDe() = default;

bool CMixEnDe::AllocateIoBuffer()
{
    m_ioBuffer.reset(new (std::nothrow) unsigned char[kIoBufferSize]);
    if (!m_ioBuffer) {
        m_pCurrent = m_pEnd = nullptr;
        return false;
    }
    m_pCurrent = m_ioBuffer.get();
    m_pEnd = m_pCurrent + kIoBufferSize;
    return true;
}

int CMixEnDe::Init(intptr_t context, CodecWriteProc writeProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(writeProc)))
        return 0;
    m_context = context;
    m_writeProc = writeProc;
    m_readProc = nullptr;
    return AllocateIoBuffer() ? 1 : 0;
}

int CMixEnDe::SetInput(intptr_t context, CodecReadProc readProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    m_context = context;
    m_readProc = readProc;
    m_writeProc = nullptr;
    return AllocateIoBuffer() ? 1 : 0;
}

// The unit size is set after the allocation succeeds, so a failure leaves no unit behind. A size
// of 0 means working without units.
bool CMixEnDe::SetUnit(unsigned int bytesOfUnit, unsigned int extra)
{
    ClearUnit();
    if (bytesOfUnit == 0)
        return true;
    m_pBuffer.reset(new (std::nothrow) unsigned char[size_t(bytesOfUnit) + extra]);
    if (!m_pBuffer)
        return false;
    m_dwBytesOfUnit = bytesOfUnit;
    return true;
}

void CMixEnDe::ClearUnit()
{
    m_pBuffer.reset();
    m_dwBytesOfUnit = 0;
    m_unitPosition = 0;
    m_unitLength = 0;
}

int CMixEnDe::Encode(const unsigned char* data, unsigned int length)
{
    if (m_dwBytesOfUnit == 0) {
        if (m_pBuffer)
            return -1;
        if (length == 0)
            return 0;
        // Without a set unit size, the length of the first piece becomes the size for the rest of
        // the stream.
        if (!SetUnit(length))
            return -1;
    }
    if (length != 0 && data == nullptr)
        return -1;
    unsigned int taken = 0;
    unsigned int inUnits = 0;
    while (taken < length) {
        unsigned int n = std::min(length - taken, m_dwBytesOfUnit - m_unitPosition);
        std::memcpy(m_pBuffer.get() + m_unitPosition, data + taken, n);
        m_unitPosition += n;
        taken += n;
        if (m_unitPosition == m_dwBytesOfUnit) {
            if (EncodeUnit(m_pBuffer.get(), m_dwBytesOfUnit) < 0)
                return -1;
            m_unitPosition = 0;
            // Counts this call's bytes up to the last full unit: with an empty buffer and units of
            // 100, a call with 250 bytes reports 200, while 50 wait in the buffer.
            inUnits = taken;
        }
    }
    return CodecCountResult(inUnits);
}

int CMixEnDe::Encode_EOD()
{
    if (m_unitPosition != 0) {
        // A partial unit the codec refuses is lost data: report it rather
        // than close the stream as if everything had been written.
        if (EncodeUnit(m_pBuffer.get(), m_unitPosition) < 0)
            return -1;
        m_unitPosition = 0;
    }
    return WriteEOD();
}

int CMixEnDe::Flush()
{
    m_flushed = 1;
    if (!m_ioBuffer || !m_writeProc)
        return -1;
    unsigned int pending = static_cast<unsigned int>(m_pCurrent - m_ioBuffer.get());
    if (pending != 0) {
        // Starting at 0 makes a procedure that reports nothing count as a short write.
        unsigned int written = 0;
        m_writeProc(m_context, m_ioBuffer.get(), pending, &written);
        if (written != pending)
            return -1;
    }
    // Rewound after a complete write, which gives PutByte its room back.
    m_pCurrent = m_ioBuffer.get();
    return 0;
}

int CMixEnDe::Decode(unsigned char* buffer, unsigned int& count)
{
    if (m_dwBytesOfUnit == 0)
        return DecodeUnit(buffer, count);
    if (buffer == nullptr) {
        count = 0;
        return -1;
    }
    const unsigned int room = count;
    unsigned int copied = 0;
    for (;;) {
        // Delivers what is left of the current unit before decoding another. With units of 100 and
        // room for 250, the third unit keeps 50 bytes for the next call.
        unsigned int n = std::min(room - copied, m_unitLength - m_unitPosition);
        if (n != 0) {
            std::memcpy(buffer + copied, m_pBuffer.get() + m_unitPosition, n);
            m_unitPosition += n;
            copied += n;
        }
        if (copied == room)
            break;
        if (!m_moreUnits) {
            count = copied;
            return 0;
        }
        unsigned int unit = m_dwBytesOfUnit;
        int r = DecodeUnit(m_pBuffer.get(), unit);
        m_unitPosition = 0;
        m_unitLength = 0;
        if (r == -1) {
            // Rows decoded before the fault still go to the caller; the data
            // ends with them.
            m_moreUnits = 0;
            count = copied;
            return copied != 0 ? 0 : -1;
        }
        // The last unit may still carry bytes; the next pass copies them before the loop ends.
        if (r == 0)
            m_moreUnits = 0;
        m_unitLength = std::min(unit, m_dwBytesOfUnit);
    }
    count = copied;
    // Reports the end together with the last bytes, so no extra empty call is needed.
    if (!m_moreUnits && m_unitPosition == m_unitLength)
        return 0;
    return CodecCountResult(copied);
}
