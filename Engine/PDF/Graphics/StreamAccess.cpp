/*
 * Turns a stream value into its dictionary or its decoded bytes through an access object that can
 * be swapped at run time. DPKStreamDict and DPKOpenStreamData answer for values that are no stream
 * themselves and forward the rest to the installed access, or to the built-in one when none is
 * set. DPKReadStreamBuffer drains an opened byte stream into a growing buffer, and
 * DPKReadStreamData runs it and copies the result into a vector.
 */
#include "Engine/PDF/Graphics/StreamAccess.h"

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <memory>
#include <new>

#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfStream.h"

namespace {

constexpr int32_t kReadChunk = 65536;

// The engine's own access: the document's stream objects. A value of the
// stream tag that is no CDPKStream has no data.
class CDPKObjectStreamAccess final : public IDPKStreamAccess {
public:
    void GetDict(CDPKValue& out, const CDPKValue& stream) override
    {
        const CDPKStream* object = dynamic_cast<const CDPKStream*>(stream.GetObject());
        if (object != nullptr && object->GetDict() != nullptr)
            out = object->GetDictValue();
        else
            out = CDPKValue::Null();
    }
    CDPKByteStream* OpenDecoded(const CDPKValue& stream) override
    {
        CDPKStream* object = dynamic_cast<CDPKStream*>(stream.GetObject());
        return object != nullptr ? object->OpenDecoded() : nullptr;
    }
};

CDPKObjectStreamAccess g_objectAccess;
// Null stands for g_objectAccess. The pointer is not owned: nothing here deletes an installed
// access.
std::atomic<IDPKStreamAccess*> g_access{nullptr};

IDPKStreamAccess* Access()
{
    IDPKStreamAccess* access = g_access.load(std::memory_order_acquire);
    return access != nullptr ? access : &g_objectAccess;
}

} // namespace

void DPKStreamDict(CDPKValue& out, const CDPKValue& stream)
{
    if (!stream.IsStream()) {
        out = CDPKValue::Null();
        return;
    }
    Access()->GetDict(out, stream);
}

CDPKByteStream* DPKOpenStreamData(const CDPKValue& stream)
{
    if (!stream.IsStream())
        return nullptr;
    return Access()->OpenDecoded(stream);
}

void DPKStreamBuffer::Free::operator()(uint8_t* p) const { std::free(p); }

bool DPKReadStreamBuffer(const CDPKValue& stream, int64_t limit, DPKStreamBuffer& out, int64_t sizeHint)
{
    out.data.reset();
    out.size = 0;
    out.capacity = 0;
    CDPKByteStream* data = DPKOpenStreamData(stream);
    if (data == nullptr)
        return false;
    // OpenDecoded hands the stream over not yet reset, so this has to come before the first Read.
    data->Reset();
    bool ok = true;
    // The data go straight into the buffer, which grows only as they
    // arrive (a limit taken from a file costs nothing by itself), by
    // doubling; a failed growth ends the read and keeps what was read.
    size_t room = size_t(std::min<int64_t>(sizeHint > 0 ? sizeHint : kReadChunk, kDPKMaxStreamSizeHint));
    while (int64_t(out.size) < limit) {
        if (out.size == out.capacity) {
            const size_t wanted = out.capacity == 0 ? room : out.capacity * 2;
            // With no hint and a limit of 100000 the capacity goes 65536, then 100000 instead of
            // 131072.
            const size_t capacity = size_t(std::min<int64_t>(int64_t(wanted), limit));
            auto* grown = static_cast<uint8_t*>(std::realloc(out.data.get(), capacity));
            // A failed realloc leaves the old block valid and still owned by out.data, so the
            // bytes read so far survive.
            if (grown == nullptr) {
                ok = false;
                break;
            }
            (void)out.data.release();
            // realloc has already freed or moved the old block, so the pointer is released above
            // without a free before the new one is stored.
            out.data.reset(grown);
            out.capacity = capacity;
        }
        const size_t space = out.capacity - out.size;
        const int32_t want = space < size_t(kReadChunk) ? int32_t(space) : kReadChunk;
        int32_t count = 0;
        data->Read(out.data.get() + out.size, want, &count);
        // A count above want is not added, which keeps size within capacity. Either way the read
        // ends with ok unchanged.
        if (count <= 0 || count > want)
            break;
        out.size += size_t(count);
    }
    data->Restore();
    data->Release();
    return ok;
}

bool DPKReadStreamData(const CDPKValue& stream, int64_t limit, std::vector<uint8_t>& out, int64_t sizeHint)
{
    out.clear();
    DPKStreamBuffer buffer;
    const bool read = DPKReadStreamBuffer(stream, limit, buffer, sizeHint);
    // An empty result may have no buffer at all; out is already cleared.
    if (buffer.size == 0)
        return read;
    try {
        out.assign(buffer.data.get(), buffer.data.get() + buffer.size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return read;
}

IDPKStreamAccess* DPKSetStreamAccess(IDPKStreamAccess* access)
{
    // The stored pointer comes back as it is, null for the built-in access, so passing it in again
    // restores the former state.
    return g_access.exchange(access, std::memory_order_acq_rel);
}
