// CDPKForm: a form XObject, and the transparency group a graphics state's
// soft mask names. The form runs its content once per parent graphics state
// through a nested content interpreter and keeps the painted items of each
// run in a use list. When the items are drawn, two Draw calls bracket them:
// either a plain save and restore of the device state, or an offscreen group
// layer composited back with the fill alpha, the blend mode or a soft mask.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKDisplayList;
class CDrawBitmap;
class IDPKRenderTarget;
struct DPKSoftMask;

// Some ExtGState of the resources sets a blend mode other than Normal (an
// array of modes does not count).
bool DPKResourcesUseBlendModes(const CDPKValue& resources);

class CDPKForm final : public CDPKResourceObject {
public:
    // Draw states.
    static constexpr int kIdle = 0;
    static constexpr int kBracketOpen = 1;
    static constexpr int kDrawsNothing = 2;
    // The flags word after a run.
    static constexpr uint32_t kRendered = 2;
    // The group box reaches this far past the clip rectangle.
    static constexpr double kClipMargin = 5;

    CDPKForm();
    ~CDPKForm() override;

    int GetKind() const override { return kDPKResourceForm; }
    // Called before and after the form's items: opens and closes the
    // bracket (see the header comment).
    int Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
             int drawFlags, CDPKGState* state, void* passThrough1, void* passThrough2) override;
    void GetBBox(DPKRect* rect, CDPKGState* state) override;
    // The rectangle's four corners through the matrix; top is the larger y.
    void TransformRect(DPKRect& rect, const DPKMatrix& matrix) const;

    // Keeps the stream and the reference it was reached through; nothing
    // when stream is no stream.
    void SetSource(const CDPKValue& stream, const CDPKValue& reference);
    // Reads the form dictionary; false for a source that is no stream with
    // a dictionary and for a BBox that is not an array of four elements.
    bool Load();
    bool LoadWrapper(int mode);

    // Runs the content for the parent state (copied, with the form matrix
    // in front) in the mode and keeps the painted items as the state's use
    // list. A state run before is not run again, except in mode 2. False
    // without a stream, a parent state or resources, and while the same
    // stream already runs on this thread (a form that draws itself).
    // Defined beside the content interpreter it runs (Content/NestedRuns.cpp).
    bool Render(IDPKRenderTarget* owner, CDPKGState* parentState, CDPKDisplayList* displayList, int mode);
    // The use list of the state, or of the first state run when none was run
    // for it; null before any run.
    CDPKResourceUseList* FindUseList(const CDPKGState* state) const;

    // Hands the use lists over to the caller (who releases and deletes
    // them) and forgets them: forms and patterns whose recorded items hold
    // each other are freed this way.
    void DetachUseLists(std::vector<CDPKResourceUseList*>& out);

    // Marks the form as the soft-mask group of mask, which it holds a count
    // on: its Draw then renders into the mask instead of onto the page.
    void SetSharedGroup(DPKSoftMask* mask);
    DPKSoftMask* GetSharedGroup() const { return m_group; }

    const DPKMatrix& GetMatrix() const { return m_matrix; }
    const DPKRect& GetFormBBox() const { return m_bbox; }
    const DPKRect& GetDeviceBox() const { return m_deviceBox; }
    bool HasWatermark() const { return m_watermark; }
    // Group /K true.
    bool IsKnockout() const { return m_knockout; }
    // Group /S /Transparency.
    bool IsTransparencyGroup() const { return m_transparencyGroup; }
    // The knockout group whose layer is open around the form when its
    // bracket opens; null for none. Inside one, a transparency group draws
    // into a layer of its own whatever its alpha, and that layer replaces
    // the knockout group's pixels where it painted, as one object of the
    // group would.
    void SetKnockoutParent(CDPKForm* parent) { m_knockoutParent = parent; }
    // Paints into a layer the size and place of group's open layer, clipped
    // as the canvas drawing into that layer is, scales it by mask (when
    // given) and knocks it out into the group's pixels. alpha: the alpha the
    // paint was made with, a pixel below it being partly shape; 0 takes the
    // layer's most opaque pixel for it. blended: the paint mixes with what
    // lies under it (a blend mode other than Normal); in a non-isolated group
    // it then mixes with the group's backdrop, not with the objects of the
    // group it knocks out.
    static void KnockOutInto(IPDFDrawDevice* device, CDrawCanvas* context, const CDPKForm& group,
                             const DPKSoftMask* mask, double alpha, const std::function<void()>& paint,
                             bool blended = false);
    // While the bracket is open as a group layer: the layer's bitmap and
    // its device corner; null otherwise.
    CDrawBitmap* OpenLayer() const { return m_layerOpen ? m_groupBitmap.get() : nullptr; }
    int LayerLeft() const { return m_originX; }
    int LayerTop() const { return m_originY; }
    int GetDrawState() const { return m_drawState; }
    const CDPKValue& GetSource() const { return m_source; }
    int GetUseListCount() const { return static_cast<int>(m_useLists.size()); }

private:
    struct UseListDeleter {
        void operator()(CDPKResourceUseList* list) const;
    };
    using UseListPtr = std::unique_ptr<CDPKResourceUseList, UseListDeleter>;

    // The items go into a group layer composited as a whole, rather than
    // onto the page one by one.
    static bool DrawsAsGroup(const CDPKGState& state, bool sharedGroup, bool deviceValues, bool knockout);

    // The group's device box for the matrix, cut to the clip; false when
    // nothing of it is left.
    bool GroupBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
                  const CDPKGState& state);
    void OpenGroup(IPDFDrawDevice* device, CDrawCanvas* context);
    // Nothing the form paints shows outside its BBox.
    void ClipToBBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                    const CDPKGState& state) const;
    void CloseGroup(IPDFDrawDevice* device, CDrawCanvas* context, const CDPKGState& state);

    // Keyed by the parent state's serial number.
    std::map<uint64_t, UseListPtr> m_useLists;
    CDPKValue m_source;
    CDPKValue m_reference;
    CDPKValue m_resourcesValue;
    DPKMatrix m_matrix;
    DPKRect m_bbox;
    DPKRect m_deviceBox;
    bool m_watermark = false;
    bool m_knockout = false;
    // Group /I true.
    bool m_isolated = false;
    // An isolated transparency group whose resources set blend modes.
    bool m_isolatedBlends = false;
    bool m_transparencyGroup = false;
    CDPKForm* m_knockoutParent = nullptr;
    int m_drawState = kIdle;
    std::unique_ptr<CDrawBitmap> m_groupBitmap;
    // A non-isolated knockout group's backdrop: what lay under its layer
    // when the layer opened; null for other groups.
    std::unique_ptr<CDrawBitmap> m_backdrop;
    DPKSoftMask* m_group = nullptr;
    int m_deviceToken = 0;
    int m_originX = 0;
    int m_originY = 0;
    // The open bracket is a group layer.
    bool m_layerOpen = false;
};
