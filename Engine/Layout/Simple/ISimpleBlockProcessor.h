// The simple block processor: plain paragraphs of one text in one or two
// fonts (font A for wide East Asian characters, font B for the rest).
#pragma once

#include <cstdint>

#include "Engine/Layout/IMercPart.h"
#include "Engine/Layout/Simple/ISimpleBlockLayoutEnumerator.h"

// Results of LayoutText and LayoutTextEx.
constexpr int kSimpleLayoutDone = 1;    // the whole text was laid out
constexpr int kSimpleLayoutFull = 2;    // the area is full
constexpr int kSimpleLayoutNoFont = 3;  // no usable font for a character
constexpr int kSimpleLayoutNothing = 4; // fonts not set, no text or an empty area

// Option bits of SetLayoutOptions.
constexpr unsigned kLayoutOptionCjkLatinGap = 1u << 0;
constexpr unsigned kLayoutOptionHangingPunctuation = 1u << 1;
constexpr unsigned kLayoutOptionSqueezePunctuation = 1u << 2;
constexpr unsigned kLayoutOptionSqueezeLineStart = 1u << 3;

class ISimpleBlockProcessor : public IMercPart {
public:
    ISimpleBlockLayoutEnumerator* GetLayoutEnumerator() override = 0;
    // which: 1 font A, 0 font B.
    virtual int SetFont(int which, const wchar_t* name, double size) = 0;
    virtual int SetFontFile(int which, const wchar_t* path, double size) = 0;
    virtual void SetTextSize(double size) = 0;
    virtual void SetTabWidth(double width) = 0;
    virtual void SetFirstLineIndent(double indent) = 0;
    virtual void SetAlignment(int alignment) = 0; // 0 left, 1 right, 2 centred, 3 justified
    virtual void SetLineGap(double gap) = 0;
    virtual void SetParaSpacing(double spacing) = 0;
    virtual void SetHyphenationLimit(double limit) = 0;
    virtual int LayoutText(const wchar_t* text, int measureOnly) = 0;
    virtual int LayoutTextEx(const wchar_t* text, const uint8_t* startsParagraph, int measureOnly) = 0;
};
