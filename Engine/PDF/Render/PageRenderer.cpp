#include "Engine/PDF/Render/PageRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/DoubleRect.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/SoftMask.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

CDPKPageRenderer::CDPKPageRenderer() : m_lock(MutexCreate()) {}

CDPKPageRenderer::~CDPKPageRenderer() { MutexDestroy(m_lock); }

int CDPKPageRenderer::BeginPage(const DPKRenderRequest& request, CDrawCanvas* context, IPDFDrawDevice* device,
                                DPKRenderProgress*, int, const DPKRect& box, CDPKResourceObject* recorder, bool, void*)
{
    MutexLock(m_lock);
    m_device = device;
    m_context = context;
    m_hasSavedState = device != nullptr;
    m_knockoutGroups.clear();
    m_savedState = device != nullptr ? device->SaveCanvas(context) : 0;
    // The y scale does not enter the matrix: callers pass equal scales.
    ComputeDeviceMatrix(request.left, box.top - request.top, request.xScale, static_cast<int>(request.rotation), box);
    m_recorder = nullptr;
    if (recorder != nullptr && recorder->GetKind() == kDPKResourceClipMask) {
        m_recorder = static_cast<CDPKClipMask*>(recorder);
        m_recorder->RewindReplay();
    }
    return 1;
}

int CDPKPageRenderer::ComputeDeviceMatrix(double left, double t, double s, int rotation, const DPKRect& box)
{
    // The device's y axis points down. Each turn keeps the page the right
    // way round (never mirrored) and puts the whole page, drawn from its
    // top-left corner, inside the buffer.
    const double l = left * s;
    switch (rotation) {
    case 0:
        m_matrix = DPKMatrix{s, 0, 0, -s, -box.left * s - l, box.top * s - t * s};
        return 1;
    case 90:
        m_matrix = DPKMatrix{0, s, s, 0, -box.bottom * s - l, -box.left * s - t * s};
        return 1;
    case 180:
        m_matrix = DPKMatrix{-s, 0, 0, s, box.right * s - l, -box.bottom * s - t * s};
        return 1;
    case 270:
        m_matrix = DPKMatrix{0, -s, -s, 0, box.top * s - l, box.right * s - t * s};
        return 1;
    default:
        return 0;
    }
}

int CDPKPageRenderer::DrawItem(const DPKPaintedItem& item, const DPKRenderRequest& request, CDrawCanvas* context,
                               DPKRenderProgress*, int renderFlags, bool quiet, void* passThrough)
{
    if (item.object == nullptr)
        return 1;
    const DPKRect area{request.left * request.xScale, request.top * request.yScale, request.right * request.xScale,
                       request.bottom * request.yScale};
    void* passThrough1 = quiet ? static_cast<void*>(this) : nullptr;
    const int kind = item.object->GetKind();
    if (kind == kDPKResourceForm) {
        DrawFormBracket(*static_cast<CDPKForm*>(item.object), item, area, context, renderFlags, passThrough1,
                        passThrough);
        return 1;
    }
    const DPKSoftMask* mask = item.state != nullptr ? item.state->softMask : nullptr;
    if (mask != nullptr && !mask->drawn)
        mask = nullptr;
    CDPKForm* knockout = m_knockoutGroups.empty() ? nullptr : m_knockoutGroups.back();
    // Type 3 text is a bracket around its glyphs' items; a path that only
    // clips, and invisible or clip-only text, paint nothing.
    const auto* path = kind == kDPKResourcePath ? static_cast<CDPKPath*>(item.object) : nullptr;
    const auto* text = kind == kDPKResourceFontText ? static_cast<CDPKFontResource*>(item.object) : nullptr;
    const bool paints = (path == nullptr || path->paintOp != kDPKPaintNone) &&
                        (text == nullptr || (text->renderMode != 3 && text->renderMode != 7)) &&
                        kind != kDPKResourceClipMask && item.object->GetBracketedItems() == nullptr;
    if (paints && (mask != nullptr || (knockout != nullptr && knockout->OpenLayer() != nullptr))) {
        DrawInLayer(item, mask, knockout, area, context, renderFlags, passThrough1, passThrough);
        return 1;
    }
    item.object->Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough);
    return 1;
}

void CDPKPageRenderer::DrawFormBracket(CDPKForm& form, const DPKPaintedItem& item, const DPKRect& area,
                                       CDrawCanvas* context, int renderFlags, void* passThrough1, void* passThrough2)
{
    const bool opening = form.GetDrawState() != CDPKForm::kBracketOpen;
    if (!opening && !m_knockoutGroups.empty() && m_knockoutGroups.back() == &form)
        m_knockoutGroups.pop_back();
    form.Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough2);
    if (opening && form.IsKnockout() && form.GetDrawState() == CDPKForm::kBracketOpen) {
        try {
            m_knockoutGroups.push_back(&form);
        } catch (const std::bad_alloc&) {
        }
    }
}

namespace {

// Knocks the layer out into the group's pixels, both of one size: where the
// item paints with shape f (its alpha over the alpha it is painted with),
// the group keeps 1 - f of what it held, and the item's pixels are added.
void KnockOut(CRasterBitmap& group, CRasterBitmap& layer, double alpha)
{
    const int width = std::min(group.Width(), layer.Width());
    const int height = std::min(group.Height(), layer.Height());
    const double full = std::clamp(alpha, 1.0 / 255, 1.0) * 255;
    group.BeginDirectAccess();
    layer.BeginDirectAccess();
    for (int y = 0; y < height; ++y) {
        uint32_t* dst = group.Row32(y);
        const uint32_t* src = layer.Row32(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t s = src[x];
            if (s == 0)
                continue;
            const unsigned shape = static_cast<unsigned>(std::min(255.0, (s >> 24) * 255 / full + 0.5));
            const unsigned keep = 255 - shape;
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const unsigned channel = (s >> shift & 0xFF) + ((dst[x] >> shift & 0xFF) * keep + 127) / 255;
                out |= std::min(channel, 255u) << shift;
            }
            dst[x] = out;
        }
    }
    layer.EndDirectAccess();
    group.EndDirectAccess();
}

} // namespace

void CDPKPageRenderer::DrawInLayer(const DPKPaintedItem& item, const DPKSoftMask* mask, CDPKForm* knockout,
                                   const DPKRect& area, CDrawCanvas* context, int renderFlags, void* passThrough1,
                                   void* passThrough2)
{
    // A path that also clips paints into the layer, and clips the canvas
    // its layer goes onto, where the clip stays for what follows (even when
    // nothing of its paint can show).
    auto* path = item.object->GetKind() == kDPKResourcePath ? static_cast<CDPKPath*>(item.object) : nullptr;
    auto* text = item.object->GetKind() == kDPKResourceFontText ? static_cast<CDPKFontResource*>(item.object) : nullptr;
    const int32_t clipOp = path != nullptr ? path->clipOp : kDPKClipNone;
    if (path != nullptr)
        path->clipOp = kDPKClipNone;
    if (text != nullptr)
        text->HoldTextClip(true);
    PaintInLayer(item, mask, knockout, area, context, renderFlags, passThrough1, passThrough2);
    if (text != nullptr) {
        text->HoldTextClip(false);
        text->ApplyTextClip(m_device, context);
    }
    if (path != nullptr) {
        path->clipOp = clipOp;
        if (clipOp != kDPKClipNone) {
            const int32_t paintOp = path->paintOp;
            path->paintOp = kDPKPaintNone;
            path->Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough2);
            path->paintOp = paintOp;
        }
    }
}

void CDPKPageRenderer::PaintInLayer(const DPKPaintedItem& item, const DPKSoftMask* mask, CDPKForm* knockout,
                                    const DPKRect& area, CDrawCanvas* context, int renderFlags, void* passThrough1,
                                    void* passThrough2)
{
    CDrawBitmap* group = knockout != nullptr ? knockout->OpenLayer() : nullptr;
    CDoubleRect bounds;
    if (group != nullptr) {
        // Knocked out, the item's layer lies over the group's own.
        bounds = CDoubleRect(knockout->LayerLeft(), knockout->LayerTop(), knockout->LayerLeft() + group->GetWidth(),
                             knockout->LayerTop() + group->GetHeight());
    } else {
        if (!m_device->GetClipBounds(context, &bounds))
            return;
        bounds.Normalize();
        bounds = CDoubleRect(std::floor(bounds.left) - 1, std::floor(bounds.top) - 1, std::ceil(bounds.right) + 1,
                             std::ceil(bounds.bottom) + 1);
        // Where the mask is 0 nothing shows: the layer covers only the
        // mask's group then.
        if (mask != nullptr && mask->outside == 0)
            CDoubleRect::Intersect(bounds, bounds, CDoubleRect(mask->box[0], mask->box[1], mask->box[2], mask->box[3]));
    }
    const int left = static_cast<int>(bounds.left);
    const int top = static_cast<int>(bounds.top);
    const int width = static_cast<int>(bounds.right) - left;
    const int height = static_cast<int>(bounds.bottom) - top;
    if (width <= 0 || height <= 0)
        return;
    m_device->SaveCanvas(context);
    std::unique_ptr<CPDFDrawBitmap> layer(m_device->BeginLayer(width, height));
    if (layer == nullptr) {
        m_device->RestoreCanvas(context);
        return;
    }
    const CDoubleRect whole(0, 0, width, height);
    m_device->ClipRect(context, &whole, 1);
    // Knocked out, the item replaces the group's pixels only where the
    // group's clip lets it paint.
    if (group != nullptr)
        m_device->ClipLayerLike(group);
    m_device->TranslateLayer(context, -left, -top);
    item.object->Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough2);
    m_device->EndLayer();
    m_device->RestoreCanvas(context);
    if (mask != nullptr)
        DPKApplySoftMask(*mask, layer->Raster(), left, top);
    if (group != nullptr) {
        const auto* path = item.object->GetKind() == kDPKResourcePath ? static_cast<CDPKPath*>(item.object) : nullptr;
        const bool strokesOnly =
            path != nullptr && (path->paintOp == kDPKPaintStroke || path->paintOp == kDPKPaintCloseStroke);
        KnockOut(group->Raster(), layer->Raster(), strokesOnly ? item.state->strokeAlpha : item.state->fillAlpha);
    } else {
        m_device->DrawBitmapAlpha(context, left, top, 1.0, layer.get());
    }
}

void CDPKPageRenderer::ResetCanvas()
{
    if (m_device == nullptr || !m_hasSavedState)
        return;
    // Back past every save since BeginPage's, and past that one, then saved
    // again: the clips set since are gone.
    const int depth = m_device->SaveCanvas(m_context);
    for (int i = m_savedState; i <= depth; ++i)
        m_device->RestoreCanvas(m_context);
    m_device->SaveCanvas(m_context);
}

void CDPKPageRenderer::EndPage()
{
    if (m_recorder != nullptr) {
        m_recorder->ClearRange();
        m_recorder = nullptr;
    }
    if (m_device != nullptr && m_hasSavedState)
        m_device->RestoreCanvas(m_context);
    m_hasSavedState = false;
    m_savedState = 0;
    m_knockoutGroups.clear();
    m_device = nullptr;
    m_context = nullptr;
    MutexUnlock(m_lock);
}
