/*
 * Passes font calls on to a wrapped engine and, in vertical mode, replaces the line and character
 * measures with ones taken around a centre axis. Font selections that carry a size also run
 * through AfterSelect, which notes whether the font is unusually tall. Without a wrapped engine
 * the calls answer with neutral values instead of failing. One flag records whether the engine
 * belongs to the caller, and it decides who deletes it.
 */
#include "Engine/Layout/Font/MPFontEngineDecorator.h"

#include <algorithm>

CMPFontEngineDecorator::CMPFontEngineDecorator(IMPFontEngine* engine)
    : m_engine(engine), m_charClass(std::make_unique<CMPCharClass>())
{
}

CMPFontEngineDecorator::~CMPFontEngineDecorator()
{
    if (!m_callersEngine) {
        delete m_engine;
    }
}

// An owned engine is deleted before it is replaced. Attaching the very engine that is already
// owned keeps it alive and passes its ownership to the caller.
void CMPFontEngineDecorator::AttachEngine(IMPFontEngine* engine)
{
    if (!m_callersEngine && m_engine != engine) {
        delete m_engine;
    }
    m_engine = engine;
    m_callersEngine = true;
}

void CMPFontEngineDecorator::ReleaseEngine()
{
    if (m_engine != nullptr && !m_callersEngine) {
        m_engine->DoneEngine();
        delete m_engine;
    }
    // Cleared in both cases, so later calls give their no-engine answers and the destructor has
    // nothing left to delete.
    m_engine = nullptr;
}

// Fills the one-character memory that IsUprightChar reads, so the override lasts only until a
// different character is asked about. After an override for 65, asking about 66 replaces it, and
// 65 is then classified normally again.
void CMPFontEngineDecorator::SetUprightOverride(int ch, int value)
{
    m_uprightChar = ch;
    m_uprightValue = value;
}

bool CMPFontEngineDecorator::IsUprightChar(int ch)
{
    if (ch != m_uprightChar) {
        m_uprightChar = ch;
        m_uprightValue = m_charClass->IsUprightChar(ch) ? 1 : 0;
    }
    return m_uprightValue != 0;
}

double CMPFontEngineDecorator::GetFontAscent() { return m_engine ? m_engine->GetAscent() : 0; }
double CMPFontEngineDecorator::GetFontDescent() { return m_engine ? m_engine->GetDescent() : 0; }

int CMPFontEngineDecorator::InitEngine() { return m_engine ? m_engine->InitEngine() : 0; }
int CMPFontEngineDecorator::DoneEngine() { return m_engine ? m_engine->DoneEngine() : 0; }

// Needs a wrapped engine, which its callers check first. With an ascent of 12, a descent of -4 and
// a size of 10 the ratio is 1.6, so the font counts as tall. In vertical mode, or with a size of 0
// or less, the flag keeps its earlier value.
int CMPFontEngineDecorator::AfterSelect(int result, double size)
{
    if (result == 0) {
        return 0;
    }
    if (!m_vertical && size > 0) {
        m_tallFont = (m_engine->GetAscent() - m_engine->GetDescent()) / size > 1.5;
    }
    return 1;
}

int CMPFontEngineDecorator::SelectFontByName(const wchar_t* name, double size, int weight, int style)
{
    return m_engine ? AfterSelect(m_engine->SelectFontByName(name, size, weight, style), size) : 0;
}

int CMPFontEngineDecorator::SelectFontFile(const wchar_t* path, double size, int weight, int style)
{
    return m_engine ? AfterSelect(m_engine->SelectFontFile(path, size, weight, style), size) : 0;
}

int CMPFontEngineDecorator::SelectFontHandle(int handle, double size, int weight, int style)
{
    return m_engine ? AfterSelect(m_engine->SelectFontHandle(handle, size, weight, style), size) : 0;
}

// No size is given here, so the tall-font flag is left as it was.
int CMPFontEngineDecorator::SelectFontName(const wchar_t* name)
{
    return m_engine ? m_engine->SelectFontName(name) : 0;
}
int CMPFontEngineDecorator::SelectFontObject(void* font) { return m_engine ? m_engine->SelectFontObject(font) : 0; }
int CMPFontEngineDecorator::SetScriptHint(int bits) { return m_engine ? m_engine->SetScriptHint(bits) : 0; }
int CMPFontEngineDecorator::SetFontSize(double size) { return m_engine ? m_engine->SetFontSize(size) : 0; }
int CMPFontEngineDecorator::ReservedA() { return m_engine ? m_engine->ReservedA() : 0; }
int CMPFontEngineDecorator::ReservedB() { return m_engine ? m_engine->ReservedB() : 0; }
double CMPFontEngineDecorator::GetMaxAdvance() { return m_engine ? m_engine->GetMaxAdvance() : 0; }

int CMPFontEngineDecorator::GetKerning(int first, int second, double* x, double* y)
{
    return m_engine ? m_engine->GetKerning(first, second, x, y) : 0;
}

int CMPFontEngineDecorator::HasVerticalMetrics() { return m_engine ? m_engine->HasVerticalMetrics() : 0; }

int CMPFontEngineDecorator::GetCharMetrics(int ch, GlyphMetrics* metrics)
{
    // The metrics calls report success as 0, so a missing engine has to answer 1; otherwise the
    // caller would read metrics that were never filled.
    return m_engine ? m_engine->GetCharMetrics(ch, metrics) : 1;
}

int CMPFontEngineDecorator::GetGlyphMetrics(int glyph, GlyphMetrics* metrics)
{
    return m_engine ? m_engine->GetGlyphMetrics(glyph, metrics) : 1;
}

int CMPFontEngineDecorator::GetVerticalGlyph(int ch, bool* found)
{
    if (m_engine == nullptr) {
        if (found != nullptr) {
            *found = false;
        }
        return 0;
    }
    return m_engine->GetVerticalGlyph(ch, found);
}

int CMPFontEngineDecorator::GetCharBox(__MP_BOX* box, int ch) { return m_engine ? m_engine->GetCharBox(box, ch) : 0; }
int CMPFontEngineDecorator::GetFontKey() { return m_engine ? m_engine->GetFontKey() : 0; }

double CMPFontEngineDecorator::GetAscent()
{
    if (m_engine == nullptr) {
        return 0;
    }
    // In vertical mode the line is centred on its axis: a line height of 20 gives an ascent of 10
    // and a descent of -10.
    return m_vertical ? GetLineHeight() * 0.5 : m_engine->GetAscent();
}

double CMPFontEngineDecorator::GetDescent()
{
    if (m_engine == nullptr) {
        return 0;
    }
    return m_vertical ? GetLineHeight() * -0.5 : m_engine->GetDescent();
}

double CMPFontEngineDecorator::GetLineHeight()
{
    if (m_engine == nullptr) {
        return 0;
    }
    if (m_vertical && m_engine->HasVerticalMetrics()) {
        // A column must be as wide as the widest character: a line height of 18 and a largest
        // advance of 20 give 20.
        return std::max(m_engine->GetLineHeight(), m_engine->GetMaxAdvance());
    }
    return m_engine->GetLineHeight();
}

// Kerning is reported as absent for vertical text in a font with vertical metrics. GetKerning does
// not repeat this test, so callers have to ask here first.
int CMPFontEngineDecorator::HasKerning()
{
    if (m_engine == nullptr || (m_vertical && m_engine->HasVerticalMetrics())) {
        return 0;
    }
    return m_engine->HasKerning();
}

// Needs a wrapped engine. Whether a vertical form was found does not matter, as the plain glyph is
// measured otherwise.
bool CMPFontEngineDecorator::VerticalGlyphMetrics(int ch, GlyphMetrics* metrics)
{
    bool found = false;
    const int glyph = m_engine->GetVerticalGlyph(ch, &found);
    return m_engine->GetGlyphMetrics(glyph, metrics) == 0;
}

// An upright character in vertical text advances by its vertical advance, or by the line height
// when the font has none or it is not positive. Other characters keep their horizontal advance.
double CMPFontEngineDecorator::GetCharAdvance(int ch)
{
    if (m_engine == nullptr) {
        return 0;
    }
    if (m_vertical && IsUprightChar(ch)) {
        if (m_engine->HasVerticalMetrics()) {
            GlyphMetrics m;
            if (VerticalGlyphMetrics(ch, &m) && m.vertAdvance > 0) {
                return m.vertAdvance;
            }
        }
        return m_engine->GetLineHeight();
    }
    return m_engine->GetCharAdvance(ch);
}

double CMPFontEngineDecorator::GetCharTop(int ch)
{
    if (m_engine == nullptr) {
        return 0;
    }
    if (!m_vertical) {
        return m_engine->GetCharTop(ch);
    }
    GlyphMetrics m;
    if (!VerticalGlyphMetrics(ch, &m)) {
        return 0;
    }
    // Half the glyph's extent across the column: an upright glyph 12 wide reaches 6 from the axis,
    // and one that is not upright uses its height instead. GetCharBottom returns the same distance
    // negated.
    return IsUprightChar(ch) ? m.width / 2 : m.height / 2;
}

double CMPFontEngineDecorator::GetCharBottom(int ch)
{
    if (m_engine == nullptr) {
        return 0;
    }
    if (!m_vertical) {
        return m_engine->GetCharBottom(ch);
    }
    GlyphMetrics m;
    if (!VerticalGlyphMetrics(ch, &m)) {
        return 0;
    }
    return IsUprightChar(ch) ? -m.width / 2 : -m.height / 2;
}
