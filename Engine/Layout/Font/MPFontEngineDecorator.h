// The wrapper every processor puts around its font engine: it adapts the
// metrics to vertical writing and carries the wide and upright tests.
#pragma once

#include <memory>

#include "Engine/Layout/Font/IMPFontEngine.h"
#include "Engine/Layout/Text/CharClass.h"

class CMPFontEngineDecorator : public IMPFontEngine {
public:
    // Wraps an engine the decorator owns (may be null).
    explicit CMPFontEngineDecorator(IMPFontEngine* engine = nullptr);
    ~CMPFontEngineDecorator() override;
    CMPFontEngineDecorator(const CMPFontEngineDecorator&) = delete;
    CMPFontEngineDecorator& operator=(const CMPFontEngineDecorator&) = delete;

    // Wraps a caller's engine, which the decorator never deletes.
    void AttachEngine(IMPFontEngine* engine);
    IMPFontEngine* GetEngine() const { return m_engine; }
    bool IsCallersEngine() const { return m_callersEngine; }
    // Gives back the wrapped engine: shut down and deleted when it is the
    // decorator's own, left alone when it is the caller's.
    void ReleaseEngine();

    void SetVertical(int vertical) { m_vertical = vertical != 0; }
    bool IsVertical() const { return m_vertical; }
    bool IsTallFont() const { return m_tallFont; }
    void SetUprightOverride(int ch, int value);
    bool IsWideChar(int ch) const { return m_charClass->IsWideChar(ch); }
    bool IsUprightChar(int ch);
    // The wrapped engine's values whatever the writing mode.
    double GetFontAscent();
    double GetFontDescent();

    int InitEngine() override;
    int DoneEngine() override;
    int SelectFontByName(const wchar_t* name, double size, int weight, int style) override;
    int SelectFontFile(const wchar_t* path, double size, int weight, int style) override;
    int SelectFontHandle(int handle, double size, int weight, int style) override;
    int SelectFontName(const wchar_t* name) override;
    int SelectFontObject(void* font) override;
    int SetScriptHint(int bits) override;
    int SetFontSize(double size) override;
    int ReservedA() override;
    int ReservedB() override;
    double GetCharTop(int ch) override;
    double GetCharBottom(int ch) override;
    double GetAscent() override;
    double GetDescent() override;
    double GetLineHeight() override;
    double GetMaxAdvance() override;
    double GetCharAdvance(int ch) override;
    int HasKerning() override;
    int GetKerning(int first, int second, double* x, double* y) override;
    int HasVerticalMetrics() override;
    int GetCharMetrics(int ch, GlyphMetrics* metrics) override;
    int GetGlyphMetrics(int glyph, GlyphMetrics* metrics) override;
    int GetVerticalGlyph(int ch, bool* found) override;
    int GetCharBox(__MP_BOX* box, int ch) override;
    int GetFontKey() override;

private:
    int AfterSelect(int result, double size);
    bool VerticalGlyphMetrics(int ch, GlyphMetrics* metrics);

    IMPFontEngine* m_engine = nullptr;
    std::unique_ptr<CMPCharClass> m_charClass;
    bool m_callersEngine = false;
    bool m_vertical = false;
    bool m_tallFont = false;
    int m_uprightChar = -1;
    int m_uprightValue = 0;
};
