#include "Engine/PDF/Graphics/StreamAccess.h"

#include <atomic>

#include "Engine/PDF/Parser/ByteStream.h"

namespace {

class CDPKNoStreamAccess final : public IDPKStreamAccess {
public:
    void GetDict(CDPKValue& out, const CDPKValue&) override { out = CDPKValue::Null(); }
    CDPKByteStream* OpenDecoded(const CDPKValue&) override { return nullptr; }
};

CDPKNoStreamAccess g_noAccess;
std::atomic<IDPKStreamAccess*> g_access{nullptr};

IDPKStreamAccess* Access()
{
    IDPKStreamAccess* access = g_access.load(std::memory_order_acquire);
    return access != nullptr ? access : &g_noAccess;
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

IDPKStreamAccess* DPKSetStreamAccess(IDPKStreamAccess* access)
{
    return g_access.exchange(access, std::memory_order_acq_rel);
}
