/*
 * Runs a counted start and stop over a table of engine steps. The count's move from 0 to 1 walks
 * the table forward, its return to 0 walks it backward, and starts and stops in between just
 * change the count. One mutex guards the count and is held through the whole walk, so a second
 * caller waits until the first start has succeeded or been undone. The folders are joined before
 * the first step starts and left after the last one stops.
 */
#include "Engine/Set/EngineSet.h"

#include <mutex>

#include "Engine/Base/EngineFolders.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/EngineEntry.h"
#include "Engine/Layout/LayoutEngine.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/VELM/Binding/EngineStart.h"

namespace {

struct EngineSetState {
    std::mutex lock;
    int count = 0;
};

EngineSetState& State()
{
    static EngineSetState state;
    return state;
}

// The engines in start order; each stop undoes its start.
struct EngineStep {
    int (*start)(const wchar_t* resource, const wchar_t* temporary);
    void (*stop)();
};

const EngineStep kSteps[] = {
    {[](const wchar_t* resource, const wchar_t*) {
         // InitLayoutEngine answers 1 for success, so its result is translated to the kOk that the
         // start loop tests for.
         return InitLayoutEngine(resource) == 1 ? EngineResult::kOk : kEngineSetLayoutFailed;
     },
     [] { UninitLayoutEngine(); }},
    {[](const wchar_t* resource, const wchar_t* temporary) { return XEKInitialize(resource, temporary, nullptr); },
     [] { XEKTerminate(); }},
    {[](const wchar_t* resource, const wchar_t*) { return DPKInit(resource, nullptr, nullptr); },
     [] { DPKDestroy(); }},
    {[](const wchar_t* resource, const wchar_t* temporary) {
         const int status = InitEPKEngine(resource, temporary, nullptr);
         // A failed EPUB start is counted all the same.
         if (status != 0)
             UninitEPKEngine();
         return status;
     },
     [] { UninitEPKEngine(); }},
};
constexpr int kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

void StopFrom(int last)
{
    for (int i = last; i >= 0; --i)
        kSteps[i].stop();
}

} // namespace

int EngineSetStart(const wchar_t* resourceFolder, const wchar_t* temporaryFolder)
{
    EngineSetState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count >= 1) {
        ++state.count;
        return EngineResult::kOk;
    }
    // Joined first, so that every engine below reads these folders whatever
    // another caller of an engine's own start gave.
    EngineFoldersJoin(resourceFolder, temporaryFolder);
    const wchar_t* resource = EngineResourceRoot();
    const wchar_t* temporary = EngineTemporaryFolder();
    for (int i = 0; i < kStepCount; ++i) {
        const int status = kSteps[i].start(resource, temporary);
        if (status != EngineResult::kOk) {
            // Step i itself is not stopped here, so a failing start must leave nothing counted.
            // With i = 2, steps 1 and 0 are stopped; with i = 0, StopFrom(-1) does nothing.
            StopFrom(i - 1);
            EngineFoldersLeave();
            return status;
        }
    }
    state.count = 1;
    return EngineResult::kOk;
}

int EngineSetStop()
{
    EngineSetState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.count < 1)
        return kEngineSetNotStarted;
    if (--state.count > 0)
        return EngineResult::kOk;
    StopFrom(kStepCount - 1);
    EngineFoldersLeave();
    return EngineResult::kOk;
}

bool EngineSetIsStarted() { return EngineSetStartCount() >= 1; }

int EngineSetStartCount()
{
    EngineSetState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.count;
}
