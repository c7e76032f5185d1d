#include "Engine/EPUB/EngineEntry.h"

#include <atomic>
#include <mutex>

#include "Engine/Base/ResourceRoot.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

// The engine's process-wide state. The kit starts the engine once, and a
// second engine instance may start and stop it again from a background
// thread, so starts and stops are counted under a lock; what the first start
// builds stays as it is until the last stop.
struct EpubEngineState {
    std::mutex lock;
    int startCount = 0;
    std::atomic<int> startStatus{0};
    CResourceRoot resourceDirectory;
    CResourceRoot workingDirectory;
};

EpubEngineState& State()
{
    static EpubEngineState state;
    return state;
}

bool IsEmpty(const wchar_t* text) { return text == nullptr || *text == 0; }

} // namespace

int InitEPKEngine(const wchar_t* resourceDirectory, const wchar_t* workingDirectory, const wchar_t*)
{
    EpubEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const int before = state.startCount++;
    if (before >= 1)
        return state.startStatus.load(std::memory_order_relaxed);
    const bool built = EPKSetUpVocabulary();
    const bool haveResources = state.resourceDirectory.Fill(resourceDirectory, CResourceRoot::Separator::kAsGiven);
    const int status = built && haveResources ? 0 : 1;
    state.startStatus.store(status, std::memory_order_relaxed);
    state.workingDirectory.Clear();
    if (!IsEmpty(workingDirectory))
        state.workingDirectory.Fill(workingDirectory, CResourceRoot::Separator::kAsGiven);
    return status;
}

int UninitEPKEngine()
{
    EpubEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    const int before = state.startCount--;
    if (before >= 2)
        return 0;
    EPKTearDownVocabulary();
    state.resourceDirectory.Clear();
    state.workingDirectory.Clear();
    return 0;
}

int EPKStartStatus() { return State().startStatus.load(std::memory_order_relaxed); }

const wchar_t* EPKResourceDirectory() { return State().resourceDirectory.Wide(); }

const wchar_t* EPKWorkingDirectory() { return State().workingDirectory.Wide(); }
