// The simple block processor: one plain text split into paragraphs at line
// feeds, laid out into lines inside a rectangle with two fonts.
#pragma once

#include <memory>
#include <string>

#include "Engine/Layout/Font/MPFontEngineDecorator.h"
#include "Engine/Layout/Simple/ISimpleBlockProcessor.h"
#include "Engine/Layout/Simple/SimpleBlockLayoutEnumerator.h"
#include "Engine/Layout/Simple/SimpleBlockParaProcessor.h"

// Lays out a plain text in a rectangle and keeps the settings, fonts and engine between layouts.
// Most setters pass straight to m_para; those that also matter between paragraphs or for the area,
// such as the line gap and writing mode, are stored here as well. Attach an engine, set at least
// one font, call LayoutText, then read the result from the enumerator. The processor owns the
// enumerator and the engine decorator, while m_para only borrows them.
class CSimpleBlockProcessor : public ISimpleBlockProcessor {
public:
    explicit CSimpleBlockProcessor(const __MP_BOX* rect);
    ~CSimpleBlockProcessor() override;
    CSimpleBlockProcessor(const CSimpleBlockProcessor&) = delete;
    CSimpleBlockProcessor& operator=(const CSimpleBlockProcessor&) = delete;

    // Wraps the caller's engine, or makes the processor's own from the unit
    // and resolution when engine is null. False when the own engine cannot
    // start.
    bool AttachFontEngine(IMPFontEngine* engine, int unit, int dpi);
    void ReleaseFontEngine();

    void SetLayoutRect(const __MP_BOX* rect) override;
    // Null until the first layout call, which creates it; later layouts use the same object, and
    // it is destroyed with the processor.
    ISimpleBlockLayoutEnumerator* GetLayoutEnumerator() override { return m_enumerator.get(); }
    // 1 keeps the first blank line of a run, 2 drops them all, and other values keep them all.
    void SetBlankLineMode(int mode) override { m_blankLineMode = mode; }
    int SetHyphenationLanguage(int code) override;
    void SetPunctuationMode(int mode) override { m_para.SetPunctuationMode(mode); }
    void SetWritingMode(int mode) override;
    void SetLayoutOptions(unsigned options) override { m_para.SetLayoutOptions(options); }
    void SetTrimLineStart(int) override {}

    // 1 sets m_fontA and 0 sets m_fontB; other values return 0, as does a call without an attached
    // engine.
    int SetFont(int which, const wchar_t* name, double size) override;
    int SetFontFile(int which, const wchar_t* path, double size) override;
    void SetTextSize(double size) override;
    void SetTabWidth(double width) override { m_para.SetTabWidth(width); }
    void SetFirstLineIndent(double indent) override { m_para.SetFirstLineIndent(indent); }
    void SetAlignment(int alignment) override { m_para.SetAlignment(alignment); }
    void SetLineGap(double gap) override;
    void SetParaSpacing(double spacing) override { m_paraSpacing = spacing; }
    void SetHyphenationLimit(double limit) override { m_para.SetHyphenationLimit(limit); }
    int LayoutText(const wchar_t* text, int measureOnly) override;
    int LayoutTextEx(const wchar_t* text, const uint8_t* startsParagraph, int measureOnly) override;

    // Null before an engine is attached and after ReleaseFontEngine; the processor keeps
    // ownership.
    CMPFontEngineDecorator* GetFontEngine() { return m_engine.get(); }

private:
    int SelectSlot(int which, int kind, const wchar_t* name, double size);
    int Layout(const wchar_t* text, bool firstStartsParagraph, bool measureOnly);
    int Paragraph(size_t start, size_t end, bool first, bool measureOnly);
    void AppendBlankParagraph(size_t start, size_t end, bool measureOnly);
    bool IsBlankParagraph(size_t start, size_t end) const;

    // Declared first and so destroyed last, after the enumerator and engine it points to; its
    // destructor must not use either.
    CSimpleBlockParaProcessor m_para;
    __MP_BOX m_work;
    __MP_BOX m_outer;
    SimpleFontSlot m_fontA;
    SimpleFontSlot m_fontB;
    double m_textSize = 0;
    int m_writingMode = 0;
    // A multiple of the line height. Values of 0 or less, like this default, add nothing between
    // paragraphs.
    double m_lineGap = -1;
    double m_paraSpacing = -1;
    bool m_fontASet = false;
    bool m_fontBSet = false;
    bool m_startsParagraph = false;
    // Whether a paragraph of this layout took lines (dropped blank lines do not).
    bool m_laidParagraph = false;
    int m_blankLineMode = 0;
    int m_blankLineCount = 0;
    const char* m_language = "zh";
    // Where the current language guess stops holding, as an index into m_text. Reset to 0 so that
    // the first paragraph laid out triggers a guess.
    size_t m_languageRangeEnd = 0;
    size_t m_textPosition = 0;
    double m_currentPosition = 0;
    // The processor's own copy of the text. m_para receives pointers into it, so it must not
    // change while a layout runs.
    std::wstring m_text;
    std::unique_ptr<CSimpleBlockLayoutEnumerator> m_enumerator;
    bool m_callersEngine = false;
    std::unique_ptr<CMPFontEngineDecorator> m_engine;
};
