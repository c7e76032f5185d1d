// Helpers and frames shared by the text codecs (ASCII85, ASCIIHex).
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "Engine/Filter/CodecSource.h"
#include "Engine/Filter/Decoder.h"
#include "Engine/Filter/Encoder.h"

namespace CodecText {

// The PDF white-space bytes, skipped by both text decoders.
inline bool IsWhite(int c) { return c == 0x00 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// The next byte that is not white space, or -1 at the end of the input.
inline int NextNonWhite(CCodecSource& source)
{
    int c;
    do {
        c = source.GetByte();
    } while (c >= 0 && IsWhite(c));
    return c;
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

// The frame of the text decoders: the read-ahead over the caller's input
// and the end of the data; they take no parameters.
class CTextDecoder : public CDecoder {
public:
    int SetInput(intptr_t context, CodecReadProc readProc) override;
    int SetParameters(const void* params) override;
    // A request without room answers 0, one without a buffer -1; the rest
    // goes to DecodeText.
    int Decode(unsigned char* buffer, unsigned int& count) override;

protected:
    // Forgets what the last input left behind, when a new one is connected.
    virtual void Restart() {}
    // Decode with a buffer and room for at least one byte.
    virtual int DecodeText(unsigned char* buffer, unsigned int& count) = 0;

    CCodecSource m_source;
    bool m_ended = false;
};

// The frame of the text encoders: they take no parameters and hold nothing
// back from a flush; what they share is the connection to the write callback
// and the count of characters on the current output line.
class CTextEncoder : public CEncoder {
public:
    int Init(intptr_t context, CodecWriteProc writeProc) override;
    int SetParameters(const void* params) override;
    int Flush() override;

protected:
    // Builds the encoded text with build(out) and writes it in one piece:
    // the count of input bytes taken, or -1 when memory runs out or the
    // write falls short.
    template <typename Build>
    int WriteText(unsigned int taken, Build build)
    {
        try {
            std::vector<unsigned char> out;
            build(out);
            if (!CodecText::WriteAll(m_context, m_writeProc, out))
                return -1;
        } catch (const std::bad_alloc&) {
            return -1;
        }
        return CodecCountResult(taken);
    }

    CodecWriteProc m_writeProc = nullptr;
    intptr_t m_context = -1;
    unsigned char m_lineCount = 0;
};
