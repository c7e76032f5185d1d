// CDPKPageRenderer: draws the flattened painted items of one page at a time
// through the job's drawing device. One per document; its lock is held from
// BeginPage to EndPage, so only one page of a document is drawn at once.
#pragma once

#include <memory>
#include <vector>

#include "Engine/Base/Mutex.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"

class CDPKClipMask;
class CDPKForm;
class CDPKResourceObject;
class CDrawCanvas;
class CPDFDrawBitmap;
class DPKRenderProgress;
class IPDFDrawDevice;
struct DPKRenderRequest;
struct DPKSoftMask;

class CDPKPageRenderer {
public:
    CDPKPageRenderer();
    virtual ~CDPKPageRenderer();
    CDPKPageRenderer(const CDPKPageRenderer&) = delete;
    CDPKPageRenderer& operator=(const CDPKPageRenderer&) = delete;

    // Takes the lock (held until EndPage), saves the device state and sets
    // the page-to-device matrix from the request and the page box (kind 1).
    // recorder: the page's save/restore recorder, replayed from its start
    // while the page is drawn; anything not of kind 7 is ignored. 1.
    virtual int BeginPage(const DPKRenderRequest& request, CDrawCanvas* context, IPDFDrawDevice* device,
                          DPKRenderProgress* progress, int zero, const DPKRect& box, CDPKResourceObject* recorder,
                          bool quiet, void* passThrough);
    // The item's object draws itself under the renderer's matrix. 1.
    virtual int DrawItem(const DPKPaintedItem& item, const DPKRenderRequest& request, CDrawCanvas* context,
                         DPKRenderProgress* progress, int renderFlags, bool quiet, void* passThrough);
    // After BeginPage: the page is drawn into a transparent layer over the
    // device's area, composited onto the target by EndPage, so that blend
    // modes meet an empty backdrop where nothing was painted rather than
    // the white of the target (for pages that use blend modes).
    void OpenPageGroup();
    // The device state BeginPage saved, as it was: what the items drawn
    // since left (clips, unbalanced saves) is undone.
    void ResetCanvas();
    // Closes the recorder, restores the device state and unlocks.
    virtual void EndPage();

    // The matrix of a turn (0, 90, 180, 270) of the page box under scale s
    // for a device whose y axis points down; left and t place the request's
    // area at the buffer's corner. 0 and the matrix unchanged for any other
    // rotation.
    int ComputeDeviceMatrix(double left, double t, double s, int rotation, const DPKRect& box);

    const DPKMatrix& DeviceMatrix() const { return m_matrix; }

private:
    // A form's item opens or closes its bracket; forms opened as group
    // layers are kept while open.
    void DrawFormBracket(CDPKForm& form, const DPKPaintedItem& item, const DPKRect& area, CDrawCanvas* context,
                         int renderFlags, void* passThrough1, void* passThrough2);
    // Draws the item into a layer of its own, scales the layer by the soft
    // mask (when given) and composites it, or knocks it out into the open
    // knockout group's layer (when given).
    void DrawInLayer(const DPKPaintedItem& item, const DPKSoftMask* mask, CDPKForm* knockout, const DPKRect& area,
                     CDrawCanvas* context, int renderFlags, void* passThrough1, void* passThrough2);
    // DrawInLayer's painting, without the clip a path sets.
    void PaintInLayer(const DPKPaintedItem& item, const DPKSoftMask* mask, CDPKForm* knockout, const DPKRect& area,
                      CDrawCanvas* context, int renderFlags, void* passThrough1, void* passThrough2);

    MutexHandle m_lock;
    DPKMatrix m_matrix;
    CDrawCanvas* m_context = nullptr;
    IPDFDrawDevice* m_device = nullptr;
    int m_savedState = 0;
    bool m_hasSavedState = false;
    CDPKClipMask* m_recorder = nullptr;
    // The forms whose brackets are open as group layers, innermost last.
    std::vector<CDPKForm*> m_groupLayers;
    // The page's own layer while OpenPageGroup's group is open, and where
    // it lands on the target.
    std::unique_ptr<CPDFDrawBitmap> m_pageGroup;
    int m_pageGroupX = 0;
    int m_pageGroupY = 0;
};
