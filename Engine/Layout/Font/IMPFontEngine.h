// The layout engine's font-measuring interface. Lengths are doubles in the
// engine's unit; callers usually hand in their own implementation.
#pragma once

#include "Engine/Layout/LayoutTypes.h"

class IMPFontEngine {
public:
    virtual int InitEngine() = 0;
    virtual int DoneEngine() = 0;
    // Weight and style: 1 regular, 2 bold or italic. 1 ok, 0 failed.
    virtual int SelectFontByName(const wchar_t* name, double size, int weight, int style) = 0;
    virtual int SelectFontFile(const wchar_t* path, double size, int weight, int style) = 0;
    virtual int SelectFontHandle(int handle, double size, int weight, int style) = 0;
    virtual int SelectFontName(const wchar_t* name) = 0;
    virtual int SelectFontObject(void* font) = 0;
    // Bit 0: the text holds characters below 128; bit 1: it holds others.
    virtual int SetScriptHint(int bits) = 0;
    virtual int SetFontSize(double size) = 0;
    virtual int ReservedA() = 0;
    virtual int ReservedB() = 0;
    virtual double GetCharTop(int ch) = 0;
    virtual double GetCharBottom(int ch) = 0;
    virtual double GetAscent() = 0;
    virtual double GetDescent() = 0; // negative below the baseline
    virtual double GetLineHeight() = 0;
    virtual double GetMaxAdvance() = 0;
    virtual double GetCharAdvance(int ch) = 0;
    virtual int HasKerning() = 0;
    virtual int GetKerning(int first, int second, double* x, double* y) = 0;
    virtual int HasVerticalMetrics() = 0;
    virtual int GetCharMetrics(int ch, GlyphMetrics* metrics) = 0;
    virtual int GetGlyphMetrics(int glyph, GlyphMetrics* metrics) = 0;
    // The character's glyph, replaced by its vertical form when the font has
    // one (*found then true).
    virtual int GetVerticalGlyph(int ch, bool* found) = 0;
    // The outline's bounding box in em units, y upwards; 1 when found.
    virtual int GetCharBox(__MP_BOX* box, int ch) = 0;
    virtual int GetFontKey() = 0;
    virtual ~IMPFontEngine() = default;
};
