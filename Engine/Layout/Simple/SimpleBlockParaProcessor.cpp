/*
 * Breaks one paragraph into lines, places its glyphs and appends the result to the enumerator.
 * LayoutParagraph finds the permitted breaks and then repeats BeginLine, FillLine and EmitLine;
 * FillLine adds glyphs until one overflows, and then LineEndFit squeezes it in or FinishLine cuts
 * the line. These steps share m_glyphs (the current line, with positions measured from its left
 * edge), the pen m_x and the next character m_index. Engine, fonts and enumerator must be attached
 * first. Between these methods kParagraphAreaFull also means that the paragraph goes on.
 */
#include "Engine/Layout/Simple/SimpleBlockParaProcessor.h"

#include <algorithm>
#include <cmath>

#include <linebreak.h>

#include "Engine/Layout/Font/MPFontEngineDecorator.h"
#include "Engine/Layout/Simple/SimpleBlockLayoutEnumerator.h"
#include "Engine/Layout/Text/CharClass.h"
#include "Engine/Layout/Text/LineBreaks.h"

CSimpleBlockParaProcessor::CSimpleBlockParaProcessor(const __MP_BOX& rect, double outerWidth)
    : m_left(rect.X0), m_top(rect.Y0), m_right(rect.X1), m_bottom(rect.Y1), m_outerWidth(outerWidth),
      m_baseline(rect.Y0), m_prevBaseline(rect.Y0)
{
}

CSimpleBlockParaProcessor::~CSimpleBlockParaProcessor() = default;

// The baselines are not touched here; LayoutParagraph starts them from the new top, so the area
// has to be set before the paragraph is laid out.
void CSimpleBlockParaProcessor::SetArea(double left, double top, double right, double bottom, double outerWidth)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    m_outerWidth = outerWidth;
}

// Zero and negative sizes are ignored. Both slots take the size, so a mixed line ends up with one
// size for wide and other characters.
void CSimpleBlockParaProcessor::SetTextSize(double size)
{
    if (size > 0) {
        m_textSize = size;
        m_fontA.dSize = size;
        m_fontB.dSize = size;
    }
}

// Bit i becomes m_options[i]: 0 gap between CJK and Latin, 1 hanging punctuation, 2 squeezing, 3
// squeezing at the line start. The value 5 turns on 0 and 2.
void CSimpleBlockParaProcessor::SetLayoutOptions(unsigned options)
{
    for (int i = 0; i < 4; ++i) {
        m_options[i] = (options & (1u << i)) != 0;
    }
}

// With kHyphenDetect the choice waits until LayoutParagraph knows the paragraph's language, so the
// value returned here is still that of the earlier selection.
bool CSimpleBlockParaProcessor::SetHyphenationLanguage(int code)
{
    m_hyphenationLanguage = code;
    if (code != kHyphenDetect) {
        m_hyphenationReady = m_hyphenator.SelectLanguage(code);
    }
    return m_hyphenationReady;
}

void CSimpleBlockParaProcessor::AttachFonts(CMPFontEngineDecorator* engine, const SimpleFontSlot& fontA,
                                            const SimpleFontSlot& fontB)
{
    m_engine = engine;
    m_fontA = fontA;
    m_fontB = fontB;
    if (m_engine != nullptr) {
        ReadFontValues();
    }
    // When both slots name the same font at the same size, SelectFont has nothing to switch and a
    // change between wide and other characters costs no engine call. Kinds of 2 and above are left
    // out because SelectFont cannot open them.
    m_sameFonts =
        fontA.nKind == fontB.nKind && fontA.nKind < 2 && fontA.dSize == fontB.dSize && fontA.name == fontB.name;
    if (m_sameFonts) {
        m_textSize = fontA.dSize;
    }
}

// Copies the engine's current font values, which AddGlyph stamps on each glyph. It has to run
// after every font switch, or glyph boxes would keep the height of the font before. The engine
// must not be null.
void CSimpleBlockParaProcessor::ReadFontValues()
{
    m_hasKerning = m_engine->HasKerning() != 0;
    m_hasVerticalMetrics = m_engine->HasVerticalMetrics() != 0;
    m_fontAscent = m_engine->GetFontAscent();
    m_fontDescent = m_engine->GetFontDescent();
    m_fontLineHeight = m_engine->GetLineHeight();
}

double CSimpleBlockParaProcessor::LineWidth() const { return std::fabs(m_right - m_left); }

// Narrower than IsSqueezable: in vertical writing the exclamation and question marks keep their
// full advance.
bool CSimpleBlockParaProcessor::InSqueezeSet(int ch) const
{
    return m_environment.IsSqueezable(static_cast<wchar_t>(ch)) && !(IsVertical() && charclass::IsBangOrQuestion(ch));
}

// Works on its own copy of the text. Missing text, engine or enumerator counts as done and adds
// nothing. When a font fails or the area is full, the lines already emitted stay in the
// enumerator.
int CSimpleBlockParaProcessor::LayoutParagraph(const wchar_t* text, int length, bool startsParagraph,
                                               const char* language, bool measureOnly)
{
    if (text == nullptr || length <= 0 || m_engine == nullptr || m_enumerator == nullptr) {
        return kParagraphDone;
    }
    m_paragraph.assign(text, static_cast<size_t>(length));
    m_language = language != nullptr ? language : "zh";
    m_startsParagraph = startsParagraph;
    m_measureOnly = measureOnly;
    m_index = 0;
    m_lineStart = 0;
    m_ascent = m_descent = m_lineHeight = m_heightPlusDescent = 0;
    m_prevDescent = m_prevLineHeight = 0;
    m_fontAscent = m_fontDescent = m_fontLineHeight = 0;
    m_hasKerning = m_hasVerticalMetrics = false;
    // No font counts as current, so the first SelectFont reads the font values again after they
    // were zeroed above.
    m_currentFont = -1;
    m_baseline = m_prevBaseline = m_top;

    if (IsVertical()) {
        for (wchar_t& c : m_paragraph) {
            // A quotation mark becomes a bracket if the font has no vertical glyph for it. One
            // character replaces one, so text indexes stay valid, and it happens before the break
            // search, which therefore sees the bracket.
            const int bracket = charclass::VerticalQuoteReplacement(c);
            if (bracket == 0) {
                continue;
            }
            bool found = false;
            if (SelectFont(c) >= 0) {
                m_engine->GetVerticalGlyph(c, &found);
            }
            if (!found) {
                c = static_cast<wchar_t>(bracket);
            }
        }
    }
    if (m_hyphenationLanguage == kHyphenDetect) {
        m_hyphenationReady = m_hyphenator.SelectLanguageByName(m_language);
    }

    // Entry i tells whether a line may break after character i. The filler 0xFF lies above
    // LINEBREAK_NOBREAK, so an entry that is not filled in reads as no break.
    m_breaks.assign(static_cast<size_t>(length), static_cast<char>(0xFF));
    FindLineBreaks(m_paragraph.data(), static_cast<size_t>(length), m_language, m_breaks.data());

    int result = kParagraphAreaFull;
    do {
        result = BeginLine();
        // BeginLine returns kParagraphDone when the indented first line was white space to the end
        // of the text; that line is complete and goes straight to EmitLine.
        if (result == kParagraphAreaFull) {
            result = FillLine();
        }
        if (result == kParagraphNoFont) {
            return kParagraphNoFont;
        }
        // The descent is negative below the baseline, so baseline minus descent is the line's
        // bottom: 100 - (-3) = 103. The line is dropped if that lies below the area, except when
        // the enumerator holds no characters yet; a first line is emitted even if it is too tall.
        if (m_baseline - m_descent > m_bottom && m_enumerator->GetCharCount() > 0) {
            return kParagraphAreaFull;
        }
        EmitLine();
    } while (result == kParagraphAreaFull);
    return kParagraphDone;
}

int CSimpleBlockParaProcessor::BeginLine()
{
    m_glyphs.clear();
    m_lineStart = m_index;
    m_x = 0;
    if (SelectFont(m_paragraph[static_cast<size_t>(m_index)]) < 0) {
        return kParagraphNoFont;
    }
    m_ascent = m_engine->GetAscent();
    m_descent = m_engine->GetDescent();
    m_lineHeight = m_engine->GetLineHeight();
    // The part of the line height above the descent: a height of 12 and a descent of -3 give 9.
    // AdvanceBaseline adds the descent of the line above to get the full step.
    m_heightPlusDescent = m_lineHeight + m_descent;
    if (m_index == 0 && m_startsParagraph && m_firstLineIndent > 0) {
        return Indent();
    }
    return kParagraphAreaFull;
}

// Sets the first line's leading white space and its first visible character; FillLine goes on from
// there. The white space gets zero width, so it does not add to the indent, but it still gets
// glyphs because MarkStretch counts on one glyph per character.
int CSimpleBlockParaProcessor::Indent()
{
    const int length = static_cast<int>(m_paragraph.size());
    while (m_index < length && charclass::IsWhite(m_paragraph[static_cast<size_t>(m_index)])) {
        const int ch = m_paragraph[static_cast<size_t>(m_index)];
        if (SelectFont(ch) < 0) {
            return kParagraphNoFont;
        }
        AddGlyph(ch, 0, 0, 0, 0);
        m_glyphs.back().stretchable = 0;
        ++m_index;
    }
    if (m_index >= length) {
        EndOfParagraph();
        return kParagraphDone;
    }
    const int ch = m_paragraph[static_cast<size_t>(m_index)];
    if (SelectFont(ch) < 0) {
        return kParagraphNoFont;
    }
    double indent = std::min(m_firstLineIndent * m_engine->GetMaxAdvance(), LineWidth() - m_textSize);
    indent = std::max(indent, 0.0);
    const double advance = m_engine->GetCharAdvance(ch);
    m_ascent = m_engine->GetAscent();
    m_descent = m_engine->GetDescent();
    m_lineHeight = m_engine->GetLineHeight();
    m_heightPlusDescent = m_lineHeight + m_descent;
    double w = advance;
    double m = 0;
    double n = 0;
    if (m_options[2] && InSqueezeSet(ch)) {
        const double narrowest = std::max(advance / 2, InkWidth(ch));
        // An opening mark is narrowed at once and for good (-1). Another squeezable mark keeps its
        // full advance and just records how narrow it may become.
        if (m_options[3] && charclass::IsOpeningMark(ch)) {
            w = narrowest;
            m = -1;
        } else {
            m = narrowest;
        }
        n = advance;
    }
    AddGlyph(ch, indent, w, m, n);
    m_glyphs.back().stretchable = 0;
    m_x = indent + w;
    ++m_index;
    return kParagraphAreaFull;
}

// Makes the font for ch current. Returns 1 after a switch, 0 if the font stays and -1 if it cannot
// be opened. Callers use the difference: kerning needs two characters of one font, and line
// metrics are merged only after a switch.
int CSimpleBlockParaProcessor::SelectFont(int ch)
{
    const bool wide = m_engine->IsWideChar(ch);
    m_wide = wide ? 1 : 0;
    int result = 0;
    if (m_sameFonts) {
        // Nothing to switch; the values of the one font are read once per
        // paragraph so that glyph boxes and kerning see it.
        if (m_currentFont == -1) {
            m_currentFont = 1;
            ReadFontValues();
        }
    } else if ((wide ? 1 : 0) != m_currentFont) {
        const SimpleFontSlot& slot = wide ? m_fontA : m_fontB;
        m_currentFont = wide ? 1 : 0;
        m_textSize = slot.dSize;
        int ok = 0;
        if (slot.nKind == 0) {
            ok = m_engine->SelectFontByName(slot.name.c_str(), slot.dSize, slot.nWeight, slot.nStyle);
        } else if (slot.nKind == 1) {
            ok = m_engine->SelectFontFile(slot.name.c_str(), slot.dSize, slot.nWeight, slot.nStyle);
        }
        if (ok == 0) {
            // Forgetting the current font makes the next call try to open one again instead of
            // taking the failed one as selected.
            m_currentFont = -1;
            return -1;
        }
        ReadFontValues();
        result = 1;
    }
    // These marks turn with the line if the font has no vertical glyph for them. The override is
    // set here, before InkWidth and AddGlyph ask the engine whether the character is upright.
    if (IsVertical() && ((ch == 0xFF1A && m_punctuationMode == 2) || charclass::IsSidewaysMark(ch))) {
        bool found = false;
        m_engine->GetVerticalGlyph(ch, &found);
        if (!found) {
            m_engine->SetUprightOverride(ch, 0);
        }
    }
    return result;
}

// Extent of the ink along the line: the width in horizontal lines and for turned glyphs, the
// height for upright glyphs in vertical lines. If the metrics cannot be read the result is 0, and
// half the advance alone limits the squeezing.
double CSimpleBlockParaProcessor::InkWidth(int ch)
{
    GlyphMetrics metrics;
    if (!IsVertical()) {
        return m_engine->GetCharMetrics(ch, &metrics) == 0 ? metrics.width : 0;
    }
    bool found = false;
    const int glyph = m_engine->GetVerticalGlyph(ch, &found);
    if (m_engine->GetGlyphMetrics(glyph, &metrics) != 0) {
        return 0;
    }
    return m_engine->IsUprightChar(ch) ? metrics.height : metrics.width;
}

// Appends a glyph with used width w, least width m and natural width n. A minWidth above 0 is the
// limit for later squeezing, 0 means the glyph is not squeezable, and -1 means it was narrowed for
// good, so that SqueezeToFit and Justify leave it alone. With m of 0 the limit is worked out here:
// a mark of advance 12 and ink 4 gets 6, with ink 8 it gets 8.
void CSimpleBlockParaProcessor::AddGlyph(int ch, double pos, double w, double m, double n)
{
    LineGlyph g;
    g.ch = ch;
    g.visible = charclass::IsWhite(ch) ? 0 : 1;
    g.stretchable = g.visible;
    g.pos = pos;
    g.wide = m_wide;
    if (IsVertical()) {
        g.rotated = m_engine->IsUprightChar(ch) ? 0 : 1;
        if (m_wide != 0) {
            bool found = false;
            const int glyph = m_engine->GetVerticalGlyph(ch, &found);
            m_engine->GetGlyphMetrics(glyph, &g.metrics);
            if (found) {
                g.verticalGlyph = glyph;
            }
        }
    }
    g.used = w;
    if (std::fabs(m) > 0.0001 && w >= m) {
        g.minWidth = m;
        g.natural = n;
    } else if (m_options[2] && InSqueezeSet(ch)) {
        g.minWidth = std::max(w / 2, InkWidth(ch));
        g.natural = w;
    }
    // In horizontal lines the metrics serve only the squeeze shift in EmitLine, so they are read
    // just for glyphs that can be squeezed.
    if (!IsVertical() && g.minWidth != 0) {
        m_engine->GetCharMetrics(ch, &g.metrics);
    }
    g.lineHeight = m_fontLineHeight;
    g.ascent = m_fontAscent;
    g.descent = m_fontDescent;
    m_glyphs.push_back(g);
}

// Adds characters until the text ends or one no longer fits. Each pass first corrects the pen for
// what lies between the previous character and this one, then chooses the width, then tests the
// line's end.
int CSimpleBlockParaProcessor::FillLine()
{
    const int length = static_cast<int>(m_paragraph.size());
    const double lineWidth = LineWidth();
    while (m_index < length) {
        const int ch = m_paragraph[static_cast<size_t>(m_index)];
        // Line ends take no room and need no font, but they get a glyph so that glyph and text
        // indexes stay in step.
        if (ch == '\n' || ch == '\r') {
            AddGlyph(ch, m_x, 0, 0, 0);
            ++m_index;
            continue;
        }
        const int selected = SelectFont(ch);
        if (selected < 0) {
            return kParagraphNoFont;
        }
        const bool atLineStart = m_index == m_lineStart || m_glyphs.empty();
        const int prev = atLineStart ? 0 : m_paragraph[static_cast<size_t>(m_index) - 1];

        // The gap is a quarter of font A's size, 3 for size 12. It is added to the previous
        // glyph's width, so that glyph's box covers it.
        if (m_options[0] && !atLineStart && charclass::GapBetween(prev, ch) != charclass::CjkLatinGap::kNone) {
            const double gap = m_fontA.dSize / 4;
            m_glyphs.back().used += gap;
            m_x += gap;
        }
        // Kerning moves just the pen; the previous glyph keeps its width. It is left out after a
        // font switch, because the pair would come from two fonts.
        if (m_hasKerning && !m_hasVerticalMetrics && !atLineStart && selected == 0) {
            double kx = 0;
            double ky = 0;
            if (m_engine->GetKerning(prev, ch, &kx, &ky) != 0) {
                m_x += kx;
            }
        }

        double advance = 0;
        // The tab width is a multiple of the text size: 2 at size 12 is 24. A negative setting
        // leaves the tab to the font's own advance.
        if (ch == '\t' && m_tabWidth >= 0) {
            advance = m_tabWidth * m_textSize;
        } else {
            advance = m_engine->GetCharAdvance(ch);
        }
        double w = advance;
        double m = 0;
        double n = 0;
        bool squeezedAtStart = false;
        if (m_options[2] && m_options[3] && atLineStart && charclass::IsOpeningMark(ch)) {
            w = std::max(advance / 2, InkWidth(ch));
            m = -1;
            n = advance;
            squeezedAtStart = true;
        } else if (m_options[2] && !atLineStart && m_environment.IsSqueezable(static_cast<wchar_t>(prev)) &&
                   m_environment.IsSqueezable(static_cast<wchar_t>(ch))) {
            // Of two adjoining marks one gives up its blank. After an opening mark a second
            // opening mark is narrowed; after any other mark the previous glyph is, as its blank
            // lies between the two. An opening mark followed by a closing one is left as it is.
            if (charclass::IsOpeningMark(prev) && charclass::IsOpeningMark(ch)) {
                w = std::max(advance / 2, InkWidth(ch));
                m = -1;
                n = advance;
            } else if (!charclass::IsOpeningMark(prev) && !(IsVertical() && charclass::IsBangOrQuestion(prev))) {
                LineGlyph& g = m_glyphs.back();
                double lost = 0;
                // The previous glyph drops to its least width and is then fixed with -1. A mark 12
                // wide with a limit of 6 loses 6, and the pen moves back by the same amount.
                if (g.minWidth > 0) {
                    lost = std::max(g.used - g.minWidth, 0.0);
                    g.minWidth = -1;
                } else if (g.minWidth == 0) {
                    const double w0 = g.used;
                    const double ink = InkWidth(g.ch);
                    g.natural = w0;
                    g.minWidth = -1;
                    lost = w0 / 2 > ink ? w0 / 2 : w0 - ink;
                    if (!IsVertical()) {
                        m_engine->GetCharMetrics(g.ch, &g.metrics);
                    }
                }
                g.used -= lost;
                m_x -= lost;
            }
        }

        // The pen is read only now, because the gap, the kerning and the squeezing of the previous
        // glyph have all moved it.
        const double x0 = m_x;
        const double x1 = m_x + w;
        // White space never pushes a word off the line: it hangs past the end
        // and the next visible character decides the break.
        if (x1 > lineWidth && !charclass::IsSpace(ch)) {
            // LineEndFit returns 0 once it has added the character itself, and filling goes on. If
            // the overflowing character is the first of the line, the break equals m_lineStart and
            // FinishLine sets it alone.
            const int breakIndex = BreakSearch();
            if (breakIndex > m_lineStart && LineEndFit(breakIndex, ch, x0, x1, advance, squeezedAtStart) == 0) {
                ++m_index;
            } else {
                return FinishLine(breakIndex);
            }
        } else {
            AddGlyph(ch, x0, w, m, n);
            m_x = x1;
            ++m_index;
        }
        // A second font can only enlarge the line: the greater ascent and height win, and the
        // lower descent, so -3 and -4 give -4.
        if (selected == 1) {
            const double lineHeight = m_engine->GetLineHeight();
            const double descent = m_engine->GetDescent();
            m_ascent = std::max(m_ascent, m_engine->GetAscent());
            m_lineHeight = std::max(m_lineHeight, lineHeight);
            m_heightPlusDescent = std::max(m_heightPlusDescent, lineHeight + descent);
            m_descent = std::min(m_descent, descent);
        }
    }
    EndOfParagraph();
    return kParagraphDone;
}

// Looks back from the overflowing character for the nearest permitted break and returns the index
// at which the next line starts. Without one, or with one just after the line's first character,
// the line is cut at the overflowing character itself.
int CSimpleBlockParaProcessor::BreakSearch()
{
    const int length = static_cast<int>(m_paragraph.size());
    int found = -1;
    for (int i = m_index; i > m_lineStart; --i) {
        if (i < length &&
            charclass::IsSlashJoin(m_paragraph[static_cast<size_t>(i) - 1], m_paragraph[static_cast<size_t>(i)])) {
            // The entry is overwritten, not just passed over, so that MarkStretch does not open a
            // space inside the joined text later.
            m_breaks[static_cast<size_t>(i) - 1] = LINEBREAK_NOBREAK;
            continue;
        }
        if (static_cast<unsigned char>(m_breaks[static_cast<size_t>(i) - 1]) < LINEBREAK_NOBREAK) {
            found = i;
            break;
        }
    }
    int breakIndex = (found < 0 || found == m_lineStart + 1) ? m_index : found;
    // Spaces after the break stay on this line, so the next line starts with something else.
    while (breakIndex < length && charclass::IsSpace(m_paragraph[static_cast<size_t>(breakIndex)])) {
        ++breakIndex;
    }
    return breakIndex;
}

// Returns how much the line's squeezable glyphs can still give. One with natural width 12, limit 6
// and used width 10 has 6 in all, 2 of it already taken, and adds 4.
double CSimpleBlockParaProcessor::SqueezeRoom(double* alreadySqueezed) const
{
    double room = 0;
    double squeezed = 0;
    for (const LineGlyph& g : m_glyphs) {
        if (g.minWidth > 0 && g.minWidth < g.natural) {
            room += g.natural - g.minWidth;
        }
        if (g.minWidth > 0 && g.used < g.natural) {
            squeezed += g.natural - g.used;
        }
    }
    if (alreadySqueezed != nullptr) {
        *alreadySqueezed = squeezed;
    }
    return room - squeezed;
}

// Takes up to amount out of the line and returns what it really got, which may be less. Each glyph
// gives in proportion to its slack: for 3 units, slacks of 4 and 2 give 2 and 1. Later glyphs and
// the pen move back to close up.
double CSimpleBlockParaProcessor::SqueezeToFit(double amount)
{
    double total = 0;
    for (const LineGlyph& g : m_glyphs) {
        if (g.minWidth > 0 && g.minWidth < g.used) {
            total += g.used - g.minWidth;
        }
    }
    const double give = std::min(amount, total);
    if (!(give > 0)) {
        return 0;
    }
    double shift = 0;
    for (LineGlyph& g : m_glyphs) {
        g.pos -= shift;
        if (g.minWidth > 0 && g.minWidth < g.used) {
            const double d = give * (g.used - g.minWidth) / total;
            g.used -= d;
            shift += d;
        }
    }
    m_x -= give;
    return give;
}

// Tries to keep the overflowing character ch, spanning x0 to x1, on the line. Returns 0 after
// adding it and moving the pen, or 1 with the line unchanged, so that FinishLine can still cut it.
int CSimpleBlockParaProcessor::LineEndFit(int breakIndex, int ch, double x0, double x1, double advance,
                                          bool squeezedAtStart)
{
    const double W = LineWidth();
    double alreadySqueezed = 0;
    const double room = SqueezeRoom(&alreadySqueezed);
    const double width = x1 - x0;
    if (!m_options[2]) {
        // Without squeezing, a mark may hang past the edge at full width as long as it starts
        // inside the line.
        if (m_options[1] && m_environment.IsSqueezable(static_cast<wchar_t>(ch)) && x0 < W) {
            AddGlyph(ch, x0, width, 0, 0);
            m_x = x1;
            return 0;
        }
        return 1;
    }
    if (!m_environment.IsSqueezable(static_cast<wchar_t>(ch)) || squeezedAtStart) {
        const size_t before = static_cast<size_t>(std::max(breakIndex - m_lineStart, 0));
        const double lastEnd = LastVisibleEnd(std::min(before, m_glyphs.size()));
        const double over = x1 - W;
        if (room >= over && over + alreadySqueezed < W - lastEnd) {
            const double given = SqueezeToFit(over);
            const double pos = x0 - given;
            AddGlyph(ch, pos, width, squeezedAtStart ? -1 : 0, squeezedAtStart ? advance : 0);
            m_x = pos + width;
            return 0;
        }
        return 1;
    }
    if (InSqueezeSet(ch)) {
        const double half = width / 2;
        // The mark alone can absorb the overflow. With an edge at 100, x0 at 93 and an advance of
        // 12, it overflows by 5, which is within its half of 6, and is set 7 wide.
        if (x1 - W <= half) {
            AddGlyph(ch, x0, W - x0, half, advance);
            m_x = W;
            return 0;
        }
        // Gives up if the mark would start at or past the edge even with the rest squeezed fully,
        // or if half of it would not fit and hanging is off.
        if (x0 - room >= W || (x0 - room > W - half && !m_options[1])) {
            return 1;
        }
        // The mark gives half its width and the glyphs before it the remainder. With an edge at
        // 100, x0 at 97, an advance of 12 and room of 4, the overflow is 9: the mark gives 6, the
        // others 3, and it starts at 94.
        if (W >= x1 - room - half) {
            SqueezeToFit(x1 - W - half);
            AddGlyph(ch, W - half, half, -1, advance);
            m_x = W;
            return 0;
        }
        if (!m_options[1]) {
            return 1;
        }
        // Hanging is on here: the line is squeezed as far as it goes and the narrowed mark sticks
        // out past the edge.
        const double given = SqueezeToFit(room);
        AddGlyph(ch, x0 - given, half, -1, advance);
        m_x = x0 - given + half;
        return 0;
    }
    // Vertical writing, ！ or ？: never squeezed itself.
    if (x0 - room >= W || (x0 - room > W - width && !m_options[1])) {
        return 1;
    }
    // More may be asked for than the glyphs can give; SqueezeToFit stops at its limit and, with
    // hanging on, the mark passes the edge by the rest.
    const double given = SqueezeToFit(x1 - W);
    AddGlyph(ch, x0 - given, width, 0, 0);
    m_x = x0 - given + width;
    return 0;
}

// End of the last visible glyph among the first count, which leaves trailing spaces out of
// alignment and fitting. Returns 0 if none is visible.
double CSimpleBlockParaProcessor::LastVisibleEnd(size_t count) const
{
    for (size_t i = std::min(count, m_glyphs.size()); i > 0; --i) {
        const LineGlyph& g = m_glyphs[i - 1];
        if (g.visible != 0) {
            return g.pos + g.used;
        }
    }
    return 0;
}

// Decides before which glyphs Justify may add space: those after the first visible one, up to the
// last, where the text may break. In "ab cd" that is only c. Glyph i must stand for character
// m_lineStart + i, which holds because an inserted hyphen comes last.
void CSimpleBlockParaProcessor::MarkStretch(size_t count)
{
    count = std::min(count, m_glyphs.size());
    size_t firstVisible = count;
    size_t lastVisible = count;
    for (size_t i = 0; i < count; ++i) {
        if (m_glyphs[i].visible != 0) {
            if (firstVisible == count) {
                firstVisible = i;
            }
            lastVisible = i;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        LineGlyph& g = m_glyphs[i];
        if (firstVisible == count || i <= firstVisible || i > lastVisible || g.inserted != 0) {
            g.stretchable = 0;
            continue;
        }
        const size_t textIndex = static_cast<size_t>(m_lineStart) + i;
        const bool breakBefore = textIndex > 0 && textIndex - 1 < m_breaks.size() &&
                                 static_cast<unsigned char>(m_breaks[textIndex - 1]) < LINEBREAK_NOBREAK;
        const bool afterHyphen = charclass::IsLatin1AfterHyphen(m_glyphs[i - 1].ch, g.ch);
        g.stretchable = breakBefore && !afterHyphen ? 1 : 0;
    }
}

// Tries to carry part of the next word onto this line with a hyphen. The glyphs are changed only
// on success, when newBreak receives the next line's start; on false the caller can still cut at
// breakIndex.
bool CSimpleBlockParaProcessor::HyphenateLineEnd(int breakIndex, int overflowIndex, int& newBreak)
{
    if (!m_hyphenationReady || overflowIndex - breakIndex < 3) {
        return false;
    }
    const size_t before = static_cast<size_t>(breakIndex - m_lineStart);
    double stretchSum = 0;
    for (size_t i = 0; i < before && i < m_glyphs.size(); ++i) {
        if (m_glyphs[i].stretchable != 0) {
            stretchSum += m_glyphs[i].used;
        }
    }
    if (!(stretchSum > 0)) {
        return false;
    }
    const double W = LineWidth();
    // Hyphenates only lines that would be stretched a lot. With 10 units free and stretchable
    // glyphs 40 wide in all, the ratio is 0.25, and a limit of 0.3 leaves the word whole.
    if ((W - LastVisibleEnd(before)) / stretchSum < m_hyphenationLimit) {
        return false;
    }
    const int length = static_cast<int>(m_paragraph.size());
    int wordStart = breakIndex;
    while (wordStart < length && charclass::IsWhite(m_paragraph[static_cast<size_t>(wordStart)])) {
        ++wordStart;
    }
    int wordEnd = wordStart;
    // At most 50 characters of the word are looked at, and words under 5 are not divided.
    while (wordEnd < length && wordEnd - wordStart < 50 &&
           !charclass::IsWhite(m_paragraph[static_cast<size_t>(wordEnd)])) {
        ++wordEnd;
    }
    const int wordLength = wordEnd - wordStart;
    if (wordLength < 5) {
        return false;
    }
    m_hyphenator.Hyphenate(m_hyphenFlags, m_paragraph.data() + wordStart, wordLength);
    // Tries the latest point first, to keep as much of the word as possible. A flag at i divides
    // before character i of the word: with the word at 20 and i = 3, characters 20 to 22 stay and
    // the next line starts at 23.
    for (int i = wordLength - 1; i >= 1; --i) {
        const int point = wordStart + i;
        if (m_hyphenFlags[static_cast<size_t>(i)] == 0 || point > overflowIndex) {
            continue;
        }
        const size_t last = static_cast<size_t>(point - 1 - m_lineStart);
        if (last >= m_glyphs.size()) {
            continue;
        }
        // The hyphen may need the other font, so it is selected before its advance is measured.
        if (SelectFont(charclass::kHyphenMinus) < 0) {
            return false;
        }
        const double hyphenAdvance = m_engine->GetCharAdvance(charclass::kHyphenMinus);
        const double end = m_glyphs[last].pos + m_glyphs[last].used;
        if (end + hyphenAdvance <= W) {
            m_glyphs.resize(last + 1);
            AddGlyph(charclass::kHyphenMinus, end, hyphenAdvance, 0, 0);
            LineGlyph& hyphen = m_glyphs.back();
            hyphen.inserted = 1;
            hyphen.stretchable = 0;
            hyphen.minWidth = 0;
            hyphen.natural = 0;
            newBreak = point;
            return true;
        }
    }
    return false;
}

// Closes a line that overflowed: cuts or hyphenates it, aligns it and moves m_index to the next
// line's start. m_index ends up at least one past m_lineStart, without which the loop in
// LayoutParagraph would not end.
int CSimpleBlockParaProcessor::FinishLine(int breakIndex)
{
    const int length = static_cast<int>(m_paragraph.size());
    int finalBreak = breakIndex;
    if (breakIndex <= m_lineStart) {
        // A line never stays empty: its first character goes on it anyway.
        m_glyphs.clear();
        AddGlyph(m_paragraph[static_cast<size_t>(m_lineStart)], m_x, 0, 0, 0);
        finalBreak = m_lineStart + 1;
        // A line feed right after the lone character goes with it, so that it does not make an
        // empty line of its own.
        if (finalBreak < length && m_paragraph[static_cast<size_t>(finalBreak)] == L'\n') {
            AddGlyph(L'\n', m_x, 0, 0, 0);
            ++finalBreak;
        }
    } else {
        // HyphenateLineEnd adds up the stretchable glyphs, so they have to be marked first.
        MarkStretch(static_cast<size_t>(breakIndex - m_lineStart));
        int hyphenBreak = -1;
        if (HyphenateLineEnd(breakIndex, m_index, hyphenBreak)) {
            finalBreak = hyphenBreak;
        } else {
            const size_t keep = static_cast<size_t>(breakIndex - m_lineStart);
            if (m_glyphs.size() > keep) {
                m_glyphs.resize(keep);
            }
            // White space skipped at the break still belongs to this line.
            for (size_t i = m_glyphs.size(); i < keep; ++i) {
                const int ch = m_paragraph[static_cast<size_t>(m_lineStart) + i];
                AddGlyph(ch, m_x, 0, 0, 0);
            }
        }
    }
    // Trailing spaces are hidden, so LastVisibleEnd, and with it the alignment, stops at the text.
    // An inserted hyphen ends the search.
    for (size_t i = m_glyphs.size(); i > 0; --i) {
        LineGlyph& g = m_glyphs[i - 1];
        if (g.inserted != 0 || !charclass::IsSpace(g.ch)) {
            break;
        }
        g.visible = 0;
        g.stretchable = 0;
    }
    m_index = finalBreak;
    // Marked again, because the cut or the hyphen has changed which glyph is the last visible one.
    MarkStretch(m_glyphs.size());
    if (!m_measureOnly) {
        if (m_alignment == 1 || m_alignment == 2) {
            AlignLine(m_alignment);
        } else if (m_alignment == 3) {
            Justify();
        }
    }
    if (m_index < length) {
        AdvanceBaseline();
        return kParagraphAreaFull;
    }
    EndOfParagraph();
    return kParagraphDone;
}

void CSimpleBlockParaProcessor::AlignLine(int alignment)
{
    double shift = LineWidth() - LastVisibleEnd(m_glyphs.size());
    if (alignment == 2) {
        shift /= 2;
    }
    for (LineGlyph& g : m_glyphs) {
        g.pos += shift;
    }
}

// Fills the line in two steps: squeezed marks first get their width back, then the rest is shared
// out equally. With 10 free, 4 squeezed away and 3 stretchable glyphs, the marks take 4 and each
// stretchable glyph gets 2 in front of it.
void CSimpleBlockParaProcessor::Justify()
{
    double free = LineWidth() - LastVisibleEnd(m_glyphs.size());
    if (!(free > 0)) {
        return;
    }
    double squeezed = 0;
    for (const LineGlyph& g : m_glyphs) {
        if (g.minWidth > 0 && g.used < g.natural) {
            squeezed += g.natural - g.used;
        }
    }
    if (squeezed > 0) {
        const double factor = std::min(1.0, free / squeezed);
        double shift = 0;
        for (LineGlyph& g : m_glyphs) {
            // The position moves before this glyph grows, so only the growth of earlier glyphs
            // shifts it. In the second step the share is added first, because there the space
            // belongs in front of the glyph.
            g.pos += shift;
            if (g.minWidth > 0 && g.used < g.natural) {
                const double d = (g.natural - g.used) * factor;
                g.used += d;
                shift += d;
            }
        }
        free -= shift;
    }
    int stretchable = 0;
    for (const LineGlyph& g : m_glyphs) {
        stretchable += g.stretchable != 0 ? 1 : 0;
    }
    if (free > 0 && stretchable > 0) {
        const double share = free / stretchable;
        double shift = 0;
        for (LineGlyph& g : m_glyphs) {
            if (g.stretchable != 0) {
                shift += share;
            }
            g.pos += shift;
        }
    }
}

// Finishes the paragraph's last line. It is aligned right or centred but not justified, so a short
// last line keeps its normal spacing.
void CSimpleBlockParaProcessor::EndOfParagraph()
{
    if (!m_measureOnly && (m_alignment == 1 || m_alignment == 2)) {
        AlignLine(m_alignment);
    }
    AdvanceBaseline();
}

// Sets the current line's baseline from its final metrics, before LayoutParagraph tests it against
// the bottom. A line gap of zero or less counts as 1.
void CSimpleBlockParaProcessor::AdvanceBaseline()
{
    const double gap = m_lineGap > 0 ? m_lineGap : 1.0;
    if (m_lineStart == 0) {
        // The first line of an area sits one ascent below the top whatever the gap; a paragraph
        // that follows others applies the gap to its first line too.
        m_baseline = m_enumerator->GetCharCount() > 0 ? m_top + m_heightPlusDescent * gap : m_top + m_ascent;
    } else {
        // The line height plus descent less the previous descent: 9 - (-3) = 12, times a gap of
        // 1.5 moves the baseline by 18.
        m_baseline = m_prevBaseline + (m_heightPlusDescent - m_prevDescent) * gap;
    }
    for (LineGlyph& g : m_glyphs) {
        g.baseline = m_baseline;
    }
}

// Turns the line's glyphs into records. When only measuring, these carry the character and its
// flags, and no line is added. The baseline must be set by now.
void CSimpleBlockParaProcessor::EmitLine()
{
    const int characters = m_index - m_lineStart;
    if (m_measureOnly) {
        for (const LineGlyph& g : m_glyphs) {
            __MP_CHARINFO record;
            record.nChar = g.ch;
            record.bVisible = g.visible;
            record.bInserted = g.inserted;
            m_enumerator->AddRecord(record);
        }
    } else {
        __MP_LINEINFO line;
        // Text and record counts are read before this line is added to them, so they are its first
        // indexes over all paragraphs laid out so far.
        line.nFirstTextIndex = m_enumerator->GetCharCount();
        line.nFirstItemIndex = m_enumerator->GetRecordCount();
        line.nItemCount = static_cast<int>(m_glyphs.size());
        line.dStart = m_left;
        for (const LineGlyph& g : m_glyphs) {
            if (g.visible != 0) {
                line.dStart = m_left + g.pos;
                break;
            }
        }
        line.dEnd = m_left + LastVisibleEnd(m_glyphs.size());
        line.dBaseline = m_baseline;
        line.dAscent = m_ascent;
        line.dDescent = m_descent;
        m_enumerator->AddLine(line);

        const double fontASize = m_fontA.dSize;
        for (const LineGlyph& g : m_glyphs) {
            __MP_CHARINFO r;
            r.nChar = g.ch;
            r.bVisible = g.visible;
            r.bInserted = g.inserted;
            r.nWide = g.wide;
            r.nRotated = g.rotated;
            r.nVerticalGlyph = static_cast<unsigned>(g.verticalGlyph);
            const GlyphMetrics& gm = g.metrics;
            const bool upright = IsVertical() && g.rotated == 0;
            const double advance = upright ? gm.vertAdvance : gm.horiAdvance;
            // Squeezed means narrower than the natural width or fixed with -1, and also narrower
            // than the font's advance.
            const bool squeezed = g.minWidth != 0 && (g.used < g.natural || g.minWidth < 0) && g.used < advance;
            const double pos = m_left + g.pos;
            if (!IsVertical()) {
                // Only the drawing position moves; the box stays on the used width. An advance of
                // 12 set in 6, with a bearing of 1 and ink of 4, moves the glyph back by 6 * 1 / 8
                // = 0.75.
                r.x = pos - (squeezed ? SqueezeShift(advance, g.used, gm.horiBearingX, gm.width) : 0);
                r.y = g.baseline;
                r.box = {pos, g.baseline - g.ascent, pos + g.used, g.baseline - g.descent};
            } else if (g.rotated != 0) {
                r.x = pos;
                if (squeezed && g.wide != 0) {
                    r.x -= SqueezeShift(advance, g.used, gm.horiBearingX, gm.width);
                }
                // In vertical lines m_baseline is the middle of the line, and the boxes reach half
                // a line height to either side. A turned glyph's own baseline lies off that
                // middle: a height of 12 and a descent of -3 put it at +3.
                r.y = g.baseline + g.lineHeight / 2 + g.descent;
                if (g.wide != 0 && gm.horiBearingY != 0) {
                    // A wide turned glyph is centred by its ink instead: with a height of 8 and a
                    // bearing of 7 it is drawn at +3, and the ink reaches from -4 to +4.
                    r.y = g.baseline - gm.height / 2 + gm.horiBearingY;
                }
                r.box = {r.x, g.baseline - g.lineHeight / 2, r.x + g.used, g.baseline + g.lineHeight / 2};
            } else {
                r.box = {pos, g.baseline - g.lineHeight / 2, pos + g.used, g.baseline + g.lineHeight / 2};
                // Marks are moved into place by hand only if the font had no vertical glyph for
                // them.
                const charclass::VerticalMarkPlace place =
                    g.verticalGlyph == 0 ? charclass::VerticalMarkPlacement(g.ch, m_punctuationMode)
                                         : charclass::VerticalMarkPlace::kNone;
                if (place != charclass::VerticalMarkPlace::kNone) {
                    if (place == charclass::VerticalMarkPlace::kCorner) {
                        r.x = pos + gm.horiBearingY + g.used / 10;
                        r.y = g.baseline - fontASize / 2 + gm.width + gm.horiBearingX + g.lineHeight / 10;
                    } else {
                        r.x = pos + gm.vertBearingY + gm.horiBearingY;
                        r.y = g.baseline + gm.width / 2 + gm.horiBearingX;
                    }
                } else {
                    r.x = pos + gm.vertBearingY + gm.horiBearingY;
                    // The offset comes from font A's size, not from the glyph, so ordinary upright
                    // characters of a line share one y.
                    r.y = g.baseline + fontASize / 2;
                    if (squeezed) {
                        r.x -= SqueezeShift(advance, g.used, gm.vertBearingY, gm.height);
                    }
                }
            }
            m_enumerator->AddRecord(r);
        }
    }
    // Counts text characters, so an inserted hyphen is left out. It follows AddLine because the
    // line's first text index is the count before it.
    m_enumerator->AddCharCount(characters);
    // The next line is placed from these values. They are stored only for emitted lines; one that
    // did not fit the area leaves them as they were.
    m_prevBaseline = m_baseline;
    m_prevDescent = m_descent;
    m_prevLineHeight = m_lineHeight;
}
