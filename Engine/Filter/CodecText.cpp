/*
 * Supplies what the text codecs have in common: checking and storing the connection, screening
 * Decode's arguments and writing finished output. A decoder's SetInput must succeed before Decode,
 * since it allocates the read-ahead that DecodeText draws on.
 */
#include "Engine/Filter/CodecText.h"

int CTextDecoder::SetInput(intptr_t context, CodecReadProc readProc)
{
    // A refused connection returns before anything is changed, so the previous input stays
    // connected.
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(readProc)))
        return 0;
    m_source.Connect(context, readProc);
    Restart();
    m_ended = false;
    return m_source.Allocate() ? 1 : 0;
}

int CTextDecoder::SetParameters(const void*) { return 0; }

int CTextDecoder::Decode(unsigned char* buffer, unsigned int& count)
{
    if (count == 0)
        return 0;
    if (buffer == nullptr) {
        count = 0;
        return -1;
    }
    return DecodeText(buffer, count);
}

int CTextEncoder::Init(intptr_t context, CodecWriteProc writeProc)
{
    if (!IsValidCodecConnection(context, reinterpret_cast<const void*>(writeProc)))
        return 0;
    m_context = context;
    m_writeProc = writeProc;
    return 1;
}

int CTextEncoder::SetParameters(const void*) { return 0; }

int CTextEncoder::Flush() { return 0; }

namespace CodecText {

bool WriteAll(intptr_t context, CodecWriteProc writeProc, const std::vector<unsigned char>& out)
{
    if (out.empty())
        return true;
    // The callback takes an unsigned int count, so a longer output would be cut by the cast below.
    if (out.size() > 0xFFFFFFFFu)
        return false;
    // Starts at 0 so that a callback that stores no count is taken as a short write.
    unsigned int written = 0;
    writeProc(context, out.data(), static_cast<unsigned int>(out.size()), &written);
    return written == out.size();
}

} // namespace CodecText
