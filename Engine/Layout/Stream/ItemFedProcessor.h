// What the stream and HTML processors share around their layout: the
// caller's item callback, and the complex processor that lays out gathered
// items with its font engine (released only when this processor made it).
#pragma once

#include <new>

#include "Engine/Layout/Complex/ComplexBlockProcessor.h"
#include "Engine/Layout/LayoutItems.h"

class CItemFedProcessor {
public:
    CItemFedProcessor(const CItemFedProcessor&) = delete;
    CItemFedProcessor& operator=(const CItemFedProcessor&) = delete;

    void SetItemSource(void* userData, ItemCallback callback);
    void AttachFontEngine(IMPFontEngine* engine);
    bool CreateFontEngine(int unit, int dpi);
    void ReleaseFontEngine();

protected:
    CItemFedProcessor();
    ~CItemFedProcessor() = default;

    CComplexBlockProcessor m_complex;
    void* m_userData = nullptr;
    ItemCallback m_callback = nullptr;
    bool m_callersEngine = false;
};

// A processor fed by the callback, laying out with the caller's engine or,
// without one, an engine of its own; null when that cannot be made.
template <class Processor>
Processor* CreateItemFedProcessor(const __MP_BOX* rect, int unit, int dpi, void* userData, ItemCallback callback,
                                  IMPFontEngine* engine)
{
    auto* processor = new (std::nothrow) Processor(rect);
    if (processor == nullptr) {
        return nullptr;
    }
    if (engine != nullptr) {
        processor->AttachFontEngine(engine);
    } else if (!processor->CreateFontEngine(unit, dpi)) {
        delete processor;
        return nullptr;
    }
    processor->SetItemSource(userData, callback);
    return processor;
}

// 0 for null, else 1 once the processor and any engine it made are gone.
template <class Processor, class Interface>
int DestroyItemFedProcessor(Interface* processor)
{
    if (processor == nullptr) {
        return 0;
    }
    auto* fed = static_cast<Processor*>(processor);
    fed->ReleaseFontEngine();
    delete fed;
    return 1;
}
