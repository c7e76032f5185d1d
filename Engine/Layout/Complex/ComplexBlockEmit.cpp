// The complex block processor's line output: a finished line aligned,
// placed below the one before it and handed to the layout enumerator.
#include "Engine/Layout/Complex/ComplexBlockProcessor.h"

#include <algorithm>
#include <cmath>

#include <linebreak.h>

#include "Engine/Layout/Complex/ComplexLineEmitter.h"
#include "Engine/Layout/Text/CharClass.h"

// Shifts the finished records in m_main within the width m_work.X1. Alignment 1 moves them to the
// far end, 2 centres them and 3 stretches every line but the last; other values leave them where
// they are.
void CComplexBlockProcessor::AlignLine(int alignment, bool lastLine)
{
    if (m_measureOnly) {
        return;
    }
    const double width = m_work.X1;
    if (alignment == 1 || alignment == 2) {
        // Trailing white characters give up their advance before the free room is taken. A record
        // of a kind above kItemLineBreak ends the walk and keeps its width.
        for (size_t t = m_main.size();
             t > 0 && charclass::IsWhite(m_main[t - 1].nChar) && m_main[t - 1].nKind <= kItemLineBreak; --t) {
            m_main[t - 1].dAdvance = 0;
        }
        const double free = width - LastVisibleEnd(m_main.size());
        // With a width of 100 and the visible end at 80, alignment 1 moves by 20 and alignment 2
        // by 10.
        const double shift = alignment == 1 ? free : free / 2;
        for (LayoutGlyph& g : m_main) {
            MoveRecord(g, shift);
        }
        return;
    }
    if (alignment != 3 || lastLine) {
        return;
    }
    double free = width - LastVisibleEnd(m_main.size());
    // Written as a negation so that a NaN also ends here.
    if (!(free > 0)) {
        return;
    }
    double squeezed = 0;
    for (const LayoutGlyph& g : m_main) {
        if (std::fabs(g.dSqueezeTarget) >= kTiny && g.dFullAdvance > g.dAdvance) {
            squeezed += g.dFullAdvance - g.dAdvance;
        }
    }
    if (squeezed > 0) {
        // Squeezed marks get their width back before any gap is opened. With 12 squeezed out and 6
        // free the factor is 0.5; with 30 free it is 1, and 18 remain for the expandable records.
        const double factor = std::min(1.0, free / squeezed);
        double shift = 0;
        for (LayoutGlyph& g : m_main) {
            // The record moves by what earlier marks regained; its own gain pushes only the
            // records after it.
            MoveRecord(g, shift);
            if (std::fabs(g.dSqueezeTarget) >= kTiny && g.dFullAdvance > g.dAdvance) {
                const double d = (g.dFullAdvance - g.dAdvance) * factor;
                g.dAdvance += d;
                shift += d;
            }
        }
        free -= shift;
    }
    int expandable = 0;
    for (const LayoutGlyph& g : m_main) {
        expandable += g.bExpandable != 0 ? 1 : 0;
    }
    if (expandable == 0 || !(free > 0)) {
        return;
    }
    const double share = free / expandable;
    double shift = 0;
    for (LayoutGlyph& g : m_main) {
        if (g.bExpandable != 0) {
            // Growing the shift before the move gives an expandable record its own share too. Of
            // 12 free over 4 such records, the last moves by the full 12.
            shift += share;
        }
        MoveRecord(g, shift);
    }
}

// Needs the final baseline, since y grows downwards from it. Text records are skipped here and
// moved by PlaceLine.
void CComplexBlockProcessor::PlaceGroupsAndObjects(double baseline, bool fixedPitch, double pitch)
{
    for (LayoutGlyph& g : m_main) {
        const bool object = IsObjectKind(g.nKind);
        if (!object && !IsGroupKind(g.nKind)) {
            continue;
        }
        double height = std::fabs(g.box.Y1 - g.box.Y0);
        double top = baseline - g.dBaselineOffset;
        const bool upright = g.nKind == kItemUpright;
        const bool centred = upright || (object && g.nBaselineMode == 1) || (g.nKind == kItemEmbedded && !fixedPitch);
        if (upright) {
            if (fixedPitch && g.bHeightNeutral != 0) {
                height = m_F;
            }
            g.dLineHeightForGroup = fixedPitch ? pitch : m_F;
        }
        if (centred) {
            // Centres the box on the font's line. With height 30, m_F 20 and m_E -5 the top lies
            // 20 above the baseline and the bottom 10 below, around a line reaching from 15 above
            // to 5 below.
            top = baseline - (height - (height - m_F) / 2 + m_E);
        }
        g.box.Y0 = top;
        g.box.Y1 = top + height;
        g.dCross = baseline;
        // A fixed pitch has already settled the line's extents. Otherwise the box widens them; m_D
        // is negative below the baseline, so a bottom edge 10 below with a margin of 2 gives -12.
        if (!fixedPitch && !(upright && g.bHeightNeutral != 0)) {
            m_A = std::max(m_A, baseline - top + g.dTopMargin);
            m_D = std::min(m_D, -(g.box.Y1 + g.dBottomMargin - baseline));
        }
    }
}

// Derives the baseline from the line before, places the records on it and then saves this line's
// values for the next. EmitLine reads m_A, m_D and m_prevBaseline, so it has to come afterwards.
void CComplexBlockProcessor::PlaceLine()
{
    const bool fixedPitch = m_paraLineSpacingMode == 1;
    // An embedded block that goes on begins its next line at the same text
    // index, so the lines placed are counted rather than read off the index.
    const bool firstOfBlock = m_placedLines == 0;
    ++m_placedLines;
    bool paragraphFirst = false;
    // A newline that belongs to a line break item starts a new line but no new paragraph.
    if (m_lineStart > 0 && m_text[static_cast<size_t>(m_lineStart) - 1] == L'\n') {
        const int item = ItemAt(m_lineStart - 1);
        paragraphFirst = item >= 0 && m_items[static_cast<size_t>(item)].nKind != kItemLineBreak;
    }
    const bool spaced = paragraphFirst && (m_pendingSpacing > 0 || m_paraSpacing > 0);
    double baseline = 0;
    double pitch = m_F;
    if (fixedPitch) {
        // The pitch never falls below m_N. A spacing of 36 over m_N 24 gives ratio 1.5, so an
        // ascent of 16 becomes 24 and the descent 24 - 36 = -12.
        const double p = std::max(m_paraLineSpacing, m_N);
        // A line without height keeps its ascent rather than dividing by 0.
        const double ratio = m_N > 0 ? p / m_N : 1.0;
        if (firstOfBlock) {
            baseline = m_A * ratio;
        } else {
            baseline = m_prevBaseline - m_prevDescent + m_A * ratio;
            if (spaced) {
                // The two paragraph spacings do not add up: the larger wins, each measured in its
                // own line's pitch.
                baseline += std::max(m_pendingSpacing * m_prevPitch, m_paraSpacing * p);
            }
        }
        m_A *= ratio;
        m_D = m_A - p;
        m_prevPitch = p;
        pitch = p;
    } else {
        for (const LayoutGlyph& g : m_main) {
            const bool grows = (IsObjectKind(g.nKind) && g.nBaselineMode == 1) ||
                               (g.nKind == kItemUpright && g.bHeightNeutral == 0) || g.nKind == kItemEmbedded;
            if (grows) {
                const double h = std::fabs(g.box.Y1 - g.box.Y0);
                // Centred boxes must raise m_T before the baseline is computed from it;
                // PlaceGroupsAndObjects needs that baseline and comes too late for this.
                m_T = std::max(m_T, h - (h - m_F) / 2 + m_E + g.dTopMargin);
            }
        }
        const double above = m_T - m_prevDescent;
        if (firstOfBlock) {
            baseline = above;
        } else {
            const double g = m_G - m_prevFontDescent;
            const double spacing = m_paraLineSpacing;
            if (spaced) {
                baseline = m_prevBaseline + above + std::max(m_pendingSpacing, m_paraSpacing) * g;
            } else if (spacing > 0 && spacing <= 1) {
                // Up to 1 the spacing scales the whole step, so 0.8 turns 20 into 16. Above 1 it
                // adds a part of the font distance g instead: 1.5 with g 20 adds 10.
                baseline = m_prevBaseline + above * spacing;
            } else if (spacing <= 0) {
                baseline = m_prevBaseline + above;
            } else {
                baseline = m_prevBaseline + above + (spacing - 1) * g;
            }
        }
    }
    // This call may lower m_D, so it stands before m_D is saved as the descent the next line
    // starts from.
    PlaceGroupsAndObjects(baseline, fixedPitch, pitch);
    for (LayoutGlyph& g : m_main) {
        if (!IsObjectKind(g.nKind) && !IsGroupKind(g.nKind)) {
            // Until now dCross held an offset from the baseline, such as a kerning shift. Adding
            // the baseline makes it absolute, so this may run once per line.
            g.dCross += baseline;
        }
    }
    m_prevBaseline = baseline;
    m_prevDescent = m_D;
    m_lineBottom = baseline - m_D;
    m_prevFontDescent = m_E;
    if (!fixedPitch) {
        m_prevPitch = m_N;
    }
    if (m_index > 0 && m_text[static_cast<size_t>(m_index) - 1] == L'\n') {
        m_pendingSpacing = m_paraSpacing;
    }
}

void CComplexBlockProcessor::EmitLine()
{
    ComplexLine line;
    // The line holds pointers to the lists, not copies, so they must stay unchanged until Emit
    // returns.
    line.main = &m_main;
    line.ruby = &m_ruby;
    line.upright = &m_upright;
    line.embedded = &m_embedded;
    line.groupCount = m_groupCount;
    line.ascent = m_A;
    line.descent = m_D;
    line.vertical = m_writingMode != 0;
    line.punctuationMode = m_punctuationMode;
    line.measureOnly = m_measureOnly;
    __MP_LINEINFO info;
    CComplexLineEmitter::Emit(line, *m_enumerator, &info);
    m_lastBaseline = m_prevBaseline;
    m_lastDescent = m_D;
    m_lastAscent = m_A;
    m_lastNatural = m_N;
    m_lastParaSpacing = m_paraSpacing;
    if (m_widestLineMode && !m_measureOnly) {
        TrackWidestLine(info);
    }
}

// Gathers the extent of the visible lines and the widest run that cannot be broken, leaving out
// white characters at both ends of the line for the run.
void CComplexBlockProcessor::TrackWidestLine(const __MP_LINEINFO& line)
{
    bool visible = false;
    for (const LayoutGlyph& g : m_main) {
        visible = visible || !charclass::IsWhite(g.nChar);
    }
    if (visible) {
        m_smallestStart = std::min(m_smallestStart, line.dStart);
        m_widestLine = std::max(m_widestLine, line.dEnd);
    }
    size_t first = 0;
    while (first < m_main.size() && charclass::IsWhite(m_main[first].nChar)) {
        ++first;
    }
    size_t last = m_main.size();
    while (last > first && charclass::IsWhite(m_main[last - 1].nChar)) {
        --last;
    }
    double run = 0;
    double widest = 0;
    for (size_t k = first; k < last; ++k) {
        const LayoutGlyph& g = m_main[k];
        const int index = m_lineStart + static_cast<int>(k);
        // In the line break library the must-break value is below LINEBREAK_ALLOWBREAK, so both
        // kinds of break end a run. An inserted record never does.
        if (k > first && g.bInserted == 0 && BreakActionBefore(index) <= LINEBREAK_ALLOWBREAK) {
            widest = std::max(widest, run);
            run = 0;
        }
        run += g.dAdvance;
    }
    // The final run has no break after it and is compared here: runs of 30, 20 and 45 give 45.
    m_widestRun = std::max({m_widestRun, widest, run});
}
