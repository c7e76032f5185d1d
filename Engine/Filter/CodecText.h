// Helpers shared by the text codecs (ASCII85, ASCIIHex).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Filter/Encoder.h"

namespace CodecText {

// The PDF white-space bytes, skipped by both text decoders.
inline bool IsWhite(int c)
{
    return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20;
}

// Writes out in one piece; false on a short write.
bool WriteAll(intptr_t context, CodecWriteProc writeProc, const std::vector<unsigned char>& out);

// Appends a character and a line feed after every 80 characters, counting
// across calls.
inline void PutCounted(std::vector<unsigned char>& out, unsigned char c, unsigned char& lineCount)
{
    out.push_back(c);
    if (++lineCount == 80) {
        out.push_back('\n');
        lineCount = 0;
    }
}

} // namespace CodecText
