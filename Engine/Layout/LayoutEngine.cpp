#include "Engine/Layout/LayoutEngine.h"

#include <mutex>
#include <new>
#include <string>

#include "Engine/Base/Charset.h"
#include "Engine/Base/ResourceRoot.h"
#include "Engine/Layout/Simple/SimpleBlockProcessor.h"
#include "Engine/Layout/Text/GuessLanguage.h"

namespace {

// The engine's state: a TXT renderer on one thread and a book's pagination on
// another each start and stop the engine, so the count is kept under a lock;
// the root is filled by the first start and cleared by the last stop only.
struct LayoutEngineState {
    std::mutex lock;
    int referenceCount = 0;
    CResourceRoot root;
};

LayoutEngineState& State()
{
    static LayoutEngineState state;
    return state;
}

} // namespace

int InitLayoutEngine(const wchar_t* resourceRoot)
{
    LayoutEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.referenceCount <= 0) {
        state.referenceCount = 0;
        if (state.root.Wide() == nullptr && !state.root.Fill(resourceRoot, CResourceRoot::Separator::kEnsure)) {
            return 0;
        }
        InitLanguageData();
    }
    ++state.referenceCount;
    return 1;
}

int UninitLayoutEngine()
{
    LayoutEngineState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.referenceCount - 1 < 0) {
        state.referenceCount = 0;
        return 0;
    }
    --state.referenceCount;
    if (state.referenceCount == 0) {
        state.root.Clear();
        UnloadLanguageData();
    }
    return 1;
}

const wchar_t* GetLayoutResourceRoot() { return State().root.Wide(); }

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
