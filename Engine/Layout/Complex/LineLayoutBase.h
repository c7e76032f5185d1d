// What the run layout and the embedded-block layout share: the modes and
// options the processor hands them, font selection per sub-item, the line
// metrics, the object rule, the character rules of CJK typesetting and the
// finishing of a line.
#pragma once

#include <string>
#include <vector>

#include "Engine/Layout/Font/MPFontEngineDecorator.h"
#include "Engine/Layout/LayoutGlyph.h"
#include "Engine/Layout/LayoutItems.h"
#include "Engine/Layout/MercEnviroment.h"

// Results of the line layouts.
constexpr int kLineLayoutDone = 1;
constexpr int kLineLayoutNoFont = 3;
constexpr int kLineLayoutWrongKind = 4;

// Selects a font by its reference kind: 1 selected, 0 failed (also for an
// unknown kind).
int SelectFontByRef(CMPFontEngineDecorator* engine, int refKind, const wchar_t* font, int handle, double size,
                    int weight, int style);
// A character's extent along the line in the selected font: its glyph width
// in horizontal writing; in vertical writing the height of its vertical
// glyph when it stands upright and the width when it turns with the line.
double InkExtentOf(CMPFontEngineDecorator* engine, int c, bool vertical);
// The length of a sub-item's text: its own when not negative, else up to
// the terminating zero; 0 without text.
int SubItemTextLength(const ComplexSubItem& sub);

class CLineLayoutBase {
public:
    CLineLayoutBase() = default;
    CLineLayoutBase(const CLineLayoutBase&) = delete;
    CLineLayoutBase& operator=(const CLineLayoutBase&) = delete;

    void SetWritingMode(int mode) { m_writingMode = mode; }
    void SetPunctuationMode(int mode) { m_punctuationMode = mode; }
    void SetOptions(bool cjkLatinGap, bool squeeze)
    {
        m_cjkLatinGap = cjkLatinGap;
        m_squeeze = squeeze;
    }
    void AttachFontEngine(CMPFontEngineDecorator* engine);

protected:
    // How a character relates to the one before it.
    struct CharContext {
        int prev = 0;
        bool kernWithPrev = false; // kerning may look at the previous character
        bool pairWithPrev = false; // the gap and squeezing may
        // The sub-item the previous character belongs to when it is not the
        // current one (its font measures the previous character's ink).
        const ComplexSubItem* prevSub = nullptr;
    };

    bool IsVertical() const { return m_writingMode != 0; }
    // Script hint, font selection and the font's values (steps 1 to 3 of
    // item placement). 1, or 3 when the font cannot be selected.
    int SelectSubFont(const ComplexSubItem& sub);
    void ReadFontValues(const ComplexSubItem& sub);
    void TakeFontIntoLine();
    void ResetLineMetrics();
    void ResetFontValues();
    // Curly quotes without a vertical form become corner brackets.
    void ReplaceVerticalQuotes(wchar_t* text, int length);
    void PlaceObject(const ComplexSubItem& sub, std::vector<LayoutGlyph>& list);
    void PlaceChar(const ComplexSubItem& sub, int c, const CharContext& context, std::vector<LayoutGlyph>& list);
    void FinishLine(std::vector<LayoutGlyph>& list);
    double InkExtent(int c) { return InkExtentOf(m_engine, c, IsVertical()); }

    CMPFontEngineDecorator* m_engine = nullptr;
    CMercEnviroment m_environment;
    int m_writingMode = 0;
    int m_punctuationMode = 0;
    bool m_cjkLatinGap = false;
    bool m_squeeze = false;

    // Of the current sub-item's font.
    double m_fontSize = 0;
    double m_scriptScale = 0; // script size / font size
    bool m_raised = false;
    bool m_lowered = false;
    bool m_hasKerning = false;
    bool m_hasVerticalMetrics = false;
    double m_fontAscender = 0;
    double m_fontDescender = 0;
    double m_fontLineHeight = 0;

    // Of the line being placed.
    double m_pen = 0;
    double m_aboveBaseline = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_lineHeight = 0;
    double m_fontHeight = 0;
    double m_lineFontDescent = 0;

    // Stacking of the lines of one call.
    double m_baseline = 0;
    double m_prevBaseline = 0;
    double m_prevDescent = 0;

private:
    double CharAdvance(int c);
};
