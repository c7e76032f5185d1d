// A request to draw a PDF page: the page, the caller's pixel buffer, the
// part of the page, the scale and the turn, in one record so that a render
// job can run on its own thread. The render job scales it in place while it
// draws.
#pragma once

struct __EK_BITMAPBUFFER_DEV;

struct DPKRenderRequest {
    int page = 0;       // 1-based
    int targetKind = 1; // 1: the caller's bitmap buffer
    __EK_BITMAPBUFFER_DEV* target = nullptr;
    // The area to draw, in page units of the visible box (y upward); top is
    // drawn at the first pixel row.
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    // Pixels per page unit.
    double xScale = 1;
    double yScale = 1;
    // Degrees: 0, 90, 180 or 270.
    double rotation = 0;
    double reserved1 = 0;
    double reserved2 = 0;
    // Handed unchanged to every drawable's draw operation; 14 is the value
    // pages are drawn with.
    int renderFlags = 14;
    double textGamma = 1.0;
    int reserved3 = 0;
    int progressCookie = 0;
    // Nonzero: the target is cleared to opaque white before the page is
    // drawn, so the caller need not clear it; zero: the page is drawn over
    // the target's pixels, made opaque.
    int whiteTarget = 0;
    // Nonzero: the caller keeps only the grey (luma) of each pixel, and
    // DeviceCMYK colours are drawn as the greys of their inks.
    int greyTarget = 0;
};

// The optional progress interface of a render.
class DPKRenderProgress {
public:
    // While a page is drawn and once after its last item; the area is
    // left, top, right, bottom.
    virtual void Progress(int page, double left, double top, double right, double bottom, int zero, int cookie) = 0;
    virtual void PageFinished(int page, int one, int cookie) = 0;
    virtual void AllFinished(int one) = 0;

protected:
    ~DPKRenderProgress() = default;
};
