/*
 * Wraps the caller's bytes in a memory stream, runs the parser over it, and closes and releases
 * the stream before answering.
 */
#include "Engine/VELM/Binding/IXEKPartParser.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"

using EngineResult::Propagate;

int ParseBufferAsStream(IXEKPartParser& parser, const void* data, int64_t size,
                        const XEKParseBufferLocations& locations)
{
    if (data == nullptr || size <= 0)
        return EngineResult::kInvalidArgument;
    // The parameter takes a mutable pointer, so the const is cast away; the stream is then opened
    // for reading only.
    EosMemoryStreamParam param{const_cast<void*>(data), size, size};
    IEosStream* stream = nullptr;
    const int created = CreateStream(&stream, kEosStreamMemory, &param, kEosOpenNone);
    if (created != EngineResult::kOk) {
        ReleaseStream(&stream);
        return Propagate(created, locations.create);
    }
    if (stream == nullptr)
        return EngineResult::kOutOfMemory;
    int result = stream->Open(kEosOpenRead);
    if (result != EngineResult::kOk) {
        ReleaseStream(&stream);
        return Propagate(result, locations.open);
    }
    // The code is settled before the cleanup, so a parse failure is still what the caller gets
    // after the stream is gone.
    result = Propagate(parser.ParseStream(stream), locations.parse);
    stream->Close();
    ReleaseStream(&stream);
    return result;
}
