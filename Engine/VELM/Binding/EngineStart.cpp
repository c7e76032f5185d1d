#include "Engine/VELM/Binding/EngineStart.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/ResourceRoot.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"

using EngineResult::Location;

namespace {

constexpr int kXEKEngineFile = EngineResult::LocationFile::kShared;
constexpr int kNoResourceFolder = Location(kXEKEngineFile, 154);
constexpr int kXmlDomNotStarted = Location(kXEKEngineFile, 209);
constexpr int kFontRefused = Location(kXEKEngineFile, 354);

// What the first start sets up. The kit starts and stops the engine on its
// main thread, but a second engine instance (the background paginator, the
// EPUB engine) may start it from another; the lock keeps the count and the
// set-up together.
struct XEKEngineState {
    std::mutex lock;
    int count = 0;
    CWideString resourceFolder;
    CWideString workingFolder;
    CWideString thirdFolder;
    // The process's shared registry, held from the first start to the last
    // stop.
    CFontRegistry* registry = nullptr;
    int drawModule = 0;
    // The put-off registration; deferredLock keeps other askers waiting
    // while it runs, so none sees a registry half filled.
    void (*deferredFonts)() = nullptr;
    std::atomic<bool> deferredPending{false};
    std::mutex deferredLock;
};

XEKEngineState& State()
{
    static XEKEngineState state;
    return state;
}

bool IsEmptyText(const wchar_t* text) { return text == nullptr || text[0] == 0; }

CWideString WithSeparator(const CWideString& folder)
{
    if (folder.IsEmpty() || folder.GetString()[folder.GetLength() - 1] == L'/')
        return folder;
    return folder + L"/";
}

// The process's current directory, widened as any file name is.
CWideString CurrentFolder()
{
    const std::string narrow = CResourceRoot::CurrentDirectory();
    if (narrow.empty())
        return CWideString();
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(narrow.c_str(), kCodePageLocale));
    return wide != nullptr ? WithSeparator(CWideString(wide.get())) : CWideString();
}

// Lets go of the shared font registry the start took.
void ReleaseRegistry(XEKEngineState& state)
{
    if (state.registry != nullptr)
        ReleaseSharedFontRegistry();
    state.registry = nullptr;
}

// Undoes a start that failed after its folders were stored.
void AbandonStart(XEKEngineState& state)
{
    state.resourceFolder.Clear();
    ReleaseRegistry(state);
    DrawDeviceShutdown(state.drawModule);
    state.drawModule = 0;
}

} // namespace

int XEKInitialize(const wchar_t* resourceFolder, const wchar_t* workingFolder, const wchar_t* thirdFolder)
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count >= 1) {
        ++state.count;
        return EngineResult::kOk;
    }
    state.count = 0;
    state.resourceFolder =
        IsEmptyText(resourceFolder) ? CurrentFolder() : WithSeparator(CWideString(resourceFolder));
    if (state.resourceFolder.IsEmpty())
        return kNoResourceFolder;
    if (IsEmptyText(workingFolder))
        state.workingFolder.Clear();
    else
        state.workingFolder = WithSeparator(CWideString(workingFolder));
    if (!IsEmptyText(thirdFolder))
        state.thirdFolder = WithSeparator(CWideString(thirdFolder));
    else if (!state.workingFolder.IsEmpty())
        state.thirdFolder = state.workingFolder;

    DrawDeviceStartup(&state.drawModule);
    state.registry = AcquireSharedFontRegistry(state.resourceFolder.GetString());
    if (state.registry == nullptr) {
        AbandonStart(state);
        return EngineResult::kOutOfMemory;
    }
    if (XMLDOMStartup() == 0) {
        AbandonStart(state);
        return kXmlDomNotStarted;
    }
    InitLayoutEngine(state.resourceFolder.GetString());
    state.count = 1;
    return EngineResult::kOk;
}

int XEKTerminate()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    --state.count;
    if (state.count < 0) {
        state.count = 0;
        return EngineResult::kNotInitialised;
    }
    if (state.count > 0)
        return EngineResult::kOk;
    state.resourceFolder.Clear();
    state.workingFolder.Clear();
    state.thirdFolder.Clear();
    ReleaseRegistry(state);
    state.deferredFonts = nullptr;
    state.deferredPending.store(false, std::memory_order_release);
    DrawDeviceShutdown(state.drawModule);
    state.drawModule = 0;
    XMLDOMShutdown();
    UninitLayoutEngine();
    return EngineResult::kOk;
}

int XEKRegisterFont(const wchar_t* fontName, const wchar_t* fontPath)
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count < 1)
        return EngineResult::kNotInitialised;
    if (IsEmptyText(fontName) || IsEmptyText(fontPath))
        return EngineResult::kInvalidArgument;
    FontRegistration registration;
    registration.name = fontName;
    registration.path = fontPath;
    return state.registry->RegisterFont(&registration) != 0 ? EngineResult::kOk : kFontRefused;
}

int XEKDeferFontRegistration(void (*registrar)())
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> running(state.deferredLock);
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count < 1)
        return EngineResult::kNotInitialised;
    if (registrar == nullptr)
        return EngineResult::kInvalidArgument;
    state.deferredFonts = registrar;
    state.deferredPending.store(true, std::memory_order_release);
    return EngineResult::kOk;
}

bool XEKIsInitialized()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.count >= 1;
}

CWideString XEKGetResourceFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.resourceFolder;
}

CWideString XEKGetWorkingFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.workingFolder;
}

CWideString XEKGetThirdFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.thirdFolder;
}

bool XEKGetFolders(CWideString& resourceFolder, CWideString& workingFolder, CWideString& thirdFolder)
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count < 1)
        return false;
    resourceFolder = state.resourceFolder;
    workingFolder = state.workingFolder;
    thirdFolder = state.thirdFolder;
    return true;
}

CFontRegistry* XEKGetFontRegistry()
{
    XEKEngineState& state = State();
    if (state.deferredPending.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> running(state.deferredLock);
        void (*registrar)() = nullptr;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            registrar = state.deferredFonts;
            state.deferredFonts = nullptr;
        }
        if (registrar != nullptr)
            registrar();
        // Cleared only now: an asker that came meanwhile waited above.
        state.deferredPending.store(false, std::memory_order_release);
    }
    std::lock_guard<std::mutex> guard(state.lock);
    return state.registry;
}
