#include "Engine/Layout/LayoutEngine.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineFolders.h"
#include "Engine/Base/EngineUse.h"
#include "Engine/Layout/LayoutEngineUse.h"
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"
#include "Engine/Layout/Text/GuessLanguage.h"

namespace {

void TearDownLayoutEngine();

// The engine's state: a TXT renderer on one thread and a book's pagination on
// another each reach the engine, so the count is kept under the use's lock.
// The root is the engines' shared one, joined by the first start and left by
// the tear-down; it is read only while the set-up stands. The last stop
// leaves the tear-down to the last open document (LayoutEngineUse.h).
struct LayoutEngineState {
    CEngineUse use{&TearDownLayoutEngine};
    int referenceCount = 0;
    std::atomic<bool> started{false};
};

LayoutEngineState& State()
{
    static LayoutEngineState state;
    return state;
}

// The last stop's work, or the last open document's when the stop waited for
// it; under the use's lock.
void TearDownLayoutEngine()
{
    LayoutEngineState& state = State();
    UnloadLanguageData();
    state.started.store(false, std::memory_order_release);
    EngineFoldersLeave();
}

} // namespace

int InitLayoutEngine(const wchar_t* resourceRoot)
{
    LayoutEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    if (state.referenceCount <= 0) {
        state.referenceCount = 0;
        if (state.use.IsSetUp()) {
            // The last stop waits for open documents: this start takes the
            // set-up over, root and data.
            state.use.MarkSetUp();
        } else {
            if (!EngineFoldersJoin(resourceRoot, nullptr)) {
                EngineFoldersLeave();
                return 0;
            }
            state.started.store(true, std::memory_order_release);
            InitLanguageData();
            state.use.MarkSetUp();
        }
    }
    ++state.referenceCount;
    return 1;
}

int UninitLayoutEngine()
{
    LayoutEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.use.Lock());
    if (state.referenceCount - 1 < 0) {
        state.referenceCount = 0;
        return 0;
    }
    --state.referenceCount;
    if (state.referenceCount == 0 && state.use.EndNowOrDefer())
        TearDownLayoutEngine();
    return 1;
}

CEngineUse& LayoutEngineUse() { return State().use; }

const wchar_t* GetLayoutResourceRoot()
{
    return State().started.load(std::memory_order_acquire) ? EngineResourceRoot() : nullptr;
}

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
