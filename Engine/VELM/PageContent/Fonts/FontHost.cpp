// The font host: the font caches of document contexts are made, opened and
// freed here, beside the font cache.
#include "Engine/VELM/PageContent/Fonts/FontHost.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Fonts/FontManager.h"

namespace {

class CXEKFontCacheHost final : public IXEKFontHost {
public:
    CXEKFontCache* MakeFontCache(CXEKDocContext* owner) override
    {
        CXEKFontCache* cache = CXEKFontCache::Create();
        if (cache != nullptr) {
            cache->owner = owner;
            // A document's text is never drawn as nothing for want of a face.
            cache->SetSystemFallback(true);
        }
        return cache;
    }

    int OpenFontCache(CXEKFontCache* cache, const wchar_t* workingDirectory) override
    {
        const int opened = cache->Open();
        if (opened == EngineResult::kOk)
            cache->PassContextValue(workingDirectory);
        return opened;
    }

    void FreeFontCache(CXEKFontCache* cache) override
    {
        if (cache == nullptr)
            return;
        // A cache that never opened answers its close with "not open".
        cache->Close();
        delete cache;
    }
};

} // namespace

IXEKFontHost* XEKFontCacheHost()
{
    static CXEKFontCacheHost host;
    return &host;
}
