/*
 * Places a run of sub-items as one line, or a ruby item as two stacked lines, base and annotation.
 * Each public call first clears the stacking state, then fills its record lists through the same
 * line placement, so the second ruby line lands below the first. For ruby, the shorter line is
 * shifted along the longer one at the end. Results stay in the member lists until the next call
 * replaces them.
 */
#include "Engine/Layout/Complex/RunLayout.h"

#include <algorithm>

void CRunLayout::ResetCall()
{
    m_baseline = 0;
    m_prevBaseline = 0;
    m_prevDescent = 0;
    m_baseBaseline = 0;
    m_baseFontHeight = 0;
    m_baseFontDescent = 0;
    m_widestLine = 0;
    m_annotationWidth = 0;
    m_baseWidth = 0;
    ResetFontValues();
    ResetLineMetrics();
}

int CRunLayout::PlaceLine(const ComplexSubItem* subs, int count, std::vector<LayoutGlyph>& list)
{
    m_current = &list;
    ResetLineMetrics();
    for (int s = 0; subs != nullptr && s < count; ++s) {
        const ComplexSubItem& sub = subs[s];
        if (SelectSubFont(sub) != kLineLayoutDone) {
            // Records placed so far remain in the list without a baseline, as FinishLine has not
            // run.
            return kLineLayoutNoFont;
        }
        if (sub.nKind == kItemObject) {
            PlaceObject(sub, list);
            continue;
        }
        const int length = SubItemTextLength(sub);
        // Quotes are replaced in this copy, which leaves the caller's text untouched. The previous
        // character is read from it too, so pairs see the replaced forms.
        m_work.assign(sub.pText != nullptr ? sub.pText : L"", static_cast<size_t>(length));
        ReplaceVerticalQuotes(m_work.data(), length);
        for (int i = 0; i < length; ++i) {
            CharContext context;
            // The first character of a sub-item gets an empty context, so kerning, gaps and
            // squeezing do not reach across sub-items.
            if (i > 0) {
                context.prev = m_work[static_cast<size_t>(i) - 1];
                context.kernWithPrev = true;
                context.pairWithPrev = true;
            }
            PlaceChar(sub, m_work[static_cast<size_t>(i)], context, list);
        }
    }
    m_widestLine = std::max(m_widestLine, m_pen);
    if (!list.empty()) {
        FinishLine(list);
    }
    return kLineLayoutDone;
}

int CRunLayout::LayoutRun(const ComplexSubItem* subs, int count, double* width, double* height)
{
    ResetCall();
    m_primary.clear();
    if (PlaceLine(subs, count, m_primary) != kLineLayoutDone) {
        return kLineLayoutNoFont;
    }
    if (width != nullptr) {
        *width = m_pen;
    }
    if (height != nullptr) {
        *height = m_lineHeight;
    }
    return kLineLayoutDone;
}

int CRunLayout::LayoutRuby(const ComplexLayoutItem* item, double rect[4], bool noAlignment)
{
    if (item == nullptr || item->nKind != kItemRuby) {
        return kLineLayoutWrongKind;
    }
    m_rubyAlignment = item->nRubyAlignment;
    m_rubyPosition = item->nRubyPosition;
    m_noAlignment = noAlignment;
    ResetCall();
    m_primary.clear();
    m_secondary.clear();

    auto placeBase = [&]() {
        if (PlaceLine(item->pRubyBase, item->nRubyBaseCount, m_primary) != kLineLayoutDone) {
            return false;
        }
        // Saved at once, because placing the other line resets the pen and the font metrics.
        m_baseWidth = m_pen;
        m_baseBaseline = m_baseline;
        m_baseFontHeight = m_fontHeight;
        m_baseFontDescent = m_lineFontDescent;
        return true;
    };
    auto placeAnnotation = [&]() {
        if (PlaceLine(item->pRubyText, item->nRubyTextCount, m_secondary) != kLineLayoutDone) {
            return false;
        }
        m_annotationWidth = m_pen;
        return true;
    };
    // The line placed first ends up on top: the base for a nonzero position, otherwise the
    // annotation. If it fails, the other is not attempted.
    const bool placed = m_rubyPosition != 0 ? (placeBase() && placeAnnotation()) : (placeAnnotation() && placeBase());
    if (!placed) {
        return kLineLayoutNoFont;
    }
    if (rect != nullptr) {
        rect[0] = 0;
        rect[1] = 0;
        rect[2] = m_widestLine;
        // Both values belong to the lower line, the last one placed, so this is the bottom of the
        // pair.
        rect[3] = m_baseline - m_descent;
    }
    AlignShorterLine();
    return kLineLayoutDone;
}

void CRunLayout::AlignShorterLine()
{
    if (m_noAlignment) {
        return;
    }
    std::vector<LayoutGlyph>& moved = m_annotationWidth > m_baseWidth ? m_primary : m_secondary;
    const double d = std::abs(m_annotationWidth - m_baseWidth);
    const size_t n = moved.size();
    int alignment = m_rubyAlignment;
    // Spreading needs at least two records; a single one is centred, which also avoids dividing by
    // n - 1 = 0.
    if ((alignment == 3 || alignment == 4) && n < 2) {
        alignment = 0;
    }
    for (size_t k = 0; k < n; ++k) {
        double shift = 0;
        switch (alignment) {
        case 0:
            shift = d / 2;
            break;
        case 2:
            shift = d;
            break;
        case 3:
            // Three records and a difference of 12 shift by 0, 6 and 12, so the outer ones reach
            // both ends.
            shift = static_cast<double>(k) * d / static_cast<double>(n - 1);
            break;
        case 4:
            // The same three records shift by 2, 6 and 10, leaving half a step free at each end.
            shift = d / (2.0 * static_cast<double>(n)) + static_cast<double>(k) * d / static_cast<double>(n);
            break;
        default:
            return;
        }
        LayoutGlyph& g = moved[k];
        if (g.nKind == kItemObject) {
            g.box.X0 += shift;
            g.box.X1 += shift;
        }
        g.dPen += shift;
    }
}
