/*
 * Draws one page as a bracketed run of calls: BeginPage sets the matrix and saves the canvas,
 * OpenPageGroup may redirect drawing into a layer of the page's own, DrawItem takes the items in
 * order, and EndPage composites that layer and restores the canvas. Items draw straight onto the
 * canvas unless a soft mask or an open knockout group sends them through DrawInLayer. The stack of
 * open group layers tells which group an item belongs to, so the two items of each form must
 * arrive properly nested.
 */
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
#include "Engine/PDF/Image/Image.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

namespace {

// The largest page layer drawn: beyond it the page is drawn straight onto
// its target.
constexpr double kMostPageGroupPixels = 64.0 * 1024 * 1024;

} // namespace

CDPKPageRenderer::CDPKPageRenderer() : m_lock(MutexCreate()) {}

CDPKPageRenderer::~CDPKPageRenderer() { MutexDestroy(m_lock); }

int CDPKPageRenderer::BeginPage(const DPKRenderRequest& request, CDrawCanvas* context, IPDFDrawDevice* device,
                                DPKRenderProgress*, int, const DPKRect& box, CDPKResourceObject* recorder, bool, void*)
{
    // Waits while another page is between its BeginPage and EndPage. The members set below belong
    // to the holder of the lock, so every BeginPage needs its EndPage.
    MutexLock(m_lock);
    m_device = device;
    m_context = context;
    m_hasSavedState = device != nullptr;
    m_groupLayers.clear();
    // The value is the mark ResetCanvas unwinds to. With no device nothing is saved, and
    // m_hasSavedState then keeps EndPage from restoring.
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
    // With a box from (0, 0) to (612, 792), s = 2 and left and t at 0, the page corner that lands
    // on the device's (0, 0) is (0, 792) for 0, (0, 0) for 90, (612, 0) for 180 and (612, 792) for
    // 270. At 0, y = 792 gives -2 * 792 + 1584 = 0.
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

// Picks one of three ways: forms go to DrawFormBracket, painting items under a mask or in a
// knockout group go to DrawInLayer, and the rest draw directly. An item without an object counts
// as done.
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
    // An image's own soft mask stands in for the graphics state's.
    if (mask != nullptr && kind == kDPKResourceImage && static_cast<const CDPKImage*>(item.object)->HasSoftMask())
        mask = nullptr;
    // Knocked out only as an object of the innermost group: inside a group
    // nested in a knockout group, objects paint as usual.
    CDPKForm* knockout = !m_groupLayers.empty() && m_groupLayers.back()->IsKnockout() ? m_groupLayers.back() : nullptr;
    // Type 3 text is a bracket around its glyphs' items; a path that only
    // clips, and invisible or clip-only text, paint nothing.
    const auto* path = kind == kDPKResourcePath ? static_cast<CDPKPath*>(item.object) : nullptr;
    const auto* text = kind == kDPKResourceFontText ? static_cast<CDPKFontResource*>(item.object) : nullptr;
    const bool paints = (path == nullptr || path->paintOp != kDPKPaintNone) &&
                        (text == nullptr || (text->renderMode != 3 && text->renderMode != 7)) &&
                        kind != kDPKResourceClipMask && item.object->GetBracketedItems() == nullptr;
    // What paints nothing skips the layer but still draws below, since a clip or a bracket has to
    // act on the canvas itself, not on a layer that is composited and dropped.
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
    // A form is on the stack only if it opened a layer and the push succeeded, so the top is
    // compared before it is popped; otherwise an outer group would be lost.
    if (!opening && !m_groupLayers.empty() && m_groupLayers.back() == &form)
        m_groupLayers.pop_back();
    if (opening) {
        CDPKForm* parent = m_groupLayers.empty() ? nullptr : m_groupLayers.back();
        // Set on each opening, null included, so that no parent from an earlier drawing of the
        // form is kept.
        form.SetKnockoutParent(parent != nullptr && parent->IsKnockout() && parent->OpenLayer() != nullptr ? parent
                                                                                                           : nullptr);
    }
    form.Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough2);
    // Whether the form became a layer is known only after Draw. A form that opened none stays off
    // the stack, and its items go on looking at the group around it.
    if (opening && form.GetDrawState() == CDPKForm::kBracketOpen && form.OpenLayer() != nullptr) {
        try {
            m_groupLayers.push_back(&form);
        } catch (const std::bad_alloc&) {
            // Its items then knock out into the group around it, if any.
        }
    }
}

// Separates an item's painting from its clipping. The object itself is changed while PaintInLayer
// runs, so its clip and paint operations must be put back before returning.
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
            // A second Draw with painting off does the clipping alone: a path that fills and clips
            // is painted once, in the layer, and clips once, on the canvas.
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
    const auto paint = [&] {
        item.object->Draw(m_device, context, m_matrix, &area, renderFlags, item.state, passThrough1, passThrough2);
    };
    if (knockout != nullptr && knockout->OpenLayer() != nullptr) {
        // Knocked out, the item's layer lies over the group's own.
        const auto* path = item.object->GetKind() == kDPKResourcePath ? static_cast<CDPKPath*>(item.object) : nullptr;
        const bool strokesOnly =
            path != nullptr && (path->paintOp == kDPKPaintStroke || path->paintOp == kDPKPaintCloseStroke);
        // Only a path that strokes without filling takes the stroke alpha; one that does both
        // takes the fill alpha. An alpha of 0 goes on as 1/255, so KnockOutInto gets a value above
        // zero.
        const double alpha = strokesOnly ? item.state->strokeAlpha : item.state->fillAlpha;
        CDPKForm::KnockOutInto(m_device, context, *knockout, mask, alpha > 0 ? alpha : 1.0 / 255, paint,
                               item.state->blendMode >= kDPKBlendMultiply);
        return;
    }
    CDoubleRect bounds;
    if (!m_device->GetClipBounds(context, &bounds))
        return;
    bounds.Normalize();
    // Rounded outwards with one more pixel on each side: a clip from 10.4 to 20.2 becomes 9 to 22,
    // a layer 13 pixels wide.
    bounds = CDoubleRect(std::floor(bounds.left) - 1, std::floor(bounds.top) - 1, std::ceil(bounds.right) + 1,
                         std::ceil(bounds.bottom) + 1);
    // Where the mask is 0 nothing shows: the layer covers only the mask's
    // group then.
    if (mask != nullptr && mask->outside == 0)
        CDoubleRect::Intersect(bounds, bounds, CDoubleRect(mask->box[0], mask->box[1], mask->box[2], mask->box[3]));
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
    // The clip is set in the layer's own coordinates, before the shift. The shift then brings the
    // canvas point (left, top) to the layer's (0, 0), so the item keeps its matrix: with left = 9,
    // device x = 12 falls in column 3.
    m_device->ClipRect(context, &whole, 1);
    m_device->TranslateLayer(context, -left, -top);
    paint();
    m_device->EndLayer();
    m_device->RestoreCanvas(context);
    if (mask != nullptr)
        DPKApplySoftMask(*mask, layer->Raster(), left, top);
    m_device->DrawBitmapAlpha(context, left, top, 1.0, layer.get());
}

void CDPKPageRenderer::OpenPageGroup()
{
    if (m_device == nullptr || m_context == nullptr || m_pageGroup != nullptr)
        return;
    CDoubleRect area;
    if (!m_device->GetClipBounds(m_context, &area))
        return;
    area.Normalize();
    const double left = std::floor(area.left);
    const double top = std::floor(area.top);
    const double width = std::ceil(area.right) - left;
    const double height = std::ceil(area.bottom) - top;
    // The negated test refuses a NaN size too. 8192 by 8192 is 67108864 pixels, exactly the limit,
    // and still gets a layer; within the limit both sides fit the int casts below.
    if (!(width >= 1 && height >= 1 && width * height <= kMostPageGroupPixels))
        return;
    m_pageGroup.reset(m_device->BeginLayer(static_cast<int>(width), static_cast<int>(height)));
    if (m_pageGroup == nullptr)
        return;
    m_pageGroupX = static_cast<int>(left);
    m_pageGroupY = static_cast<int>(top);
    m_device->TranslateLayer(m_context, -m_pageGroupX, -m_pageGroupY);
    // The state ResetCanvas goes back to is the layer's from now on.
    m_savedState = m_device->SaveCanvas(m_context);
}

void CDPKPageRenderer::ResetCanvas()
{
    if (m_device == nullptr || !m_hasSavedState)
        return;
    // Back past every save since BeginPage's, and past that one, then saved
    // again: the clips set since are gone.
    const int depth = m_device->SaveCanvas(m_context);
    // If the mark is 1 and two saves were left open, the save above answers 4 and the loop
    // restores four times: that save, the two left open and the marked one. The save after the
    // loop takes the marked one's place, so m_savedState holds for the next call.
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
    // Undoes OpenPageGroup in reverse: its save, then the layer. The bitmap goes onto the target
    // while BeginPage's save is still open.
    if (m_pageGroup != nullptr) {
        m_device->RestoreCanvas(m_context);
        m_device->EndLayer();
        m_device->DrawBitmapAlpha(m_context, m_pageGroupX, m_pageGroupY, 1.0, m_pageGroup.get());
        m_pageGroup.reset();
    }
    if (m_device != nullptr && m_hasSavedState)
        m_device->RestoreCanvas(m_context);
    m_hasSavedState = false;
    m_savedState = 0;
    m_groupLayers.clear();
    m_device = nullptr;
    m_context = nullptr;
    // Unlocked last, since the next page's BeginPage writes the same members as soon as it holds
    // the lock.
    MutexUnlock(m_lock);
}
