#include "Engine/EPUB/EngineEntry.h"

#include <atomic>
#include <mutex>

#include "Engine/Base/EngineFolders.h"
#include "Engine/EPUB/Vocabulary.h"

namespace {

void TearDownEngine();

// The engine's process-wide state. The kit starts the engine once, and a
// second engine instance may start and stop it again from a background
// thread, so starts and stops are counted under the use's lock; what the
// first start builds stays as it is until the tear-down, which waits for the
// last open package. The folders are the engines' shared ones.
struct EpubEngineState {
    CEngineUse use{&TearDownEngine};
    int startCount = 0;
    std::atomic<int> startStatus{0};
};

EpubEngineState& State()
{
    static EpubEngineState state;
    return state;
}

// The last stop's work, or the last open package's when the stop waited for
// it; under the use's lock.
void TearDownEngine()
{
    EPKTearDownVocabulary();
    EngineFoldersLeave();
}

} // namespace

int InitEPKEngine(const wchar_t* resourceDirectory, const wchar_t* workingDirectory, const wchar_t*)
{
    EpubEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    const int before = state.startCount++;
    if (before >= 1)
        return state.startStatus.load(std::memory_order_relaxed);
    if (state.use.IsSetUp()) {
        if (state.use.IsStopPending()) {
            // The last stop waits for open packages: take its set-up over.
            state.use.MarkSetUp();
            return state.startStatus.load(std::memory_order_relaxed);
        }
        // A start after a stop without a start (the count came from below
        // zero) set the engine up: this one is a first start all the same
        // and joins the folders anew.
        EngineFoldersLeave();
    }
    const bool built = EPKSetUpVocabulary();
    const bool haveResources = EngineFoldersJoin(resourceDirectory, workingDirectory);
    const int status = built && haveResources ? 0 : 1;
    state.startStatus.store(status, std::memory_order_relaxed);
    state.use.MarkSetUp();
    return status;
}

int UninitEPKEngine()
{
    EpubEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    const int before = state.startCount--;
    if (before >= 2)
        return 0;
    if (!state.use.IsSetUp()) {
        // A stop without a start: nothing stands to be torn down, but the
        // vocabulary of a failed build may be half made.
        EPKTearDownVocabulary();
        return 0;
    }
    if (state.use.EndNowOrDefer())
        TearDownEngine();
    return 0;
}

int EPKStartStatus() { return State().startStatus.load(std::memory_order_relaxed); }

const wchar_t* EPKResourceDirectory() { return State().use.IsSetUp() ? EngineResourceRoot() : nullptr; }

const wchar_t* EPKWorkingDirectory() { return State().use.IsSetUp() ? EngineTemporaryFolder() : nullptr; }

CEngineUse& EPKEngineUse() { return State().use; }
