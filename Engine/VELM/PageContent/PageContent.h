// The content of a page (and of a pattern cell): layers of page blocks,
// page blocks holding page objects and further blocks to any depth, and the
// clip areas of page objects.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/LayerType.h"
#include "Engine/VELM/PageContent/Node.h"

struct XEKCustomTag {
    int32_t id = 0;
};

class CXEKDrawContext;
struct XEKRenderParams;
class CXMLWriter;
class CXEKDrawParam;
class CXEKGraphicUnit;
class CXEKObjectStateTable;
class CXEKPageObjectElement;
class CXEKResourceContainer;
class IDrawDevice;
class IXEKCancel;

// One clip of a page object: the unit drawn as the clip, its draw
// parameters and matrix.
struct XEKClipArea {
    CFloatMatrix ctm;
    int32_t drawParam = 0;
    int32_t pageObject = 0;
    int32_t reserved[2] = {0, 0};
};

// One Clips element of a page object: the areas whose union clips it. An
// area is the box of its unit under the area's matrix.
class CXEKPageAreaList final : public CXEKNode {
public:
    ~CXEKPageAreaList() override;
    int GetTypeCode() const override { return 9; }

    // Finds each area's unit; an area whose unit is missing clips nothing.
    void ResolveObjects(CXEKResourceContainer* container, const CXEKDrawParam* drawParam);
    // The box of all areas in page space; (0, 0, -1, -1) when none has one.
    void GetBoundingBox(CDoubleRect& out) const;
    // Intersects the device clip with the areas under the page matrix.
    void ApplyClip(IDrawDevice* device, const CFloatMatrix& matrix) const;
    bool IsEqual(const CXEKPageAreaList& other) const;
    // Whether the page point lies in some area.
    bool HitTest(double x, double y) const;
    // Each area's matrix followed by m, or moved by (dx, dy).
    void Transform(const CFloatMatrix& m);
    void Offset(double dx, double dy);
    CXEKPageAreaList* Clone() const;
    // The Area children of the Clips element.
    int WriteContent(CXMLWriter* writer) const;

    std::vector<XEKClipArea>* area = nullptr;

private:
    // The box of the area's unit in the unit's space; false without one.
    bool AreaBox(size_t index, CDoubleRect& box) const;

    std::vector<CXEKGraphicUnit*> m_units;
};

// A page object places one graphic unit on a page: the unit by ID, its
// matrix, draw parameter, clips and anchor name, and the unit's box on the
// page, kept up to date on demand.
class CXEKPageObject final : public CXEKIdObject {
public:
    static constexpr int kMissingBaseRef = 1130;
    static constexpr int kMissingDrawParam = 1131;
    static constexpr int kEmptyBoundary = 1135;

    CXEKPageObject();
    ~CXEKPageObject() override;
    int GetResourceKind() const override { return kXEKKindPageObject; }
    CXEKElement* GetElement() override;
    CXEKPageObjectElement* EnsureElement();
    // 43 and 22 the object, 121 the companion; others as the ID object.
    void* QueryInterface(int interfaceId) override;
    // End hook: a 1.0 object takes a new ID; the clips take the object as
    // their parent.
    int FinishLoad();

    // Draws the unit under the matrix, the draw parameter and the clips,
    // unless it lies outside the device clip. Without a device only the
    // boundary is made (a measuring pass).
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context, IXEKCancel* cancel);
    // Draws the object alone on a device made for the parameters' target,
    // under the zoom and origin (after the caller's matrix when given) and
    // inside the clip box; the object's own clips are not applied.
    int RenderToBitmap(const XEKRenderParams* params, const CFloatMatrix* matrix);
    bool HitTest(double x, double y, const CFloatMatrix& matrix);
    static bool HitTestAt(CXEKPageObject* object, double x, double y);
    // Finds the unit, the draw parameter (the inherited one when the object
    // names none) and the clips' units: 5 without a container, else 0; what
    // is missing is logged.
    int ResolveBaseRef(CXEKResourceContainer* container, int32_t inheritedDrawParam);

    void UpdateBoundary();
    void Refresh();
    void RefreshBoundary();
    void RefreshIfFromClips();
    void SetCTM(const CFloatMatrix& matrix);
    bool ClipsEqual(const CXEKPageObject* other) const;
    // The security segment of the page (or of the part) the object is on.
    int32_t GetSegmentId() const;
    void ClearClips();
    void ClearAnchorName();

    int32_t GetBaseRef() const { return baseRef; }
    CXEKGraphicUnit* GetUnit() const { return unit; }
    const CFloatMatrix& GetCTM() const { return ctm; }
    const CDoubleRect& GetBoundary();
    const double* GetUnitBounds();
    CXEKDrawParam* GetDrawParam() const { return drawParam; }
    const wchar_t* GetAnchorName() const;
    void GetClipBounds(CDoubleRect& out) const;
    int GetClipCount() const { return clips != nullptr ? static_cast<int>(clips->size()) : 0; }
    CXEKPageAreaList* GetClip(int index) const;

    int32_t baseRef = 0;
    int32_t drawParamId = 0;
    CFloatMatrix ctm;
    CDoubleRect boundary;
    bool boundaryValid = false;
    bool boundaryFromClips = false;
    CWideString* anchorName = nullptr;
    CXEKDrawParam* drawParam = nullptr;
    CXEKGraphicUnit* unit = nullptr;
    std::vector<CXEKPageAreaList*>* clips = nullptr;
    bool animated = false;
    double offset[2] = {0, 0};
};

// The companion of a page object: its writer and its edits.
class CXEKPageObjectElement final : public CXEKIdObjectElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageObject;
    static constexpr int kWriteId = EngineResult::Location(kFile, 10);
    static constexpr int kWriteNoUnit = EngineResult::Location(kFile, 11);
    static constexpr int kWriteBaseRef = EngineResult::Location(kFile, 12);
    static constexpr int kWriteCTM = EngineResult::Location(kFile, 13);
    static constexpr int kWriteBoundary = EngineResult::Location(kFile, 14);
    static constexpr int kWriteDrawParam = EngineResult::Location(kFile, 15);
    static constexpr int kWriteAnchorName = EngineResult::Location(kFile, 16);
    static constexpr int kWriteClipsStart = EngineResult::Location(kFile, 17);
    static constexpr int kWriteClip = EngineResult::Location(kFile, 18);
    static constexpr int kWriteClipsEnd = EngineResult::Location(kFile, 19);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override { return Write(writer, profile, version); }
    // The attributes and Clips children of the PageObject element.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetUnit(CXEKGraphicUnit* unit);
    void SetCTM(const CFloatMatrix& matrix);
    void SetBoundary(const CDoubleRect& rect);
    void SetDrawParam(CXEKDrawParam* drawParam);
    void SetAnchorName(const wchar_t* name);
    CXEKPageAreaList* AddClip();
    int RemoveClip(int index);
    void RemoveAllClips();
    bool IsAllowedInProfile(int32_t profile, int32_t version) const;
    CXEKPageObject* Clone() const;
    int Transform(const CFloatMatrix& matrix);
    int Translate(double dx, double dy);

private:
    CXEKPageObject& Object() const { return *static_cast<CXEKPageObject*>(m_owner); }
};

class CXEKPageBlock final : public CXEKNode {
public:
    ~CXEKPageBlock() override;
    int GetTypeCode() const override { return 6; }

    int32_t id = 0;
    CDoubleRect boundary;
    int32_t flag = 0;
    int32_t layout = 2;
    CWideString* anchorName = nullptr;
    std::vector<XEKCustomTag*>* customTag = nullptr;
    // Page objects and nested blocks, in document order.
    std::vector<CXEKNode*>* items = nullptr;

    // Draws the page objects and nested blocks in order, skipping objects
    // the state table hides and, when asked, animated ones.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
              const CXEKObjectStateTable* states, bool skipAnimated, IXEKCancel* cancel);
};

class CXEKLayer final : public CXEKNode {
public:
    ~CXEKLayer() override;
    int GetTypeCode() const override { return 17; }
    // 0 and 47 the layer; others null.
    void* QueryInterface(int interfaceId);

    // The blocks in order, unless the pass is cancelled first.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
              const CXEKObjectStateTable* states, bool skipAnimated, IXEKCancel* cancel);
    // Resolves every page object of the blocks; objects naming no draw
    // parameter inherit the layer's.
    void ResolveObjects(CXEKResourceContainer* container);

    int GetType() const { return type.kind; }
    int GetBlockCount() const { return pageBlock != nullptr ? static_cast<int>(pageBlock->size()) : 0; }
    CXEKPageBlock* GetBlock(int index) const;
    // The ID object of the blocks with the ID, through an index by ID
    // built on first use; null when none.
    CXEKIdObject* FindObjectInIndex(int32_t id);
    // The first page object with the ID in block order.
    CXEKPageObject* FindObjectByID(int32_t id) const;
    // Blocks call it whenever their objects change.
    void DropObjectIndex();
    // The page of the content holding the layer; null elsewhere.
    CXEKNode* GetOwnerContent() const;

    XEKLayerType type;
    int32_t drawParamId = 0;
    int32_t layout = 2;
    std::vector<XEKCustomTag*>* customTag = nullptr;
    std::vector<CXEKPageBlock*>* pageBlock = nullptr;

private:
    std::vector<CXEKIdObject*>* m_objectIndex = nullptr;
};

class CXEKPageContent : public CXEKNode {
public:
    ~CXEKPageContent() override;
    int GetTypeCode() const override { return 10; }
    // End hook of the content: nothing to complete.
    int FinishLoad() { return 0; }

    std::vector<XEKCustomTag*>* customTag = nullptr;
    std::vector<CXEKLayer*>* layer = nullptr;
};
