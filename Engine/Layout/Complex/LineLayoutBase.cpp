/*
 * Builds one line of positioned records at a time for the layouts derived from this class.
 * Selecting a sub-item's font comes first; it fills the font values and widens the line metrics.
 * Characters and objects are then appended at the pen, and a character may still change the
 * advance of the record before it. Finishing comes last, once the line's full extent is known, and
 * turns line-relative cross positions into a baseline stacked below the previous line. The
 * engine's selected font is shared state, so placing a character relies on its own font being the
 * selected one.
 */
#include "Engine/Layout/Complex/LineLayoutBase.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "Engine/Layout/Text/CharClass.h"

int SelectFontByRef(CMPFontEngineDecorator* engine, int refKind, const wchar_t* font, int handle, double size,
                    int weight, int style)
{
    if (engine == nullptr) {
        return 0;
    }
    switch (refKind) {
    case kFontByName:
        return engine->SelectFontByName(font, size, weight, style) != 0 ? 1 : 0;
    case kFontByFile:
        return engine->SelectFontFile(font, size, weight, style) != 0 ? 1 : 0;
    case kFontByHandle:
        return engine->SelectFontHandle(handle, size, weight, style) != 0 ? 1 : 0;
    default:
        return 0;
    }
}

double InkExtentOf(CMPFontEngineDecorator* engine, int c, bool vertical)
{
    GlyphMetrics metrics;
    if (!vertical) {
        return engine->GetCharMetrics(c, &metrics) == 0 ? metrics.width : 0;
    }
    bool found = false;
    // The returned glyph is measured whatever the found flag says. Metrics that cannot be read
    // count as zero ink, which lets the squeezing in PlaceChar take half of a positive advance.
    const int glyph = engine->GetVerticalGlyph(c, &found);
    if (engine->GetGlyphMetrics(glyph, &metrics) != 0) {
        return 0;
    }
    return engine->IsUprightChar(c) ? metrics.height : metrics.width;
}

int SubItemTextLength(const ComplexSubItem& sub)
{
    if (sub.pText == nullptr) {
        return 0;
    }
    if (sub.nTextLength >= 0) {
        return sub.nTextLength;
    }
    return static_cast<int>(std::wcslen(sub.pText));
}

// A null engine is accepted: SelectSubFont then answers kLineLayoutNoFont before anything uses the
// pointer. The engine is only referenced here, so it has to outlive the layouts made with it.
void CLineLayoutBase::AttachFontEngine(CMPFontEngineDecorator* engine)
{
    m_engine = engine;
    if (m_engine != nullptr) {
        m_engine->InitEngine();
    }
}

// Clears what belongs to a single line. The baseline and the previous line's baseline and descent
// stay, because FinishLine positions the next line from them.
void CLineLayoutBase::ResetLineMetrics()
{
    m_pen = 0;
    m_aboveBaseline = 0;
    m_ascent = 0;
    m_descent = 0;
    m_lineHeight = 0;
    m_fontHeight = 0;
    m_lineFontDescent = 0;
}

void CLineLayoutBase::ResetFontValues()
{
    m_fontSize = 0;
    m_scriptScale = 0;
    m_raised = false;
    m_lowered = false;
    m_hasKerning = false;
    m_hasVerticalMetrics = false;
    m_fontAscender = 0;
    m_fontDescender = 0;
    m_fontLineHeight = 0;
}

// On failure the font values and line metrics still hold what earlier sub-items left, so a caller
// has to stop instead of placing this sub-item's characters.
int CLineLayoutBase::SelectSubFont(const ComplexSubItem& sub)
{
    if (m_engine == nullptr) {
        return kLineLayoutNoFont;
    }
    m_engine->SetScriptHint(charclass::ScriptHintOf(sub.pText, SubItemTextLength(sub)));
    if (SelectFontByRef(m_engine, sub.nFontRefKind, sub.pFont, sub.nFontHandle, sub.dFontSize, sub.nWeight,
                        sub.nStyle) == 0) {
        return kLineLayoutNoFont;
    }
    ReadFontValues(sub);
    TakeFontIntoLine();
    return kLineLayoutDone;
}

void CLineLayoutBase::ReadFontValues(const ComplexSubItem& sub)
{
    m_hasKerning = m_engine->HasKerning() != 0;
    m_hasVerticalMetrics = m_engine->HasVerticalMetrics() != 0;
    m_fontAscender = m_engine->GetFontAscent();
    m_fontDescender = m_engine->GetFontDescent();
    m_fontLineHeight = m_engine->GetLineHeight();
    m_fontSize = sub.dFontSize;
    // A script size of 6 in a font of size 12 gives 0.5, the factor PlaceChar applies to the
    // advances of raised or lowered text. A font size of 0 gives 0 and avoids the division.
    m_scriptScale = m_fontSize > 0 ? sub.dScriptSize / m_fontSize : 0;
    m_raised = sub.bRaised != 0;
    m_lowered = sub.bLowered != 0;
}

void CLineLayoutBase::TakeFontIntoLine()
{
    // Through the decorator, so that vertical lines take their vertical
    // extents.
    const double ascender = m_engine->GetAscent();
    const double descender = m_engine->GetDescent();
    const double lineHeight = m_engine->GetLineHeight();
    m_ascent = std::max(m_ascent, ascender);
    m_descent = std::min(m_descent, descender);
    m_lineHeight = std::max(m_lineHeight, lineHeight);
    m_fontHeight = std::max(m_fontHeight, lineHeight);
    m_lineFontDescent = std::min(m_lineFontDescent, descender);
    // Descenders are negative below the baseline, hence the minimum above and the sum here: a line
    // height of 14 with a descender of -3 needs 11 above the baseline.
    m_aboveBaseline = std::max(m_aboveBaseline, lineHeight + descender);
}

// Asks the currently selected font, so the sub-item's font must be selected first. One character
// replaces one character, so the length and all indices into the text stay valid.
void CLineLayoutBase::ReplaceVerticalQuotes(wchar_t* text, int length)
{
    if (!IsVertical() || m_engine == nullptr) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        const int replacement = charclass::VerticalQuoteReplacement(text[i]);
        if (replacement == 0) {
            continue;
        }
        bool found = false;
        m_engine->GetVerticalGlyph(text[i], &found);
        if (!found) {
            text[i] = static_cast<wchar_t>(replacement);
        }
    }
}

// Needs a selected font even though no glyph is drawn, because the width of its space pads the
// object. Only the position along the line is final here; FinishLine sets the box across the line.
void CLineLayoutBase::PlaceObject(const ComplexSubItem& sub, std::vector<LayoutGlyph>& list)
{
    const double height = std::fabs(sub.box.Y1 - sub.box.Y0);
    const double width = std::fabs(sub.box.X1 - sub.box.X0);
    const double ml = sub.margins[kMarginLeft];
    const double mr = sub.margins[kMarginRight];
    const double mt = sub.margins[kMarginTop];
    const double mb = sub.margins[kMarginBottom];
    const double space = m_engine->GetCharAdvance(' ');
    m_lineHeight = std::max(m_lineHeight, mt + height + mb);

    LayoutGlyph g;
    g.nKind = kItemObject;
    g.nChar = 0;
    g.nClass = 0;
    // Half a space goes before the object and half after it. With margins 1 and 2, width 20 and a
    // space of 4, the box starts 3 after the pen and the advance is 27.
    g.box.X0 = m_pen + ml + space / 2;
    g.box.X1 = g.box.X0 + width;
    g.box.Y0 = sub.box.Y0;
    g.box.Y1 = sub.box.Y1;
    g.dTopMargin = mt;
    g.dBottomMargin = mb;
    g.nBaselineMode = sub.nBaselineMode;
    g.dBaselineOffset = height * sub.nBaselinePosition / 1000.0;
    g.bTurnsWithLine = sub.bTurnsWithLine;
    g.dAdvance = ml + width + mr + space;
    g.dNaturalAdvance = g.dAdvance;
    g.dScale = 0.583;
    g.dPen = m_pen;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscender;
    g.dFontDescent = m_fontDescender;
    g.dFontSize = m_fontSize;
    list.push_back(g);
    m_pen += g.dAdvance;

    // In mode 0 the baseline cuts the object at nBaselinePosition thousandths of its height from
    // the top: height 40 and position 800 put 32 above and 8 below, plus margins. Mode 1 depends
    // on the fonts of the whole line and waits for FinishLine.
    if (sub.nBaselineMode == 0) {
        const double above = mt + g.dBaselineOffset;
        m_ascent = std::max(m_ascent, above);
        m_aboveBaseline = std::max(m_aboveBaseline, above);
        m_descent = std::min(m_descent, -(height - g.dBaselineOffset + mb));
    }
}

double CLineLayoutBase::CharAdvance(int c) { return m_engine->GetCharAdvance(c); }

// Kerning, the CJK-Latin gap and squeezing all adjust the pen before the new record copies it, so
// their order matters. The last two also edit the last record in the list, which therefore must be
// the previous character's.
void CLineLayoutBase::PlaceChar(const ComplexSubItem& sub, int c, const CharContext& context,
                                std::vector<LayoutGlyph>& list)
{
    const int p = context.prev;
    bool sideways = false;
    if (IsVertical()) {
        const bool colon = m_punctuationMode == 2 && c == charclass::kFullWidthColon;
        if (colon || charclass::IsSidewaysMark(c)) {
            bool found = false;
            m_engine->GetVerticalGlyph(c, &found);
            sideways = !found;
            if (sideways) {
                // Without a vertical form the mark is set to turn with the line. This has to
                // precede the measuring below, since InkExtentOf and nRotated both ask
                // IsUprightChar.
                m_engine->SetUprightOverride(c, 0);
            }
        }
    }

    double cross = 0;
    if (!m_hasVerticalMetrics && m_hasKerning && context.kernWithPrev) {
        double kx = 0;
        double ky = 0;
        if (m_engine->GetKerning(p, c, &kx, &ky) != 0) {
            // Kerning moves only the pen and leaves the previous advance alone, so summing
            // advances does not reproduce the pen. The cross part is kept until FinishLine adds
            // the baseline to it.
            m_pen += kx;
            cross = ky;
        }
    }

    const int classFlag = m_engine->IsWideChar(c) ? 1 : 0;
    const bool pairs = context.pairWithPrev && !list.empty();

    if (m_cjkLatinGap && pairs) {
        LayoutGlyph& prev = list.back();
        double gap = 0;
        const charclass::CjkLatinGap side = charclass::GapBetween(p, c);
        if (side == charclass::CjkLatinGap::kBeforeIdeograph) {
            // The gap is a quarter of the ideograph's font size, whichever side it stands on: 3
            // for size 12. It is added to both the previous advance and the pen to keep the two in
            // step.
            gap = 0.25 * m_fontSize;
        } else if (side == charclass::CjkLatinGap::kAfterIdeograph) {
            gap = 0.25 * prev.dFontSize;
        }
        prev.dAdvance += gap;
        m_pen += gap;
    }

    const bool scaled = m_raised || m_lowered;
    double advance = 0;
    double target = 0;
    double full = 0;
    bool squeezedOpening = false;
    if (m_squeeze && pairs && m_environment.IsSqueezable(static_cast<wchar_t>(p)) &&
        m_environment.IsSqueezable(static_cast<wchar_t>(c))) {
        const bool prevOpens = charclass::IsOpeningMark(p);
        if (prevOpens && charclass::IsOpeningMark(c)) {
            const double natural = CharAdvance(c);
            const double ink = InkExtent(c);
            // The second of two opening marks gives up its own space, but never below its ink: a
            // natural advance of 10 becomes 5 with ink 4, and 7 with ink 7.
            advance = natural / 2 > ink ? natural / 2 : ink;
            target = -1.0;
            full = natural;
            squeezedOpening = true;
        } else {
            if (!prevOpens && !(IsVertical() && charclass::IsBangOrQuestion(p))) {
                LayoutGlyph& prev = list.back();
                // A negative target marks a record that has already been squeezed; cutting it
                // again would shorten it twice.
                if (!(prev.dSqueezeTarget < -0.0001)) {
                    double inkPrev = 0;
                    if (context.prevSub != nullptr &&
                        SelectFontByRef(m_engine, context.prevSub->nFontRefKind, context.prevSub->pFont,
                                        context.prevSub->nFontHandle, context.prevSub->dFontSize,
                                        context.prevSub->nWeight, context.prevSub->nStyle) != 0) {
                        inkPrev = InkExtent(p);
                        // The previous character was measured in its own font, so the current one
                        // is selected again before this character's advance is read.
                        SelectFontByRef(m_engine, sub.nFontRefKind, sub.pFont, sub.nFontHandle, sub.dFontSize,
                                        sub.nWeight, sub.nStyle);
                    } else if (context.prevSub == nullptr) {
                        inkPrev = InkExtent(p);
                    }
                    if (sideways) {
                        // Measuring the previous character cleared the
                        // decorator's note about this one.
                        m_engine->SetUprightOverride(c, 0);
                    }
                    const double before = prev.dAdvance;
                    // With an advance of 10, ink 4 takes off 5 and ink 7 takes off 3, leaving
                    // exactly the ink. The pen moves back by the same amount so that this
                    // character closes up.
                    const double reduction = before / 2 > inkPrev ? before / 2 : before - inkPrev;
                    prev.dSqueezeTarget = -1.0;
                    prev.dFullAdvance = before;
                    prev.dAdvance -= reduction;
                    m_pen -= reduction;
                }
            }
            advance = CharAdvance(c);
        }
        if (scaled) {
            advance *= m_scriptScale;
        }
    } else if (c == 0x09 || c == 0x0A || c == 0x0D) {
        advance = 0;
    } else {
        advance = CharAdvance(c);
        if (scaled) {
            advance *= m_scriptScale;
        }
    }

    LayoutGlyph g;
    g.nChar = c;
    g.nClass = classFlag;
    g.dPen = m_pen;
    g.dCross = cross;
    g.dAdvance = advance;
    g.dNaturalAdvance = advance;
    g.dSqueezeTarget = target;
    g.dFullAdvance = full;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscender;
    g.dFontDescent = m_fontDescender;
    g.dFontSize = m_fontSize;
    g.dScale = m_scriptScale;
    g.bRaised = m_raised ? 1 : 0;
    g.bLowered = m_lowered ? 1 : 0;
    if (IsVertical()) {
        g.nRotated = m_engine->IsUprightChar(c) ? 0 : 1;
    }
    if (IsVertical() && classFlag == 1) {
        bool found = false;
        const int glyph = m_engine->GetVerticalGlyph(c, &found);
        if (found) {
            g.nVerticalGlyph = glyph;
        }
        m_engine->GetGlyphMetrics(glyph, &g.metrics);
    } else if (squeezedOpening) {
        m_engine->GetCharMetrics(c, &g.metrics);
    }
    list.push_back(g);
    m_pen += advance;
}

// Call once per line, after its last record: character cross positions are increased by the
// baseline, so a second call would shift them again.
void CLineLayoutBase::FinishLine(std::vector<LayoutGlyph>& list)
{
    double above = m_aboveBaseline;
    for (const LayoutGlyph& g : list) {
        if (g.nKind != kItemObject || g.nBaselineMode != 1) {
            continue;
        }
        const double height = std::fabs(g.box.Y1 - g.box.Y0);
        const double need = height + g.dTopMargin;
        // An object in mode 1 is centred on the line's font box. With height 30, top margin 2,
        // font height 12, font descent -3 and 9 above the baseline, it has 21 of the 32 it needs,
        // so the line grows by 11.
        const double have = above + (height - m_fontHeight) / 2 - m_lineFontDescent;
        if (need > have) {
            above += need - have;
        }
    }
    m_aboveBaseline = above;
    // The previous descent is negative, so subtracting it moves down: after a baseline of 12 and a
    // descent of -3, a line needing 10 above gets its baseline at 25.
    m_baseline = m_prevBaseline + above - m_prevDescent;

    for (LayoutGlyph& g : list) {
        if (g.nKind != kItemObject) {
            g.dCross += m_baseline;
            continue;
        }
        const double height = std::fabs(g.box.Y1 - g.box.Y0);
        g.dPen = g.box.X0;
        g.dCross = m_baseline;
        if (g.nBaselineMode == 1) {
            g.box.Y0 = m_baseline - height + (height - m_fontHeight) / 2 - m_lineFontDescent;
            g.box.Y1 = m_baseline + (height - m_fontHeight) / 2 - m_lineFontDescent;
            // Centred objects can reach beyond the fonts, so the descent is widened here, before
            // it is saved for stacking the next line.
            m_descent = std::min(m_descent, -(g.box.Y1 - m_baseline + g.dBottomMargin));
            m_ascent = std::max(m_ascent, m_baseline - g.box.Y0 + g.dTopMargin);
        } else {
            g.box.Y0 = m_baseline - g.dBaselineOffset;
            g.box.Y1 = g.box.Y0 + height;
        }
    }
    m_prevBaseline = m_baseline;
    m_prevDescent = m_descent;
}
