// Where the interpreter's text-only mode hands the glyphs it shows.
#pragma once

#include <cstdint>

class CDPKFontResource;
class CDPKGState;

// Each text-showing operation is one run: BeginRun with the state and font
// it is shown in, AddGlyph for every glyph (its origin and advance in text
// space, the Unicode values it spells), EndRun. The page's text implements
// it; the interpreter sits below the page and knows nothing else of it.
class IDPKTextSink {
public:
    virtual void BeginRun(const CDPKGState* state, const CDPKFontResource* text) = 0;
    virtual void AddGlyph(const CDPKGState* state, double x, double y, double advanceX, double advanceY,
                          const uint32_t* codes, int count) = 0;
    virtual void EndRun() = 0;

protected:
    ~IDPKTextSink() = default;
};
