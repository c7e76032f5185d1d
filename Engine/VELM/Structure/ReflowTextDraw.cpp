// Drawing laid-out reflow lines: the items are walked alongside the glyphs,
// each text run choosing its font and colours the way the style table asks
// before its glyphs go to a glyph painter, each image drawing the page
// object it stands for into the box the layout gave it.
#include <algorithm>
#include <cmath>
#include <utility>
#include <memory>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/DrawParams.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/GlyphPainter.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace {

// Without a style table every override is on.
constexpr int kAllFlags = -1;
// The run's draw parameter and opacity colour it instead of its style.
constexpr int kRunColoursFlag = 16;

int32_t ReflowTextDrawItemLength(const CXEKHtmlItem* item) { return item != nullptr ? std::max(item->GetLength(), 0) : 0; }

// The line ends (glyph indexes one past the last) of the drawn lines that
// carry a trailing glyph, in order.
struct TrailingEnd {
    int64_t end = 0;
    const XEKLayoutGlyph* glyph = nullptr;
};

// One drawing call's painter, its text state and the glyph turn it is set
// to.
class CReflowGlyphDrawer {
public:
    CReflowGlyphDrawer(CXEKDocContext* context, IDrawDevice* device, const CFloatMatrix& layoutMatrix, bool vertical)
        : m_layoutMatrix(layoutMatrix), m_vertical(vertical)
    {
        m_state.context = context;
        if (XEKWantsGlyphOutlines(device)) {
            m_path.reset(device->CreatePath(nullptr));
            m_painter = std::make_unique<CXEKGlyphPathPainter>(&m_state, CFloatMatrix(), device, m_path.get(), true);
        } else {
            m_painter = std::make_unique<CXEKGlyphBitmapPainter>(&m_state, CFloatMatrix(), device);
        }
    }
    ~CReflowGlyphDrawer()
    {
        m_painter.reset();
        m_path.reset();
    }
    CReflowGlyphDrawer(const CReflowGlyphDrawer&) = delete;
    CReflowGlyphDrawer& operator=(const CReflowGlyphDrawer&) = delete;

    void SetFont(const XEKFontRequest& font) { m_state.fontInfo = font; }

    void Draw(const XEKLayoutGlyph& glyph, double dx, double dy)
    {
        if (glyph.glyphRotation != m_state.charDirection || glyph.scale != m_state.hScale) {
            CFloatMatrix::FromRotation(glyph.glyphRotation, m_turn);
            m_state.charDirection = glyph.glyphRotation;
            m_state.charDirectionMatrix = &m_turn;
            m_state.hScale = glyph.scale;
            m_painter->UpdateMatrix();
        }
        // The pen position goes to the page through the layout matrix; the
        // glyph itself is turned only by its own rotation, so an upright
        // ideograph in a vertical line stays upright.
        CDoubleVector origin{glyph.originX + dx, glyph.originY + dy};
        CFloatMatrix::TransformPoint(m_layoutMatrix, origin);
        XEKGlyphRecord record;
        record.glyphIndex = glyph.glyphIndex;
        const bool verticalForm = m_vertical && glyph.glyphRotation == 0;
        // A glyph the font cannot give is left out; the rest of the line is
        // still drawn.
        m_painter->DrawGlyph(origin.x, origin.y, glyph.charCode, record, verticalForm);
    }

private:
    CXEKTextState m_state;
    CFloatMatrix m_turn;
    CFloatMatrix m_layoutMatrix;
    bool m_vertical;
    std::unique_ptr<CDrawPath> m_path;
    std::unique_ptr<CXEKGlyphPainter> m_painter;
};

void ApplyStyleColours(IDrawDevice* device, const CXEKPieceStyle* style)
{
    const uint32_t word = style != nullptr ? style->GetTextColor() : kXEKStyleDefaultColor;
    CColorValue fill;
    fill.SetARGB(int(word >> 24) & 0xFF, int(word >> 16) & 0xFF, int(word >> 8) & 0xFF, int(word) & 0xFF);
    CColorValue black;
    black.SetARGB(255, 0, 0, 0);
    ApplyDrawParams(device->GetBrush(), device->GetPen(), &fill, &black, 1.0f, 1.0, 0.0, 0, nullptr, 0, 0.0);
}

// The quarter turn a layout matrix gives (0, 90, 180 or 270 degrees),
// read from where it sends the x axis.
int QuarterTurnOf(const CFloatMatrix& m)
{
    if (std::fabs(m.a) >= std::fabs(m.b))
        return m.a >= 0 ? 0 : 180;
    return m.b > 0 ? 90 : 270;
}

// Where an image glyph's picture lands: its box (plus the offsets) turned
// by the box's own rotation into the corner the picture's top-left takes
// and the picture's upright size, then carried to the page by the layout
// matrix, whose own quarter turn adds to the picture's.
CXEKHtmlImage::Destination ImageDestination(const XEKLayoutGlyph& glyph, double dx, double dy,
                                            const CFloatMatrix& matrix)
{
    const double x0 = glyph.x0 + dx;
    const double y0 = glyph.y0 + dy;
    const double x1 = glyph.x1 + dx;
    const double y1 = glyph.y1 + dy;
    double across = std::fabs(x1 - x0);
    double down = std::fabs(y1 - y0);
    CDoubleVector corner{x0, y0};
    switch (glyph.boxRotation) {
    case 90:
        corner = {x1, y0};
        std::swap(across, down);
        break;
    case 180:
        corner = {x1, y1};
        break;
    case 270:
        corner = {x0, y1};
        std::swap(across, down);
        break;
    default:
        break;
    }
    CFloatMatrix::TransformPoint(matrix, corner);
    CXEKHtmlImage::Destination out;
    out.x = corner.x;
    out.y = corner.y;
    out.width = across * std::hypot(double(matrix.a), double(matrix.b));
    out.height = down * std::hypot(double(matrix.c), double(matrix.d));
    out.rotation = (std::max(glyph.boxRotation, 0) + QuarterTurnOf(matrix)) % 360;
    return out;
}

} // namespace

int CXEKTextLayout::Draw(CXEKPageHolder* pages, IDrawDevice* device, int32_t first, int32_t last, int32_t base,
                         double dx, double dy)
{
    if (device == nullptr || !m_fontEngine)
        return kBadArgument;
    if (m_lines.empty() || first < 0 || static_cast<size_t>(first) >= m_lines.size() || m_glyphs.empty() ||
        m_items == nullptr)
        return kOk;
    last = static_cast<int32_t>(std::min<int64_t>(last, static_cast<int64_t>(m_lines.size()) - 1));
    if (first > last)
        return kOk;
    CXEKFontCache* fontManager = GetContext() != nullptr ? GetContext()->GetFontCache() : nullptr;
    if (fontManager == nullptr)
        return kOk;

    const int64_t startGlyph = m_lines[static_cast<size_t>(first)].firstGlyph;
    const XEKLayoutLine& lastLine = m_lines[static_cast<size_t>(last)];
    const int64_t endGlyph =
        std::min<int64_t>(int64_t(lastLine.firstGlyph) + lastLine.glyphCount, static_cast<int64_t>(m_glyphs.size()));
    std::vector<TrailingEnd> trailing;
    for (int32_t i = first; i <= last; ++i) {
        const XEKLayoutLine& line = m_lines[static_cast<size_t>(i)];
        if (line.trailing.charCode != 0)
            trailing.push_back({int64_t(line.firstGlyph) + line.glyphCount, &line.trailing});
    }
    size_t nextTrailing = 0;

    // The runs resolve their resources through the pages the caller holds.
    m_source.Reset(pages, m_items, 0);
    CXEKStyleTable* table = m_source.GetStyleTable();
    CReflowGlyphDrawer drawer(GetContext(), device, m_matrix, m_writingMode == 1);

    // One text run's glyphs from..to-1 in the run's font and colours.
    auto drawRun = [&](const CXEKHtmlText* text, int64_t from, int64_t to) {
        CRWLockGuard hold(fontManager->GetLock(), CRWLockGuard::kWrite);
        const CXEKPieceStyle* style = m_source.EffectiveStyle(text->style);
        int flags = table != nullptr ? table->GetFlags() : kAllFlags;
        CXEKFont* resource = nullptr;
        CXEKDrawParam* drawParam = nullptr;
        if (flags != 0 && ResolveTextResources(text, pages, &resource, &drawParam) == 0)
            flags = 0;
        XEKLayoutFont font;
        XEKResolveTextRunFont(&m_source, *text, style, font);
        const bool selected = font.source == kFontByHandle
                                  ? m_fontEngine->SelectFont(font.resource)
                                  : m_fontEngine->SelectFontByName(font.name, font.slant, font.weight);
        if (!selected)
            return;
        m_fontEngine->SetFontSize(font.size);
        drawer.SetFont(m_fontEngine->GetFontInfo());
        if ((flags & kRunColoursFlag) != 0)
            XEKApplyDrawParam(drawParam, device, text->alpha, CFloatMatrix());
        else
            ApplyStyleColours(device, style);

        for (int64_t g = from; g < to; ++g) {
            const XEKLayoutGlyph& glyph = m_glyphs[static_cast<size_t>(g)];
            if (glyph.visible != 0)
                drawer.Draw(glyph, dx, dy);
            while (nextTrailing < trailing.size() && trailing[nextTrailing].end <= g + 1) {
                if (trailing[nextTrailing].end == g + 1)
                    drawer.Draw(*trailing[nextTrailing].glyph, dx, dy);
                ++nextTrailing;
            }
        }
    };

    // Every item moves the walk by its own length, whether it draws or not,
    // so the glyphs after a ruby group or a group of runs stay with their
    // own items.
    int64_t itemStart = -int64_t(base);
    XEKHtmlItemList leaves;
    for (CXEKHtmlItem* item : *m_items) {
        if (itemStart >= endGlyph)
            break;
        const int64_t itemEnd = itemStart + ReflowTextDrawItemLength(item);
        if (itemEnd <= startGlyph) {
            itemStart = itemEnd;
            continue;
        }
        const int64_t from = std::max(itemStart, startGlyph);
        const int64_t to = std::min(itemEnd, endGlyph);
        const int kind = item->GetKind();
        if (kind == kXEKItemText) {
            drawRun(static_cast<const CXEKHtmlText*>(item), from, to);
        } else if (kind == kXEKItemImage) {
            // An image is one glyph: its box, laid out in the flow, is
            // where the page object it stands for is drawn.
            const XEKLayoutGlyph& glyph = m_glyphs[static_cast<size_t>(from)];
            if (glyph.visible != 0) {
                const CXEKHtmlImage::Destination at = ImageDestination(glyph, dx, dy, m_matrix);
                CXEKHtmlImage::DrawImage(*static_cast<const CXEKHtmlImage*>(item), pages, device, at);
            }
        } else if (kind == kXEKItemRuby) {
            // The layout gives a ruby group's base characters first, then
            // its annotation's: the runs of both lists in order.
            leaves.clear();
            item->CollectLeaves(leaves);
            int64_t leafStart = itemStart;
            for (const CXEKHtmlItem* leaf : leaves) {
                const int64_t leafEnd = leafStart + ReflowTextDrawItemLength(leaf);
                if (leaf->GetKind() == kXEKItemText && leafEnd > from && leafStart < to)
                    drawRun(static_cast<const CXEKHtmlText*>(leaf), std::max(leafStart, from), std::min(leafEnd, to));
                leafStart = leafEnd;
            }
        }
        itemStart = itemEnd;
    }
    return kOk;
}
