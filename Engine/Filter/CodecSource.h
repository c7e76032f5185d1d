// The read-ahead of the decoders: encoded bytes come from the caller's read
// callback in pieces of the buffer's size and are taken one at a time or in
// runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Filter/Decoder.h"

// A decoder may be connected only with a callback and a non-negative context.
inline bool IsValidCodecConnection(intptr_t context, const void* proc) { return proc != nullptr && context >= 0; }

// A byte count as a codec's int result, capped at the largest int.
inline int CodecCountResult(uint64_t count) { return count > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(count); }

class CCodecSource {
public:
    static constexpr unsigned int kDefaultSize = 0x10000;

    void Connect(intptr_t context, CodecReadProc readProc);
    // (Re)allocates the buffer and forgets what it held; false when the
    // allocation fails.
    bool Allocate(unsigned int size = kDefaultSize);

    // The next byte, or -1 at the end of the input.
    int GetByte()
    {
        if (m_pos < m_fill || Refill())
            return m_buffer[m_pos++];
        return -1;
    }
    int PeekByte()
    {
        if (m_pos < m_fill || Refill())
            return m_buffer[m_pos];
        return -1;
    }

    // Bulk access: the bytes standing in the buffer, refilled when empty.
    // Available() is 0 only at the end of the input.
    unsigned int Available()
    {
        if (m_pos < m_fill || Refill())
            return m_fill - m_pos;
        return 0;
    }
    const unsigned char* Data() const { return m_buffer.get() + m_pos; }
    void Consume(unsigned int n) { m_pos += n; }

    // True once the callback has delivered nothing or said the source is
    // exhausted, and every byte has been taken.
    bool AtEnd() const { return m_pos >= m_fill && m_sourceEnded; }

private:
    bool Refill();

    intptr_t m_context = -1;
    CodecReadProc m_readProc = nullptr;
    std::unique_ptr<unsigned char[]> m_buffer;
    unsigned int m_size = 0;
    unsigned int m_fill = 0;
    unsigned int m_pos = 0;
    bool m_sourceEnded = false;
};

// Reads a source to its end in pieces of 64 KiB. False when it holds more
// than limit bytes or memory runs out; out keeps what was read.
bool ReadWholeCodecInput(intptr_t context, CodecReadProc readProc, size_t limit, std::vector<unsigned char>& out);
