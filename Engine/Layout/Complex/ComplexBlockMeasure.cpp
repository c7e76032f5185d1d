// The complex block processor's measuring: the font each item is set in,
// the advance of every character, object and group on the line, and how far
// they widen the line above and below its baseline.
#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "Engine/Layout/Text/CharClass.h"

// Changes the engine's font only. The metrics kept in the processor still describe the former font
// until TakeFont runs.
bool CComplexBlockProcessor::SelectChoice(const FontChoice& choice)
{
    return SelectFontByRef(m_engine.get(), choice.refKind, choice.font, choice.handle, choice.size, choice.weight,
                           choice.style) != 0;
}

// Copies the metrics of the font just selected, so SelectChoice must have succeeded with the same
// choice. It is also remembered as the fallback for later items without a font.
void CComplexBlockProcessor::TakeFont(int item, const FontChoice& choice)
{
    m_anyFont = true;
    m_lastFont = choice;
    m_fontItem = item;
    m_fontSize = choice.size;
    m_hasKerning = m_engine->HasKerning() != 0;
    m_hasVerticalMetrics = m_engine->HasVerticalMetrics() != 0;
    m_fontAscent = m_engine->GetFontAscent();
    m_fontDescent = m_engine->GetFontDescent();
    m_fontLineHeight = m_engine->GetLineHeight();
    m_lineAscent = m_engine->GetAscent();
    m_lineDescent = m_engine->GetDescent();
    m_lineHeightOfFont = m_fontLineHeight;
    // The memo and the mark come before CharAdvance, which reads both, and after m_fontSize, which
    // is part of the memo's key.
    SelectMemo();
    MakeFontMark();
    m_spaceAdvance = CharAdvance(' ');
    // Keeps MeasureChar from kerning the next character against one in another font.
    m_fontChanged = true;
}

// Tries the candidates in turn and returns true even if none can be selected; the item then gets
// zero metrics.
bool CComplexBlockProcessor::SelectFallbackFont(int item)
{
    // Objects, groups and line breaks set no character in their own font,
    // and callers give them none: they take the font of the text before
    // them; a block that opens with them takes its first group run's font,
    // or else the font of the first text after them.
    std::vector<FontChoice> candidates;
    if (m_anyFont) {
        candidates.push_back(m_lastFont);
    } else {
        const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
        const ComplexSubItem* first = it.nKind == kItemRuby ? it.pRubyBase : it.pNested;
        const int firstCount = it.nKind == kItemRuby ? it.nRubyBaseCount : it.nNestedCount;
        if (IsGroupKind(it.nKind) && first != nullptr && firstCount > 0) {
            candidates.push_back({first->nFontRefKind, first->pFont, first->nFontHandle, first->dFontSize,
                                  first->nWeight, first->nStyle});
        }
        for (size_t k = static_cast<size_t>(item) + 1;; ++k) {
            // Items are loaded on demand, so the search can run past those read so far; it ends
            // when no further one comes.
            while (k >= m_items.size() && LoadNextItem()) {
            }
            if (k >= m_items.size()) {
                break;
            }
            const ComplexLayoutItem& next = m_items[k];
            if (next.nKind == kItemText && next.nTextLength > 0) {
                candidates.push_back(
                    {next.nFontRefKind, next.pFont, next.nFontHandle, next.dFontSize, next.nWeight, next.nStyle});
                break;
            }
        }
    }
    for (const FontChoice& choice : candidates) {
        if (SelectChoice(choice)) {
            TakeFont(item, choice);
            return true;
        }
    }
    // No font anywhere: the item takes no room for one.
    m_fontItem = item;
    m_fontSize = 0;
    m_hasKerning = false;
    m_hasVerticalMetrics = false;
    m_fontAscent = m_fontDescent = m_fontLineHeight = 0;
    m_lineAscent = m_lineDescent = m_lineHeightOfFont = 0;
    m_spaceAdvance = 0;
    m_mark = nullptr;
    m_memo = nullptr;
    m_fontChanged = false;
    return true;
}

// Makes the item's font current, doing nothing if it already is. It fails only for a text item
// whose own font cannot be selected; other kinds go on to the fallback.
bool CComplexBlockProcessor::SelectItemFont(int item)
{
    if (item == m_fontItem) {
        m_fontChanged = false;
        return true;
    }
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const auto [from, to] = m_ranges[static_cast<size_t>(item)];
    // The hint is set before the font is selected and is part of the memo key, so advances
    // measured under different hints stay apart. Items other than text use 2.
    m_scriptHint = it.nKind == kItemText ? charclass::ScriptHintOf(m_text.data() + from, to - from) : 2;
    m_engine->SetScriptHint(m_scriptHint);
    const FontChoice own{it.nFontRefKind, it.pFont, it.nFontHandle, it.dFontSize, it.nWeight, it.nStyle};
    if (SelectChoice(own)) {
        TakeFont(item, own);
        return true;
    }
    if (it.nKind == kItemText) {
        return false;
    }
    return SelectFallbackFont(item);
}

// Points m_memo at the table for this font key, size and script hint, creating it on first use. It
// stays null where advances must not be remembered.
void CComplexBlockProcessor::SelectMemo()
{
    m_memo = nullptr;
    // Vertical writing turns advances with the character; only horizontal
    // text reads the memo.
    const int key = m_engine->GetFontKey();
    if (key == 0 || m_writingMode != 0 || m_engine->IsVertical()) {
        return;
    }
    std::unique_ptr<MeasureMemo>& memo = m_memos[MemoKey{key, m_fontSize, m_scriptHint}];
    if (!memo) {
        memo = std::make_unique<MeasureMemo>();
        // NaN marks an advance not yet measured, since 0 is a possible result.
        std::fill(std::begin(memo->advance), std::end(memo->advance), std::numeric_limits<double>::quiet_NaN());
        std::fill(std::begin(memo->kerningState), std::end(memo->kerningState), MeasureMemo::kUnknown);
    }
    m_memo = memo.get();
}

// Asks the engine once per character and memo. Low codes sit in an array, higher ones in a map; a
// negative code would index before the array and goes straight to the engine.
double CComplexBlockProcessor::EngineAdvance(int c)
{
    if (m_memo == nullptr || c < 0) {
        return m_engine->GetCharAdvance(c);
    }
    if (c >= MeasureMemo::kAdvanceCodes) {
        // One lookup both finds and inserts; a newly added entry still holds a placeholder and is
        // measured right away.
        const auto [found, added] = m_memo->otherAdvances.try_emplace(c, 0.0);
        if (added) {
            found->second = m_engine->GetCharAdvance(c);
        }
        return found->second;
    }
    double& advance = m_memo->advance[c];
    if (std::isnan(advance)) {
        advance = m_engine->GetCharAdvance(c);
    }
    return advance;
}

// Returns 1 with the shift in x and y, or 0 for a pair without kerning. With a memo, a result of 0
// leaves x and y untouched.
int CComplexBlockProcessor::EngineKerning(int first, int second, double* x, double* y)
{
    if (m_memo == nullptr) {
        return m_engine->GetKerning(first, second, x, y);
    }
    const int a = first - MeasureMemo::kKernFirst;
    const int b = second - MeasureMemo::kKernFirst;
    uint8_t* state = nullptr;
    double* value = nullptr;
    if (a >= 0 && b >= 0 && a < MeasureMemo::kKernCodes && b < MeasureMemo::kKernCodes) {
        const size_t slot = static_cast<size_t>(a * MeasureMemo::kKernCodes + b);
        state = &m_memo->kerningState[slot];
        value = &m_memo->kerning[slot];
    } else {
        // The first code fills the upper 32 bits, so a pair and its reverse have different keys.
        // Going through uint32_t keeps a negative code from spreading its sign into the other
        // half.
        const uint64_t pair = (static_cast<uint64_t>(static_cast<uint32_t>(first)) << 32) | static_cast<uint32_t>(second);
        MeasureMemo::Kerned& kerned = m_memo->otherKerning[pair];
        state = &kerned.state;
        value = &kerned.value;
    }
    if (*state == MeasureMemo::kUnknown) {
        double kx = 0;
        double ky = 0;
        if (m_engine->GetKerning(first, second, &kx, &ky) == 0) {
            *state = MeasureMemo::kNoKerning;
        } else if (ky == 0) {
            // A pair that moves across the line is asked each time.
            *state = MeasureMemo::kKerned;
            *value = kx;
        } else {
            *x = kx;
            *y = ky;
            return 1;
        }
    }
    if (*state == MeasureMemo::kNoKerning) {
        return 0;
    }
    *x = *value;
    *y = 0;
    return 1;
}

// Decides once per font key whether the glyph metrics agree with the engine's advance, by testing
// the character at m_index, or a space at the end of the text. m_mark points into m_fontMarks, so
// entries must stay in place.
void CComplexBlockProcessor::MakeFontMark()
{
    m_mark = nullptr;
    const int key = m_engine->GetFontKey();
    if (key == 0) {
        return;
    }
    auto found = m_fontMarks.find(key);
    if (found != m_fontMarks.end()) {
        m_mark = &found->second;
        return;
    }
    const int c = m_index < static_cast<int>(m_text.size()) ? m_text[static_cast<size_t>(m_index)] : L' ';
    const double advance = m_engine->GetCharAdvance(c);
    GlyphMetrics metrics;
    m_engine->GetCharMetrics(c, &metrics);
    // A metric advance of 12 against 10 gives 1.2 and counts as differing. A zero advance gives 0
    // and so differs as well.
    const double q = advance != 0 ? metrics.horiAdvance / advance : 0;
    const bool differs = q < 0.9 || q > 1.1;
    MarkEntry entry;
    if (charclass::IsIdeograph(c)) {
        entry.mark = differs ? FontMark::Ratio : FontMark::Plain;
        // Kept per unit of font size, because the mark is found by font key alone and CharAdvance
        // multiplies by the current size.
        entry.ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
    } else {
        entry.mark = differs ? FontMark::UndecidedDiffering : FontMark::UndecidedPlain;
    }
    m_mark = &m_fontMarks.emplace(key, entry).first->second;
}

// Picks the source of a character's width by the font's mark. An undecided mark is settled by the
// first ideograph measured, and that result holds for the font from then on.
double CComplexBlockProcessor::CharAdvance(int c)
{
    // ASCII holds no ideograph: only a font whose marks differ measures it
    // otherwise than by its advance.
    if (m_mark == nullptr || m_mark->mark == FontMark::Plain ||
        (c >= 0 && c < 0x80 && m_mark->mark != FontMark::UndecidedDiffering)) {
        return EngineAdvance(c);
    }
    const bool ideograph = charclass::IsIdeograph(c);
    switch (m_mark->mark) {
    case FontMark::Ratio:
        return ideograph ? m_mark->ratio * m_fontSize : EngineAdvance(c);
    case FontMark::UndecidedPlain: {
        const double advance = EngineAdvance(c);
        if (!ideograph) {
            return advance;
        }
        GlyphMetrics metrics;
        m_engine->GetCharMetrics(c, &metrics);
        const double q = advance != 0 ? metrics.horiAdvance / advance : 0;
        // Within a tenth either way the font becomes Plain. Beyond that it becomes Ratio, and
        // later ideographs take the ratio times the font size.
        if (q < 0.9 || q > 1.1) {
            m_mark->mark = FontMark::Ratio;
            m_mark->ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
            return metrics.horiAdvance;
        }
        m_mark->mark = FontMark::Plain;
        return advance;
    }
    case FontMark::UndecidedDiffering: {
        GlyphMetrics metrics;
        m_engine->GetCharMetrics(c, &metrics);
        // Other characters use the metric advance only while the mark is undecided; once it is
        // Ratio they go by EngineAdvance.
        if (ideograph) {
            m_mark->mark = FontMark::Ratio;
            m_mark->ratio = m_fontSize > 0 ? metrics.horiAdvance / m_fontSize : 0;
        }
        return metrics.horiAdvance;
    }
    default:
        return EngineAdvance(c);
    }
}

// Widens the line by one character's own extent. A box from -0.2 to 0.8 at size 20 gives top 16,
// bottom -4 and height 20.
void CComplexBlockProcessor::WidenByGlyphBox(int c)
{
    __MP_BOX box{0, -0.3, 1.0, 0.95};
    double top = 0;
    double bottom = 0;
    if (m_engine->GetCharBox(&box, c) == 1) {
        top = box.Y1 * m_fontSize;
        bottom = box.Y0 * m_fontSize;
    } else {
        top = m_engine->GetCharTop(c);
        bottom = m_engine->GetCharBottom(c);
    }
    m_A = std::max(m_A, top);
    m_D = std::min(m_D, bottom);
    m_N = std::max(m_N, top - bottom);
    m_T = std::max(m_T, top);
}

void CComplexBlockProcessor::WidenByFont()
{
    const double ascent = m_lineAscent;
    const double descent = m_lineDescent;
    const double lineHeight = m_lineHeightOfFont;
    m_A = std::max(m_A, ascent);
    m_D = std::min(m_D, descent);
    m_N = std::max(m_N, lineHeight);
    // The descent is negative, so a line height of 24 with descent -5 gives 19 above the baseline.
    m_T = std::max(m_T, lineHeight + descent);
}

// Widens the line by an object or group. For a group it reads m_groupRect and m_runLayout, so
// LayOutGroup must have run for this same item just before.
void CComplexBlockProcessor::WidenByItem(int item, bool atLineStart)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const double mt = it.margins[kMarginTop];
    const double mb = it.margins[kMarginBottom];
    if (IsObjectKind(it.nKind)) {
        const double height = std::fabs(it.box.Y1 - it.box.Y0);
        m_N = std::max(m_N, height + mt + mb);
        // Other baseline modes add only to m_N here, as their place across the line is not yet
        // known.
        if (it.nBaselineMode == 0) {
            // The position is in thousandths of the height: 40 high at 750 puts 30 above the
            // baseline and 10 below, before margins.
            const double above = height * it.nBaselinePosition / 1000.0;
            m_A = std::max(m_A, mt + above);
            m_D = std::min(m_D, -(height - above + mb));
            m_T = std::max(m_T, mt + above);
        }
        return;
    }
    const double groupHeight = m_groupRect[3] - m_groupRect[1];
    if (it.nKind == kItemRuby) {
        const double baseline = m_runLayout.BaseBaseline();
        m_N = std::max(m_N, groupHeight + mt + mb);
        m_A = std::max(m_A, baseline + mt);
        m_T = std::max(m_T, baseline + mt);
        m_D = std::min(m_D, -(groupHeight - baseline + mb));
        // A line opening with ruby takes the font height and descent from the ruby's base, which
        // PlaceLine and the centring later rely on.
        if (atLineStart) {
            m_F = m_runLayout.BaseFontHeight();
            m_E = m_runLayout.BaseFontDescent();
            m_G = m_F + m_E;
        }
    } else if (it.nKind == kItemUpright) {
        // A height-neutral group counts with its margins alone, so it does not make the line
        // taller by its own size.
        m_N = std::max(m_N, it.bHeightNeutral != 0 ? mt + mb : groupHeight + mt + mb);
    } else if (it.nKind == kItemEmbedded) {
        m_N = std::max(m_N, groupHeight + mt + mb);
    }
}

// Lays out a group's inside and leaves its size in m_groupRect. The glyphs stay in the layout
// objects until AppendGroup copies them, so no other group may be laid out in between.
int CComplexBlockProcessor::LayOutGroup(int item, double room)
{
    ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    int result = kLineLayoutDone;
    if (it.nKind == kItemRuby) {
        result = m_runLayout.LayoutRuby(&it, m_groupRect, m_measureOnly);
    } else if (it.nKind == kItemUpright) {
        // The group is set horizontally whatever the writing mode.
        m_engine->SetVertical(0);
        m_runLayout.SetWritingMode(0);
        double width = 0;
        double height = 0;
        result = m_runLayout.LayoutRun(it.pNested, it.nNestedCount, &width, &height);
        // Both settings return to the block's writing mode before the result is passed on, so a
        // failed run leaves neither of them horizontal.
        m_runLayout.SetWritingMode(m_writingMode);
        m_engine->SetVertical(m_writingMode);
        // It stands across the line: its run width spans across the line
        // and its line height along it.
        m_groupRect[0] = 0;
        m_groupRect[1] = 0;
        // A run 50 wide and 12 high takes 12 along the line and 50 across it.
        m_groupRect[2] = height;
        m_groupRect[3] = width;
    } else if (it.nKind == kItemEmbedded) {
        result =
            m_blockLayout.LayoutBlock(&it, it.nProgress, m_groupRect, m_paraAlignment, Language(), room, m_measureOnly);
    }
    // The line layouts select fonts of their own.
    m_fontItem = -1;
    return result;
}

// Builds a record that is neither drawn nor stretched. It copies the current font metrics, so the
// item's font has to be selected first.
LayoutGlyph CComplexBlockProcessor::UnseenGlyph(int c, int kind, int item, double pen) const
{
    LayoutGlyph g;
    g.nChar = c;
    g.nKind = kind;
    g.nItemIndex = item;
    g.bVisible = 0;
    g.bExpandable = 0;
    g.dPen = pen;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    return g;
}

int CComplexBlockProcessor::PlaceIndentStart()
{
    const double width = m_work.X1;
    // The indent counts in font sizes and leaves room for one: at width 100 and size 20, an indent
    // of 5 is cut from 100 to 80. It is computed before the trimming below, which can change
    // m_fontSize.
    double indent = std::min(width - m_fontSize, m_paraIndent * m_fontSize);
    // On a line narrower than the font size the cap would turn a positive indent negative. A
    // negative indent that was asked for is kept.
    if (m_paraIndent > 0 && indent < 0) {
        indent = 0;
    }
    if (m_trimLineStart) {
        while (m_index < m_paraEnd && charclass::IsWhite(m_text[static_cast<size_t>(m_index)])) {
            const int item = ItemAt(m_index);
            if (item < 0 || !SelectItemFont(item)) {
                return kComplexLayoutNoFont;
            }
            // Each trimmed character still gets a record, so records and text indexes stay in
            // step.
            m_main.push_back(
                UnseenGlyph(m_text[static_cast<size_t>(m_index)], m_items[static_cast<size_t>(item)].nKind, item, 0));
            ++m_index;
        }
    }
    m_pen = indent;
    // Tells MeasureObject that an object too wide for this line is to be shrunk.
    m_indentPending = true;
    return kComplexLayoutDone;
}

// Measures a character at the pen without appending it. It may widen or squeeze the last record in
// m_main, so measuring the same character twice could add a gap to that record again.
CComplexBlockProcessor::Measured CComplexBlockProcessor::MeasureChar(int item, int c, double pen)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const bool vertical = m_writingMode != 0;
    const bool first = IsLineFirst();
    const int p = m_index > 0 ? m_text[static_cast<size_t>(m_index) - 1] : 0;
    LayoutGlyph* prev = m_main.empty() ? nullptr : &m_main.back();

    if (vertical && ((m_punctuationMode == 2 && c == charclass::kFullWidthColon) || charclass::IsSidewaysMark(c))) {
        bool found = false;
        m_engine->GetVerticalGlyph(c, &found);
        if (!found) {
            m_engine->SetUprightOverride(c, 0);
        }
    }

    Measured m;
    LayoutGlyph& g = m.glyph;
    double pen0 = pen;
    if (!first && prev != nullptr && m_hasKerning && !m_hasVerticalMetrics && !m_fontChanged) {
        double kx = 0;
        double ky = 0;
        if (EngineKerning(p, c, &kx, &ky) != 0) {
            pen0 += kx;
            g.dCross = ky;
        }
    }
    if (m_options[0] && !first && prev != nullptr) {
        double gap = 0;
        const charclass::CjkLatinGap side = charclass::GapBetween(p, c);
        // The gap is a quarter of the ideograph's font size, 5 at size 20, whichever side the
        // ideograph is on. It goes into both the previous advance and the pen, which keeps the two
        // in agreement.
        if (side == charclass::CjkLatinGap::kBeforeIdeograph) {
            gap = 0.25 * m_fontSize;
        } else if (side == charclass::CjkLatinGap::kAfterIdeograph) {
            gap = 0.25 * prev->dFontSize;
        }
        prev->dAdvance += gap;
        pen0 += gap;
    }
    if (!first && std::fabs(it.dLetterSpacing) >= kTiny) {
        pen0 += FiniteOrZero(it.dLetterSpacing);
    }
    // Added at the first visible character after white, so several spaces in a row count once.
    if (!first && std::fabs(it.dWordSpacing) >= kTiny && !charclass::IsWhite(c) && charclass::IsWhite(p)) {
        pen0 += FiniteOrZero(it.dWordSpacing);
    }

    const double natural = CharAdvance(c);
    const bool scaled = it.bRaised != 0 || it.bLowered != 0;
    const double scale = m_fontSize > 0 ? it.dScriptSize / m_fontSize : 0;
    double advance = natural;
    // A tab width is a multiple of the font size and takes precedence over script scaling. A
    // negative one leaves the natural advance.
    if (c == 0x09 && it.dTabWidth >= 0) {
        advance = it.dTabWidth * m_fontSize;
    } else if (scaled) {
        advance = natural * scale;
    }

    const int classFlag = m_engine->IsWideChar(c) ? 1 : 0;
    const bool squeezeSet = m_options[2] && m_environment.IsSqueezable(static_cast<wchar_t>(c));
    const bool needsInk = squeezeSet;
    if (!vertical) {
        // Glyph metrics matter only where a glyph may be squeezed: for its
        // ink and for moving a squeezed glyph back.
        if (needsInk) {
            m_engine->GetCharMetrics(c, &g.metrics);
        }
    } else if (classFlag == 1) {
        bool found = false;
        const int glyph = m_engine->GetVerticalGlyph(c, &found);
        if (found) {
            g.nVerticalGlyph = glyph;
        }
        m_engine->GetGlyphMetrics(glyph, &g.metrics);
    }
    const bool squeezable = squeezeSet && !(vertical && charclass::IsBangOrQuestion(c));
    const double ink = !needsInk ? 0 : (vertical ? InkExtentOf(m_engine.get(), c, true) : g.metrics.width);

    // The target is the width a mark can still be squeezed to, 0 if none is set and -1 once it has
    // been squeezed. The full advance lets AlignLine give the width back.
    double target = 0;
    double full = 0;
    if (squeezeSet && prev != nullptr && m_environment.IsSqueezable(static_cast<wchar_t>(p))) {
        if (charclass::IsOpeningMark(p) && charclass::IsOpeningMark(c)) {
            full = advance;
            // Of two opening marks the second gives way, but never below its ink: 20 wide becomes
            // 10, or 13 if the ink is 13.
            advance = std::max(advance / 2, ink);
            target = -1.0;
        } else if (!charclass::IsOpeningMark(p) && !(vertical && charclass::IsBangOrQuestion(p))) {
            // Otherwise the previous mark gives way. One already squeezed has a target of -1,
            // which leaves squeezedTo negative, so it is not squeezed again.
            double squeezedTo = -1;
            if (prev->dSqueezeTarget > kTiny) {
                squeezedTo = prev->dSqueezeTarget;
            } else if (std::fabs(prev->dSqueezeTarget) < kTiny) {
                prev->dFullAdvance = prev->dAdvance;
                squeezedTo = std::max(prev->dAdvance / 2, prev->dInk);
            }
            if (squeezedTo >= 0) {
                const double loss = prev->dAdvance - squeezedTo;
                prev->dAdvance = squeezedTo;
                prev->dSqueezeTarget = -1.0;
                // This character moves back by what the previous mark lost, or a hole would remain
                // between them.
                pen0 -= loss;
            }
        }
    }
    // With the fourth option an opening mark at the line start is squeezed too, though no mark
    // stands before it.
    if (m_options[2] && m_options[3] && first && charclass::IsOpeningMark(c) && target >= 0) {
        full = advance;
        advance = std::max(advance / 2, ink);
        target = -1.0;
    }
    if (squeezable && target >= 0) {
        // Only records how far the mark could shrink. The advance stays whole until the next
        // character calls for it, and as full equals advance until then, AlignLine passes over it.
        target = std::max(advance / 2, ink);
        full = advance;
    }

    g.nChar = c;
    g.nClass = classFlag;
    g.bVisible = charclass::IsWhite(c) ? 0 : 1;
    g.bExpandable = g.bVisible;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.dAdvance = advance;
    g.dNaturalAdvance = natural;
    g.dSqueezeTarget = target;
    g.dFullAdvance = full;
    g.dInk = ink;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    g.dScale = scale;
    g.bRaised = it.bRaised;
    g.bLowered = it.bLowered;
    if (vertical) {
        g.nRotated = m_engine->IsUprightChar(c) ? 0 : 1;
    }
    m.pen0 = pen0;
    m.pen1 = pen0 + advance;
    return m;
}

CComplexBlockProcessor::Measured CComplexBlockProcessor::MeasureObject(int item, double pen)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    Measured m;
    LayoutGlyph& g = m.glyph;
    const double width = std::fabs(it.box.X1 - it.box.X0);
    const double height = std::fabs(it.box.Y1 - it.box.Y0);
    const double ml = FiniteOrZero(it.margins[kMarginLeft]);
    const double mr = FiniteOrZero(it.margins[kMarginRight]);
    const double space = m_spaceAdvance;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.nChar = 0;
    // Half a space stands on either side of the object. With pen 10, left margin 2, space 4 and
    // width 30 the box runs from 14 to 44.
    g.box = {pen + ml + space / 2, 0, pen + ml + space / 2 + width, height};
    g.dTopMargin = FiniteOrZero(it.margins[kMarginTop]);
    g.dBottomMargin = FiniteOrZero(it.margins[kMarginBottom]);
    g.nBaselineMode = it.nBaselineMode;
    g.dBaselineOffset = height * it.nBaselinePosition / 1000.0;
    g.bTurnsWithLine = it.bTurnsWithLine;
    g.dScale = 0.583;
    g.dAdvance = width + ml + mr + space;
    g.dNaturalAdvance = g.dAdvance;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontAscent = m_fontAscent;
    g.dFontDescent = m_fontDescent;
    g.dFontSize = m_fontSize;
    m.pen0 = pen;
    m.pen1 = pen + g.dAdvance;

    // An object opening an indented paragraph ends at the line end,
    // shrunk to the room it has there.
    const double lineWidth = m_work.X1;
    if (m_indentPending && m.pen1 > lineWidth) {
        const double room = lineWidth - pen - ml - mr - space;
        // Both sides shrink by the same factor. An object 152 wide and 80 high with room for 76
        // becomes 76 by 40; without any room the box collapses to nothing.
        const double kept = room > 0 && width > 0 ? room / width : 0;
        g.box.X1 = room > 0 ? lineWidth - mr - space / 2 : g.box.X0;
        g.box.Y1 = height * kept;
        g.dBaselineOffset = g.box.Y1 * it.nBaselinePosition / 1000.0;
        // Ends exactly at the line end, while dNaturalAdvance keeps the width before shrinking.
        g.dAdvance = lineWidth - pen;
        m.pen1 = lineWidth;
    }
    return m;
}

// Adds one record for the group to m_main and its glyphs to the list for its kind. The lists are
// shared by the line's groups, so nGroupCount is what tells where one group's glyphs end and the
// next begin.
void CComplexBlockProcessor::AppendGroup(int item, double pen0)
{
    const ComplexLayoutItem& it = m_items[static_cast<size_t>(item)];
    const double ml = FiniteOrZero(it.margins[kMarginLeft]);
    const double mr = FiniteOrZero(it.margins[kMarginRight]);
    const double width = m_groupRect[2] - m_groupRect[0];
    const double height = m_groupRect[3] - m_groupRect[1];
    LayoutGlyph g;
    g.nKind = it.nKind;
    g.nItemIndex = item;
    g.nChar = 0;
    g.dPen = pen0;
    g.box = {pen0 + ml, 0, pen0 + ml + width, height};
    g.dTopMargin = FiniteOrZero(it.margins[kMarginTop]);
    g.dBottomMargin = FiniteOrZero(it.margins[kMarginBottom]);
    g.dAdvance = width + ml + mr;
    g.dNaturalAdvance = g.dAdvance;
    g.bHeightNeutral = it.bHeightNeutral;
    g.dScale = 0.583;
    g.dFontLineHeight = m_fontLineHeight;
    g.dFontSize = m_fontSize;
    size_t count = 0;
    if (it.nKind == kItemRuby) {
        g.dBaselineOffset = m_runLayout.BaseBaseline();
        m_ruby.insert(m_ruby.end(), m_runLayout.PrimaryList().begin(), m_runLayout.PrimaryList().end());
        m_ruby.insert(m_ruby.end(), m_runLayout.SecondaryList().begin(), m_runLayout.SecondaryList().end());
        // Base and annotation lists are counted together, in the order they were copied.
        count = m_runLayout.PrimaryList().size() + m_runLayout.SecondaryList().size();
    } else if (it.nKind == kItemUpright) {
        // No baseline offset is set here, because PlaceGroupsAndObjects centres upright groups in
        // any case.
        m_upright.insert(m_upright.end(), m_runLayout.PrimaryList().begin(), m_runLayout.PrimaryList().end());
        count = m_runLayout.PrimaryList().size();
    } else {
        g.dBaselineOffset = height * it.nBaselinePosition / 1000.0;
        m_embedded.insert(m_embedded.end(), m_blockLayout.OutputList().begin(), m_blockLayout.OutputList().end());
        count = m_blockLayout.OutputList().size();
    }
    g.nGroupCount = static_cast<int>(count);
    m_main.push_back(g);
    ++m_groupCount;
}
