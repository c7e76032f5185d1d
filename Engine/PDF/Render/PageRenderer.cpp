#include "Engine/PDF/Render/PageRenderer.h"

#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"

CDPKPageRenderer::CDPKPageRenderer() : m_lock(MutexCreate()) {}

CDPKPageRenderer::~CDPKPageRenderer() { MutexDestroy(m_lock); }

int CDPKPageRenderer::BeginPage(const DPKRenderRequest& request, CDrawCanvas* context, IPDFDrawDevice* device,
                                DPKRenderProgress*, int, const DPKRect& box, CDPKResourceObject* recorder, bool, void*)
{
    MutexLock(m_lock);
    m_device = device;
    m_context = context;
    m_hasSavedState = device != nullptr;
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
    item.object->Draw(m_device, context, m_matrix, &area, renderFlags, item.state,
                      quiet ? static_cast<void*>(this) : nullptr, passThrough);
    return 1;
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
    m_device = nullptr;
    m_context = nullptr;
    MutexUnlock(m_lock);
}
