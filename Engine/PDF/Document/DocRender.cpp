// Drawing a page of the document into the caller's buffer.
#include <cmath>
#include <memory>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/PDF/Document/RenderTask.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DeviceFactory.h"
#include "Engine/Render/Device/PDFDrawDevice.h"

namespace {

// The answer of a drawing that ran, whatever it drew.
constexpr int kRenderRan = -1;
// Areas of at most this many square page units are not drawn.
constexpr double kSmallestArea = 1.0;
// Kind of the PDF drawing device over the caller's bitmap.
constexpr unsigned kBitmapDevice = 1;

} // namespace

// Draws the request onto the PDF drawing device over its target: the page
// given, or the request's page fetched once here.
int CDPKDoc::RunRender(const DPKRenderRequest* request, IDPKPage* page, bool pixelScales, DPKRenderProgress* progress)
{
    if (request == nullptr)
        return 0;
    if (std::fabs((request->right - request->left) * (request->top - request->bottom)) <= kSmallestArea) {
        // Nothing is drawn, but a caller that left the clearing to us still
        // gets a white page rather than what its buffer held.
        if (request->whiteTarget != 0 && IsValidBitmapBuffer(request->target))
            FillOpaqueWhite(*request->target);
        return kRenderRan;
    }
    // A page that does not exist or a target nothing can draw into is a
    // failed render, not a finished one: the caller must not show a buffer
    // nobody drew.
    if (page == nullptr && (page = GetPage(request->page)) == nullptr)
        return 0;
    std::unique_ptr<CPDFDrawDevice> device(CreatePDFDrawDevice(kBitmapDevice));
    if (device == nullptr)
        return 0;
    device->SetTextGamma(request->textGamma);
    device->SetWhiteTargets(request->whiteTarget != 0);
    DPKRenderRequest copy = *request;
    DPKRenderJob job;
    job.quiet = 0;
    job.requests = &copy;
    job.count = 1;
    job.document = this;
    job.progress = progress;
    job.device = device.get();
    job.passThrough = nullptr;
    job.heldPage = page;
    job.pixelScales = pixelScales;
    CDPKRenderTask::Run(job);
    return job.drawn > 0 ? kRenderRan : 0;
}

int CDPKDoc::RenderPage(const DPKRenderRequest* request, DPKRenderProgress* progress)
{
    return RunRender(request, nullptr, false, progress);
}

int CDPKDoc::RenderHeldPage(IDPKPage& page, const DPKRenderRequest& request)
{
    return RunRender(&request, &page, true, nullptr);
}
