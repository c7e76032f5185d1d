/*
 * Lays out an embedded block: nested text and objects stacked in two or three short lines within
 * one line of the surrounding text. LayoutBlock joins the nested items into one text, sets it once
 * as a single line to learn the pen positions, and finds the break opportunities. It then picks
 * breaks that balance the widths, or that fit the room when the balanced block is too wide, and
 * sets the pieces again into the output. The text, break actions and measured pens are members
 * shared by these steps, so their order matters.
 */
#include "Engine/Layout/Complex/EmbeddedBlockLayout.h"

#include <algorithm>
#include <cmath>

#include <linebreak.h>

#include "Engine/Layout/Text/CharClass.h"
#include "Engine/Layout/Text/LineBreaks.h"

namespace {

int ClampLineCount(int count)
{
    // Only two and three stacked lines are defined; anything else from a
    // hostile stream is held to the nearest of them.
    return count <= 2 ? 2 : 3;
}

} // namespace

void CEmbeddedBlockLayout::Reset()
{
    m_output.clear();
    m_working.clear();
    m_baseline = 0;
    m_prevBaseline = 0;
    m_prevDescent = 0;
    std::fill(m_rect, m_rect + 4, 0.0);
    ResetFontValues();
    m_cachedSub = -1;
    m_firstBreak = 0;
    m_secondBreak = 0;
}

// Every nested item gets a half-open range, even an empty one, so that a range's index is also the
// index of its nested item. An object takes exactly one character, which keeps text positions and
// glyphs in step.
void CEmbeddedBlockLayout::BuildText()
{
    m_text.clear();
    m_subRanges.clear();
    const int count = m_block->pNested != nullptr ? std::max(m_block->nNestedCount, 0) : 0;
    for (int s = 0; s < count; ++s) {
        const ComplexSubItem& sub = m_block->pNested[s];
        const int n = static_cast<int>(m_text.size());
        if (sub.nKind == kItemObject) {
            m_text.push_back(L'\n');
            m_subRanges.emplace_back(n, n + 1);
            continue;
        }
        const int length = SubItemTextLength(sub);
        if (length > 0) {
            m_text.append(sub.pText, static_cast<size_t>(length));
        }
        m_subRanges.emplace_back(n, n + length);
    }
    // Replacement works on the joined text, so a pair of quotes may span nested items; it happens
    // in place and leaves the ranges valid.
    ReplaceVerticalQuotes(m_text.data(), static_cast<int>(m_text.size()));
}

// Queries tend to move forward through the text, so the last hit is tried before the search. Empty
// ranges never match, and an index outside the text gives -1. The cached index belongs to the
// current ranges and is dropped by Reset.
int CEmbeddedBlockLayout::SubItemAt(int index)
{
    if (m_cachedSub >= 0 && m_cachedSub < static_cast<int>(m_subRanges.size())) {
        const auto& range = m_subRanges[static_cast<size_t>(m_cachedSub)];
        if (index >= range.first && index < range.second) {
            return m_cachedSub;
        }
    }
    for (size_t s = 0; s < m_subRanges.size(); ++s) {
        if (index >= m_subRanges[s].first && index < m_subRanges[s].second) {
            m_cachedSub = static_cast<int>(s);
            return m_cachedSub;
        }
    }
    return -1;
}

int CEmbeddedBlockLayout::LayoutBlock(const ComplexLayoutItem* item, int startIndex, double rect[4], int alignment,
                                      const char* language, double room, bool noJustification)
{
    if (item == nullptr || item->nKind != kItemEmbedded) {
        return kLineLayoutWrongKind;
    }
    m_block = item;
    m_alignment = alignment;
    m_noJustification = noJustification;
    Reset();
    BuildText();

    const int length = static_cast<int>(m_text.size());
    m_startIndex = std::max(startIndex, 0);
    // Nothing is left to set: the caller gets an all-zero rectangle and a successful result with
    // no output.
    if (m_startIndex >= length) {
        if (rect != nullptr) {
            std::copy(m_rect, m_rect + 4, rect);
        }
        return kLineLayoutDone;
    }
    const int last = length - 1;

    // This pass only measures. It goes through PlaceRange directly, so nothing reaches m_output,
    // and the results are copied out below because the next PlaceRange clears m_working.
    const int placed = PlaceRange(m_startIndex, last);
    if (placed != kLineLayoutDone) {
        return placed;
    }
    const double total = m_pen;
    // Slot k belongs to character m_startIndex + k, which relies on one glyph per character.
    m_wholePen.assign(static_cast<size_t>(length - m_startIndex), 0.0);
    m_wholeEnd.assign(static_cast<size_t>(length - m_startIndex), 0.0);
    for (size_t k = 0; k < m_working.size() && k < m_wholePen.size(); ++k) {
        m_wholePen[k] = m_working[k].dPen;
        m_wholeEnd[k] = m_working[k].dPen + m_working[k].dAdvance;
    }

    const int breaks = FindBreakPositions(language);

    // Clears what the measuring pass left in the baseline, rectangle and font values, so that the
    // real lines start from the top.
    m_baseline = 0;
    m_prevBaseline = 0;
    m_prevDescent = 0;
    std::fill(m_rect, m_rect + 4, 0.0);
    ResetFontValues();
    m_firstBreak = 0;
    m_secondBreak = 0;
    ChooseBalancedBreaks(total);

    // A room of zero or less means no limit. Otherwise a balanced width beyond the room discards
    // the balanced breaks and the lines are filled to the room instead.
    if (room > 0 && room < m_rect[2]) {
        m_rect[2] = room;
        const int fitted = LayOutFittingBreaks(room);
        if (fitted != kLineLayoutDone) {
            return fitted;
        }
    } else {
        const int lines = ClampLineCount(m_block->nLineCount);
        std::vector<std::pair<int, int>> pieces;
        // With at least as many breaks as lines, the balanced choice applies: for characters 0 to
        // 9 and m_firstBreak 4 the two pieces are 0 to 4 and 5 to 9. With fewer, every break is
        // taken, which can never give more pieces than lines.
        if (breaks >= lines) {
            pieces.emplace_back(m_startIndex, m_firstBreak);
            if (lines == 2) {
                pieces.emplace_back(m_firstBreak + 1, last);
            } else {
                pieces.emplace_back(m_firstBreak + 1, m_secondBreak);
                pieces.emplace_back(m_secondBreak + 1, last);
            }
        } else {
            int from = m_startIndex;
            for (int q = m_startIndex + 1; q <= last; ++q) {
                const uint8_t action = m_breakActions[static_cast<size_t>(q - 1 - m_startIndex)];
                if (action == LINEBREAK_MUSTBREAK || action == LINEBREAK_ALLOWBREAK) {
                    pieces.emplace_back(from, q - 1);
                    from = q;
                }
            }
            pieces.emplace_back(from, last);
        }
        for (const auto& piece : pieces) {
            const int result = PlaceAndCollect(piece.first, piece.second);
            if (result != kLineLayoutDone) {
                return result;
            }
        }
    }
    if (rect != nullptr) {
        std::copy(m_rect, m_rect + 4, rect);
    }
    return kLineLayoutDone;
}

// Glyphs are collected whatever the result, so after a failure the output may hold part of a line.
int CEmbeddedBlockLayout::PlaceAndCollect(int first, int last)
{
    const int result = PlaceRange(first, last);
    m_output.insert(m_output.end(), m_working.begin(), m_working.end());
    return result;
}

// Sets the characters first to last, both included, as one line into m_working. Nested ranges are
// half-open, hence the different comparisons for skipping and stopping. A font that cannot be
// selected ends the line at once with what was placed so far.
int CEmbeddedBlockLayout::PlaceRange(int first, int last)
{
    m_rangeStart = first;
    m_working.clear();
    ResetLineMetrics();
    const int count = static_cast<int>(m_subRanges.size());
    for (int s = 0; s < count; ++s) {
        const auto [rangeStart, rangeEnd] = m_subRanges[static_cast<size_t>(s)];
        if (rangeStart > last) {
            break;
        }
        if (rangeEnd <= first) {
            continue;
        }
        const ComplexSubItem& sub = m_block->pNested[s];
        if (SelectSubFont(sub) != kLineLayoutDone) {
            return kLineLayoutNoFont;
        }
        if (sub.nKind == kItemObject) {
            PlaceObject(sub, m_working);
            continue;
        }
        const int from = std::max(rangeStart, first);
        const int to = std::min(rangeEnd - 1, last);
        for (int q = from; q <= to; ++q) {
            CharContext context;
            // The previous character is taken from the whole text, so a piece's first character
            // still sees the one before it. Kerning is ruled out for the block's starting
            // character, and prevSub is filled only when the previous character belongs to another
            // nested item.
            if (q >= 1) {
                context.prev = m_text[static_cast<size_t>(q) - 1];
                context.kernWithPrev = q > m_startIndex;
                context.pairWithPrev = true;
                if (q - 1 < rangeStart) {
                    const int prevSub = SubItemAt(q - 1);
                    context.prevSub = prevSub >= 0 ? &m_block->pNested[prevSub] : nullptr;
                }
            }
            PlaceChar(sub, m_text[static_cast<size_t>(q)], context, m_working);
        }
    }
    if (!m_working.empty()) {
        FinishLine(m_working);
    }
    m_rect[3] = m_baseline - m_descent;
    // Justifying measures against m_rect[2], so the block's width must be settled before the
    // pieces are set.
    if (!m_noJustification && m_alignment == 3 && m_rect[2] - m_rect[0] > 0) {
        JustifyRange();
    }
    return kLineLayoutDone;
}

// Slot q - 1 - m_startIndex holds the action between characters q - 1 and q; with a start of 4, a
// break before character 7 sits in slot 2. m_breakPositions lists the first character after each
// break, in ascending order. The corrections below update both, since LayoutBlock and JustifyRange
// read the actions while the break choosers read the positions.
int CEmbeddedBlockLayout::FindBreakPositions(const char* language)
{
    const int length = static_cast<int>(m_text.size());
    const int count = length - m_startIndex;
    m_breakActions.assign(static_cast<size_t>(std::max(count, 0)), 255);
    m_breakPositions.clear();
    if (count <= 0) {
        return 0;
    }
    FindLineBreaks(m_text.data() + m_startIndex, static_cast<size_t>(count), language,
                   reinterpret_cast<char*>(m_breakActions.data()));
    for (int q = m_startIndex + 1; q < length; ++q) {
        uint8_t& action = m_breakActions[static_cast<size_t>(q - 1 - m_startIndex)];
        const int before = m_text[static_cast<size_t>(q) - 1];
        const int at = m_text[static_cast<size_t>(q)];
        // Line breaking rules keep a run of spaces together; here a break is allowed between two
        // white characters.
        if (charclass::IsWhite(before) && charclass::IsWhite(at)) {
            action = LINEBREAK_ALLOWBREAK;
            m_breakPositions.push_back(q);
        } else if (action >= LINEBREAK_NOBREAK) {
            // An object stands in the text as a line feed, before which the standard rules forbid
            // a break. It is allowed here unless the preceding character must not end a line.
            const int sub = SubItemAt(q);
            if (sub >= 0 && m_block->pNested[sub].nKind == kItemObject &&
                !m_environment.IsLineEndForbidden(static_cast<wchar_t>(before))) {
                action = LINEBREAK_ALLOWBREAK;
                m_breakPositions.push_back(q);
            }
        } else if (charclass::IsSlashJoin(before, at)) {
            action = LINEBREAK_NOBREAK;
        } else {
            m_breakPositions.push_back(q);
        }
    }
    return static_cast<int>(m_breakPositions.size());
}

// Chooses the breaks that make the lines most alike and stores the widest line's width in
// m_rect[2]. x(k) is the measured pen of the first character after break k, so differences of x
// are line widths.
void CEmbeddedBlockLayout::ChooseBalancedBreaks(double total)
{
    const int n = static_cast<int>(m_breakPositions.size());
    const int lines = ClampLineCount(m_block->nLineCount);
    auto x = [&](int k) {
        return m_wholePen[static_cast<size_t>(m_breakPositions[static_cast<size_t>(k)] - m_startIndex)];
    };
    // All breaks will be used, so the width is that of the widest piece. With a total of 90 and
    // breaks at 30 and 70 the pieces are 30, 40 and 20 wide, giving 40.
    if (n < lines) {
        double widest = total;
        if (n > 0) {
            widest = std::max(x(0), total - x(n - 1));
            for (int k = 1; k < n; ++k) {
                widest = std::max(widest, x(k) - x(k - 1));
            }
        }
        m_rect[2] = widest;
        return;
    }
    if (lines == 2) {
        int best = 0;
        double bestDistance = INFINITY;
        for (int k = 0; k < n; ++k) {
            const double distance = std::fabs(x(k) - total / 2);
            // A tie goes to the later break: with a total of 100 and breaks at 40 and 60 the
            // second wins, and the width is 60.
            if (distance <= bestDistance) {
                bestDistance = distance;
                best = k;
            }
        }
        // Positions name the start of the next line, while m_firstBreak is the last character of
        // this one.
        m_firstBreak = m_breakPositions[static_cast<size_t>(best)] - 1;
        m_rect[2] = std::max(x(best), total - x(best));
        return;
    }
    double bestValue = INFINITY;
    int bestI = 0;
    int bestJ = 1;
    for (int i = 0; i < n; ++i) {
        const double half = (total - x(i)) / 2;
        // The greatest difference between the three widths is at least the distance between the
        // first width and the mean of the other two, so this first break cannot beat the best
        // found.
        if (std::fabs(half - x(i)) > bestValue) {
            continue;
        }
        double previous = total - x(i);
        for (int j = i + 1; j < n; ++j) {
            const double a = x(i);
            const double b = x(j) - x(i);
            const double c = total - x(j);
            const double distance = std::fabs(b - half);
            // For a fixed first break only second breaks that bring the middle line no further
            // from half of the remainder are weighed. With a total of 90 and breaks at 20, 30 and
            // 60, the pair 20 and 60 scores 20, then 30 and 60 scores 0 and wins.
            if (distance > previous) {
                continue;
            }
            previous = distance;
            const double value = std::max({std::fabs(a - b), std::fabs(a - c), std::fabs(b - c)});
            if (value <= bestValue) {
                bestValue = value;
                bestI = i;
                bestJ = j;
            }
        }
    }
    m_firstBreak = m_breakPositions[static_cast<size_t>(bestI)] - 1;
    m_secondBreak = m_breakPositions[static_cast<size_t>(bestJ)] - 1;
    const double a = x(bestI);
    const double b = x(bestJ) - x(bestI);
    const double c = total - x(bestJ);
    m_rect[2] = std::max({a, b, c});
}

// Fills the lines greedily from the pens of the measuring pass, taking for each the last permitted
// break that still fits the room. With a room of 50, two lines and breaks at 20, 45, 80 and 100,
// the first line ends at 45 and the second at 80, since 100 lies beyond 45 + 50. Without breaks
// one piece takes the whole text.
int CEmbeddedBlockLayout::LayOutFittingBreaks(double room)
{
    const int n = static_cast<int>(m_breakPositions.size());
    const int lines = ClampLineCount(m_block->nLineCount);
    const int last = static_cast<int>(m_text.size()) - 1;
    auto r = [&](int k) { return m_breakPositions[static_cast<size_t>(k)]; };
    auto penAt = [&](int index) {
        const int k = index - m_startIndex;
        return (k >= 0 && k < static_cast<int>(m_wholePen.size())) ? m_wholePen[static_cast<size_t>(k)] : 0.0;
    };
    auto x = [&](int k) { return penAt(r(k)); };

    int lineEnd1 = last;
    int lineEnd2 = last;
    int lineEnd3 = last;
    if (n > 0) {
        int j = -1;
        // The upper limit holds back later breaks for the lines that follow.
        for (int k = 0; k <= std::min(n - lines, n - 1); ++k) {
            if (x(k) <= room) {
                j = k;
            }
        }
        // If not even the first break fits, it is used anyway and the line is wider than the room.
        if (j < 0) {
            j = 0;
        }
        lineEnd1 = r(j) - 1;
        const int v = j + 1;
        // Used when no break fits the second line: the next break after the first line's, or the
        // last one when that is out of range.
        const int fallback = (v <= n - lines + 1 && v < n) ? r(v) - 1 : r(n - 1) - 1;
        lineEnd2 = fallback;
        lineEnd3 = fallback;

        const double start2 = penAt(lineEnd1 + 1);
        int k = -1;
        for (int kk = 0; kk <= std::min(n - lines + 1, n - 1); ++kk) {
            // The strict comparison leaves out breaks at or before the line's start, which would
            // make it empty.
            if (start2 < x(kk) && x(kk) <= start2 + room) {
                k = kk;
            }
        }
        if (k >= 0) {
            lineEnd2 = r(k) - 1;
        } else {
            k = v;
        }
        if (lines == 3) {
            if (k + 1 <= n - lines + 2 && k + 1 < n) {
                lineEnd3 = r(k + 1) - 1;
            }
            const double start3 = penAt(lineEnd2 + 1);
            for (int l = 0; l <= std::min(n - lines + 2, n - 1); ++l) {
                if (start3 < x(l) && x(l) <= start3 + room) {
                    lineEnd3 = r(l) - 1;
                }
            }
        }
    }
    m_firstBreak = lineEnd1;
    m_secondBreak = lineEnd2;

    std::vector<std::pair<int, int>> pieces;
    pieces.emplace_back(m_startIndex, lineEnd1);
    // A line that would end where the previous one did is dropped, not set as an empty piece.
    if (lineEnd1 + 1 <= lineEnd2) {
        pieces.emplace_back(lineEnd1 + 1, lineEnd2);
    }
    if (lines == 3 && lineEnd2 + 1 <= lineEnd3) {
        pieces.emplace_back(lineEnd2 + 1, lineEnd3);
    }
    double widest = 0;
    for (const auto& piece : pieces) {
        const size_t a = static_cast<size_t>(piece.first - m_startIndex);
        const size_t b = static_cast<size_t>(piece.second - m_startIndex);
        if (b < m_wholeEnd.size() && a <= b) {
            widest = std::max(widest, m_wholeEnd[b] - m_wholePen[a]);
        }
    }
    // The rectangle takes the widest piece in place of the room, before the pieces are set,
    // because justification stretches them to this width.
    if (widest > 0) {
        m_rect[2] = widest;
    }
    for (const auto& piece : pieces) {
        const int result = PlaceAndCollect(piece.first, piece.second);
        if (result != kLineLayoutDone) {
            return result;
        }
    }
    return kLineLayoutDone;
}

// Spreads the free width of the line over its break opportunities. An expandable glyph gets the
// gap in front of it, so leading white space and the first solid glyph are excluded to keep the
// line's start in place, and trailing white space is excluded as well.
void CEmbeddedBlockLayout::JustifyRange()
{
    const int count = static_cast<int>(m_working.size());
    int first = 0;
    while (first < count && charclass::IsWhite(m_working[static_cast<size_t>(first)].nChar)) {
        m_working[static_cast<size_t>(first)].bExpandable = 0;
        ++first;
    }
    if (first < count) {
        m_working[static_cast<size_t>(first)].bExpandable = 0;
    }
    int lastSolid = count - 1;
    while (lastSolid >= 0 && charclass::IsWhite(m_working[static_cast<size_t>(lastSolid)].nChar)) {
        m_working[static_cast<size_t>(lastSolid)].bExpandable = 0;
        --lastSolid;
    }
    for (int k = first + 1; k <= lastSolid; ++k) {
        LayoutGlyph& g = m_working[static_cast<size_t>(k)];
        // Glyph k of the line is character m_rangeStart + k, which leads to the break action
        // before it.
        const int q = m_rangeStart + k;
        const size_t slot = static_cast<size_t>(q - 1 - m_startIndex);
        const uint8_t action = slot < m_breakActions.size() ? m_breakActions[slot] : LINEBREAK_NOBREAK;
        const bool afterHyphen = charclass::IsLatin1AfterHyphen(m_working[static_cast<size_t>(k) - 1].nChar, g.nChar);
        g.bExpandable = (action == LINEBREAK_MUSTBREAK || action == LINEBREAK_ALLOWBREAK) && !afterHyphen ? 1 : 0;
    }
    int expandable = 0;
    double end = 0;
    for (const LayoutGlyph& g : m_working) {
        expandable += g.bExpandable != 0 ? 1 : 0;
        if (g.bVisible == 1) {
            end = g.dPen + g.dAdvance;
        }
    }
    // Also keeps the division below from dividing by zero.
    if (expandable == 0) {
        return;
    }
    // With a width of 100, a visible end of 88 and three expandable glyphs the gap is 4; the
    // shifts grow to 4, 8 and 12, and the last visible glyph ends at 100.
    const double gap = (m_rect[2] - m_rect[0] - end) / expandable;
    double shift = 0;
    for (LayoutGlyph& g : m_working) {
        if (g.bExpandable != 0) {
            shift += gap;
        }
        g.dPen += shift;
        // The emitter places objects by their box and not by their pen, so the box has to move
        // too.
        if (g.nKind == kItemObject) {
            g.box.X0 += shift;
            g.box.X1 += shift;
        }
    }
}
