// The complex block processor's line breaking: where a full line ends (the
// break opportunities of the paragraph, CJK squeezing and hanging
// punctuation, hyphenation), the line cut there and the expansion points of
// its justification.
#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <linebreak.h>

#include "Engine/Layout/Text/CharClass.h"

// Entry k of m_breaks tells whether a break may follow character k of the paragraph, so the action
// before index sits one entry earlier: with m_paraStart 100, index 103 reads entry 2. The
// paragraph's first character has no such entry and counts as unbreakable.
int CComplexBlockProcessor::BreakActionBefore(int index)
{
    EnsureBreaks();
    const int slot = index - 1 - m_paraStart;
    if (slot < 0 || slot >= static_cast<int>(m_breaks.size())) {
        return LINEBREAK_NOBREAK;
    }
    return m_breaks[static_cast<size_t>(slot)];
}

// Walks back from the overflowing character to the nearest place where the line may end and
// returns the index at which the next line would start. The walk also corrects m_breaks, and
// MarkExpansionPoints later sees those changes through BreakActionBefore.
int CComplexBlockProcessor::FindBreakPosition(int c)
{
    // An overflowing space hangs at the end of its line rather than pushing
    // the word before it down: its own break opportunity counts.
    EnsureBreaks();
    int q = charclass::IsSpace(c) ? std::min(m_index + 1, m_paraEnd) : m_index;
    int found = -1;
    for (; q > m_lineStart; --q) {
        const size_t slot = static_cast<size_t>(q - 1 - m_paraStart);
        const int before = m_text[static_cast<size_t>(q) - 1];
        const int at = q < static_cast<int>(m_text.size()) ? m_text[static_cast<size_t>(q)] : 0;
        if (q < m_paraEnd && charclass::IsSlashJoin(before, at)) {
            m_breaks[slot] = LINEBREAK_NOBREAK;
            continue;
        }
        // The comparison takes in mandatory breaks too, as their constant is lower than the one
        // for allowed breaks.
        if (m_breaks[slot] <= LINEBREAK_ALLOWBREAK) {
            found = q;
            break;
        }
        if (q < m_paraEnd) {
            const int item = ItemAt(q);
            const int kind = item >= 0 ? m_items[static_cast<size_t>(item)].nKind : -1;
            // A break before an object or group is allowed even where the break table forbids it,
            // unless the preceding character must not end a line.
            if ((IsObjectKind(kind) || IsGroupKind(kind)) &&
                !m_environment.IsLineEndForbidden(static_cast<wchar_t>(before))) {
                m_breaks[slot] = LINEBREAK_ALLOWBREAK;
                found = q;
                break;
            }
        }
    }
    // A break right after the line's first character is passed over in favour of the overflow
    // position: with m_lineStart 10 and m_index 18, a find at 11 gives 18. The result equals
    // m_lineStart only when the first character itself overflows.
    int position = (found < 0 || found == m_lineStart + 1) ? m_index : found;
    // Spaces after the break stay with this line, so the next one does not start with them. This
    // can carry the position beyond m_index.
    while (position < m_paraEnd && charclass::IsSpace(m_text[static_cast<size_t>(position)])) {
        ++position;
    }
    return position;
}

// Adds up what the glyphs can still give and, separately, what they have given before. A glyph
// with full advance 20, advance 15 and target 10 counts 5 towards each.
double CComplexBlockProcessor::SqueezeRoom(double* alreadySqueezed) const
{
    double room = 0;
    double squeezed = 0;
    for (const LayoutGlyph& g : m_main) {
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dFullAdvance) {
            room += g.dAdvance - g.dSqueezeTarget;
            squeezed += g.dFullAdvance - g.dAdvance;
        }
    }
    if (alreadySqueezed != nullptr) {
        *alreadySqueezed = squeezed;
    }
    return room;
}

double CComplexBlockProcessor::SqueezeLine(double amount)
{
    double total = 0;
    for (const LayoutGlyph& g : m_main) {
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dAdvance) {
            total += g.dAdvance - g.dSqueezeTarget;
        }
    }
    if (!(total > 0)) {
        return 0;
    }
    // Each glyph gives in proportion to its own room: for rooms of 4 and 6 and an amount of 5,
    // they lose 2 and 3. When the room is too small the result is less than the amount, so callers
    // that have not checked it must use the returned value.
    const double taken = std::min(total, amount);
    double shift = 0;
    for (LayoutGlyph& g : m_main) {
        // The glyph moves by the cuts made before it; its own cut is added afterwards and shifts
        // only the glyphs that follow.
        MoveRecord(g, -shift);
        if (g.dSqueezeTarget > 0 && g.dSqueezeTarget < g.dAdvance) {
            const double d = taken / total * (g.dAdvance - g.dSqueezeTarget);
            g.dAdvance -= d;
            shift += d;
        }
    }
    return taken;
}

double CComplexBlockProcessor::LastVisibleEnd(size_t count) const
{
    for (size_t k = std::min(count, m_main.size()); k > 0; --k) {
        const LayoutGlyph& g = m_main[k - 1];
        if (g.bVisible != 0) {
            return g.dPen + g.dAdvance;
        }
    }
    return 0;
}

// Tries to keep the overflowing glyph on the line by squeezing the glyphs before it, halving the
// glyph itself or letting it hang over the edge. On success m holds its new start and end and no
// break is needed. Each refusal comes before any change, so Break can go on with the original
// measurements.
bool CComplexBlockProcessor::FitLineEnd(int breakPos, Measured& m)
{
    const double width = m_work.X1;
    const bool vertical = m_writingMode != 0;
    LayoutGlyph& g = m.glyph;
    const bool inSet = g.nKind <= kItemLineBreak && m_environment.IsSqueezable(static_cast<wchar_t>(g.nChar));
    double already = 0;
    const double room = SqueezeRoom(&already);
    if (!m_options[2]) {
        // Hanging punctuation.
        return m_options[1] && inSet && m.pen0 < width;
    }
    // The break must lie after the line's start and no later than the overflowing glyph; one
    // carried further by trailing spaces rules squeezing out.
    if (!(breakPos > m_lineStart && breakPos <= m_index)) {
        return false;
    }
    if (!inSet || g.dSqueezeTarget < 0) {
        const double over = m.pen1 - width;
        const double end = LastVisibleEnd(static_cast<size_t>(breakPos - m_lineStart));
        // Squeezing must cost less than the blank that breaking would leave. With width 100, pen1
        // 104, 2 already squeezed and the last visible end at 97, the cost 6 is not below the
        // blank 3, so the line breaks; an end at 90 leaves 10 and the line is squeezed by 4.
        if (room < over || m.pen1 + already - width >= width - end) {
            return false;
        }
        SqueezeLine(over);
        m.pen0 -= over;
        m.pen1 = width;
        return true;
    }
    if (vertical && charclass::IsBangOrQuestion(g.nChar)) {
        // Where the mark would start if the line gave up all its room. These marks keep their full
        // advance in vertical writing, so without hanging the whole mark must fit from here.
        const double f = m.pen0 - room;
        if (width <= f || (width - (m.pen1 - m.pen0) < f && !m_options[1])) {
            return false;
        }
        const double taken = SqueezeLine(m.pen1 - width);
        m.pen0 -= taken;
        m.pen1 -= taken;
        return true;
    }
    const double half = (m.pen1 - m.pen0) / 2;
    // Giving up at most half of its own advance is enough: a mark from 90 to 110 on a width of 100
    // ends at 100, and no other glyph is touched.
    if (m.pen1 - width <= half) {
        m.pen1 = width;
    } else {
        const double f = m.pen0 - room;
        if (width <= f || (width - half < f && !m_options[1])) {
            return false;
        }
        // Even with all room used, half the mark does not fit, so it hangs over the edge.
        if (width < m.pen1 - room - half) {
            if (!m_options[1]) {
                return false;
            }
            SqueezeLine(room);
            m.pen0 -= room;
            m.pen1 = m.pen0 + half;
        } else {
            // The mark gives half and the line the rest. For a mark from 95 to 115, width 100 and
            // room 8, the line gives 115 - 100 - 10 = 5 and the mark ends up from 90 to 100.
            SqueezeLine(m.pen1 - width - half);
            m.pen1 = width;
            m.pen0 = width - half;
        }
    }
    g.dSqueezeTarget = half;
    g.dFullAdvance = 2 * half;
    return true;
}

// Adds a character at the pen without testing whether it fits, for those that the chosen break
// places on the line at or after the overflow.
void CComplexBlockProcessor::AppendOne(int index)
{
    const int item = ItemAt(index);
    if (item < 0 || !SelectItemFont(item)) {
        return;
    }
    const int c = m_text[static_cast<size_t>(index)];
    const int kind = m_items[static_cast<size_t>(item)].nKind;
    // Break compares its loop index with m_index after this call, so the value has to be put back.
    const int saved = m_index;
    m_index = index;
    if (IsGroupKind(kind)) {
        // A group that does not fit alone still goes on its line.
        LayOutGroup(item, m_work.X1 - m_pen);
        AppendGroup(item, m_pen);
        m_pen += m_groupRect[2] - m_groupRect[0];
    } else if (c == 0x0A || c == 0x0D) {
        m_main.push_back(UnseenGlyph(c, kind, item, m_pen));
    } else {
        Measured m = IsObjectKind(kind) ? MeasureObject(item, m_pen) : MeasureChar(item, c, m_pen);
        m.glyph.dPen = m.pen0;
        m_main.push_back(m.glyph);
        m_pen = m.pen1;
    }
    m_index = saved;
}

// Decides what happens to a glyph that overflows. If it can be squeezed in, fits is set and the
// glyph is left for the caller to append; otherwise the line is cut and aligned, or an error code
// is returned.
int CComplexBlockProcessor::Break(Measured& m, bool& fits)
{
    fits = false;
    const int c = m.glyph.nKind <= kItemLineBreak ? m.glyph.nChar : kPlaceHolder;
    int position = FindBreakPosition(c);
    if (FitLineEnd(position, m)) {
        fits = true;
        return kComplexLayoutDone;
    }
    const int overflow = m_index;
    if (position < m_lineStart) {
        return kComplexLayoutNoFont;
    }
    if (position == m_lineStart) {
        if (!m_emergencyBreak) {
            return kComplexLayoutTooBig;
        }
        // The character that overflows stays on its line: a line never
        // stays empty.
        position = m_lineStart + 1;
        // A line feed right after the forced character joins this line, or it would open the next
        // line by itself.
        if (position < m_paraEnd && m_text[static_cast<size_t>(position)] == L'\n') {
            ++position;
        }
        const int item = ItemAt(m_index);
        if (item >= 0 && IsGroupKind(m_items[static_cast<size_t>(item)].nKind)) {
            const int placed = PlaceGroupRecord(item, m.pen0, m.pen1);
            if (placed != 0) {
                return placed;
            }
            for (int index = m_index; index < position; ++index) {
                AppendOne(index);
            }
            return CutAndAlign(position, overflow);
        }
    }
    // Runs only when the break lies beyond the overflowing character, through trailing spaces or a
    // forced break. That character is already measured, so its record is used directly. For an
    // earlier break nothing is added and CutAndAlign trims the list.
    for (int index = m_index; index < position; ++index) {
        if (index == m_index) {
            m.glyph.dPen = m.pen0;
            m_main.push_back(m.glyph);
            m_pen = m.pen1;
        } else {
            AppendOne(index);
        }
    }
    return CutAndAlign(position, overflow);
}

void CComplexBlockProcessor::MoveRecord(LayoutGlyph& g, double shift) const
{
    g.dPen += shift;
    // Objects and groups carry a box with its own position, which has to follow the pen.
    if (IsObjectKind(g.nKind) || IsGroupKind(g.nKind)) {
        g.box.X0 += shift;
        g.box.X1 += shift;
    }
}

// Relies on m_main holding one record per character from m_lineStart on. Records must go from the
// back, because a group's own glyphs are the last nGroupCount entries of its list only while no
// later group remains.
void CComplexBlockProcessor::CutMainList(int endIndex)
{
    const size_t keep = static_cast<size_t>(std::max(endIndex - m_lineStart, 0));
    while (m_main.size() > keep) {
        const LayoutGlyph& g = m_main.back();
        if (IsGroupKind(g.nKind)) {
            std::vector<LayoutGlyph>& list =
                g.nKind == kItemRuby ? m_ruby : (g.nKind == kItemUpright ? m_upright : m_embedded);
            const size_t remove = std::min(list.size(), static_cast<size_t>(std::max(g.nGroupCount, 0)));
            list.resize(list.size() - remove);
            --m_groupCount;
        }
        m_main.pop_back();
    }
}

// Only clears bExpandable and never sets it, so it can run again on the same records, as it does
// when Hyphenate has looked at the line first.
void CComplexBlockProcessor::MarkExpansionPoints(size_t count)
{
    count = std::min(count, m_main.size());
    size_t k = 0;
    while (k < count && charclass::IsWhite(m_main[k].nChar) && !IsObjectKind(m_main[k].nKind) &&
           !IsGroupKind(m_main[k].nKind)) {
        m_main[k].bExpandable = 0;
        ++k;
    }
    // The first visible glyph has nothing before it to be spaced from.
    for (size_t v = 0; v < count; ++v) {
        if (m_main[v].bVisible != 0) {
            m_main[v].bExpandable = 0;
            break;
        }
    }
    for (size_t t = count; t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak;
         --t) {
        m_main[t - 1].bExpandable = 0;
    }
    for (size_t i = 0; i < count; ++i) {
        LayoutGlyph& g = m_main[i];
        // An inserted hyphen has no character in the text, so it must be skipped before its list
        // position is used as a text index.
        if (g.bInserted != 0) {
            g.bExpandable = 0;
            continue;
        }
        if (BreakActionBefore(m_lineStart + static_cast<int>(i)) >= LINEBREAK_NOBREAK) {
            g.bExpandable = 0;
        }
        // Objects and group place holders (character 0) keep their gap.
        if (i > 0 && g.nChar > 0 && charclass::IsLatin1AfterHyphen(m_main[i - 1].nChar, g.nChar)) {
            g.bExpandable = 0;
        }
    }
}

// Moves the break into the word after breakPos when justifying the shorter line would stretch it
// too much. True means that the line is already cut, ends in a hyphen, and m_index is at the rest
// of the word; false leaves the cutting to CutAndAlign.
bool CComplexBlockProcessor::Hyphenate(int breakPos, int overflowIndex)
{
    const double width = m_work.X1;
    const size_t before = static_cast<size_t>(std::max(breakPos - m_lineStart, 0));
    MarkExpansionPoints(before);
    const double room = width - LastVisibleEnd(before);
    double total = 0;
    for (size_t k = 0; k < before && k < m_main.size(); ++k) {
        if (m_main[k].bExpandable != 0) {
            total += m_main[k].dAdvance;
        }
    }
    // Compares the blank with the advance of the expandable glyphs: 30 over 200 gives 0.15, and
    // the word stays whole if that is below the limit. A line without expandable glyphs is not
    // hyphenated either.
    if (!(total > 0) || room / total < m_justificationLimit) {
        return false;
    }
    int wordStart = breakPos;
    while (wordStart < m_paraEnd && charclass::IsWhite(m_text[static_cast<size_t>(wordStart)])) {
        ++wordStart;
    }
    int wordEnd = wordStart;
    while (wordEnd < static_cast<int>(m_text.size()) && !charclass::IsWhite(m_text[static_cast<size_t>(wordEnd)]) &&
           wordEnd - wordStart < 50) {
        ++wordEnd;
    }
    const int length = wordEnd - wordStart;
    if (length < 5) {
        return false;
    }
    std::vector<uint8_t> flags;
    m_hyphenator.Hyphenate(flags, m_text.data() + wordStart, length);
    // Goes from the last candidate to the first so that the line takes as much of the word as
    // fits, with at least two characters before the hyphen. For wordStart 40 and k = 3 the hyphen
    // follows character 42 and the next line starts at 43.
    for (int k = std::min(length - 1, static_cast<int>(flags.size()) - 1); k >= 2; --k) {
        if (flags[static_cast<size_t>(k)] == 0) {
            continue;
        }
        const int charBefore = wordStart + k - 1;
        // Only characters placed before the overflow have a record whose end is known.
        if (charBefore < m_lineStart || charBefore >= overflowIndex ||
            static_cast<size_t>(charBefore - m_lineStart) >= m_main.size()) {
            continue;
        }
        // A copy, since adding the hyphen to m_main may move its records. Its font is selected so
        // that the hyphen is measured in the font of the word.
        const LayoutGlyph record = m_main[static_cast<size_t>(charBefore - m_lineStart)];
        if (!SelectItemFont(record.nItemIndex)) {
            continue;
        }
        const double end = record.dPen + record.dAdvance;
        const double hyphen = CharAdvance(charclass::kHyphenMinus);
        if (end + hyphen > width) {
            continue;
        }
        CutMainList(wordStart + k);
        LayoutGlyph g;
        g.nChar = charclass::kHyphenMinus;
        g.nKind = kItemText;
        g.nItemIndex = record.nItemIndex;
        g.bVisible = 1;
        g.bInserted = 1;
        g.bExpandable = 0;
        g.dPen = end;
        g.dCross = record.dCross;
        g.dAdvance = hyphen;
        g.dNaturalAdvance = hyphen;
        g.nRotated = m_writingMode != 0 ? 1 : 0;
        g.dFontLineHeight = record.dFontLineHeight;
        g.dFontAscent = record.dFontAscent;
        g.dFontDescent = record.dFontDescent;
        g.dFontSize = record.dFontSize;
        g.dScale = record.dScale;
        m_main.push_back(g);
        m_pen = end + hyphen;
        m_index = wordStart + k;
        return true;
    }
    return false;
}

// Ends the line at breakPos or inside the following word, then aligns it. m_index is left where
// the next line starts, and the result tells whether the paragraph is finished.
int CComplexBlockProcessor::CutAndAlign(int breakPos, int overflowIndex)
{
    bool hyphenated = false;
    // The guess of the paragraph's language picks the hyphenation patterns.
    Language();
    // Hyphenation is tried only if the overflow lies at least three characters after the break:
    // for a break at 20, an overflow at 22 is too close.
    if (m_hyphenationReady && overflowIndex >= breakPos + 3) {
        hyphenated = Hyphenate(breakPos, overflowIndex);
    }
    if (!hyphenated) {
        CutMainList(breakPos);
        m_index = breakPos;
    }
    for (size_t t = m_main.size();
         t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak; --t) {
        // Trailing white space stays in the list but takes up no width.
        m_main[t - 1].dAdvance = 0;
    }
    MarkExpansionPoints(m_main.size());
    if (m_index >= m_paraEnd) {
        AlignLine(m_paraAlignment, true);
        return kComplexLayoutDone;
    }
    AlignLine(m_paraAlignment, false);
    return kComplexLayoutFull;
}

// Closes a line without cutting it: m_index stays, trailing white space keeps its advance, and the
// line is aligned as one that does not end the paragraph.
int CComplexBlockProcessor::EndContinuingLine()
{
    MarkExpansionPoints(m_main.size());
    AlignLine(m_paraAlignment, false);
    return kComplexLayoutFull;
}
