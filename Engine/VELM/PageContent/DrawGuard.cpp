/*
 * Brackets the drawing of a unit with work done on construction and undone on destruction. The
 * clip guard saves the device state and clips to the box, the layer guard redirects drawing to an
 * offscreen bitmap and draws that back, and the nesting guard keeps a per-thread stack of units.
 * Guards must end in the reverse order of their making, since saved states, layers and the stack
 * unwind from the top.
 */
#include "Engine/VELM/PageContent/DrawGuard.h"

#include <cmath>
#include <limits>
#include <memory>

#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"

namespace {

constexpr double kOpaqueTolerance = 0.0001;

bool IsDrawGuardFinite(const CDoubleRect& r)
{
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

} // namespace

CXEKClipGuard::CXEKClipGuard(IDrawDevice* device, const CFloatMatrix& matrix, double width, double height)
    : m_device(device)
{
    // Written as !(x > 0) so that a NaN is refused too.
    if (device == nullptr || !(width > 0) || !(height > 0))
        return;
    m_state = device->SaveState();
    std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
    if (path == nullptr)
        return;
    AddTransformedRectToPath(matrix, CDoubleRect(0, 0, width, height), path.get());
    device->ClipPath(path.get(), 1);
}

CXEKClipGuard::~CXEKClipGuard()
{
    if (m_state != nullptr)
        m_device->RestoreState(m_state);
}

CXEKLayerGuard::CXEKLayerGuard(IDrawDevice* device, const CFloatMatrix& matrix, double width, double height,
                               float opacity)
    : m_device(device), m_matrix(matrix), m_box(0, 0, 0, 0), m_opacity(opacity)
{
    if (device == nullptr || std::fabs(opacity - 1.0) <= kOpaqueTolerance)
        return;
    CDoubleRect box;
    CFloatMatrix::TransformRect(box, matrix, CDoubleRect(0, 0, width, height));
    CDoubleRect clip;
    device->GetClipBounds(&clip);
    // A box that is not a number (a hostile matrix) gets no layer, like a
    // box outside the clip: the unit is drawn directly and the clip hides
    // what it must.
    if (!IsDrawGuardFinite(box) || !IsDrawGuardFinite(clip))
        return;
    if (box.right < clip.left || box.left > clip.right || box.bottom < clip.top || box.top > clip.bottom)
        return;
    CDoubleRect::Intersect(box, box, clip);
    // Rounding outwards keeps partly covered pixels: 10.4 to 50.2 becomes 10 to 51, a layer 41
    // wide.
    box = CDoubleRect(std::floor(box.left), std::floor(box.top), std::ceil(box.right), std::ceil(box.bottom));
    const double w = std::fabs(box.right - box.left);
    const double h = std::fabs(box.bottom - box.top);
    constexpr double kMaxSide = std::numeric_limits<int>::max();
    // Converting a double beyond the int range is undefined, hence the upper limit. A box that
    // only meets the clip at a whole-pixel edge has a side of 0 and ends here.
    if (!(w > 0) || !(h > 0) || w > kMaxSide || h > kMaxSide)
        return;
    m_layer = device->BeginLayer(static_cast<int>(w), static_cast<int>(h));
    if (m_layer == nullptr)
        return;
    m_box = box;
    // With the layer starting at 10, content at device x 10 lands at 0; the destructor's
    // translation moves it back.
    m_matrix.e -= static_cast<float>(box.left);
    m_matrix.f -= static_cast<float>(box.top);
}

CXEKLayerGuard::~CXEKLayerGuard()
{
    if (m_layer == nullptr)
        return;
    m_device->EndLayer();
    const CFloatMatrix place{1, 0, 0, 1, static_cast<float>(m_box.left), static_cast<float>(m_box.top)};
    m_device->DrawLayer(m_layer, 0, 0, m_opacity, &place);
    delete m_layer;
    m_layer = nullptr;
}

namespace {

// The units this thread is drawing, outermost first.
thread_local const void* g_drawing[CXEKNestingGuard::kMaxDepth];
thread_local int g_nestingDepth = 0;

} // namespace

bool CXEKNestingGuard::IsDrawing(const void* unit)
{
    for (int i = 0; i < g_nestingDepth; ++i)
        if (g_drawing[i] == unit)
            return true;
    return false;
}

CXEKNestingGuard::CXEKNestingGuard(const void* unit)
{
    // The depth test keeps the write below inside g_drawing: a ninth nested unit is refused.
    if (g_nestingDepth >= kMaxDepth || IsDrawing(unit))
        return;
    g_drawing[g_nestingDepth++] = unit;
    m_entered = true;
}

CXEKNestingGuard::~CXEKNestingGuard()
{
    // A refused guard added no entry, so it must not remove one.
    if (m_entered)
        --g_nestingDepth;
}
