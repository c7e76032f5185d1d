// A page object drawn alone into a bitmap: a device of its own, the
// document-to-device matrix of the zoom and origin, and the clip box.
#include <memory>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/RenderParams.h"

namespace {

constexpr int kPageObjectRenderFile = EngineResult::LocationFile::kXEKPageObjectRender;
constexpr int kRenderNoTarget = EngineResult::Location(kPageObjectRenderFile, 10);
constexpr int kRenderBadZoomX = EngineResult::Location(kPageObjectRenderFile, 11);
constexpr int kRenderBadZoomY = EngineResult::Location(kPageObjectRenderFile, 12);
constexpr int kRenderNoDevice = EngineResult::Location(kPageObjectRenderFile, 13);
constexpr int kRenderAttach = EngineResult::Location(kPageObjectRenderFile, 14);
constexpr int kRenderNoPath = EngineResult::Location(kPageObjectRenderFile, 15);

constexpr double kMillimetresPerInch = 25.4;
constexpr double kDefaultUnit = 0.1;

} // namespace

// Builds one matrix from document units to device pixels, clips to the transformed box and draws
// through a temporary device that is destroyed on return. The optional matrix is applied before
// zoom and origin.
int CXEKPageObject::RenderToBitmap(const XEKRenderParams* params, const CFloatMatrix* matrix)
{
    if (params == nullptr || params->target == nullptr)
        return kRenderNoTarget;
    // A zoom that is not a positive number would make the matrix useless.
    if (!(params->zoomX > 0))
        return kRenderBadZoomX;
    // Written as a negated comparison so that NaN is refused too, since comparing it with 0 yields
    // false.
    if (!(params->zoomY > 0))
        return kRenderBadZoomY;
    CDrawDevice* made = nullptr;
    const int created = CreateDrawDevice(params->deviceKind, params->target, &made);
    // Takes ownership before the result is checked, so a device handed out along with an error is
    // still freed.
    const std::unique_ptr<CDrawDevice> device(made);
    if (created != EngineResult::kOk)
        return EngineResult::Propagate(created, kRenderNoDevice);
    if (device == nullptr)
        return EngineResult::kUnsupportedAlgorithm;
    if (!device->AttachTarget(params->deviceKind, params->target, 0, nullptr, nullptr))
        return kRenderAttach;
    device->SetRenderFlags(params->renderFlags);
    device->SetTextGamma(params->gamma.gamma);
    double dpiX = 0;
    double dpiY = 0;
    device->GetResolution(&dpiX, &dpiY);
    const CXEKDocContext* context = GetContext();
    const double unit = context != nullptr ? context->GetUnit() : kDefaultUnit;
    // Pixels per document unit: dots per inch times the unit in millimetres, divided by 25.4,
    // times the zoom. At 254 dpi, unit 0.1 and zoom 1 this is 254 * 0.1 / 25.4 = 1.
    const double sx = dpiX * unit / kMillimetresPerInch * params->zoomX;
    const double sy = dpiY * unit / kMillimetresPerInch * params->zoomY;
    // The origin is in document units, hence the scaling: an originX of 50 with sx = 2 shifts the
    // drawing by 100 pixels.
    CFloatMatrix full{static_cast<float>(sx), 0, 0, static_cast<float>(sy), static_cast<float>(params->originX * sx),
                      static_cast<float>(params->originY * sy)};
    if (matrix != nullptr)
        CFloatMatrix::Concat(*matrix, full, full);

    // Saved before clipping, so that the restore at the end also removes the clip.
    CDrawState* state = device->SaveState();
    CDrawPath* path = device->CreatePath(nullptr);
    if (path == nullptr) {
        // Undoes the saved state and the attached target by hand, as the normal end of the method
        // is not reached.
        if (state != nullptr)
            device->RestoreState(state);
        device->DetachTarget();
        return kRenderNoPath;
    }
    const __EK_BOX& box = params->clipBox;
    // The clip box is in the same space as the object before the matrix. It goes in as a path, so
    // a rotating matrix yields a turned box and not its upright bounds.
    AddTransformedRectToPath(full, CDoubleRect(box.left, box.top, box.right, box.bottom), path);
    device->ClipPath(path, 1);
    device->ReleaseObject(path);
    // A context without a device: the object's own clips stay off, only the
    // clip box limits it.
    CXEKDrawContext drawContext(nullptr, full);
    Draw(device.get(), full, &drawContext, nullptr);
    // The context is released first, then the state is restored while the target is still
    // attached, and detaching comes last.
    drawContext.Release();
    if (state != nullptr)
        device->RestoreState(state);
    device->DetachTarget();
    return EngineResult::kOk;
}
