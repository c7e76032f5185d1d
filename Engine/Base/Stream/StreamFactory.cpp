/*
 * Turns a type number and an untyped parameter record into a stream and opens it when a mode is
 * given. CreateStream checks the arguments and does the cleanup, while Construct picks the class
 * and casts the record. Both work on one `inner` pointer: Construct loads it from the record, a
 * stream that takes it nulls it, and CreateStream releases what remains. Type 4 goes through a
 * process-wide builder pointer, which has to be registered first.
 */
#include "Engine/Base/Stream/StreamFactory.h"

#include <atomic>

#include "Engine/Base/Stream/ODMStream.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/DeflateStream.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/FileStream.h"
#include "Engine/Base/Stream/MemoryStream.h"
#include "Engine/Base/Stream/ReadOnlySubStream.h"

using namespace EngineResult;

namespace {

std::atomic<EosStreamBuilder> g_sxcBuilder{nullptr};

constexpr int kFactoryFile = EngineResult::LocationFile::kStreamFactory;
constexpr int kNoStreamBuilt = Location(kFactoryFile, 109);
constexpr int kOpenFailed = Location(kFactoryFile, 111);

// Builds the kind. A kind over an inner stream is handed the record's inner
// stream through *inner; what it has not taken when this returns or throws is
// released by the caller. Null: no kind is built for the type.
IEosStream* Construct(int type, const void* record, IEosStream** inner)
{
    switch (type) {
    case kEosStreamFile: {
        const auto* p = static_cast<const EosFileStreamParam*>(record);
        return new CEosFileStream(p->path, p->noLock != 0);
    }
    case kEosStreamMemory: {
        const auto* p = static_cast<const EosMemoryStreamParam*>(record);
        return new CEosMemoryStream(p->buffer, p->capacity, p->dataLength);
    }
    case kEosStreamDynamicMemory:
        return new CEosDynamicMemoryStream();
    case kEosStreamSXC: {
        *inner = static_cast<const EosSXCStreamParam*>(record)->inner;
        // Loaded once into a local, so that a builder removed by another thread cannot turn null
        // between the test and the call.
        const EosStreamBuilder build = g_sxcBuilder.load(std::memory_order_acquire);
        return build != nullptr ? build(record, inner) : nullptr;
    }
    case kEosStreamDeflate: {
        const auto* p = static_cast<const EosDeflateStreamParam*>(record);
        *inner = p->inner;
        return new CEosDeflateStream(inner, p->raw != 0);
    }
    case kEosStreamODM: {
        const auto* p = static_cast<const EosODMStreamParam*>(record);
        *inner = p->inner;
        return new CEosODMStream(inner, p->key, p->keyLength, p->method, p->ivInStream != 0);
    }
    case kEosStreamSubStream: {
        const auto* p = static_cast<const EosSubStreamParam*>(record);
        *inner = p->inner;
        return new CEosReadOnlySubStream(inner, p->offset, p->length);
    }
    default:
        return nullptr;
    }
}

} // namespace

// The release store pairs with the acquire load in Construct: a thread that sees the builder also
// sees what was written before it was registered.
void RegisterSXCStreamBuilder(EosStreamBuilder builder) { g_sxcBuilder.store(builder, std::memory_order_release); }

int CreateStream(IEosStream** out, int type, const void* record, int mode)
{
    // Nothing has been taken from the record yet, so both refusals leave the inner stream with the
    // caller.
    if (out == nullptr || type < kEosStreamFile || type > kEosStreamSubStream)
        return kInvalidArgument;
    if (record == nullptr && type != kEosStreamDynamicMemory)
        return kInvalidArgument;

    IEosStream* inner = nullptr;
    IEosStream* stream = nullptr;
    try {
        stream = Construct(type, record, &inner);
    } catch (...) {
        ReleaseStream(&inner);
        return kStreamTypeNotSupported;
    }
    // Runs on success too. A stream that took the inner one has nulled the pointer, so this
    // releases only what nobody took, as when type 4 has no builder.
    ReleaseStream(&inner);
    if (stream == nullptr)
        return kNoStreamBuilt;
    if (mode != kEosOpenNone) {
        const int result = stream->Open(mode);
        if (result != kOk) {
            ReleaseStream(&stream);
            return Propagate(result, kOpenFailed);
        }
    }
    *out = stream;
    return kOk;
}
