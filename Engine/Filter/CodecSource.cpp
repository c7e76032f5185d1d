/*
 * Moves encoded bytes from a read callback into memory, a buffer at a time for CCodecSource and
 * all at once for ReadWholeCodecInput. A source gives bytes only after both Connect and Allocate.
 * Connect leaves the buffer and the end mark alone, so switching to a new input takes an Allocate
 * as well.
 */
#include "Engine/Filter/CodecSource.h"

#include <new>

void CCodecSource::Connect(intptr_t context, CodecReadProc readProc)
{
    m_context = context;
    m_readProc = readProc;
}

bool CCodecSource::Allocate(unsigned int size)
{
    m_buffer.reset(new (std::nothrow) unsigned char[size]);
    m_size = m_buffer ? size : 0;
    m_fill = m_pos = 0;
    m_sourceEnded = false;
    return m_buffer != nullptr;
}

bool CCodecSource::Refill()
{
    m_fill = m_pos = 0;
    if (m_sourceEnded || !m_readProc || !m_buffer)
        return false;
    unsigned int delivered = 0;
    int more = m_readProc(m_context, m_buffer.get(), m_size, &delivered);
    if (delivered > m_size)
        delivered = m_size;
    // The last piece may come together with the end signal: its bytes are still handed out, and
    // the next refill stops at the m_sourceEnded test.
    if (more == 0 || delivered == 0)
        m_sourceEnded = true;
    m_fill = delivered;
    return delivered > 0;
}

bool ReadWholeCodecInput(intptr_t context, CodecReadProc readProc, size_t limit, std::vector<unsigned char>& out)
{
    constexpr unsigned int kPiece = 0x10000;
    try {
        for (;;) {
            size_t old = out.size();
            out.resize(old + kPiece);
            unsigned int delivered = 0;
            int more = readProc(context, out.data() + old, kPiece, &delivered);
            if (delivered > kPiece)
                delivered = kPiece;
            // Cuts the piece back to what arrived, so out never ends in unfilled bytes.
            out.resize(old + delivered);
            if (out.size() > limit)
                return false;
            if (more == 0 || delivered == 0)
                return true;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
}
