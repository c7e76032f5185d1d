// Operations common to every block processor.
#pragma once

#include "Engine/Layout/ILayoutEnumerator.h"
#include "Engine/Layout/LayoutTypes.h"

class IMercPart {
public:
    virtual void SetLayoutRect(const __MP_BOX* rect) = 0;
    // Null before the first layout; owned by the processor.
    virtual ILayoutEnumerator* GetLayoutEnumerator() = 0;
    virtual void SetBlankLineMode(int mode) = 0;
    // 0 none, 1 detect from the text, 2 English, 3 German, 4 German
    // (traditional orthography). Whether patterns are ready.
    virtual int SetHyphenationLanguage(int code) = 0;
    virtual void SetPunctuationMode(int mode) = 0;
    virtual void SetWritingMode(int mode) = 0; // 0 horizontal, 1 vertical
    virtual void SetLayoutOptions(unsigned options) = 0;
    virtual void SetTrimLineStart(int trim) = 0;
    virtual ~IMercPart() = default;
};
