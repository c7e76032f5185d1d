/*
 * Drives a codec from and into byte vectors through its read and write callbacks. The address of a
 * local source or sink travels as the integer context, so it has to outlive the codec's use of it.
 * A step that fails leaves the later result fields at their defaults, and a codec that was created
 * is released on each path.
 */
#include "support/bytes/CodecIo.h"

#include <algorithm>
#include <cstring>

namespace CodecIo {

// Returns 1 while bytes remain and 0 together with the last piece. Ten bytes with maxPiece 4 come
// as 4, 4 and 2 with results 1, 1 and 0; an empty source delivers 0 bytes and returns 0 at once.
int ReadMemory(intptr_t context, unsigned char* buffer, unsigned int capacity, unsigned int* delivered)
{
    auto* source = reinterpret_cast<MemorySource*>(context);
    ++source->calls;
    size_t left = source->data->size() - source->position;
    size_t n = std::min<size_t>({left, capacity, source->maxPiece});
    if (n != 0)
        std::memcpy(buffer, source->data->data() + source->position, n);
    source->position += n;
    *delivered = static_cast<unsigned int>(n);
    return source->position < source->data->size() ? 1 : 0;
}

int WriteMemory(intptr_t context, const unsigned char* data, unsigned int count, unsigned int* written)
{
    auto* sink = reinterpret_cast<MemorySink*>(context);
    ++sink->calls;
    // The inner min keeps the unsigned subtraction from wrapping when the sink holds more than its
    // limit. With limit 10 and 8 bytes held, a write of 5 stores 2 and returns 0.
    size_t room = sink->acceptLimit - std::min(sink->acceptLimit, sink->bytes.size());
    size_t n = std::min<size_t>(room, count);
    sink->bytes.insert(sink->bytes.end(), data, data + n);
    *written = static_cast<unsigned int>(n);
    return n == count ? 1 : 0;
}

DecodeResult Decode(int id, const Bytes& input, const void* params, unsigned int request, unsigned int maxPiece,
                    int maxCalls)
{
    DecodeResult out;
    CDecoder* decoder = CreateDecoder(id);
    if (!decoder)
        return out;
    MemorySource source;
    source.data = &input;
    source.maxPiece = maxPiece;
    out.setInput = decoder->SetInput(reinterpret_cast<intptr_t>(&source), ReadMemory);
    if (out.setInput == 1) {
        out.setParameters = decoder->SetParameters(params);
        if (out.setParameters >= 0) {
            Bytes buffer(request);
            for (int call = 0; call < maxCalls; ++call) {
                unsigned int count = request;
                int r = decoder->Decode(buffer.data(), count);
                out.results.push_back(r);
                if (r == -1) {
                    out.failed = true;
                    break;
                }
                // Runs before the test for 0, so bytes delivered with the final result are kept,
                // while those of a failed call are dropped. If maxCalls runs out, neither end flag
                // is set.
                out.bytes.insert(out.bytes.end(), buffer.begin(), buffer.begin() + std::min(count, request));
                if (r == 0) {
                    out.endedWithZero = true;
                    break;
                }
            }
        }
    }
    ReleaseDecoder(decoder);
    return out;
}

EncodeResult Encode(int id, const Bytes& input, const void* params, unsigned int piece)
{
    EncodeResult out;
    CEncoder* encoder = CreateEncoder(id);
    if (!encoder)
        return out;
    MemorySink sink;
    out.init = encoder->Init(reinterpret_cast<intptr_t>(&sink), WriteMemory);
    if (out.init == 1) {
        out.setParameters = encoder->SetParameters(params);
        if (out.setParameters >= 0) {
            size_t i = 0;
            // Ten bytes in pieces of 4 go in as 4, 4 and 2. The piece size must not be zero, or
            // the loop would not advance. Empty input makes no Encode call but is still ended.
            while (i < input.size()) {
                size_t n = std::min<size_t>(piece, input.size() - i);
                out.encodeResults.push_back(encoder->Encode(input.data() + i, static_cast<unsigned int>(n)));
                i += n;
            }
            out.eod = encoder->Encode_EOD();
        }
    }
    out.bytes = sink.bytes;
    ReleaseEncoder(encoder);
    return out;
}

} // namespace CodecIo
