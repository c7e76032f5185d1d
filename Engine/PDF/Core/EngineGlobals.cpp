#include "Engine/PDF/Core/EngineGlobals.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Core/SharedInstance.h"

// Written only by the first start and the last stop, under the start lock;
// every document and window lives between them and reads it without a lock.
MutexHandle DPKFileMutex = nullptr;
std::atomic<DPKPasswordProviderFn> DPKPasswordProvider{nullptr};
std::atomic<DPKFeatureCallbackFn> DPKFeatureCallback{nullptr};

namespace {

// The engine's process-wide state. A second engine instance may start and
// stop the engine from a background thread while the first draws, so starts
// and stops are counted under one lock; the registry and the drawing module
// are made by the first start and only read until the last stop.
struct DPKEngineGlobals {
    std::mutex startLock;
    std::atomic<int> startCount{0};
    std::atomic<CFontRegistry*> fontRegistry{nullptr};
    int drawModule = 0;
};

DPKEngineGlobals& Globals()
{
    static DPKEngineGlobals globals;
    return globals;
}

} // namespace

int DPKInit(const wchar_t* resourceFolder, const wchar_t* folder2, const wchar_t* folder3)
{
    (void)folder2;
    (void)folder3;
    DPKEngineGlobals& globals = Globals();
    std::lock_guard<std::mutex> guard(globals.startLock);
    if (globals.startCount.fetch_add(1) > 0)
        return kDPKOk;
    DPKFileMutex = MutexCreate();
    CDPKResourceLocator* locator = DPKCreateResourceLocator();
    if (locator == nullptr) {
        globals.startCount.fetch_sub(1);
        MutexDestroy(DPKFileMutex);
        DPKFileMutex = nullptr;
        return kDPKStartupFailed;
    }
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
    // The process's shared registry: a name finds the same file here as in
    // the other engines.
    globals.fontRegistry.store(AcquireSharedFontRegistry(root.GetString()), std::memory_order_release);
    DrawDeviceStartupPDF(&globals.drawModule, 0);
    return kDPKOk;
}

int DPKDestroy()
{
    DPKEngineGlobals& globals = Globals();
    std::lock_guard<std::mutex> guard(globals.startLock);
    if (globals.startCount.load() == 0 || globals.startCount.fetch_sub(1) > 1)
        return kDPKOk;
    MutexDestroy(DPKFileMutex);
    DPKFileMutex = nullptr;
    DPKShutdownGlobals();
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    DPKSetResourceLocator(nullptr);
    delete locator;
    if (globals.fontRegistry.exchange(nullptr, std::memory_order_acq_rel) != nullptr)
        ReleaseSharedFontRegistry();
    DrawDeviceShutdownPDF(globals.drawModule, 0);
    return kDPKOk;
}

bool DPKIsStarted()
{
    return Globals().startCount.load() > 0;
}

CFontRegistry* DPKGetFontRegistry()
{
    return Globals().fontRegistry.load(std::memory_order_acquire);
}

int DPKSetSetting(const wchar_t* fontName, const wchar_t* fontPath)
{
    CFontRegistry* registry = DPKGetFontRegistry();
    if (registry != nullptr && fontName != nullptr && fontPath != nullptr)
        registry->RegisterFontFile(fontName, fontPath);
    return kDPKOk;
}

int DPKSetFontSource(void (*source)())
{
    CFontRegistry* registry = DPKGetFontRegistry();
    if (registry == nullptr)
        return kDPKNotStarted;
    registry->SetFontSource(source != nullptr ? std::function<void()>(source) : std::function<void()>());
    return kDPKOk;
}

void DPKShutdownGlobals() { DPKShutdownSharedInstances(); }
