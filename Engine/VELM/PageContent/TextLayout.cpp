// Text layout and drawing of text units: every glyph of a run is measured,
// placed by the run's origin, spacing, kerning, glyph adjustments and the
// two directions, and handed to a glyph painter; the same walk in measuring
// mode records the character edges and boxes that bounds, hit tests and
// selection read.
#include "Engine/VELM/PageContent/TextUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/RWLock.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/FontCache.h"
#include "Engine/VELM/PageContent/GlyphPainter.h"

namespace {

// A character's box reaches this far above and below the baseline, in ems.
constexpr double kBoxAscent = 0.95;
constexpr double kBoxDescent = 0.3;
// A kerning gap wider than this share of the average character extent
// reads as a word space.
constexpr double kSpaceThreshold = 0.35;
// Adjustments and offsets smaller than this (thousandths of an em) are
// noise left by editing tools.
constexpr double kNegligible = 1e-4;

// Gives null for a null unit as well as for one without a context. Callers take that as nothing to
// lay out, and must test it before they reach for the cache's lock.
CXEKFontCache* FontManagerOf(const CXEKTextUnit* unit)
{
    CXEKDocContext* context = unit != nullptr ? unit->GetContext() : nullptr;
    return context != nullptr ? context->GetFontCache() : nullptr;
}

double PointsToUnits(const CXEKTextUnit* unit, double points)
{
    return unit->GetContext() != nullptr ? unit->GetContext()->PointsToUnits(points) : points;
}

// Whether a box mapped to the device misses the clip entirely.
bool OutsideClip(const CDoubleRect& box, const CDoubleRect& clip)
{
    // The comparisons are strict, so a box that only touches the edge of the clip is still drawn.
    return box.left > clip.right || box.right < clip.left || box.top > clip.bottom || box.bottom < clip.top;
}

bool QuarterTurned(int32_t degrees) { return degrees == 90 || degrees == 270; }

// The glyph metrics are asked with the drawing matrix's scale and skew (so
// the font manager measures what is drawn) and corrected back to unit
// space by the inverse scales.
struct MetricsSpace {
    CFloatMatrix matrix;
    double inverseX = 1.0;
    double inverseY = 1.0;

    // Builds the matrix for metric queries from the scale and skew of the drawing matrix and
    // leaves its rotation and offset out. At a scale of 2, a glyph 6 units wide is measured as 12,
    // and an inverseX of 0.5 brings it back to 6.
    void Prepare(const CXEKTextUnit* unit, const CFloatMatrix& drawing)
    {
        double scaleX = 1, rotation = 0, skew = 0, scaleY = 1, e = 0, f = 0;
        // The page is measured through the identity once per run: it needs
        // neither the decomposition nor the composition, which give the
        // identity back.
        const bool identity = drawing.a == 1 && drawing.b == 0 && drawing.c == 0 && drawing.d == 1;
        if (identity) {
            matrix = CFloatMatrix();
        } else {
            CFloatMatrix::Decompose(drawing, scaleX, rotation, skew, scaleY, e, f);
            // A matrix that flattens the page has no scale to correct by:
            // such text is measured as it stands in unit space.
            if (!(std::fabs(scaleX) > kNegligible && std::fabs(scaleY) > kNegligible)) {
                // The test above is negated so that a NaN scale ends up here as well. With both
                // scales at 1, the divisions below cannot meet a zero.
                scaleX = scaleY = 1;
                skew = 0;
            }
            CFloatMatrix::Compose(scaleX, scaleY, skew, 0, 0, 0, matrix);
        }
        // Applied after both branches, so that turned characters keep their turn when the drawing
        // matrix is the identity.
        if (unit->charDirection != 0)
            CFloatMatrix::Concat(unit->charDirectionMatrix, matrix, matrix);
        inverseX = 1.0 / scaleX;
        inverseY = 1.0 / scaleY;
    }
    // Horizontal measures are corrected by the x scale and vertical ones by the y scale, since a
    // drawing matrix may stretch the two differently.
    void Correct(XEKGlyphMetrics& m) const
    {
        m.width *= inverseX;
        m.horiBearingX *= inverseX;
        m.horiAdvance *= inverseX;
        m.vertBearingX *= inverseX;
        m.height *= inverseY;
        m.horiBearingY *= inverseY;
        m.vertBearingY *= inverseY;
        m.vertAdvance *= inverseY;
    }
};

} // namespace

// Walks the runs even when nothing can be painted: without a device, for an invisible unit, or
// with neither stroke nor fill, the walk still gives edges and boxes to runs that lack them. The
// cache's write lock is held for the whole walk because LayoutTextCode takes no lock itself.
void CXEKTextUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam)
{
    CXEKFontCache* cache = FontManagerOf(this);
    if (cache == nullptr)
        return;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    const bool measuring = device == nullptr || invisible || (!stroke && !fill);
    if (!measuring)
        XEKApplyDrawParam(drawParam, device, alpha, matrix);
    // This state is the one handed to the painter by pointer, so it must outlive it.
    // LayoutTextCode fills a separate state of its own for measuring.
    CXEKTextState state;
    state.FromTextUnit(this);
    if (fontResource != nullptr)
        fontResource->Realize(cache, &state.fontInfo);
    // A draw parameter without a fill or stroke color switches that part off. With no draw
    // parameter at all, the unit's own settings stand.
    if (drawParam != nullptr && drawParam->GetFillColor() == nullptr)
        state.fill = false;
    if (drawParam != nullptr && drawParam->GetStrokeColor() == nullptr)
        state.stroke = false;

    std::unique_ptr<CDrawPath> path;
    std::unique_ptr<CXEKGlyphPainter> painter;
    CDoubleRect clip;
    bool haveClip = false;
    if (!measuring) {
        // Stroked text needs outlines, as do devices and sizes that ask for them; other text is
        // drawn as glyph bitmaps.
        if (stroke || XEKWantsGlyphOutlines(device) || XEKTextNeedsOutlines(matrix, GetEmSize())) {
            path.reset(device->CreatePath(nullptr));
            painter = std::make_unique<CXEKGlyphPathPainter>(&state, matrix, device, path.get(), true);
        } else {
            painter = std::make_unique<CXEKGlyphBitmapPainter>(&state, matrix, device);
        }
        haveClip = device->GetClipBounds(&clip);
    }
    const bool vertical = IsVertical();
    for (CXEKTextCode* run = firstTextCode; run != nullptr; run = run->next) {
        // Only a run that has been laid out has a box to compare with the clip. Others must go
        // through the walk even if they turn out to lie outside, as that is what gives them their
        // box.
        if (haveClip && run->IsLaidOut()) {
            CDoubleRect mapped;
            CFloatMatrix::TransformRect(mapped, matrix, CDoubleRect(run->box[0], run->box[1], run->box[2], run->box[3]));
            if (OutsideClip(mapped, clip))
                continue;
        }
        LayoutTextCode(this, painter.get(), run, matrix, measuring, vertical, nullptr, nullptr);
    }
    // The painter was handed the path's raw pointer, so it is destroyed before the path.
    painter.reset();
    path.reset();
}

// Moves a pen (px, py) from the run's origin through its glyphs, placing each one and then
// stepping by its advance. Edges and box are written only while charEdges is null; later walks
// just draw or report origins. In origins go x, y pairs: count comes in as the number of pairs
// that fit and goes out as the number written, so a count of 4 needs room for 8 doubles. A painter
// is required unless measureOnly is set.
void CXEKTextUnit::LayoutTextCode(CXEKTextUnit* unit, CXEKGlyphPainter* painter, CXEKTextCode* run,
                                  const CFloatMatrix& matrix, bool measureOnly, bool vertical, double* origins,
                                  uint32_t* count)
{
    const uint32_t capacity = origins != nullptr && count != nullptr ? *count : 0;
    uint32_t recorded = 0;
    // Cleared ahead of the early returns, so that a caller does not mistake its own capacity for a
    // result.
    if (count != nullptr)
        *count = 0;
    CXEKFontCache* cache = FontManagerOf(unit);
    if (run == nullptr || cache == nullptr || (!measureOnly && painter == nullptr))
        return;

    const int n = run->text.GetLength();
    const bool laidOut = run->charEdges != nullptr;
    double* edges = run->charEdges;
    // At least one slot is allocated, because an empty run still stores its origin in edges[0].
    if (!laidOut) {
        // Zeroed, so that a layout that stops early leaves no stale edges.
        edges = new (std::nothrow) double[size_t(std::max(n, 1))]();
        if (edges == nullptr)
            return;
        // The run takes the array before the walk, so the early exits below cannot leak it. It
        // also means that a run whose walk stops partway counts as laid out from then on.
        run->charEdges = edges;
    }
    if (n == 0) {
        if (!laidOut) {
            edges[0] = run->x;
            run->box[0] = run->box[2] = run->x;
            run->box[1] = run->box[3] = run->y;
        }
        return;
    }

    CXEKTextState state;
    state.FromTextUnit(unit);
    const double em = unit->GetEmSize();
    const int32_t readDirection = unit->readDirection;
    const int32_t charDirection = unit->charDirection;
    const bool turned = QuarterTurned(charDirection);
    // The angle from the characters' direction to the reading direction. Adding 360 keeps it from
    // going negative: reading at 0 with characters at 90 gives 270, not -90.
    const int turn = (readDirection - charDirection + 360) % 360;

    MetricsSpace space;
    // A width table replaces the font's metrics, and in horizontal text so does a fixed distance.
    // Vertical text with a fixed distance but no table still asks the font, because it needs the
    // bearings to place each glyph against the pen.
    bool engine = (vertical || run->charDistance == nullptr) && unit->widthTable == nullptr;
    if (engine)
        space.Prepare(unit, matrix);

    std::vector<XEKPositionEntry>* entries = run->positionEntries;
    size_t current = 0;
    if (entries != nullptr) {
        // Gaps are rebuilt from amount on each walk, before the loop adds them to advances and the
        // end of the layout compares them with the word space threshold.
        for (XEKPositionEntry& entry : *entries)
            entry.gap = unit->ScaleSize(entry.amount);
    }

    double px = run->x, py = run->y;
    // Starts as a single point, which is what the run keeps if the walk ends before its first
    // glyph. The first glyph's box replaces this point instead of being joined to it.
    CDoubleRect box(run->x, run->y, run->x, run->y);
    bool boxed = false;
    // Stands for one unadjusted glyph per character when the run has no glyph table.
    const XEKGlyphRecord plain;
    for (int i = 0; i < n; ++i) {
        int groupSize = 1;
        const XEKGlyphRecord* records = &plain;
        bool nextCovered = false;
        if (run->glyphTable != nullptr) {
            const XEKCharGlyphs& glyphs = run->glyphTable[i];
            if (glyphs.count <= 0) {
                // A group cannot open with a covered character: the run has
                // no glyph to start from.
                if (i == 0)
                    break;
                // A covered character repeats the edge before it. For a ligature over two
                // characters, with counts 1 and 0, edges[1] equals edges[0].
                if (!laidOut)
                    edges[i] = edges[i - 1];
                continue;
            }
            groupSize = glyphs.count;
            records = glyphs.Records();
            // The glyphs of this character also stand for the next one, so neither the fixed
            // distance nor the table width of a single character fits them. Their advance comes
            // from the font, whose metrics space is prepared here if the run had done without it.
            if (i + 1 < n && run->glyphTable[i + 1].count <= 0) {
                nextCovered = true;
                if (!engine) {
                    space.Prepare(unit, matrix);
                    engine = true;
                }
            }
        }
        const int first = i;
        uint32_t character = uint32_t(run->text[uint32_t(i)]);
        if (XEKIsHighSurrogate(character)) {
            if (i + 1 >= n)
                break;
            const uint32_t low = uint32_t(run->text[uint32_t(i + 1)]);
            // A surrogate pair is one character over two indexes. With D83D DE00 at 0 and 1,
            // character becomes 1F600, i moves on to 1 and first stays 0, so that both slots get
            // the same edge below. A high half followed by anything else is laid out by its own
            // value.
            if (XEKIsLowSurrogate(low)) {
                character = XEKCombineSurrogates(character, low);
                ++i;
            }
        }
        if (engine && unit->fontResource != nullptr)
            unit->fontResource->Realize(cache, &state.fontInfo);

        for (int k = 0; k < groupSize; ++k) {
            const XEKGlyphRecord& record = records[k];
            XEKGlyphMetrics m;
            double g = 0, v = 0;
            if (engine) {
                // Glyphs upright along their own reading direction need
                // nothing but their advance, which the font's metrics table
                // answers without loading the glyph.
                int measured = EngineResult::kOk;
                // A glyph index of 0 means that the record names no glyph, and the character code
                // is looked up instead.
                if (turn == 0)
                    measured = record.glyphIndex != 0
                                   ? cache->GlyphAdvanceByIndex(state.fontInfo, uint32_t(record.glyphIndex),
                                                                space.matrix, false, &m)
                                   : cache->CharAdvanceFast(state.fontInfo, int(character), space.matrix, false, &m);
                else
                    measured = record.glyphIndex != 0 ? cache->GlyphMetricsByIndex(
                                                            state.fontInfo, uint32_t(record.glyphIndex), space.matrix, &m)
                                                      : cache->CharMetrics(state.fontInfo, int(character),
                                                                           space.matrix, vertical, &m);
                // A failed query leaves zero bearings and a zero font advance, and the walk goes
                // on with the next glyph.
                if (measured != EngineResult::kOk)
                    m = XEKGlyphMetrics();
                space.Correct(m);
                // Some fonts carry vertical metrics whose advances are all
                // zero (WenQuanYi Zen Hei among them): a column set with them
                // would pile every glyph on the first. Such glyphs advance
                // by the em, as ideographs do.
                if (vertical && measured == EngineResult::kOk && !(m.vertAdvance > 0))
                    m.vertAdvance = em;
                g = m.horiAdvance;
                v = m.vertAdvance;
            }
            // The advance is taken from the fixed distance if there is one, then from the width
            // table, then from the font. A glyph that covers the next character passes over the
            // first two.
            if (run->charDistance == nullptr || nextCovered) {
                if (unit->widthTable != nullptr && !nextCovered) {
                    if (!vertical) {
                        g = PointsToUnits(unit, unit->widthTable->GetWidth(character, unit->size));
                    } else {
                        double advance = 0, originX = 0, originY = 0;
                        unit->widthTable->GetVMetrics(character, unit->size, &advance, &originX, &originY);
                        // The table gives a single advance, used for both axes, and an origin
                        // whose negated offsets serve as bearings. The two bearings it has no
                        // value for are set to 0, so that nothing measured earlier mixes in.
                        m.horiAdvance = m.vertAdvance = PointsToUnits(unit, advance);
                        m.vertBearingX = PointsToUnits(unit, -originX);
                        m.horiBearingY = PointsToUnits(unit, -originY);
                        m.horiBearingX = m.vertBearingY = 0;
                        g = m.horiAdvance;
                        v = m.vertAdvance;
                    }
                }
            } else {
                g = v = *run->charDistance;
            }
            // A fixed distance already includes all spacing, so character space, gaps and word
            // space are added only without one. The glyph's advanceAdjust further down applies in
            // both cases.
            if (run->charDistance == nullptr) {
                g += run->charSpace;
                v += run->charSpace;
                if (entries != nullptr && current < entries->size()) {
                    // charIndex names the character that follows the gap, so the gap widens the
                    // advance before it: an entry with index 3 is added at i = 2. As i already
                    // points at the low half of a surrogate pair, the gap comes after the whole
                    // pair. The test on k adds it once per glyph group.
                    if (k == 0 && i + 1 == (*entries)[current].charIndex) {
                        g += (*entries)[current].gap;
                        v += (*entries)[current].gap;
                    }
                    // Passes the entry just used and any that fell on a covered character or
                    // inside a pair; one left behind would block all that follow. This relies on
                    // entries sorted by rising charIndex, and of several with the same index only
                    // the first counts.
                    while (current < entries->size() && i + 1 >= (*entries)[current].charIndex)
                        ++current;
                }
                if (character == 0x20) {
                    g += run->wordSpace;
                    v += run->wordSpace;
                }
            }
            if (std::fabs(record.advanceAdjust) >= kNegligible) {
                const double adjust = unit->ScaleSize(record.advanceAdjust);
                g += adjust;
                v += adjust;
            }

            double h = 0, w = 0;
            // h and w lead from the glyph's origin to the pen in the characters' own axes. Upright
            // characters read downward have turn 90: with vertBearingY 1 and horiBearingY 8, w is
            // -9 and the baseline lands 9 below the pen. Read leftward they have turn 180, and the
            // glyph steps back by its advance: with px 100 and g 6 it starts at 94.
            if (turn == 270) {
                w = v - m.vertBearingY - m.horiBearingY;
                h = m.horiBearingX - m.vertBearingX;
            } else if (turn == 180) {
                h = g;
            } else if (turn == 90) {
                w = -m.vertBearingY - m.horiBearingY;
                h = m.horiBearingX - m.vertBearingX;
            }
            double gx = px - h, gy = py - w;
            // The shift turns with the characters: (-h, -w) for upright ones becomes (w, -h) at 90
            // degrees, and so on around the circle.
            if (charDirection == 90) {
                gx = px + w;
                gy = py - h;
            } else if (charDirection == 180) {
                gx = px + h;
                gy = py + w;
            } else if (charDirection == 270) {
                gx = px - w;
                gy = py + h;
            }
            const double ox = std::fabs(record.offsetX) >= kNegligible ? unit->ScaleSize(record.offsetX) : 0.0;
            // Negated because y grows downward here, so a positive offsetY lifts the glyph.
            const double oy = std::fabs(record.offsetY) >= kNegligible ? -unit->ScaleSize(record.offsetY) : 0.0;
            // Offsets turn with the reading direction, unlike the shift above, which follows the
            // direction of the characters.
            if (readDirection == 90) {
                gx -= oy;
                gy += ox;
            } else if (readDirection == 180) {
                gx -= ox;
                gy -= oy;
            } else if (readDirection == 270) {
                gx += oy;
                gy -= ox;
            } else {
                gx += ox;
                gy += oy;
            }

            if (!measureOnly)
                painter->DrawGlyph(gx, gy, int(character), record, vertical);
            // Origins beyond the capacity are dropped, but the walk goes on for drawing and
            // layout.
            if (recorded < capacity) {
                origins[2 * size_t(recorded)] = gx;
                origins[2 * size_t(recorded) + 1] = gy;
                ++recorded;
            }

            if (k == 0 && !laidOut) {
                // Only the first glyph of a group sets the edge and joins the box. With an em of
                // 10, an upright glyph's box reaches 9.5 above and 3 below the baseline. Along the
                // line it spans the full advance, with spacing and gaps, not just the ink.
                const double e = em * kBoxAscent, d = em * kBoxDescent;
                CDoubleRect glyphBox(gx, gy - e, gx + g, gy + d);
                if (charDirection == 90)
                    glyphBox = CDoubleRect(gx - d, gy, gx + e, gy + g);
                else if (charDirection == 180)
                    glyphBox = CDoubleRect(gx - g, gy - d, gx, gy + e);
                else if (charDirection == 270)
                    // Turned a quarter to the left, the glyph advances upward
                    // from its origin: its box reaches up by the advance, not
                    // down, or the edges of a run read upward would trail
                    // their characters by one.
                    glyphBox = CDoubleRect(gx - e, gy - g, gx + d, gy);
                // The edge is the side of the box where the reader leaves the character: an x
                // value for text read left or right, a y value for text read up or down.
                const double edge = readDirection == 90    ? glyphBox.bottom
                                    : readDirection == 180 ? glyphBox.left
                                    : readDirection == 270 ? glyphBox.top
                                                           : glyphBox.right;
                edges[i] = edge;
                edges[first] = edge;
                if (!boxed) {
                    box = glyphBox;
                    boxed = true;
                } else {
                    box.left = std::min(box.left, glyphBox.left);
                    box.top = std::min(box.top, glyphBox.top);
                    box.right = std::max(box.right, glyphBox.right);
                    box.bottom = std::max(box.bottom, glyphBox.bottom);
                }
            }

            // The pen moves along the reading direction. Characters turned by a quarter lie
            // sideways in it, so the advances change places: read rightward they step by v, read
            // downward by g.
            if (readDirection == 90)
                py += turned ? g : v;
            else if (readDirection == 180)
                px -= turned ? v : g;
            else if (readDirection == 270)
                py -= turned ? g : v;
            else
                px += turned ? v : g;
        }
    }

    if (!laidOut) {
        // A negative advance can swap the sides of a glyph's box, so they are put in order before
        // the box is stored and measured.
        box.Normalize();
        run->box[0] = box.left;
        run->box[1] = box.top;
        run->box[2] = box.right;
        run->box[3] = box.bottom;
        if (entries != nullptr) {
            // The average extent is taken along the reading direction. Ten characters over 50
            // units average 5, so a gap counts as a word space above 1.75.
            const double extent = QuarterTurned(readDirection) ? box.Height() : box.Width();
            const double threshold = kSpaceThreshold * extent / n;
            for (XEKPositionEntry& entry : *entries)
                entry.isSpace = entry.gap > threshold;
        }
    }
    if (count != nullptr)
        *count = recorded;
}

// Measures one run afresh in unit space, through the identity matrix. The old layout must be
// dropped first, since LayoutTextCode leaves existing edges and box as they are.
void CXEKTextUnit::RelayoutTextCode(CXEKTextUnit* unit, CXEKTextCode* run)
{
    CXEKFontCache* cache = FontManagerOf(unit);
    if (cache == nullptr || run == nullptr)
        return;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    run->DropLayout();
    LayoutTextCode(unit, nullptr, run, CFloatMatrix(), true, unit->IsVertical(), nullptr, nullptr);
}

// Calls LayoutTextCode directly instead of RelayoutTextCode, so that the cache's lock is taken
// once for all runs. A null unit has no cache and returns at once.
void CXEKTextUnit::RelayoutAll(CXEKTextUnit* unit)
{
    CXEKFontCache* cache = FontManagerOf(unit);
    if (cache == nullptr)
        return;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    const bool vertical = unit->IsVertical();
    for (CXEKTextCode* run = unit->firstTextCode; run != nullptr; run = run->next) {
        run->DropLayout();
        LayoutTextCode(unit, nullptr, run, CFloatMatrix(), true, vertical, nullptr, nullptr);
    }
}

// Collects the outlines of all runs in the caller's path, with no device involved. A null argument
// or a unit without runs fails, while a missing font cache returns kOk and leaves the path as it
// was, since Reset comes later. Visibility, fill and stroke settings are not consulted here, and
// runs without a layout receive one along the way.
int CXEKTextUnit::DrawRuns(CXEKTextUnit* unit, IDrawPath* path, const CFloatMatrix& matrix)
{
    if (path == nullptr || unit == nullptr || unit->firstTextCode == nullptr)
        return EngineResult::kFailed;
    CXEKFontCache* cache = FontManagerOf(unit);
    if (cache == nullptr)
        return EngineResult::kOk;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    CXEKTextState state;
    state.FromTextUnit(unit);
    if (unit->fontResource != nullptr)
        unit->fontResource->Realize(cache, &state.fontInfo);
    CXEKGlyphPathPainter painter(&state, matrix, nullptr, path, false);
    path->Reset();
    const bool vertical = unit->IsVertical();
    for (CXEKTextCode* run = unit->firstTextCode; run != nullptr; run = run->next) {
        // Every run is bracketed by its own BeginFigure and Close, even one that yields no glyphs.
        path->BeginFigure();
        LayoutTextCode(unit, &painter, run, matrix, false, vertical, nullptr, nullptr);
        path->Close();
    }
    return EngineResult::kOk;
}
