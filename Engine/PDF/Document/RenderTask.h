// A render job: one or more render requests drawn in order onto one drawing
// device, and the task that runs it. For each request the page's content is
// interpreted into its render cache on the first drawing (later drawings
// reuse the cache), the page goes to the front of the document's page-use
// list and the document's page renderer draws the flattened items.
#pragma once

#include <cstdint>

class CPDFDrawDevice;
class DPKRenderProgress;
class IDPKDoc;
class IDPKPage;
struct DPKRenderRequest;

struct DPKRenderJob {
    uint8_t quiet = 0; // set: no progress is reported
    // Drawn in order; the job scales them in place.
    DPKRenderRequest* requests = nullptr;
    int count = 0;
    IDPKDoc* document = nullptr;
    DPKRenderProgress* progress = nullptr;
    CPDFDrawDevice* device = nullptr; // the caller's
    void* passThrough = nullptr;      // handed to every drawable's draw operation
    // A page the caller already holds for the job's one request (given out
    // by the job's document): it is drawn without being fetched again.
    IDPKPage* heldPage = nullptr;
    // Set: the requests' scales are already target pixels per unit of the
    // page, so neither UserUnit nor the target's resolution enters them.
    bool pixelScales = false;
    // Requests whose page was drawn onto a target the device took; set by
    // the run.
    int drawn = 0;
};

class CDPKRenderTask {
public:
    // Executes the job; 0.
    static int Run(DPKRenderJob& job);
    static int Execute(DPKRenderJob& job);
};
