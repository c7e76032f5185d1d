#include "Engine/Filter/CodecText.h"

namespace CodecText {

bool WriteAll(intptr_t context, CodecWriteProc writeProc, const std::vector<unsigned char>& out)
{
    if (out.empty())
        return true;
    if (out.size() > 0xFFFFFFFFu)
        return false;
    unsigned int written = 0;
    writeProc(context, out.data(), static_cast<unsigned int>(out.size()), &written);
    return written == out.size();
}

} // namespace CodecText
