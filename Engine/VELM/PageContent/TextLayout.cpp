// Text layout and drawing of text units: glyphs measured, placed and
// handed to a glyph painter. These bodies are placeholders that measure and
// draw nothing until the layout engine replaces this file.
#include "Engine/VELM/PageContent/TextUnit.h"

void CXEKTextUnit::Draw(IDrawDevice*, const CFloatMatrix&, const CXEKDrawParam*) {}

void CXEKTextUnit::LayoutTextCode(CXEKTextUnit*, CXEKGlyphPainter*, CXEKTextCode*, const CFloatMatrix&, bool, bool,
                                  double*, uint32_t* count)
{
    if (count != nullptr)
        *count = 0;
}

void CXEKTextUnit::RelayoutTextCode(CXEKTextUnit*, CXEKTextCode*) {}

void CXEKTextUnit::RelayoutAll(CXEKTextUnit*) {}

int CXEKTextUnit::DrawRuns(CXEKTextUnit*, IDrawPath*, const CFloatMatrix&) { return EngineResult::kFailed; }
