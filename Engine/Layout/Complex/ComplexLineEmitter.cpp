/*
 * Turns the glyph records of one finished line into output records with an origin, a box, a scale
 * and quarter turns. Emit walks the main list in order; ordinary records go straight through
 * Place, while a group's holder pulls its own records from the ruby, upright or embedded list.
 * Those lists are shared by all groups of the line and read by running cursors, so they must be
 * filled in the order of the holders. When only measuring, counts are advanced but nothing is
 * positioned and no line record is added.
 */
#include "Engine/Layout/Complex/ComplexLineEmitter.h"

#include <cmath>

#include "Engine/Layout/LayoutItems.h"
#include "Engine/Layout/Text/CharClass.h"

namespace {

// A negative target counts as squeezed even when the advance has not shrunk; a target near zero
// never does, whatever the advance.
bool IsSqueezed(const LayoutGlyph& g)
{
    return std::fabs(g.dSqueezeTarget) >= 0.0001 && (g.dAdvance < g.dFullAdvance || g.dSqueezeTarget < 0);
}

bool IsRaisedOrLowered(const LayoutGlyph& g) { return g.bRaised != 0 || g.bLowered != 0; }

// Origin and box move together, so the glyph keeps its place inside its box.
void MoveOutput(LayoutOutputItem& out, double along, double across)
{
    out.x += along;
    out.y += across;
    out.box.X0 += along;
    out.box.X1 += along;
    out.box.Y0 += across;
    out.box.Y1 += across;
}

void PlaceHorizontalChar(const LayoutGlyph& g, LayoutOutputItem& out)
{
    const double x = g.dPen;
    const double y = g.dCross;
    const double adv = g.dAdvance;
    const double asc = g.dFontAscent;
    const double desc = g.dFontDescent;
    const double s = g.dScale;
    const GlyphMetrics& m = g.metrics;
    out.x = x;
    // Only the drawing origin shifts to bring the ink into the narrower advance; the box below is
    // built from the unshifted pen.
    if (IsSqueezed(g) && adv < m.horiAdvance) {
        out.x = x - SqueezeShift(m.horiAdvance, adv, m.horiBearingX, m.width);
    }
    out.box = {x, y - asc, x + adv, y - desc};
    out.y = y;
    // A raised box starts a third of its scaled height above the full box's top. With y 100,
    // ascent 8, descent -2 and scale 0.6 the full box is 92 to 102 and the scaled height 6, so a
    // raised box runs from 90 to 96 with its baseline at 94.8, and a lowered one from 96 to 102
    // with its baseline at 100.8.
    if (g.bRaised != 0 || g.bLowered != 0) {
        const double h = (out.box.Y1 - out.box.Y0) * s;
        const double baseline = g.bRaised != 0 ? out.box.Y0 - h / 3 + asc * s : y - 2 * h / 3 + asc * s;
        out.y = baseline;
        out.box.Y0 = baseline - asc * s;
        out.box.Y1 = baseline - desc * s;
    }
}

// In vertical writing x still runs along the line and dCross is the middle of the line, not a
// baseline, so the box extends half the font's line height to both sides. Rotated characters get a
// baseline worked out from that box, while the others are turned back upright and placed by their
// own metrics.
void PlaceVerticalChar(const LayoutGlyph& g, int punctuationMode, LayoutOutputItem& out)
{
    const double x = g.dPen;
    const double y0 = g.dCross;
    const double adv = g.dAdvance;
    const double desc = g.dFontDescent;
    const double lineHeight = g.dFontLineHeight;
    const double size = g.dFontSize;
    const double s = g.dScale;
    const GlyphMetrics& m = g.metrics;
    out.box = {x, y0 - lineHeight / 2, x + adv, y0 + lineHeight / 2};
    if (g.nRotated != 0) {
        out.nExtraQuarterTurns = 0;
        out.nLineQuarterTurns = 1;
        out.x = x;
        double baseline = y0 + lineHeight / 2 + desc;
        // Centres the ink across the line: its top lands at the middle less half its height. With
        // height 6 and bearing 8 the baseline is 5 past the middle and the ink spans 3 to either
        // side.
        if (g.nClass != 0 && std::fabs(m.horiBearingY) >= 0.0001) {
            baseline = y0 - m.height / 2 + m.horiBearingY;
        }
        if (g.nClass != 0 && IsSqueezed(g) && adv < m.horiAdvance) {
            out.x = x - SqueezeShift(m.horiAdvance, adv, m.horiBearingX, m.width);
        }
        // Y1 is derived from the old Y0, so it must be set before Y0 moves. With Y0 at 94, line
        // height 12 and scale 0.5 the box becomes 92 to 98.
        if (g.bRaised != 0) {
            out.box.Y1 = out.box.Y0 + 2 * lineHeight * s / 3;
            out.box.Y0 = out.box.Y0 - lineHeight * s / 3;
            baseline = out.box.Y1 + desc * s;
        } else if (g.bLowered != 0) {
            out.box.Y1 = baseline + lineHeight * s / 3;
            out.box.Y0 = baseline - 2 * lineHeight * s / 3;
            baseline = out.box.Y1 + desc * s;
        }
        out.y = baseline;
        return;
    }

    out.nExtraQuarterTurns = 3;
    out.nLineQuarterTurns = 0;
    // Marks are moved by hand only when no vertical glyph was chosen, since a font's vertical form
    // already has its own position.
    const charclass::VerticalMarkPlace place = g.nVerticalGlyph == 0
                                                   ? charclass::VerticalMarkPlacement(g.nChar, punctuationMode)
                                                   : charclass::VerticalMarkPlace::kNone;
    double ox = 0;
    double oy = 0;
    if (place == charclass::VerticalMarkPlace::kCorner) {
        ox = x + m.horiBearingY + adv / 10;
        oy = y0 - size / 2 + m.width + m.horiBearingX + lineHeight / 10;
    } else if (place == charclass::VerticalMarkPlace::kCentred) {
        ox = x + m.vertBearingY + m.horiBearingY;
        oy = y0 + m.width / 2 + m.horiBearingX;
    } else {
        ox = x + m.vertBearingY + m.horiBearingY;
        oy = y0 + size / 2;
        // An upright character runs along the line by its height, so the squeeze takes the
        // vertical advance, bearing and height here.
        if (IsSqueezed(g) && adv < m.vertAdvance) {
            ox -= SqueezeShift(m.vertAdvance, adv, m.vertBearingY, m.height);
        }
    }
    // Raised characters keep the box's Y0 edge and lowered ones its Y1 edge while the box shrinks
    // by the scale. The origin's distance along the line from the pen shrinks with it.
    if (g.bRaised != 0) {
        ox = x + (ox - x) * s;
        oy = out.box.Y0 + size * s;
        out.box.Y1 = out.box.Y0 + (out.box.Y1 - out.box.Y0) * s;
    } else if (g.bLowered != 0) {
        ox = x + (ox - x) * s;
        oy = out.box.Y1;
        out.box.Y0 = out.box.Y1 - (out.box.Y1 - out.box.Y0) * s;
    }
    out.x = ox;
    out.y = oy;
}

void AddCounting(CComplexBlockLayoutEnumerator& enumerator)
{
    LayoutOutputItem counting;
    counting.bVisible = 1;
    counting.dScale = 1.0;
    enumerator.AddRecord(counting);
}

} // namespace

LayoutOutputItem CComplexLineEmitter::Place(const LayoutGlyph& g, bool vertical, int punctuationMode)
{
    LayoutOutputItem out;
    out.nChar = g.nChar;
    out.bVisible = g.bVisible;
    out.bInserted = g.bInserted;
    out.nKind = g.nKind;
    out.nItemIndex = g.nItemIndex;
    out.nGlyphIndex = g.nVerticalGlyph;
    out.dScale = 1.0;
    // Objects and groups arrive with a finished box, so none of the character metrics are
    // consulted.
    if (IsObjectKind(g.nKind) || IsGroupKind(g.nKind)) {
        out.box = g.box;
        out.x = g.box.X0;
        out.y = g.dCross;
        if (vertical) {
            out.nExtraQuarterTurns = g.bTurnsWithLine != 0 ? 0 : 3;
            out.nLineQuarterTurns = g.bTurnsWithLine != 0 ? 1 : 0;
        }
        return out;
    }
    if (vertical) {
        PlaceVerticalChar(g, punctuationMode, out);
    } else {
        PlaceHorizontalChar(g, out);
    }
    return out;
}

LayoutOutputItem CComplexLineEmitter::PlaceUpright(const LayoutGlyph& g, const LayoutGlyph& holder, bool vertical)
{
    LayoutOutputItem out;
    out.nChar = g.nChar;
    out.bVisible = g.bVisible;
    out.bInserted = g.bInserted;
    out.nKind = g.nKind;
    out.nItemIndex = holder.nItemIndex;
    out.nGlyphIndex = g.nVerticalGlyph;
    out.dScale = 1.0;
    out.nExtraQuarterTurns = 3;
    out.nLineQuarterTurns = vertical ? 0 : 3;

    const __MP_BOX& box = holder.box;
    const double groupHeight = box.Y1 - box.Y0;
    const double lineHeight = holder.dLineHeightForGroup;
    // A height-neutral group taller than the line is shrunk about the middle of its box. With a
    // line height of 12 and a group height of 16 the scale is 0.75, and pens 0 to 16 map from 6
    // below the centre to 6 above it. The line height must be above zero for this.
    const bool shrink = holder.bHeightNeutral != 0 && lineHeight > 0 && lineHeight < groupHeight;
    const double scale = shrink ? lineHeight / groupHeight : 1.0;
    const double centre = (box.Y0 + box.Y1) / 2;
    // The group's horizontal axis runs across the line from the holder's
    // bottom towards its top; its vertical axis along the line.
    auto across = [&](double pen) { return shrink ? centre + lineHeight / 2 - pen * scale : box.Y1 - pen; };

    // The axes swap: the object's vertical range becomes its extent along the line, and its width
    // is laid off from the Y1 edge across the line.
    if (g.nKind == kItemObject) {
        out.box.X0 = box.X0 + g.box.Y0;
        out.box.X1 = box.X0 + g.box.Y1;
        out.box.Y1 = across(g.box.X0);
        out.box.Y0 = out.box.Y1 - (g.box.X1 - g.box.X0) * scale;
        out.x = out.box.X0;
        out.y = out.box.Y1;
    } else {
        const double x = box.X0 + g.dCross;
        out.x = x;
        if (IsSqueezed(g) && g.dAdvance < g.metrics.horiAdvance) {
            out.x = x - SqueezeShift(g.metrics.horiAdvance, g.dAdvance, g.metrics.horiBearingX, g.metrics.width);
        }
        out.box.X0 = x - g.dFontAscent;
        out.box.X1 = x - g.dFontDescent;
        out.y = across(g.dPen);
        out.box.Y1 = out.y;
        out.box.Y0 = out.y - g.dAdvance * scale;
    }
    if (shrink) {
        out.dScale = scale;
    }
    return out;
}

void CComplexLineEmitter::LineExtent(const std::vector<LayoutGlyph>& main, double* start, double* end)
{
    *start = 0;
    *end = 0;
    const LayoutGlyph* first = nullptr;
    const LayoutGlyph* last = nullptr;
    for (const LayoutGlyph& g : main) {
        if (charclass::IsWhite(g.nChar)) {
            continue;
        }
        if (first == nullptr) {
            first = &g;
        }
        last = &g;
    }
    if (first == nullptr) {
        return;
    }
    *start = first->dPen;
    // The end uses the natural advance, so squeezing the last character does not shorten the
    // reported line. A line of white space only has returned above with both ends at 0.
    if (IsObjectKind(last->nKind) || IsGroupKind(last->nKind)) {
        *end = last->box.X1;
    } else {
        *end = last->dPen + last->dNaturalAdvance * (IsRaisedOrLowered(*last) ? last->dScale : 1.0);
    }
}

int CComplexLineEmitter::Emit(const ComplexLine& line, CComplexBlockLayoutEnumerator& enumerator, __MP_LINEINFO* info)
{
    const std::vector<LayoutGlyph>& main = *line.main;
    int inserted = 0;
    for (const LayoutGlyph& g : main) {
        inserted += g.bInserted != 0 ? 1 : 0;
    }
    const int total = static_cast<int>(main.size() + line.ruby->size() + line.upright->size() + line.embedded->size());
    // Inserted records and group holders stand for no character of the text. Eight characters, one
    // inserted record and one holder with four ruby records total 14, of which 12 are consumed.
    const int consumed = total - inserted - line.groupCount;

    if (line.measureOnly) {
        for (const LayoutGlyph& g : main) {
            if (!IsGroupKind(g.nKind)) {
                AddCounting(enumerator);
            }
        }
        for (size_t i = 0; i < line.ruby->size() + line.upright->size() + line.embedded->size(); ++i) {
            AddCounting(enumerator);
        }
        enumerator.AddCharCount(consumed);
        return consumed;
    }

    __MP_LINEINFO lineInfo;
    // Both indexes are read before this line adds its records and characters, so they point at its
    // first ones.
    lineInfo.nFirstTextIndex = enumerator.GetCharCount();
    lineInfo.nFirstItemIndex = enumerator.GetRecordCount();
    lineInfo.nItemCount = total - line.groupCount;
    LineExtent(main, &lineInfo.dStart, &lineInfo.dEnd);
    lineInfo.dBaseline = main.empty() ? 0 : main.front().dCross;
    lineInfo.dAscent = line.ascent;
    lineInfo.dDescent = line.descent;
    enumerator.AddLine(lineInfo);
    if (info != nullptr) {
        *info = lineInfo;
    }

    size_t nextRuby = 0;
    size_t nextUpright = 0;
    size_t nextEmbedded = 0;
    for (const LayoutGlyph& g : main) {
        if (!IsGroupKind(g.nKind)) {
            enumerator.AddRecord(Place(g, line.vertical, line.punctuationMode));
            continue;
        }
        // A negative count is treated as an empty group; the loops below also stop at the end of
        // the list.
        const size_t count = static_cast<size_t>(g.nGroupCount > 0 ? g.nGroupCount : 0);
        if (g.nKind == kItemUpright) {
            for (size_t k = 0; k < count && nextUpright < line.upright->size(); ++k) {
                enumerator.AddRecord(PlaceUpright((*line.upright)[nextUpright++], g, line.vertical));
            }
            continue;
        }
        const std::vector<LayoutGlyph>& list = g.nKind == kItemRuby ? *line.ruby : *line.embedded;
        size_t& next = g.nKind == kItemRuby ? nextRuby : nextEmbedded;
        for (size_t k = 0; k < count && next < list.size(); ++k) {
            // Group records hold coordinates relative to the group, so they are placed first and
            // then moved by the holder's corner. They report the holder's item index, because
            // their own refers to something inside the group.
            LayoutOutputItem out = Place(list[next++], line.vertical, line.punctuationMode);
            out.nItemIndex = g.nItemIndex;
            MoveOutput(out, g.box.X0, g.box.Y0);
            enumerator.AddRecord(out);
        }
    }
    enumerator.AddCharCount(consumed);
    return consumed;
}
