#include "Engine/PDF/Graphics/StreamAccess.h"

#include <atomic>
#include <new>

#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/ByteStream.h"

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

bool DPKReadStreamData(const CDPKValue& stream, int64_t limit, std::vector<uint8_t>& out)
{
    out.clear();
    CDPKByteStream* data = DPKOpenStreamData(stream);
    if (data == nullptr)
        return false;
    data->AddRef();
    data->Reset();
    bool ok = true;
    try {
        while (int64_t(out.size()) < limit) {
            const int64_t left = limit - int64_t(out.size());
            const int32_t chunk = left < kReadChunk ? int32_t(left) : kReadChunk;
            const size_t start = out.size();
            out.resize(start + size_t(chunk));
            int32_t count = 0;
            data->Read(out.data() + start, chunk, &count);
            if (count < 0 || count > chunk)
                count = 0;
            out.resize(start + size_t(count));
            if (count == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    data->Restore();
    data->Release();
    return ok;
}

IDPKStreamAccess* DPKSetStreamAccess(IDPKStreamAccess* access)
{
    return g_access.exchange(access, std::memory_order_acq_rel);
}
