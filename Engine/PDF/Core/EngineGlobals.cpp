#include "Engine/PDF/Core/EngineGlobals.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Font/FontRegistry.h"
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
CFontRegistry* g_fontRegistry = nullptr;
int g_drawModule = 0;

} // namespace

int DPKInit(const wchar_t* resourceFolder, const wchar_t* folder2, const wchar_t* folder3)
{
    (void)folder2;
    (void)folder3;
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_startCount++ > 0)
        return kDPKOk;
    DPKFileMutex = MutexCreate();
    CDPKResourceLocator* locator = DPKCreateResourceLocator();
    if (locator == nullptr) {
        --g_startCount;
        MutexDestroy(DPKFileMutex);
        DPKFileMutex = nullptr;
        return kDPKStartupFailed;
    }
    g_fontRegistry = CreateFontRegistry();
    CWideString root;
    if (resourceFolder != nullptr) {
        std::unique_ptr<char[]> narrow(WideToNarrowPath(resourceFolder, kCodePageLocale));
        if (narrow != nullptr)
            locator->Root()->SetRoot(narrow.get());
        root = resourceFolder;
    } else {
        std::vector<char> current(kDPKMaxResourcePath);
        locator->Root()->GetRoot(kDPKMaxResourcePath, current.data());
        std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(current.data(), kCodePageLocale));
        if (wide != nullptr)
            root = wide.get();
    }
    DPKSetResourceLocator(locator);
    if (g_fontRegistry != nullptr)
        g_fontRegistry->LoadResourceFonts(root.GetString(), 1);
    DrawDeviceStartupPDF(&g_drawModule, 0);
    return kDPKOk;
}

int DPKDestroy()
{
    std::lock_guard<std::mutex> guard(g_startLock);
    if (g_startCount == 0 || --g_startCount > 0)
        return kDPKOk;
    MutexDestroy(DPKFileMutex);
    DPKFileMutex = nullptr;
    DPKShutdownGlobals();
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    DPKSetResourceLocator(nullptr);
    delete locator;
    delete g_fontRegistry;
    g_fontRegistry = nullptr;
    DrawDeviceShutdownPDF(g_drawModule, 0);
    return kDPKOk;
}

bool DPKIsStarted()
{
    return g_startCount > 0;
}

CFontRegistry* DPKGetFontRegistry()
{
    return g_fontRegistry;
}

int DPKSetSetting(const wchar_t* fontName, const wchar_t* fontPath)
{
    if (g_fontRegistry != nullptr && fontName != nullptr && fontPath != nullptr)
        g_fontRegistry->RegisterFontFile(fontName, fontPath);
    return kDPKOk;
}

int DPKNewDocument(IDPKDoc** document)
{
    if (g_startCount < 1)
        return kDPKNotStarted;
    auto* doc = new (std::nothrow) CDPKDoc;
    *document = doc;
    return doc != nullptr ? kDPKOk : kDPKOutOfMemory;
}

int DPKDeleteDocument(IDPKDoc** document)
{
    if (document != nullptr && *document != nullptr) {
        (*document)->Delete();
        *document = nullptr;
    }
    return kDPKOk;
}

void DPKShutdownGlobals()
{
    CDPKCIDToUnicode::Shutdown();
    CDPKCodeConverter::Shutdown();
    CDPKDocEncodingConverter::Shutdown();
    CDPKFontTables::Shutdown();
    CDPKCmykToRgb::Shutdown();
}
