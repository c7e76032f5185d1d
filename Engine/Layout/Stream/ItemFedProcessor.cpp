/*
 * Forwards font engine handling to the inner complex processor and remembers whose engine it
 * holds: attaching or creating sets that flag, and releasing reads it, so an engine the caller
 * attached is left alone.
 */
#include "Engine/Layout/Stream/ItemFedProcessor.h"

CItemFedProcessor::CItemFedProcessor() : m_complex(nullptr) { m_complex.PrepareLineBreaking(); }

void CItemFedProcessor::SetItemSource(void* userData, ItemCallback callback)
{
    m_userData = userData;
    m_callback = callback;
}

void CItemFedProcessor::AttachFontEngine(IMPFontEngine* engine)
{
    m_callersEngine = true;
    m_complex.AttachFontEngine(engine);
}

bool CItemFedProcessor::CreateFontEngine(int unit, int dpi)
{
    m_callersEngine = false;
    return m_complex.CreateFontEngine(unit, dpi);
}

void CItemFedProcessor::ReleaseFontEngine()
{
    if (!m_callersEngine) {
        m_complex.ReleaseFontEngine();
    }
}
