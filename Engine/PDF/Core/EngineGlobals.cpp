#include "Engine/PDF/Core/EngineGlobals.h"

#include <memory>
#include <mutex>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Font/CIDToUnicode.h"
#include "Engine/PDF/Font/CodeTable.h"
#include "Engine/PDF/Font/FontTables.h"
#include "Engine/PDF/Graphics/CmykToRgb.h"

MutexHandle DPKFileMutex = nullptr;
DPKPasswordProviderFn DPKPasswordProvider = nullptr;
DPKFeatureCallbackFn DPKFeatureCallback = nullptr;

namespace {

std::mutex g_startLock;
int g_startCount = 0;

} // namespace

void DPKInit(const wchar_t* workingDirectory)
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_startCount++ > 0)
        return;
    DPKFileMutex = MutexCreate();
    CDPKResourceLocator* locator = DPKCreateResourceLocator();
    if (locator != nullptr && workingDirectory != nullptr) {
        std::unique_ptr<char[]> root(WideToNarrowPath(workingDirectory, kCodePageLocale));
        if (root != nullptr)
            locator->Root()->SetRoot(root.get());
    }
    DPKSetResourceLocator(locator);
}

void DPKDestroy()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_startCount == 0 || --g_startCount > 0)
        return;
    MutexDestroy(DPKFileMutex);
    DPKFileMutex = nullptr;
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    DPKSetResourceLocator(nullptr);
    delete locator;
}

void DPKShutdownGlobals()
{
    CDPKCIDToUnicode::Shutdown();
    CDPKCodeConverter::Shutdown();
    CDPKDocEncodingConverter::Shutdown();
    CDPKFontTables::Shutdown();
    CDPKCmykToRgb::Shutdown();
}
