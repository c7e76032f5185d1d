// The content of a page (and of a pattern cell): layers of page blocks,
// page blocks holding page objects and further blocks to any depth, and the
// clip areas of page objects.
#pragma once

#include <atomic>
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

class CDrawPath;
class CXEKDrawContext;
struct XEKRenderParams;
class CXMLWriter;
class CXEKDrawParam;
class CXEKGraphicUnit;
class CXEKObjectStateTable;
class CXEKPageAreaListElement;
class CXEKPageObjectElement;
class CXEKPageObjectIterator;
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
// area is the outline of its unit (a Text or a Path) under the area's
// matrix.
class CXEKPageAreaList final : public CXEKNode {
public:
    static constexpr int kMissingUnit = 1132;
    static constexpr int kMissingDrawParam = 1133;
    static constexpr int kFile = EngineResult::LocationFile::kXEKPageAreaList;
    static constexpr int kWriteNoAreas = EngineResult::Location(kFile, 227);
    static constexpr int kWriteArea = EngineResult::Location(kFile, 231);
    static constexpr int kWriteCTM = EngineResult::Location(kFile, 236);
    static constexpr int kWriteDrawParam = EngineResult::Location(kFile, 239);
    static constexpr int kWriteUnit = EngineResult::Location(kFile, 241);
    static constexpr int kWriteAreaEnd = EngineResult::Location(kFile, 242);

    static constexpr int kInterfaceId = 26;
    static constexpr int kElementInterfaceId = 106;

    ~CXEKPageAreaList() override;
    int GetTypeCode() const override { return 9; }
    CXEKElement* GetElement() override;
    // The editing companion, made on first use; null without memory.
    CXEKPageAreaListElement* EnsureElement();
    // 0 and 26 the list, 106 the companion (made on demand); else null.
    void* QueryInterface(int interfaceId);
    // Area index: its resolved unit and draw parameters (null while
    // unresolved) and its matrix; 5 for an index beyond the list.
    int GetArea(int index, CXEKGraphicUnit** unit, CFloatMatrix* ctm, const CXEKDrawParam** drawParam) const;

    // Finds each area's unit (a Text or a Path) and draw parameter along
    // the resource chain; what is missing is logged and clips nothing. 5
    // when there are areas and no resources.
    int ResolveObjects(CXEKResourceContainer* container, const CXEKDrawParam* drawParam = nullptr);
    int GetAreaCount() const { return area != nullptr ? static_cast<int>(area->size()) : 0; }
    // The area's unit box under its matrix; (0, 0, -1, -1) without one.
    void GetAreaBox(int index, CDoubleRect& out) const;
    // The union of the area boxes; (0, 0, -1, -1) when none has one.
    void GetBoundingBox(CDoubleRect& out) const;
    // Intersects the device clip with the union of the areas under the page
    // matrix.
    void ApplyClip(IDrawDevice* device, const CFloatMatrix& matrix) const;
    bool IsEqual(const CXEKPageAreaList& other) const;
    // Whether the page point lies in some area.
    bool HitTest(double x, double y) const;
    // Each area's matrix followed by m, or moved by (dx, dy).
    void Transform(const CFloatMatrix& m);
    void Offset(double dx, double dy);
    CXEKPageAreaList* Clone() const;
    // The Area children of the Clips element; the matrix only from 1.1. A
    // list without areas is refused.
    int Write(CXMLWriter* writer, int32_t version) const;

    std::vector<XEKClipArea>* area = nullptr;

private:
    friend class CXEKPageAreaListElement;

    // The box of the area's unit in the unit's space; false without one.
    bool AreaBox(size_t index, CDoubleRect& box) const;
    // The area's outline under its matrix and then matrix, added to path:
    // false when the area has no outline.
    bool AddAreaPath(size_t index, const CFloatMatrix& matrix, CDrawPath* path) const;

    std::vector<CXEKGraphicUnit*> m_units;
    std::vector<const CXEKDrawParam*> m_drawParams;
};

// The editing companion of a clip list: areas added, removed, moved and
// renumbered; every change marks the list modified and has the page object
// that owns the list compute its boundary again.
class CXEKPageAreaListElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    // 106 this companion, 26 the list; else as the list.
    void* QueryInterface(int interfaceId);
    // Appends an area of the unit (a Text or a Path) under the matrix, with
    // the draw parameters or none: 5 for a null unit, 8 without memory.
    int AddArea(CXEKGraphicUnit* unit, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam);
    // 5 for an index beyond the list.
    int RemoveArea(int index);
    void Clear();
    void Offset(double dx, double dy);
    // Every area's matrix followed by m.
    void Transform(const CFloatMatrix& m);
    // The areas' unit and draw parameter IDs follow the ID map of the
    // context the list moves into.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    int Write(CXMLWriter* writer, int32_t version) const { return List().Write(writer, version); }

private:
    CXEKPageAreaList& List() const { return *static_cast<CXEKPageAreaList*>(m_owner); }
    // Marks the change and refreshes the owning page object.
    void Changed();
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

class CXEKPageBlockElement;
class CXEKLayerElement;
class CXEKPageContentElement;

class CXEKPageBlock final : public CXEKNode {
public:
    // Reflow flags and layouts as stored.
    static constexpr int32_t kReflow = 0;
    static constexpr int32_t kReflowAsBlock = 1;
    static constexpr int32_t kNotReflow = 2;

    ~CXEKPageBlock() override;
    int GetTypeCode() const override { return 6; }
    CXEKElement* GetElement() override;
    CXEKPageBlockElement* EnsureElement();
    // 0, 22 and 52 the block, 130 the companion; others null.
    void* QueryInterface(int interfaceId);

    int32_t id = 0;
    CDoubleRect boundary;
    int32_t flag = 0;
    int32_t layout = 2;
    CWideString* anchorName = nullptr;
    std::vector<XEKCustomTag*>* customTag = nullptr;
    // Page objects and nested blocks, in document order.
    std::vector<CXEKNode*>* items = nullptr;
    // The draw parameter the layer hands its objects; set when resolving.
    int32_t drawParamId = 0;

    int GetChildCount() const { return items != nullptr ? static_cast<int>(items->size()) : 0; }
    CXEKNode* GetChild(int index) const;
    // Null when absent or empty.
    const wchar_t* GetAnchorName() const;

    // Draws the page objects and nested blocks in order, skipping objects
    // the state table hides and, when asked, animated ones.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
              const CXEKObjectStateTable* states, bool skipAnimated, IXEKCancel* cancel);
    // Nested blocks take the block's draw parameter; every page object
    // resolves its unit with it. 0.
    int ResolveObjects(CXEKResourceContainer* container);

    // The block (this one or one nested, depth first) whose own list holds
    // the object; null for null or none.
    CXEKPageBlock* FindParentBlock(const CXEKNode* object);
    // The child after the object in this block's own list; null when last
    // or absent.
    CXEKNode* GetNextObject(const CXEKNode* object) const;
    // This block when its anchor name is the name (out null); else the
    // first match depth first: a nested block so named, or the block whose
    // page object is so named (out the object). Null when none.
    CXEKPageBlock* FindByAnchorName(const wchar_t* name, CXEKPageObject** out);
    // The union of the boundaries of the page objects below; all 0 when
    // none has one.
    void GetBoundingBox(CDoubleRect& out);
    // A point-sized boundary takes the rectangle; else the union, unless
    // the rectangle is a point.
    void UnionBoundary(const CDoubleRect& rect);
    // This block, then every nested one depth first.
    void CollectBlocks(std::vector<CXEKPageBlock*>& out);
    void CollectBlockIDs(std::vector<int32_t>& out);
    // What the block gives a reflow: nothing when NotReflow; itself once
    // when ReflowAsBlock in mode 0; else its resolved page objects and
    // those of its nested blocks, in order.
    void CollectReflowItems(std::vector<CXEKNode*>& out, int mode);
    // The page that holds the block through its layer and content; null
    // anywhere else (a composite unit's content, a loose block).
    CXEKNode* GetOwnerContent() const;
    bool IsSamePage(const CXEKPageBlock* other) const;
};

class CXEKLayer final : public CXEKNode {
public:
    ~CXEKLayer() override;
    int GetTypeCode() const override { return 17; }
    CXEKElement* GetElement() override;
    CXEKLayerElement* EnsureElement();
    // 0 and 47 the layer, 125 the companion; others null.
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
    // The block with the ID, nested ones included; null when none.
    CXEKPageBlock* FindBlockByID(int32_t id) const;
    // The block whose own list holds the object; null when none.
    CXEKPageBlock* FindParentBlockOf(const CXEKNode* object) const;
    // The ID object of the blocks with the ID, through an index by ID
    // built on first use; null when none.
    CXEKIdObject* FindObjectInIndex(int32_t id);
    // The first page object with the ID in block order.
    CXEKPageObject* FindObjectByID(int32_t id) const;
    // The first page object whose anchor name is the name; null when none.
    CXEKPageObject* FindObjectByName(const wchar_t* name) const;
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
    CXEKElement* GetElement() override;
    CXEKPageContentElement* EnsureElement();
    // 0 and 29 the content, 109 the companion; others null.
    void* QueryInterface(int interfaceId);
    // End hook of the content: nothing to complete.
    int FinishLoad() { return 0; }

    int GetLayerCount() const { return layer != nullptr ? static_cast<int>(layer->size()) : 0; }
    CXEKLayer* GetLayer(int index) const;
    CXEKLayer* FindLayerOfType(int type) const;

    // Draws the layers in order with one drawing context; without a device
    // only the objects' boundaries are made. A cancel object that answers at
    // once leaves the content unprepared.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKObjectStateTable* states, bool skipAnimated,
              IXEKCancel* cancel);
    bool IsPrepared() const { return m_prepared.load(std::memory_order_acquire); }
    // Prepares the content when it is not, then an iterator over its
    // layers (kind 0: every object). The caller owns it.
    CXEKPageObjectIterator* CreateIterator(int kind);
    CXEKPageObjectIterator* CreateIteratorAll() { return CreateIterator(0); }
    // Every layer resolves its objects (the layer's draw parameter handed to
    // its blocks). 0.
    int ForEachLayer(CXEKResourceContainer* container);
    // The first block with the ID, its layer in layerOut.
    CXEKPageBlock* FindLayerEntry(int32_t blockId, CXEKLayer** layerOut) const;
    CXEKNode* GetNextObject(const CXEKNode* object) const;
    CXEKPageObject* ForEachLayerFind(const wchar_t* name) const;
    // The Layer elements, one per layer; the caller writes Content.
    int WriteLayers(CXMLWriter* writer, int32_t profile, int32_t version);
    // Moves every layer of other into this content (to the front, in
    // reverse order, when front is set); other is left without layers.
    int TakeLayersFrom(CXEKPageContent* other, CXEKDocContext* context, const XEKPartCopyInfo* copy, bool front);

    std::vector<XEKCustomTag*>* customTag = nullptr;
    std::vector<CXEKLayer*>* layer = nullptr;

private:
    friend class CXEKPageContentElement;
    // Set by the first draw; pages are drawn on several threads at once
    // under the document's shared lock.
    std::atomic<bool> m_prepared{false};
};
