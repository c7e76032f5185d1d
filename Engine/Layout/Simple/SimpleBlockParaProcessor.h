// The line engine of the simple block processor: lays out one paragraph into
// lines across the processor's area and appends them to its enumerator.
#pragma once

#include <string>
#include <vector>

#include "Engine/Layout/LayoutTypes.h"
#include "Engine/Layout/MercEnviroment.h"
#include "Engine/Layout/Text/Hyphenator.h"

// Declares the state and steps that turn one paragraph into positioned lines.
// CSimpleBlockProcessor holds one such object and prepares it in a fixed order: enumerator and
// fonts once per layout, then SetArea and LayoutParagraph for a paragraph that is to take lines.
// Afterwards it reads back the last baseline, descent and line height to place the next paragraph.
// The other settings are not sent again between paragraphs, so they have to survive a call.
class CMPFontEngineDecorator;
class CSimpleBlockLayoutEnumerator;

// A font of the simple processor: kind 0 a name, 1 a file path.
struct SimpleFontSlot {
    int nKind = 0;
    std::wstring name;
    // CSimpleBlockProcessor::SetTextSize writes one size into both of its slots, so different
    // sizes for the two fonts last only until that call.
    double dSize = 0;
    int nWeight = 1;
    int nStyle = 1;
    uint8_t bLowered = 0;
    uint8_t bRaised = 0;
    double dScriptSize = 0;
};

// Results of LayoutParagraph.
constexpr int kParagraphDone = 1;
constexpr int kParagraphAreaFull = 2;
constexpr int kParagraphNoFont = 3;

class CSimpleBlockParaProcessor {
public:
    CSimpleBlockParaProcessor(const __MP_BOX& rect, double outerWidth);
    virtual ~CSimpleBlockParaProcessor();
    CSimpleBlockParaProcessor(const CSimpleBlockParaProcessor&) = delete;
    CSimpleBlockParaProcessor& operator=(const CSimpleBlockParaProcessor&) = delete;

    void SetArea(double left, double top, double right, double bottom, double outerWidth);
    void SetTextSize(double size);
    void SetWritingMode(int mode) { m_writingMode = mode; }
    void SetLayoutOptions(unsigned options);
    void SetTabWidth(double width) { m_tabWidth = width; }
    void SetFirstLineIndent(double indent) { m_firstLineIndent = indent; }
    void SetAlignment(int alignment) { m_alignment = alignment; }
    void SetLineGap(double gap) { m_lineGap = gap; }
    void SetPunctuationMode(int mode) { m_punctuationMode = mode; }
    void SetHyphenationLimit(double limit) { m_hyphenationLimit = limit; }
    bool SetHyphenationLanguage(int code);
    int GetHyphenationLanguage() const { return m_hyphenationLanguage; }
    bool IsHyphenationReady() const { return m_hyphenationReady; }

    void SetEnumerator(CSimpleBlockLayoutEnumerator* enumerator) { m_enumerator = enumerator; }
    void AttachFonts(CMPFontEngineDecorator* engine, const SimpleFontSlot& fontA, const SimpleFontSlot& fontB);

    // The text is a slice of a longer string, so length is its only end mark, and the count
    // includes the closing line feed if there is one: for "ab\ncd" the calls get lengths 3 and 2.
    // A result other than kParagraphDone ends the whole layout.
    int LayoutParagraph(const wchar_t* text, int length, bool startsParagraph, const char* language, bool measureOnly);

    // Of the last line laid out: where the next paragraph starts.
    double GetBaseline() const { return m_prevBaseline; }
    // Subtracted from the baseline to get the next top edge, so a descent below the line is
    // negative here: baseline 100 and descent -4 give 104.
    double GetDescent() const { return m_prevDescent; }
    double GetLineHeight() const { return m_prevLineHeight; }

private:
    struct LineGlyph {
        int ch = 0;
        uint8_t visible = 1;
        uint8_t inserted = 0;
        uint8_t stretchable = 1;
        double pos = 0;
        double baseline = 0;
        int rotated = 0;
        GlyphMetrics metrics;
        double used = 0;
        // A plain nonzero test would also accept the -1 of a glyph already squeezed; test for > 0
        // to find room.
        double minWidth = 0; // 0 not squeezable, > 0 narrowest width, -1 squeezed already
        double natural = 0;
        double lineHeight = 0;
        double ascent = 0;
        double descent = 0;
        int verticalGlyph = 0;
        int wide = 0;
    };

    int BeginLine();
    int Indent();
    int FillLine();
    int SelectFont(int ch);
    void ReadFontValues();
    void AddGlyph(int ch, double pos, double w, double m, double n);
    double InkWidth(int ch);
    bool InSqueezeSet(int ch) const;
    int BreakSearch();
    int LineEndFit(int breakIndex, int ch, double x0, double x1, double advance, bool squeezedAtStart);
    double SqueezeRoom(double* alreadySqueezed) const;
    double SqueezeToFit(double amount);
    int FinishLine(int breakIndex);
    void MarkStretch(size_t count);
    bool HyphenateLineEnd(int breakIndex, int overflowIndex, int& newBreak);
    void Justify();
    void AlignLine(int alignment);
    void EndOfParagraph();
    void AdvanceBaseline();
    void EmitLine();
    double LastVisibleEnd(size_t count) const;
    double LineWidth() const;
    // Any nonzero mode counts as vertical, the same test by which CSimpleBlockProcessor::Layout
    // swaps the sides of the area.
    bool IsVertical() const { return m_writingMode != 0; }

    double m_left = 0;
    double m_top = 0;
    double m_right = 0;
    double m_bottom = 0;
    // Width of the rectangle before it is turned for vertical writing. For a 300 by 500 rectangle
    // set vertically the area runs from 0 to 500 while this stays 300.
    double m_outerWidth = 0;
    SimpleFontSlot m_fontA;
    SimpleFontSlot m_fontB;
    double m_textSize = 0;
    int m_writingMode = 0;
    double m_ascent = 0;
    double m_descent = 0;
    double m_lineHeight = 0;
    double m_heightPlusDescent = 0;
    double m_prevDescent = 0;
    double m_prevLineHeight = 0;
    int m_alignment = 3;
    double m_lineGap = -1;
    double m_tabWidth = -1;
    double m_firstLineIndent = -1;
    int m_hyphenationLanguage = 0;
    int m_punctuationMode = 0;
    bool m_hyphenationReady = false;
    CHyphenator m_hyphenator;
    double m_hyphenationLimit = 0.9;
    const char* m_language = "zh";
    int m_index = 0;
    int m_lineStart = 0;
    double m_baseline = 0;
    double m_prevBaseline = 0;
    double m_x = 0;
    std::vector<LineGlyph> m_glyphs;
    std::vector<char> m_breaks;
    CMercEnviroment m_environment;
    // Borrowed, like m_enumerator: the block processor owns both through unique_ptr and hands them
    // over again at the start of a layout, since its engine may have been replaced in between.
    CMPFontEngineDecorator* m_engine = nullptr;
    std::wstring m_paragraph;
    CSimpleBlockLayoutEnumerator* m_enumerator = nullptr;
    int m_wide = 0;
    int m_currentFont = -1;
    bool m_options[4] = {false, false, false, false};
    bool m_sameFonts = false;
    bool m_hasKerning = false;
    bool m_hasVerticalMetrics = false;
    double m_fontAscent = 0;
    double m_fontDescent = 0;
    double m_fontLineHeight = 0;
    bool m_startsParagraph = false;
    bool m_measureOnly = false;
    std::vector<uint8_t> m_hyphenFlags;
};
