#include "Engine/PDF/Core/EngineGlobals.h"

#include <atomic>
#include <mutex>

#include "Engine/Base/EngineFolders.h"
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

void TearDownEngine();

// The engine's process-wide state. A second engine instance may start and
// stop the engine from a background thread while the first draws, so starts
// and stops are counted under the use's lock; the registry and the drawing
// module are made by the first start and only read until the tear-down,
// which waits for the last open document.
struct DPKEngineGlobals {
    CEngineUse use{&TearDownEngine};
    std::atomic<int> startCount{0};
    std::atomic<CFontRegistry*> fontRegistry{nullptr};
    // The registration this engine put off with the registry, taken back by
    // the last stop when it has not run by then.
    std::atomic<void (*)()> fontSource{nullptr};
    int drawModule = 0;
};

DPKEngineGlobals& Globals()
{
    static DPKEngineGlobals globals;
    return globals;
}

// The last stop's work, or the last open document's when the stop waited
// for it; under the use's lock.
void TearDownEngine()
{
    DPKEngineGlobals& globals = Globals();
    MutexDestroy(DPKFileMutex);
    DPKFileMutex = nullptr;
    DPKShutdownGlobals();
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    DPKSetResourceLocator(nullptr);
    delete locator;
    void (*const source)() = globals.fontSource.exchange(nullptr);
    if (CFontRegistry* registry = globals.fontRegistry.exchange(nullptr, std::memory_order_acq_rel)) {
        registry->WithdrawFontSource(source);
        ReleaseSharedFontRegistry();
    }
    DrawDeviceShutdownPDF(globals.drawModule, 0);
    globals.drawModule = 0;
    EngineFoldersLeave();
}

} // namespace

int DPKInit(const wchar_t* resourceFolder, const wchar_t* folder2, const wchar_t* folder3)
{
    (void)folder2;
    (void)folder3;
    DPKEngineGlobals& globals = Globals();
    std::lock_guard<std::mutex> guard(globals.use.Lock());
    if (globals.startCount.fetch_add(1) > 0)
        return kDPKOk;
    if (globals.use.IsSetUp()) {
        // The last stop waits for open documents: take its set-up over.
        globals.use.MarkSetUp();
        return kDPKOk;
    }
    CDPKResourceLocator* locator = DPKCreateResourceLocator();
    if (locator == nullptr) {
        globals.startCount.fetch_sub(1);
        return kDPKStartupFailed;
    }
    // The locator's root stays empty: it reads the engines' shared one.
    EngineFoldersJoin(resourceFolder, nullptr);
    DPKFileMutex = MutexCreate();
    DPKSetResourceLocator(locator);
    // The process's shared registry: a name finds the same file here as in
    // the other engines.
    globals.fontRegistry.store(AcquireSharedFontRegistry(EngineResourceRoot()), std::memory_order_release);
    DrawDeviceStartupPDF(&globals.drawModule, 0);
    globals.use.MarkSetUp();
    return kDPKOk;
}

int DPKDestroy()
{
    DPKEngineGlobals& globals = Globals();
    std::lock_guard<std::mutex> guard(globals.use.Lock());
    if (globals.startCount.load() == 0 || globals.startCount.fetch_sub(1) > 1)
        return kDPKOk;
    if (globals.use.EndNowOrDefer())
        TearDownEngine();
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
    Globals().fontSource.store(source);
    return kDPKOk;
}

void DPKShutdownGlobals() { DPKShutdownSharedInstances(); }

CEngineUse& DPKEngineUse() { return Globals().use; }
