/*
 * Draws a job's requests in order onto one device. For each it obtains the page and a canvas,
 * turns the scales into target pixels, has the page's render cache filled, and hands the cached
 * items one by one to the document's renderer between BeginPage and EndPage. A request that lacks
 * a page, canvas or cache is skipped and the next one goes on. Scales are multiplied in place, so
 * unless pixelScales is set the same requests must not be run twice.
 */
#include "Engine/PDF/Document/RenderTask.h"

#include <chrono>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/DeviceColorSpace.h"
#include "Engine/PDF/Render/PageRenderer.h"
#include "Engine/PDF/Render/RenderCache.h"
#include "Engine/PDF/Render/RenderRequest.h"
#include "Engine/Render/Device/PDFDrawDevice.h"

namespace {

constexpr double kTaskPointsPerInch = 72.0;

// Progress is reported at most once per this many hundredths of a second
// while a page is drawn.
constexpr long kProgressInterval = 10;

class CThrottle {
public:
    void Restart() { m_start = std::chrono::steady_clock::now(); }
    bool Due() const
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_start;
        // Whole hundredths are compared, so 109 ms gives 10 and is not yet due, while 110 ms gives
        // 11 and is.
        return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10 > kProgressInterval;
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void ReportProgress(DPKRenderProgress* progress, const DPKRenderRequest& request)
{
    progress->Progress(request.page, request.left, request.top, request.right, request.bottom, 0,
                       request.progressCookie);
}

} // namespace

int CDPKRenderTask::Run(DPKRenderJob& job)
{
    // The return value carries nothing, since Execute ends in 0 even when requests were skipped;
    // job.drawn holds the outcome.
    Execute(job);
    return 0;
}

int CDPKRenderTask::Execute(DPKRenderJob& job)
{
    const bool reporting = job.progress != nullptr && job.quiet == 0;
    auto* document =
        job.document != nullptr ? static_cast<CDPKDoc*>(job.document->GetInterface(kDPKDocInterfaceObject)) : nullptr;
    CDPKPageRenderer* renderer = document != nullptr ? document->PageRenderer() : nullptr;
    job.drawn = 0;
    // Without a document or device no request is touched, yet AllFinished is still reported after
    // the loop.
    for (int n = 0; document != nullptr && job.device != nullptr && n < job.count; ++n) {
        DPKRenderRequest& request = job.requests[n];
        // Lives until the end of this pass, so interpreting and drawing both happen within its
        // scope.
        const CDPKGreyTargetScope grey(request.greyTarget != 0);
        IDPKPage* pageInterface =
            job.heldPage != nullptr && job.count == 1 ? job.heldPage : document->GetPage(request.page);
        if (pageInterface == nullptr)
            continue;
        auto* page = static_cast<CDPKPage*>(pageInterface->GetInterface(kDPKPageInterfaceObject));
        CDPKRenderCache* cache = page->GetRenderCache();
        DPKRect box;
        page->GetBox(kDPKBoxVisibleSize, &box);
        CThrottle throttle;
        double xResolution = 0;
        double yResolution = 0;
        CDrawCanvas* context =
            job.device->CreateTargetCanvas(request.targetKind, request.target, &xResolution, &yResolution);
        // A target the device cannot draw into gets nothing.
        if (context == nullptr || cache == nullptr) {
            // With a canvas but no cache, the canvas must still be given back before moving on.
            if (context != nullptr)
                job.device->ReleaseCanvas(context);
            continue;
        }
        page->EnsureAttributes();
        if (!job.pixelScales) {
            const double unit = page->UserUnitValue();
            // With a unit of 1 and a resolution of 144, a scale of 1.5 becomes 1.5 * 144 / 72 = 3.
            request.xScale *= xResolution / (unit * kTaskPointsPerInch);
            request.yScale *= yResolution / (unit * kTaskPointsPerInch);
        }
        cache->SetVisibleArea(DPKRect{request.left, request.top, request.right, request.bottom});
        if (page->IsContentInterpreted()) {
            // Hiding an annotation or switching a layer since the last
            // drawing changes only what the cache shows.
            page->RefreshVisibility();
            cache->Fill(true);
        }
        else
            page->Interpret(DPK_MODE_RENDER);
        // The run may have made the cache again.
        cache = page->GetRenderCache();
        document->MarkPageUsed(page);
        if (cache != nullptr && renderer != nullptr) {
            cache->SetReady(true);
            // The group's canvas replaces context, so the drawing below goes to it.
            if (cache->GroupFlag())
                context = job.device->BeginGroup(context, request.left, request.top, request.right, request.bottom);
            if (renderer->BeginPage(request, context, job.device, job.progress, 0, box,
                                    page->Interpreter().GetRecorder(), job.quiet != 0, job.passThrough) != 0) {
                // Blend modes meet an empty backdrop where the page is not
                // painted, not the target's white.
                if (cache->GroupFlag())
                    renderer->OpenPageGroup();
                // Index of the next item that needs the canvas reset before it; searching on from
                // i + 1 keeps one item from resetting twice.
                int clean = cache->NextCleanStart(0);
                for (int i = 0; i < cache->GetItemCount(); ++i) {
                    DPKPaintedItem item;
                    cache->GetItem(i, item);
                    if (i == clean) {
                        renderer->ResetCanvas();
                        clean = cache->NextCleanStart(i + 1);
                    }
                    if (item.object != nullptr)
                        renderer->DrawItem(item, request, context, job.progress, request.renderFlags, job.quiet != 0,
                                           job.passThrough);
                    if (reporting && throttle.Due()) {
                        ReportProgress(job.progress, request);
                        throttle.Restart();
                    }
                }
                // Sent regardless of the throttle, so a page finished in under 110 ms still
                // reports once.
                if (reporting)
                    ReportProgress(job.progress, request);
                renderer->EndPage();
            }
            // The canvas may have changed while drawing; the current one must be the one released
            // below.
            if (job.device->HasPendingCanvas())
                context = job.device->GetCurrentCanvas();
            // The items serve one drawing only; an already interpreted page gets them again from
            // Fill.
            cache->ClearItems();
        }
        if (reporting)
            job.progress->PageFinished(request.page, 1, request.progressCookie);
        job.device->ReleaseCanvas(context);
        // Skipped requests never get here, so drawn stays below count when one was passed over.
        ++job.drawn;
    }
    if (reporting)
        job.progress->AllFinished(1);
    return 0;
}
