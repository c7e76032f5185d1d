// CDPKType3Font: a font whose glyphs are small content streams, found in
// CharProcs under the glyph name of the code. It is a simple font with a
// font matrix, the CharProcs and Resources dictionaries and its widths in
// text space; it is never bound to the font cache. The glyph procedures are
// run by the text object's Show (Type3Font.cpp), which records what they draw
// in the document's resource cache and replays it on later showings.
#pragma once

#include <cstdint>

#include "Engine/PDF/Font/SimpleFont.h"

class CDPKType3Font final : public CDPKSimpleFont {
public:
    CDPKType3Font(CDPKParser* document, const char* resourceName, CDPKFontProgramMap* programs, int metricsOnly,
                  const CDPKValue& fontValue, const char* baseFont, int fontId, const CDPKValue& fontDict);

    // The glyph procedure of the code: a stream, else the empty value.
    void GetCharProc(CDPKValue& out, uint32_t code) const;
    // The Resources dictionary, or the empty value.
    void GetResources(CDPKValue& out) const;

    // Glyph procedures of this font under way: a procedure that shows text
    // in its own font (directly or through other Type 3 fonts) would
    // otherwise run without end; such text draws nothing.
    bool IsBusy() const { return m_busy != 0; }
    void EnterGlyph() { ++m_busy; }
    void LeaveGlyph() { --m_busy; }

private:
    CDPKValue m_charProcs;
    CDPKValue m_resources;
    int m_busy = 0;
};
