#include "Engine/Layout/LayoutEngine.h"

#include <memory>
#include <new>
#include <string>
#include <unistd.h>

#include "Engine/Base/Charset.h"
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"
#include "Engine/Layout/Text/GuessLanguage.h"

namespace {

// Plain process globals: the engine is started and stopped only from the
// VELM engine's start and stop, which their callers serialise.
int g_referenceCount = 0;
std::unique_ptr<std::wstring> g_resourceRoot;

std::unique_ptr<std::wstring> CurrentDirectory()
{
    std::string cwd(4096, '\0');
    if (getcwd(cwd.data(), cwd.size()) == nullptr) {
        return nullptr;
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(cwd.c_str(), kCodePageLocale));
    if (!wide) {
        return nullptr;
    }
    return std::make_unique<std::wstring>(wide.get());
}

} // namespace

int InitLayoutEngine(const wchar_t* resourceRoot)
{
    if (g_referenceCount <= 0) {
        g_referenceCount = 0;
        if (!g_resourceRoot) {
            if (resourceRoot != nullptr && *resourceRoot != 0) {
                g_resourceRoot = std::make_unique<std::wstring>(resourceRoot);
            } else {
                g_resourceRoot = CurrentDirectory();
            }
            if (g_resourceRoot && !g_resourceRoot->empty() && g_resourceRoot->back() != L'/') {
                g_resourceRoot->push_back(L'/');
            }
        }
        if (!g_resourceRoot || g_resourceRoot->empty()) {
            g_resourceRoot.reset();
            return 0;
        }
        InitLanguageData();
    }
    ++g_referenceCount;
    return 1;
}

int UninitLayoutEngine()
{
    if (g_referenceCount - 1 < 0) {
        g_referenceCount = 0;
        return 0;
    }
    --g_referenceCount;
    if (g_referenceCount == 0) {
        g_resourceRoot.reset();
        UnloadLanguageData();
    }
    return 1;
}

const wchar_t* GetLayoutResourceRoot() { return g_resourceRoot ? g_resourceRoot->c_str() : nullptr; }

ISimpleBlockProcessor* CreateSimpleBlockProcessor(const __MP_BOX* rect, int unit, int dpi, IMPFontEngine* engine)
{
    auto* processor = new (std::nothrow) CSimpleBlockProcessor(rect);
    if (processor == nullptr) {
        return nullptr;
    }
    if (!processor->AttachFontEngine(engine, unit, dpi)) {
        delete processor;
        return nullptr;
    }
    return processor;
}

int DestroySimpleBlockProcessor(ISimpleBlockProcessor* processor)
{
    if (processor == nullptr) {
        return 0;
    }
    static_cast<CSimpleBlockProcessor*>(processor)->ReleaseFontEngine();
    delete processor;
    return 1;
}
