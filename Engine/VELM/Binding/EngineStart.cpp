#include "Engine/VELM/Binding/EngineStart.h"

#include <memory>
#include <mutex>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/EngineFolders.h"
#include "Engine/Base/EngineUse.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"

using EngineResult::Location;

namespace {

constexpr int kXEKEngineFile = EngineResult::LocationFile::kShared;
constexpr int kNoResourceFolder = Location(kXEKEngineFile, 154);
constexpr int kXmlDomNotStarted = Location(kXEKEngineFile, 209);
constexpr int kFontRefused = Location(kXEKEngineFile, 354);

void TearDownEngine();

// What the first start sets up. The kit starts and stops the engine on its
// main thread, but a second engine instance (the background paginator, the
// EPUB engine) may start it from another; the use's lock keeps the count and
// the set-up together. The resource and working folders are the engines'
// shared ones (Engine/Base/EngineFolders.h), joined by the first start.
struct XEKEngineState {
    CEngineUse use{&TearDownEngine};
    int count = 0;
    CWideString thirdFolder;
    // The process's shared registry, held from the first start to the last
    // stop.
    CFontRegistry* registry = nullptr;
    int drawModule = 0;
    // The registration this engine put off with the registry, taken back
    // by the last stop when it has not run by then.
    void (*deferredFonts)() = nullptr;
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

CWideString TextOrEmpty(const wchar_t* text) { return text != nullptr ? CWideString(text) : CWideString(); }

// Lets go of the shared font registry the start took.
void ReleaseRegistry(XEKEngineState& state)
{
    if (state.registry != nullptr)
        ReleaseSharedFontRegistry();
    state.registry = nullptr;
}

// Undoes a start that failed after it joined the folders.
void AbandonStart(XEKEngineState& state)
{
    ReleaseRegistry(state);
    DrawDeviceShutdown(state.drawModule);
    state.drawModule = 0;
    EngineFoldersLeave();
}

// The last stop's work, or the last open document's when the stop waited
// for it; under the use's lock.
void TearDownEngine()
{
    XEKEngineState& state = State();
    state.thirdFolder.Clear();
    if (state.registry != nullptr)
        state.registry->WithdrawFontSource(state.deferredFonts);
    state.deferredFonts = nullptr;
    ReleaseRegistry(state);
    DrawDeviceShutdown(state.drawModule);
    state.drawModule = 0;
    XMLDOMShutdown();
    EngineFoldersLeave();
}

} // namespace

int XEKInitialize(const wchar_t* resourceFolder, const wchar_t* workingFolder, const wchar_t* thirdFolder)
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    if (state.count >= 1) {
        ++state.count;
        return EngineResult::kOk;
    }
    state.count = 0;
    if (state.use.IsSetUp()) {
        // The last stop waits for open documents: the set-up still stands
        // and this start takes it over, folders and all.
        state.use.MarkSetUp();
        state.count = 1;
        return EngineResult::kOk;
    }
    if (!EngineFoldersJoin(resourceFolder, workingFolder)) {
        EngineFoldersLeave();
        return kNoResourceFolder;
    }
    if (!IsEmptyText(thirdFolder))
        state.thirdFolder = WithSeparator(CWideString(thirdFolder));
    else if (EngineTemporaryFolder() != nullptr)
        state.thirdFolder = EngineTemporaryFolder();

    DrawDeviceStartup(&state.drawModule);
    state.registry = AcquireSharedFontRegistry(EngineResourceRoot());
    if (state.registry == nullptr) {
        AbandonStart(state);
        return EngineResult::kOutOfMemory;
    }
    if (XMLDOMStartup() == 0) {
        AbandonStart(state);
        return kXmlDomNotStarted;
    }
    state.use.MarkSetUp();
    state.count = 1;
    return EngineResult::kOk;
}

int XEKTerminate()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    --state.count;
    if (state.count < 0) {
        state.count = 0;
        return EngineResult::kNotInitialised;
    }
    if (state.count == 0 && state.use.EndNowOrDefer())
        TearDownEngine();
    return EngineResult::kOk;
}

namespace {

// The registry while the engine is started, else null. The registry is
// called outside the start lock: a registration may first run a source put
// off before, whose own registrations come back through XEKRegisterFont.
CFontRegistry* StartedRegistry()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.count >= 1 ? state.registry : nullptr;
}

} // namespace

int XEKRegisterFont(const wchar_t* fontName, const wchar_t* fontPath)
{
    CFontRegistry* registry = StartedRegistry();
    if (registry == nullptr)
        return EngineResult::kNotInitialised;
    if (IsEmptyText(fontName) || IsEmptyText(fontPath))
        return EngineResult::kInvalidArgument;
    FontRegistration registration;
    registration.name = fontName;
    registration.path = fontPath;
    return registry->RegisterFont(&registration) != 0 ? EngineResult::kOk : kFontRefused;
}

int XEKDeferFontRegistration(void (*registrar)())
{
    CFontRegistry* registry = StartedRegistry();
    if (registry == nullptr)
        return EngineResult::kNotInitialised;
    if (registrar == nullptr)
        return EngineResult::kInvalidArgument;
    registry->SetFontSource(registrar);
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    state.deferredFonts = registrar;
    return EngineResult::kOk;
}

bool XEKIsInitialized()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.count >= 1;
}

CWideString XEKGetResourceFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.use.IsSetUp() ? TextOrEmpty(EngineResourceRoot()) : CWideString();
}

CWideString XEKGetWorkingFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.use.IsSetUp() ? TextOrEmpty(EngineTemporaryFolder()) : CWideString();
}

CWideString XEKGetThirdFolder()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.thirdFolder;
}

bool XEKGetFolders(CWideString& resourceFolder, CWideString& workingFolder, CWideString& thirdFolder)
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    if (state.count < 1)
        return false;
    resourceFolder = TextOrEmpty(EngineResourceRoot());
    workingFolder = TextOrEmpty(EngineTemporaryFolder());
    thirdFolder = state.thirdFolder;
    return true;
}

CFontRegistry* XEKGetFontRegistry()
{
    XEKEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    return state.registry;
}

CEngineUse& XEKEngineUse() { return State().use; }
