// The document context's font manager, made when the document first needs
// fonts. The font cache belongs to the page content, so the members that
// make and free it are defined here rather than beside the context.
#include "Engine/VELM/Binding/DocContext.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/Fonts/FontManager.h"

namespace {

// The font manager's failures keep the codes of the document context.
constexpr int kDocContextFontsFile = EngineResult::LocationFile::kXEKDocContext;
constexpr int kFontCacheOpenFailed = EngineResult::Location(kDocContextFontsFile, 10);

} // namespace

int CXEKDocContext::CreateFontManager()
{
    if (m_fontCache != nullptr)
        return EngineResult::kOk;
    CXEKFontCache* cache = CXEKFontCache::Create();
    if (cache == nullptr)
        return EngineResult::kOutOfMemory;
    cache->owner = this;
    const int opened = cache->Open();
    if (opened != EngineResult::kOk) {
        delete cache;
        return EngineResult::Propagate(opened, kFontCacheOpenFailed);
    }
    cache->PassContextValue(m_workingDirectory.GetString());
    m_fontCache = cache;
    return EngineResult::kOk;
}

int CXEKDocContext::ReleaseFontManager()
{
    if (m_fontCache != nullptr) {
        m_fontCache->Close();
        delete m_fontCache;
        m_fontCache = nullptr;
    }
    return EngineResult::kOk;
}
