/*
 * Gathers a stream into a vector piece by piece, so its length need not be known beforehand.
 */
#include "Engine/Render/Image/ImageStream.h"

bool ReadWholeImageStream(CImageStream* stream, size_t maxBytes, std::vector<uint8_t>* out)
{
    out->clear();
    constexpr size_t kChunk = 64 * 1024;
    for (;;) {
        size_t have = out->size();
        if (have >= maxBytes) {
            // One more byte would mean the stream is larger than allowed.
            uint8_t probe;
            if (stream->Read(&probe, 1) != 0) {
                out->clear();
                return false;
            }
            return true;
        }
        // With 100 KB allowed and full reads, the requests are 64 KB and then 36 KB.
        size_t chunk = maxBytes - have < kChunk ? maxBytes - have : kChunk;
        out->resize(have + chunk);
        size_t got = stream->Read(out->data() + have, chunk);
        // A short read is trimmed and the loop goes on; a count of zero is the end.
        out->resize(have + got);
        if (got == 0)
            return true;
    }
}
