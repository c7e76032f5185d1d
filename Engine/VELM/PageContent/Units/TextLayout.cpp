// Text layout and drawing of text units: every glyph of a run is measured,
// placed by the run's origin, spacing, kerning, glyph adjustments and the
// two directions, and handed to a glyph painter; the same walk in measuring
// mode records the character edges and boxes that bounds, hit tests and
// selection read.
#include "Engine/VELM/PageContent/Units/TextUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/RWLock.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"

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
                scaleX = scaleY = 1;
                skew = 0;
            }
            CFloatMatrix::Compose(scaleX, scaleY, skew, 0, 0, 0, matrix);
        }
        if (unit->charDirection != 0)
            CFloatMatrix::Concat(unit->charDirectionMatrix, matrix, matrix);
        inverseX = 1.0 / scaleX;
        inverseY = 1.0 / scaleY;
    }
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

// The advance of one glyph along x (g) and along y (v), with the metrics
// that place it.
struct GlyphStep {
    XEKGlyphMetrics m;
    double g = 0;
    double v = 0;
};

// The walk over one run's glyphs: what stays the same for all of them, and
// the steps that measure, space, place and advance each glyph.
class RunWalk {
public:
    RunWalk(CXEKTextUnit* unit, CXEKTextCode* run, CXEKFontCache* cache, const CFloatMatrix& matrix, bool vertical)
        : m_unit(unit), m_run(run), m_cache(cache), m_matrix(matrix), m_em(unit->GetEmSize()),
          m_readDirection(unit->readDirection), m_charDirection(unit->charDirection),
          m_turned(QuarterTurned(unit->charDirection)),
          m_turn((unit->readDirection - unit->charDirection + 360) % 360), m_vertical(vertical),
          m_engine((vertical || run->charDistance == nullptr) && unit->widthTable == nullptr),
          m_entries(run->positionEntries)
    {
        m_state.FromTextUnit(unit);
        if (m_engine)
            m_space.Prepare(unit, matrix);
        if (m_entries != nullptr) {
            for (XEKPositionEntry& entry : *m_entries)
                entry.gap = unit->ScaleSize(entry.amount);
        }
    }

    // A character whose group covers the next one is measured by the font
    // even where the run gives widths or distances.
    void NeedMetrics()
    {
        if (!m_engine) {
            m_space.Prepare(m_unit, m_matrix);
            m_engine = true;
        }
    }

    void RealizeFont()
    {
        if (m_engine && m_unit->fontResource != nullptr)
            m_unit->fontResource->Realize(m_cache, &m_state.fontInfo);
    }

    // The glyph's own advances: from the font, the unit's width table or
    // the run's fixed character distance.
    void Measure(const XEKGlyphRecord& record, uint32_t character, bool nextCovered, GlyphStep& step)
    {
        if (m_engine)
            MeasureByFont(record, character, step);
        if (m_run->charDistance == nullptr || nextCovered) {
            if (m_unit->widthTable != nullptr && !nextCovered)
                MeasureByWidthTable(character, step);
        } else {
            step.g = step.v = *m_run->charDistance;
        }
    }

    // The run's character and word spacing, its kerning gaps and the
    // glyph's own advance adjustment.
    void Space(const XEKGlyphRecord& record, uint32_t character, int i, int k, GlyphStep& step)
    {
        if (m_run->charDistance == nullptr) {
            step.g += m_run->charSpace;
            step.v += m_run->charSpace;
            if (m_entries != nullptr && m_current < m_entries->size()) {
                if (k == 0 && i + 1 == (*m_entries)[m_current].charIndex) {
                    step.g += (*m_entries)[m_current].gap;
                    step.v += (*m_entries)[m_current].gap;
                }
                while (m_current < m_entries->size() && i + 1 >= (*m_entries)[m_current].charIndex)
                    ++m_current;
            }
            if (character == 0x20) {
                step.g += m_run->wordSpace;
                step.v += m_run->wordSpace;
            }
        }
        if (std::fabs(record.advanceAdjust) >= kNegligible) {
            const double adjust = m_unit->ScaleSize(record.advanceAdjust);
            step.g += adjust;
            step.v += adjust;
        }
    }

    // The glyph's origin with the pen at px, py: turned by the two
    // directions and moved by the glyph's own offsets.
    void Origin(double px, double py, const XEKGlyphRecord& record, const GlyphStep& step, double& gx,
                double& gy) const
    {
        const XEKGlyphMetrics& m = step.m;
        double h = 0, w = 0;
        if (m_turn == 270) {
            w = step.v - m.vertBearingY - m.horiBearingY;
            h = m.horiBearingX - m.vertBearingX;
        } else if (m_turn == 180) {
            h = step.g;
        } else if (m_turn == 90) {
            w = -m.vertBearingY - m.horiBearingY;
            h = m.horiBearingX - m.vertBearingX;
        }
        gx = px - h;
        gy = py - w;
        if (m_charDirection == 90) {
            gx = px + w;
            gy = py - h;
        } else if (m_charDirection == 180) {
            gx = px + h;
            gy = py + w;
        } else if (m_charDirection == 270) {
            gx = px - w;
            gy = py + h;
        }
        const double ox = std::fabs(record.offsetX) >= kNegligible ? m_unit->ScaleSize(record.offsetX) : 0.0;
        const double oy = std::fabs(record.offsetY) >= kNegligible ? -m_unit->ScaleSize(record.offsetY) : 0.0;
        if (m_readDirection == 90) {
            gx -= oy;
            gy += ox;
        } else if (m_readDirection == 180) {
            gx -= ox;
            gy -= oy;
        } else if (m_readDirection == 270) {
            gx += oy;
            gy -= ox;
        } else {
            gx += ox;
            gy += oy;
        }
    }

    // The character's box: the em's ascent and descent across, the advance
    // along, turned with the characters.
    CDoubleRect GlyphBox(double gx, double gy, double g) const
    {
        const double e = m_em * kBoxAscent, d = m_em * kBoxDescent;
        if (m_charDirection == 90)
            return CDoubleRect(gx - d, gy, gx + e, gy + g);
        if (m_charDirection == 180)
            return CDoubleRect(gx - g, gy - d, gx, gy + e);
        if (m_charDirection == 270)
            // Turned a quarter to the left, the glyph advances upward from
            // its origin: its box reaches up by the advance, not down, or
            // the edges of a run read upward would trail their characters
            // by one.
            return CDoubleRect(gx - e, gy - g, gx + d, gy);
        return CDoubleRect(gx, gy - e, gx + g, gy + d);
    }

    void Advance(const GlyphStep& step, double& px, double& py) const
    {
        if (m_readDirection == 90)
            py += m_turned ? step.g : step.v;
        else if (m_readDirection == 180)
            px -= m_turned ? step.v : step.g;
        else if (m_readDirection == 270)
            py -= m_turned ? step.g : step.v;
        else
            px += m_turned ? step.v : step.g;
    }

private:
    void MeasureByFont(const XEKGlyphRecord& record, uint32_t character, GlyphStep& step)
    {
        XEKGlyphMetrics& m = step.m;
        // Glyphs upright along their own reading direction need nothing but
        // their advance, which the font's metrics table answers without
        // loading the glyph.
        int measured = EngineResult::kOk;
        if (m_turn == 0)
            measured = record.glyphIndex != 0
                           ? m_cache->GlyphAdvanceByIndex(m_state.fontInfo, uint32_t(record.glyphIndex),
                                                          m_space.matrix, false, &m)
                           : m_cache->CharAdvanceFast(m_state.fontInfo, int(character), m_space.matrix, false, &m);
        else
            measured = record.glyphIndex != 0
                           ? m_cache->GlyphMetricsByIndex(m_state.fontInfo, uint32_t(record.glyphIndex),
                                                          m_space.matrix, &m)
                           : m_cache->CharMetrics(m_state.fontInfo, int(character), m_space.matrix, m_vertical, &m);
        if (measured != EngineResult::kOk)
            m = XEKGlyphMetrics();
        m_space.Correct(m);
        // Some fonts carry vertical metrics whose advances are all zero
        // (WenQuanYi Zen Hei among them): a column set with them would pile
        // every glyph on the first. Such glyphs advance by the em, as
        // ideographs do.
        if (m_vertical && measured == EngineResult::kOk && !(m.vertAdvance > 0))
            m.vertAdvance = m_em;
        step.g = m.horiAdvance;
        step.v = m.vertAdvance;
    }

    void MeasureByWidthTable(uint32_t character, GlyphStep& step) const
    {
        if (!m_vertical) {
            step.g = PointsToUnits(m_unit, m_unit->widthTable->GetWidth(character, m_unit->size));
            return;
        }
        XEKGlyphMetrics& m = step.m;
        double advance = 0, originX = 0, originY = 0;
        m_unit->widthTable->GetVMetrics(character, m_unit->size, &advance, &originX, &originY);
        m.horiAdvance = m.vertAdvance = PointsToUnits(m_unit, advance);
        m.vertBearingX = PointsToUnits(m_unit, -originX);
        m.horiBearingY = PointsToUnits(m_unit, -originY);
        m.horiBearingX = m.vertBearingY = 0;
        step.g = m.horiAdvance;
        step.v = m.vertAdvance;
    }

    CXEKTextUnit* m_unit;
    CXEKTextCode* m_run;
    CXEKFontCache* m_cache;
    const CFloatMatrix& m_matrix;
    CXEKTextState m_state;
    MetricsSpace m_space;
    const double m_em;
    const int32_t m_readDirection;
    const int32_t m_charDirection;
    const bool m_turned;
    const int m_turn;
    const bool m_vertical;
    bool m_engine;
    std::vector<XEKPositionEntry>* m_entries;
    size_t m_current = 0;
};

// A laid-out run's box and, from the run's extent, which kerning gaps read
// as word spaces.
void FinishRunBox(const CXEKTextUnit* unit, CXEKTextCode* run, CDoubleRect box, int n)
{
    box.Normalize();
    run->box[0] = box.left;
    run->box[1] = box.top;
    run->box[2] = box.right;
    run->box[3] = box.bottom;
    if (run->positionEntries != nullptr) {
        const double extent = QuarterTurned(unit->readDirection) ? box.Height() : box.Width();
        const double threshold = kSpaceThreshold * extent / n;
        for (XEKPositionEntry& entry : *run->positionEntries)
            entry.isSpace = entry.gap > threshold;
    }
}

} // namespace

void CXEKTextUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam)
{
    CXEKFontCache* cache = FontManagerOf(this);
    if (cache == nullptr)
        return;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    const bool measuring = device == nullptr || invisible || (!stroke && !fill);
    if (!measuring)
        XEKApplyDrawParam(drawParam, device, alpha, matrix);
    CXEKTextState state;
    state.FromTextUnit(this);
    if (fontResource != nullptr)
        fontResource->Realize(cache, &state.fontInfo);
    if (drawParam != nullptr && drawParam->GetFillColor() == nullptr)
        state.fill = false;
    if (drawParam != nullptr && drawParam->GetStrokeColor() == nullptr)
        state.stroke = false;

    std::unique_ptr<CDrawPath> path;
    std::unique_ptr<CXEKGlyphPainter> painter;
    CDoubleRect clip;
    bool haveClip = false;
    if (!measuring) {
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
        if (haveClip && run->IsLaidOut()) {
            CDoubleRect mapped;
            CFloatMatrix::TransformRect(mapped, matrix, CDoubleRect(run->box[0], run->box[1], run->box[2], run->box[3]));
            if (OutsideClip(mapped, clip))
                continue;
        }
        LayoutTextCode(this, painter.get(), run, matrix, measuring, vertical, nullptr, nullptr);
    }
    painter.reset();
    path.reset();
}

void CXEKTextUnit::LayoutTextCode(CXEKTextUnit* unit, CXEKGlyphPainter* painter, CXEKTextCode* run,
                                  const CFloatMatrix& matrix, bool measureOnly, bool vertical, double* origins,
                                  uint32_t* count)
{
    const uint32_t capacity = origins != nullptr && count != nullptr ? *count : 0;
    uint32_t recorded = 0;
    if (count != nullptr)
        *count = 0;
    CXEKFontCache* cache = FontManagerOf(unit);
    if (run == nullptr || cache == nullptr || (!measureOnly && painter == nullptr))
        return;

    const int n = run->text.GetLength();
    const bool laidOut = run->charEdges != nullptr;
    double* edges = run->charEdges;
    if (!laidOut) {
        // Zeroed, so that a layout that stops early leaves no stale edges.
        edges = new (std::nothrow) double[size_t(std::max(n, 1))]();
        if (edges == nullptr)
            return;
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

    RunWalk walk(unit, run, cache, matrix, vertical);
    double px = run->x, py = run->y;
    CDoubleRect box(run->x, run->y, run->x, run->y);
    bool boxed = false;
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
                if (!laidOut)
                    edges[i] = edges[i - 1];
                continue;
            }
            groupSize = glyphs.count;
            records = glyphs.Records();
            if (i + 1 < n && run->glyphTable[i + 1].count <= 0) {
                nextCovered = true;
                walk.NeedMetrics();
            }
        }
        const int first = i;
        uint32_t character = uint32_t(run->text[uint32_t(i)]);
        if (XEKIsHighSurrogate(character)) {
            if (i + 1 >= n)
                break;
            const uint32_t low = uint32_t(run->text[uint32_t(i + 1)]);
            if (XEKIsLowSurrogate(low)) {
                character = XEKCombineSurrogates(character, low);
                ++i;
            }
        }
        walk.RealizeFont();

        for (int k = 0; k < groupSize; ++k) {
            const XEKGlyphRecord& record = records[k];
            GlyphStep step;
            walk.Measure(record, character, nextCovered, step);
            walk.Space(record, character, i, k, step);
            double gx = 0, gy = 0;
            walk.Origin(px, py, record, step, gx, gy);

            if (!measureOnly)
                painter->DrawGlyph(gx, gy, int(character), record, vertical);
            if (recorded < capacity) {
                origins[2 * size_t(recorded)] = gx;
                origins[2 * size_t(recorded) + 1] = gy;
                ++recorded;
            }

            if (k == 0 && !laidOut) {
                const CDoubleRect glyphBox = walk.GlyphBox(gx, gy, step.g);
                const int32_t readDirection = unit->readDirection;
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
            walk.Advance(step, px, py);
        }
    }

    if (!laidOut)
        FinishRunBox(unit, run, box, n);
    if (count != nullptr)
        *count = recorded;
}

void CXEKTextUnit::RelayoutTextCode(CXEKTextUnit* unit, CXEKTextCode* run)
{
    CXEKFontCache* cache = FontManagerOf(unit);
    if (cache == nullptr || run == nullptr)
        return;
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    run->DropLayout();
    LayoutTextCode(unit, nullptr, run, CFloatMatrix(), true, unit->IsVertical(), nullptr, nullptr);
}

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
        path->BeginFigure();
        LayoutTextCode(unit, &painter, run, matrix, false, vertical, nullptr, nullptr);
        path->Close();
    }
    return EngineResult::kOk;
}
