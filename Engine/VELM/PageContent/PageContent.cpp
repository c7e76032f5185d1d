/*
 * Implements the page content tree: a content holds layers, a layer holds blocks, and nested
 * blocks hold page objects, each level owning the one below. Resolving runs from the content
 * through its layers into the blocks, and clip area lists turn their IDs into unit pointers before
 * boxes, hits or clips can be computed. Drawing takes the same way down with one shared draw
 * context and a cancel check. Edits go through the companion elements, which change the lists,
 * mark the content changed and report failures as location codes. Lookups return the first match
 * in layer order.
 */
#include "Engine/VELM/PageContent/PageContent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <typeinfo>

#include "Engine/Base/GeometryText.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawClip.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "Engine/VELM/PageContent/LayerElement.h"
#include "Engine/VELM/PageContent/PageBlockElement.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/PageItems.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// The allowance is absolute and taken per component. It serves matrix entries as well as the edges
// of the empty box marker.
constexpr double kTolerance = 0.0001;
constexpr int kContentType = 10;
constexpr int kContentInterfaceId = 29;
constexpr int kContentEditorInterfaceId = 109;
// The type given to the layer that EnsureLayer makes for a content without a layer list.
constexpr int kPageContentBodyLayer = 4;
// The major number sits in the high byte and the minor in the low one, so 1.1 is 0x101 and 1.0, as
// 0x100, compares lower.
constexpr int32_t kClipMatrixVersion = 0x101;

bool NearlyEqual(const CFloatMatrix& a, const CFloatMatrix& b)
{
    return std::fabs(a.a - b.a) <= kTolerance && std::fabs(a.b - b.b) <= kTolerance &&
           std::fabs(a.c - b.c) <= kTolerance && std::fabs(a.d - b.d) <= kTolerance &&
           std::fabs(a.e - b.e) <= kTolerance && std::fabs(a.f - b.f) <= kTolerance;
}

} // namespace

// Just the area vector is owned. The resolved units and draw parameters are borrowed from the
// resource container and must not be deleted here.
CXEKPageAreaList::~CXEKPageAreaList() { delete area; }

// Fills two vectors that run parallel to the areas, so entry i of each belongs to area i. An ID
// that cannot be resolved is reported and leaves a null entry, while the result stays kOk. Until
// this has run, AreaBox finds no unit and the list has neither boxes nor clip.
int CXEKPageAreaList::ResolveObjects(CXEKResourceContainer* container, const CXEKDrawParam*)
{
    // Cleared before the early returns, so a list that has lost its areas or its container keeps
    // no pointers from an earlier run.
    m_units.clear();
    m_drawParams.clear();
    if (area == nullptr || area->empty())
        return EngineResult::kOk;
    if (container == nullptr)
        return EngineResult::kInvalidArgument;
    m_units.reserve(area->size());
    m_drawParams.reserve(area->size());
    for (const XEKClipArea& item : *area) {
        CXEKIdObject* found = FindResourceInChain(container, item.pageObject, kXEKKindNone);
        const int kind = found != nullptr ? found->GetKind() : kXEKKindNone;
        // Only the outlines of text and paths make clip areas.
        const bool usable = found != nullptr && found->IsGraphicUnit() && (kind == kXEKKindText || kind == kXEKKindPath);
        if (!usable)
            XEKReportModelError(container, kMissingUnit, nullptr, item.pageObject);
        // A null is stored for an unusable unit instead of skipping it, since a skipped entry
        // would shift the later units onto the wrong areas.
        m_units.push_back(usable ? static_cast<CXEKGraphicUnit*>(found) : nullptr);
        const CXEKDrawParam* drawParam = nullptr;
        if (item.drawParam != 0) {
            drawParam = static_cast<const CXEKDrawParam*>(FindResourceInChain(container, item.drawParam, kXEKKindDrawParam));
            if (drawParam == nullptr)
                XEKReportModelError(container, kMissingDrawParam, nullptr, item.drawParam);
        }
        // Pushed for an area without a draw parameter too, which keeps this vector in step with
        // m_units.
        m_drawParams.push_back(drawParam);
    }
    return EngineResult::kOk;
}

// Gives the box in the unit's own coordinates, before the area's matrix is applied. It fails for
// an index without a resolved unit and for a unit that cannot compute its bounds; the callers
// treat both as an area that is not there.
bool CXEKPageAreaList::AreaBox(size_t index, CDoubleRect& box) const
{
    CXEKGraphicUnit* unit = index < m_units.size() ? m_units[index] : nullptr;
    if (unit == nullptr)
        return false;
    double bounds[4];
    if (!unit->ComputeBounds(index < m_drawParams.size() ? m_drawParams[index] : nullptr, bounds))
        return false;
    box = CDoubleRect(bounds[0], bounds[1], bounds[2], bounds[3]);
    // An infinite or NaN edge would spread through each transform and union that follows, so such
    // a box counts as no box.
    return std::isfinite(box.left) && std::isfinite(box.top) && std::isfinite(box.right) && std::isfinite(box.bottom);
}

// The box after the area's matrix. The marker 0, 0, -1, -1, whose right edge lies left of its left
// edge, stays in out when the index is out of range or the area has no box.
void CXEKPageAreaList::GetAreaBox(int index, CDoubleRect& out) const
{
    out = CDoubleRect(0, 0, -1, -1);
    CDoubleRect box;
    if (index < 0 || index >= GetAreaCount() || !AreaBox(static_cast<size_t>(index), box))
        return;
    CFloatMatrix::TransformRect(out, (*area)[static_cast<size_t>(index)].ctm, box);
}

// Unites the placed boxes of the areas. Boxes of 0, 0, 10, 10 and 20, 5, 30, 15 give 0, 0, 30, 15.
// Without a usable area the result is the empty marker.
void CXEKPageAreaList::GetBoundingBox(CDoubleRect& out) const
{
    const CDoubleRect empty(0, 0, -1, -1);
    out = empty;
    bool first = true;
    for (int i = 0; i < GetAreaCount(); ++i) {
        CDoubleRect placed;
        GetAreaBox(i, placed);
        // GetAreaBox has no return value, so a missing area is recognised by its marker, compared
        // with the tolerance.
        if (std::fabs(placed.left - empty.left) <= kTolerance && std::fabs(placed.top - empty.top) <= kTolerance &&
            std::fabs(placed.right - empty.right) <= kTolerance &&
            std::fabs(placed.bottom - empty.bottom) <= kTolerance)
            continue;
        // The first box is copied rather than united, which keeps the empty marker out of the sum.
        if (first)
            out = placed;
        else
            CDoubleRect::Union(out, out, placed);
        first = false;
    }
}

// Adds one area's outline to the path. A unit point goes through the area's matrix first and the
// caller's second, which is the order of the Concat arguments. For a nearly identical matrix the
// caller's is used as it is.
bool CXEKPageAreaList::AddAreaPath(size_t index, const CFloatMatrix& matrix, CDrawPath* path) const
{
    CDoubleRect box;
    // Success here also proves that the index lies within m_units and that the unit is not null,
    // which the cast further down relies on. A path unit needs a finite box as well, though its
    // outline is what gets added.
    if (!AreaBox(index, box))
        return false;
    const CFloatMatrix& ctm = (*area)[index].ctm;
    CFloatMatrix placed = matrix;
    if (!NearlyEqual(ctm, CFloatMatrix()))
        CFloatMatrix::Concat(ctm, matrix, placed);
    // A path clips to its own outline (a rounded frame, a disc), with its
    // own fill rule; text, whose glyph outlines are not at hand here, clips
    // to its box.
    if (auto* outline = dynamic_cast<CXEKPathUnit*>(m_units[index]))
        return outline->BuildDevicePath(path, placed) == EngineResult::kOk;
    AddTransformedRectToPath(placed, box, path);
    return true;
}

// Narrows the device to the union of the areas. Areas that yield no outline are left out, and when
// none yields one the device's clip is not touched.
void CXEKPageAreaList::ApplyClip(IDrawDevice* device, const CFloatMatrix& matrix) const
{
    const int count = GetAreaCount();
    if (device == nullptr || count == 0)
        return;
    if (count == 1) {
        // An area without an outline (its unit missing or of another kind,
        // which the log holds) applies no clip.
        std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
        if (path != nullptr && AddAreaPath(0, matrix, path.get()))
            device->ClipPath(path.get(), 1);
        return;
    }
    // Several areas are united as regions, not as one path: figures of
    // opposite turning (a mirrored area) would cancel where they overlap
    // under the winding rule.
    std::unique_ptr<CDrawClip> clip(device->CreateClip());
    if (clip == nullptr)
        return;
    bool any = false;
    for (size_t i = 0; i < area->size(); ++i) {
        std::unique_ptr<CDrawPath> path(device->CreatePath(nullptr));
        if (path == nullptr || !AddAreaPath(i, matrix, path.get()))
            continue;
        // The first outline cuts the new clip down to itself and the later ones widen it. The flag
        // counts usable outlines, not indices: if area 0 fails, area 1 does the intersecting and
        // area 2 is united with it.
        if (!any)
            clip->IntersectPath(path.get());
        else
            clip->UnionPath(path.get());
        any = true;
    }
    if (any)
        device->ClipRegion(clip.get(), 1);
}

// Compares what the areas refer to, not the resolved pointers, so lists can be compared before
// ResolveObjects. Order counts: the same two areas swapped are unequal. A null vector equals an
// empty one.
bool CXEKPageAreaList::IsEqual(const CXEKPageAreaList& other) const
{
    const size_t count = area != nullptr ? area->size() : 0;
    const size_t otherCount = other.area != nullptr ? other.area->size() : 0;
    if (count != otherCount)
        return false;
    for (size_t i = 0; i < count; ++i) {
        const XEKClipArea& a = (*area)[i];
        const XEKClipArea& b = (*other.area)[i];
        if (a.pageObject != b.pageObject || a.drawParam != b.drawParam || !NearlyEqual(a.ctm, b.ctm))
            return false;
    }
    return true;
}

// Tests the point against the units' boxes, not their outlines, with the edges counted as inside.
// Instead of transforming the box, the point is taken back into unit space, so the test stays
// exact for rotated areas. With a matrix that just moves by 10, 20, the point 15, 25 is tested as
// 5, 5.
bool CXEKPageAreaList::HitTest(double x, double y) const
{
    if (area == nullptr)
        return false;
    for (size_t i = 0; i < area->size(); ++i) {
        CDoubleRect box;
        CFloatMatrix inverse;
        // A matrix without an inverse flattens the area to a line or a point, so that area cannot
        // be hit.
        if (!AreaBox(i, box) || !CFloatMatrix::Invert((*area)[i].ctm, inverse))
            continue;
        const double ux = inverse.a * x + inverse.c * y + inverse.e;
        const double uy = inverse.b * x + inverse.d * y + inverse.f;
        if (ux >= box.left && ux <= box.right && uy >= box.top && uy <= box.bottom)
            return true;
    }
    return false;
}

// The new matrix acts after the area's own one. The units are left alone, so the resolved pointers
// stay valid. The result is written over the first input, which Concat has to allow.
void CXEKPageAreaList::Transform(const CFloatMatrix& m)
{
    if (area != nullptr)
        for (XEKClipArea& item : *area)
            CFloatMatrix::Concat(item.ctm, m, item.ctm);
}

// Adding to e and f equals a Concat with a pure translation, as these entries are added after the
// scaling and turning. The sums are kept as floats.
void CXEKPageAreaList::Offset(double dx, double dy)
{
    if (area != nullptr)
        for (XEKClipArea& item : *area) {
            item.ctm.e += static_cast<float>(dx);
            item.ctm.f += static_cast<float>(dy);
        }
}

// The areas are copied, but the resolved pointers are shared: the clone refers to the same units
// and draw parameters and owns neither. When memory runs out, the half-built copy is destroyed
// with its areas and null is returned.
CXEKPageAreaList* CXEKPageAreaList::Clone() const
{
    std::unique_ptr<CXEKPageAreaList> copy(new (std::nothrow) CXEKPageAreaList());
    if (copy == nullptr)
        return nullptr;
    try {
        if (area != nullptr)
            copy->area = new std::vector<XEKClipArea>(*area);
        copy->m_units = m_units;
        copy->m_drawParams = m_drawParams;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return copy.release();
}

// Writes one Area element per entry, attributes in the order CTM, DrawParam, PageObject. A list
// without areas is an error here, so the caller has to check the count before it opens a parent
// element. The first failure ends the writing with the code of the step that failed.
int CXEKPageAreaList::Write(CXMLWriter* writer, int32_t version) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (GetAreaCount() == 0)
        return kWriteNoAreas;
    for (const XEKClipArea& item : *area) {
        if (writer->StartElement(L"Area") != 0)
            return kWriteArea;
        // The matrix attribute came with 1.1.
        if (version >= kClipMatrixVersion && !NearlyEqual(item.ctm, CFloatMatrix())) {
            CWideString text;
            FormatMatrixValues(item.ctm, text);
            if (writer->StartAttribute(L"CTM") != 0 || writer->WriteString(text) != 0 || writer->EndAttribute() != 0)
                return kWriteCTM;
        }
        // Zero stands for no draw parameter, the same reading as in ResolveObjects, and leaves the
        // attribute out.
        if (item.drawParam != 0 && (writer->StartAttribute(L"DrawParam") != 0 ||
                                    writer->WriteInt(item.drawParam) != 0 || writer->EndAttribute() != 0))
            return kWriteDrawParam;
        if (writer->StartAttribute(L"PageObject") != 0 || writer->WriteInt(item.pageObject) != 0 ||
            writer->EndAttribute() != 0)
            return kWriteUnit;
        if (writer->EndElement(L"Area") != 0)
            return kWriteAreaEnd;
    }
    return EngineResult::kOk;
}

CXEKPageBlock::~CXEKPageBlock()
{
    delete anchorName;
    XEKDeleteOwnedList(customTag);
    // Nested blocks go one at a time through an explicit stack, so a deep
    // nesting from a hostile part never runs the destructors recursively.
    std::vector<std::vector<CXEKNode*>*> pending;
    if (items != nullptr)
        pending.push_back(items);
    // The list now belongs to the stack. The loop deletes each list once its entries have been
    // deleted.
    items = nullptr;
    while (!pending.empty()) {
        std::vector<CXEKNode*>* list = pending.back();
        pending.pop_back();
        for (CXEKNode* item : *list) {
            // The nested list is detached before its block is deleted, so that block's destructor
            // finds no items and returns without descending. For blocks A in B in C, the
            // destructor of C runs the loop and those of B and A have nothing left to walk.
            if (auto* block = AsPageBlock(item); block != nullptr && block->items != nullptr) {
                pending.push_back(block->items);
                block->items = nullptr;
            }
            delete item;
        }
        delete list;
    }
}

// Draws the page objects at each depth in the order of the walk. The cancel check comes before
// each item, so a cancelled pass ends at the next item and does not finish the block.
void CXEKPageBlock::Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
                         const CXEKObjectStateTable* states, bool skipAnimated, IXEKCancel* cancel)
{
    XEKWalkBlock(this, [&](CXEKNode* item, CXEKPageBlock*) {
        if (cancel != nullptr && cancel->IsCancelled())
            return XEKWalk::kStop;
        auto* object = AsPageObject(item);
        // Nested blocks arrive here as well. They draw nothing themselves, and going on lets the
        // walk reach their objects.
        if (object == nullptr)
            return XEKWalk::kContinue;
        // The table is keyed by the object's address. An object for which Lookup returns true is
        // not drawn by this pass.
        if (states != nullptr && states->Lookup(reinterpret_cast<uintptr_t>(object), device))
            return XEKWalk::kContinue;
        if (skipAnimated && object->animated)
            return XEKWalk::kContinue;
        object->Draw(device, matrix, context, cancel);
        return XEKWalk::kContinue;
    });
}

CXEKLayer::~CXEKLayer()
{
    // The index holds borrowed pointers, so just its vector is freed. The objects go with their
    // blocks below.
    delete m_objectIndex;
    XEKDeleteOwnedList(customTag);
    XEKDeleteOwnedList(pageBlock);
}

// 125 gives the companion element, made on demand; 0 and 47 give the layer itself. Other IDs give
// null.
void* CXEKLayer::QueryInterface(int interfaceId)
{
    if (interfaceId == 125)
        return EnsureElement();
    return interfaceId == 0 || interfaceId == 47 ? this : nullptr;
}

// The same context goes to each block, so clip state can be shared across block borders. After a
// cancel the remaining blocks are still entered, but each stops at its first item.
void CXEKLayer::Draw(IDrawDevice* device, const CFloatMatrix& matrix, CXEKDrawContext* context,
                     const CXEKObjectStateTable* states, bool skipAnimated, IXEKCancel* cancel)
{
    if (cancel != nullptr && cancel->IsCancelled())
        return;
    if (pageBlock != nullptr)
        for (CXEKPageBlock* block : *pageBlock)
            block->Draw(device, matrix, context, states, skipAnimated, cancel);
}

namespace {

// Calls visit on every node below the layer's blocks, depth first.
template <class Visit>
void ForEachBlockItem(const std::vector<CXEKPageBlock*>* blocks, Visit visit)
{
    if (blocks == nullptr)
        return;
    for (CXEKPageBlock* top : *blocks) {
        // The top block is handed over ahead of its contents, so a visitor sees parents before
        // children.
        visit(static_cast<CXEKNode*>(top));
        XEKWalkBlock(top, [&visit](CXEKNode* item, CXEKPageBlock*) {
            visit(item);
            return XEKWalk::kContinue;
        });
    }
}

} // namespace

// The layer's draw parameter is handed down before each block resolves, because the block looks up
// the ID it holds at that moment. This overwrites the ID of the top blocks on each call.
void CXEKLayer::ResolveObjects(CXEKResourceContainer* container)
{
    if (pageBlock == nullptr)
        return;
    for (CXEKPageBlock* block : *pageBlock) {
        block->drawParamId = drawParamId;
        block->ResolveObjects(container);
    }
}

CXEKPageBlock* CXEKLayer::GetBlock(int index) const
{
    return index >= 0 && index < GetBlockCount() ? (*pageBlock)[static_cast<size_t>(index)] : nullptr;
}

// Looks the ID up by binary search in a list that is built on the first call. The list borrows its
// pointers and is sorted by the IDs of that time, so DropObjectIndex has to be called when objects
// come, go or are renumbered.
CXEKIdObject* CXEKLayer::FindObjectInIndex(int32_t id)
{
    if (m_objectIndex == nullptr) {
        auto* index = new (std::nothrow) std::vector<CXEKIdObject*>();
        if (index == nullptr)
            return nullptr;
        try {
            ForEachBlockItem(pageBlock, [index](CXEKNode* item) {
                if (auto* object = dynamic_cast<CXEKIdObject*>(item))
                    index->push_back(object);
            });
        } catch (const std::bad_alloc&) {
            // The member is still null at this point, so a later call starts the build afresh.
            delete index;
            return nullptr;
        }
        // A stable sort keeps objects with equal IDs in walk order, and lower_bound lands on the
        // first of them. IDs met as 7, 3, 7 become 3, 7, 7, and a search for 7 returns the one met
        // first.
        std::stable_sort(index->begin(), index->end(),
                         [](const CXEKIdObject* a, const CXEKIdObject* b) { return a->id < b->id; });
        m_objectIndex = index;
    }
    const auto found = std::lower_bound(m_objectIndex->begin(), m_objectIndex->end(), id,
                                        [](const CXEKIdObject* object, int32_t value) { return object->id < value; });
    return found != m_objectIndex->end() && (*found)->id == id ? *found : nullptr;
}

// Unlike FindObjectInIndex, this walks the tree on each call, needs no index and matches page
// objects alone. The walk is not cut short at a hit; the null test on the result keeps the first
// match.
CXEKPageObject* CXEKLayer::FindObjectByID(int32_t id) const
{
    CXEKPageObject* result = nullptr;
    ForEachBlockItem(pageBlock, [&result, id](CXEKNode* item) {
        if (auto* object = AsPageObject(item); result == nullptr && object != nullptr && object->id == id)
            result = object;
    });
    return result;
}

// The next FindObjectInIndex builds the list again from the blocks as they then are.
void CXEKLayer::DropObjectIndex()
{
    delete m_objectIndex;
    m_objectIndex = nullptr;
}

// Climbs two levels: the direct parent must carry the content type code, and what is returned is
// that node's parent, not the content itself. A layer without a parent, or under another kind of
// node, gives null.
CXEKNode* CXEKLayer::GetOwnerContent() const
{
    const CXEKNode* parent = GetParent();
    if (parent == nullptr || parent->GetTypeCode() != kContentType)
        return nullptr;
    return parent->GetParent();
}

CXEKPageContent::~CXEKPageContent()
{
    XEKDeleteOwnedList(customTag);
    XEKDeleteOwnedList(layer);
}

CXEKElement* CXEKPageContent::GetElement() { return EnsureElement(); }

CXEKPageContentElement* CXEKPageContent::EnsureElement() { return EnsureCompanion<CXEKPageContentElement>(); }

void* CXEKPageContent::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kContentInterfaceId)
        return this;
    if (interfaceId == kContentEditorInterfaceId)
        return EnsureElement();
    return nullptr;
}

CXEKLayer* CXEKPageContent::GetLayer(int index) const
{
    return index >= 0 && index < GetLayerCount() ? (*layer)[static_cast<size_t>(index)] : nullptr;
}

CXEKLayer* CXEKPageContent::FindLayerOfType(int type) const
{
    if (layer != nullptr)
        for (CXEKLayer* item : *layer)
            if (item->GetType() == type)
                return item;
    return nullptr;
}

// Passes the layers to the device in list order, so later layers are painted over earlier ones. A
// pass cancelled before it starts returns without setting m_prepared.
void CXEKPageContent::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKObjectStateTable* states,
                           bool skipAnimated, IXEKCancel* cancel)
{
    if (cancel != nullptr && cancel->IsCancelled())
        return;
    if (layer != nullptr && !layer->empty()) {
        // One context for the pass: page objects with equal clips share the
        // device state it saves, and its release restores the device.
        CXEKDrawContext context(device, matrix);
        for (CXEKLayer* item : *layer)
            item->Draw(device, matrix, &context, states, skipAnimated, cancel);
        context.Release();
    }
    // The release store pairs with the acquire load in CreateIterator: a thread that sees the flag
    // also sees what the drawing pass wrote before it.
    m_prepared.store(true, std::memory_order_release);
}

// The first iterator of a content that has not been drawn runs a full pass without a device, so
// each object's Draw has been called before the iteration begins. Later calls skip it through the
// flag. Returns null without memory.
CXEKPageObjectIterator* CXEKPageContent::CreateIterator(int kind)
{
    if (!m_prepared.load(std::memory_order_acquire))
        Draw(nullptr, CFloatMatrix(), nullptr, false, nullptr);
    auto* iterator = new (std::nothrow) CXEKPageObjectIterator();
    if (iterator != nullptr)
        iterator->Init(layer, kind);
    return iterator;
}

int CXEKPageContent::ForEachLayer(CXEKResourceContainer* container)
{
    if (layer != nullptr)
        for (CXEKLayer* item : *layer)
            item->ResolveObjects(container);
    return EngineResult::kOk;
}

// Searches the layers in order for the block. The layer is reported through layerOut, which may be
// null and is left untouched when no block has the ID.
CXEKPageBlock* CXEKPageContent::FindLayerEntry(int32_t blockId, CXEKLayer** layerOut) const
{
    if (layer != nullptr)
        for (CXEKLayer* item : *layer)
            if (CXEKPageBlock* block = item->FindBlockByID(blockId)) {
                if (layerOut != nullptr)
                    *layerOut = item;
                return block;
            }
    return nullptr;
}

// The block that holds the object decides the answer. When it has no next object, the search does
// not move on to the following block or layer.
CXEKNode* CXEKPageContent::GetNextObject(const CXEKNode* object) const
{
    if (layer != nullptr)
        for (CXEKLayer* item : *layer)
            if (CXEKPageBlock* block = item->FindParentBlockOf(object))
                return block->GetNextObject(object);
    return nullptr;
}

CXEKPageObject* CXEKPageContent::ForEachLayerFind(const wchar_t* name) const
{
    if (layer != nullptr)
        for (CXEKLayer* item : *layer)
            if (CXEKPageObject* found = item->FindObjectByName(name))
                return found;
    return nullptr;
}

// Each layer's companion writes the attributes and children between the start and end tags set
// here, so it must not write the Layer tags itself. Companions are made on demand, even for layers
// that were not edited. A content without a list writes nothing and succeeds.
int CXEKPageContent::WriteLayers(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (layer == nullptr)
        return EngineResult::kOk;
    for (CXEKLayer* item : *layer) {
        CXEKLayerElement* element = item->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (writer->StartElement(L"Layer") != EngineResult::kOk)
            return CXEKPageContentElement::kWriteLayerStart;
        if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
            return EngineResult::Propagate(result, CXEKPageContentElement::kWriteLayer);
        if (writer->EndElement(L"Layer") != EngineResult::kOk)
            return CXEKPageContentElement::kWriteLayerEnd;
    }
    return EngineResult::kOk;
}

// Moves the layers over without copying them, leaving the source without a list. A null source,
// the content itself or a source without a list is no error and changes nothing.
int CXEKPageContent::TakeLayersFrom(CXEKPageContent* other, CXEKDocContext* context, const XEKPartCopyInfo* copy,
                                    bool front)
{
    if (other == nullptr || other == this || other->layer == nullptr)
        return EngineResult::kOk;
    if (layer == nullptr)
        layer = new (std::nothrow) std::vector<CXEKLayer*>();
    if (layer == nullptr)
        return EngineResult::kOutOfMemory;
    try {
        // All the room is reserved before the first layer moves. The inserts below then need no
        // memory, so a shortage cannot leave the layers split between the two contents.
        layer->reserve(layer->size() + other->layer->size());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (CXEKLayer* item : *other->layer) {
        // GetOwnerContent and other climbs up the tree go through the parent, so it has to point
        // to the new content.
        item->SetParent(this);
        if (front)
            layer->insert(layer->begin(), item);
        else
            layer->push_back(item);
    }
    // The layers have one owner: left listed in the source, both contents
    // would draw and write them and the source would destroy them under us.
    delete other->layer;
    other->layer = nullptr;
    if (CXEKPageContentElement* element = EnsureElement()) {
        // With a context the layers are fitted into the target document through the companion;
        // without one the content is just marked changed.
        if (context != nullptr)
            element->SetContext(context, copy);
        else
            element->SetModified();
    }
    // The source has lost its layers and so counts as changed too.
    if (CXEKPageContentElement* source = other->EnsureElement())
        source->SetModified();
    return EngineResult::kOk;
}

// Passes the context to the layers' companions before the content takes it over itself.
void CXEKPageContentElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    const CXEKPageContent& content = Content();
    if (content.layer != nullptr)
        for (CXEKLayer* item : *content.layer)
            if (CXEKLayerElement* element = item->EnsureElement())
                element->SetContext(context, copy);
    CXEKElement::SetContext(context, copy);
}

// Answers the editor ID itself and leaves the rest to the content. The content answers that ID
// with this companion, so either one can be asked and the two do not call each other in a circle.
void* CXEKPageContentElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kContentEditorInterfaceId)
        return this;
    return Content().QueryInterface(interfaceId);
}

// The layer has its parent set but stands in no list, so the caller owns it until it has been
// inserted. The out pointer must not be null.
int CXEKPageContentElement::NewLayer(CXEKLayer** out)
{
    auto* made = new (std::nothrow) CXEKLayer();
    if (made == nullptr)
        return EngineResult::kOutOfMemory;
    made->SetParent(m_owner);
    *out = made;
    return EngineResult::kOk;
}

// Makes the list together with a first body layer that holds one block. The test is for the list,
// not for its length: an existing empty list is left empty.
int CXEKPageContentElement::EnsureLayer()
{
    CXEKPageContent& content = Content();
    if (content.layer != nullptr)
        return EngineResult::kOk;
    content.layer = new (std::nothrow) std::vector<CXEKLayer*>();
    if (content.layer == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKLayer* made = nullptr;
    if (const int result = NewLayer(&made); result != EngineResult::kOk)
        return result;
    // Holds the layer until the list has taken it, so that each early return below destroys it.
    std::unique_ptr<CXEKLayer> owned(made);
    CXEKLayerElement* element = made->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    element->SetType(kPageContentBodyLayer);
    if (const int result = element->EnsureBlock(); result != EngineResult::kOk)
        return EngineResult::Propagate(result, kEnsureBlockFailed);
    try {
        content.layer->push_back(made);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    owned.release();
    SetModified();
    return EngineResult::kOk;
}

// The index is clamped: with one layer, 5 becomes 1 and -3 becomes 0. On a content without a list
// EnsureLayer adds a body layer first, so an insert at 0 ends with two layers, the new one in
// front.
int CXEKPageContentElement::InsertLayer(int index, CXEKLayer** out)
{
    if (const int ensured = EnsureLayer(); ensured != EngineResult::kOk)
        return EngineResult::Propagate(ensured, kInsertEnsureFailed);
    CXEKPageContent& content = Content();
    CXEKLayer* made = nullptr;
    if (const int result = NewLayer(&made); result != EngineResult::kOk)
        return result;
    const size_t at = static_cast<size_t>(std::clamp(index, 0, content.GetLayerCount()));
    try {
        content.layer->insert(content.layer->begin() + static_cast<std::ptrdiff_t>(at), made);
    } catch (const std::bad_alloc&) {
        delete made;
        return EngineResult::kOutOfMemory;
    }
    if (out != nullptr)
        *out = made;
    SetModified();
    return EngineResult::kOk;
}

// Takes the layer out and destroys it. The list stays even when its last layer goes, so
// EnsureLayer makes no new one afterwards.
int CXEKPageContentElement::RemoveLayer(int index)
{
    CXEKPageContent& content = Content();
    CXEKLayer* item = content.GetLayer(index);
    if (item == nullptr)
        return EngineResult::kInvalidArgument;
    // GetLayer has already checked the index against the count, so the iterator is in range.
    content.layer->erase(content.layer->begin() + index);
    delete item;
    SetModified();
    return EngineResult::kOk;
}

// The target index counts once the layer has been taken out: in A, B, C a move from 0 to 2 gives
// B, C, A. Equal indices are refused, so a move that would change nothing does not mark the
// content.
int CXEKPageContentElement::MoveLayer(int from, int to)
{
    CXEKPageContent& content = Content();
    if (content.layer == nullptr)
        return kMoveNoList;
    const int count = content.GetLayerCount();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    CXEKLayer* item = (*content.layer)[static_cast<size_t>(from)];
    content.layer->erase(content.layer->begin() + from);
    // The erase has just freed one place, so this insert needs no new memory and the layer cannot
    // get lost between the two steps.
    content.layer->insert(content.layer->begin() + to, item);
    SetModified();
    return EngineResult::kOk;
}

// Puts the object into the first layer of the type, or into a new layer of that type when there is
// none. For a content without a list and the body type, the layer just made by EnsureLayer is the
// one found.
int CXEKPageContentElement::ApplyToLayerOfType(int type, CXEKPageObject* object, CXEKNode* before)
{
    if (const int ensured = EnsureLayer(); ensured != EngineResult::kOk)
        return EngineResult::Propagate(ensured, kApplyTypeEnsureFailed);
    if (CXEKLayer* found = Content().FindLayerOfType(type)) {
        CXEKLayerElement* element = found->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int added = element->AddObject(object, before); added != EngineResult::kOk)
            return EngineResult::Propagate(added, kApplyTypeAddFailed);
        SetModified();
        return EngineResult::kOk;
    }
    // The three codes tell AddToNewLayer how to label its steps, so a failure points to this
    // caller and not to the shared helper.
    return AddToNewLayer(type, object, before, {kApplyTypeAppendFailed, kApplyTypeBlockFailed, kApplyTypeNewAddFailed});
}

int CXEKPageContentElement::AddToNewLayer(int type, CXEKPageObject* object, CXEKNode* before,
                                          const NewLayerPlaces& places)
{
    CXEKLayer* made = nullptr;
    if (const int appended = AppendLayer(&made); appended != EngineResult::kOk)
        return EngineResult::Propagate(appended, places.append);
    CXEKLayerElement* element = made->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // A negative type leaves the new layer with the type it was constructed with. ApplyToLayerAt
    // passes -1 for this.
    if (type >= 0)
        element->SetType(type);
    if (const int ensured = element->EnsureBlock(); ensured != EngineResult::kOk)
        return EngineResult::Propagate(ensured, places.block);
    if (const int added = element->AddObject(object, before); added != EngineResult::kOk)
        return EngineResult::Propagate(added, places.add);
    SetModified();
    return EngineResult::kOk;
}

// Addresses the target by layer index and block ID instead of by type. An index without a layer
// leads to a new layer, where the block ID plays no part.
int CXEKPageContentElement::ApplyToLayerAt(int index, int32_t blockId, CXEKPageObject* object, CXEKNode* before)
{
    if (const int ensured = EnsureLayer(); ensured != EngineResult::kOk)
        return EngineResult::Propagate(ensured, kApplyAtEnsureFailed);
    if (CXEKLayer* found = Content().GetLayer(index)) {
        if (CXEKPageBlock* block = found->FindBlockByID(blockId)) {
            CXEKPageBlockElement* element = block->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int added = element->InsertObject(object, before); added != EngineResult::kOk)
                return added;
        }
        SetModified();
        return EngineResult::kOk;
    }
    // The before node is dropped here: a new layer's block is empty, so there is nothing to insert
    // in front of.
    return AddToNewLayer(-1, object, nullptr, {kApplyAtAppendFailed, kApplyAtBlockFailed, kApplyAtAddFailed});
}

// Applies the matrix to the layers through their companions and stops at the first failure. The
// content is marked once all layers are done.
int CXEKPageContentElement::ForEachLayerDo(const CFloatMatrix& matrix)
{
    const CXEKPageContent& content = Content();
    if (content.layer != nullptr)
        for (CXEKLayer* item : *content.layer) {
            CXEKLayerElement* element = item->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = element->Transform(matrix); result != EngineResult::kOk)
                return result;
        }
    SetModified();
    return EngineResult::kOk;
}

// Passes the ID to one layer after another. A kOk leads on to the next layer, so the pass does not
// end at the first hit; another result ends it and is returned as it is.
int CXEKPageContentElement::ForEachLayerDo2(int32_t id, bool release)
{
    const CXEKPageContent& content = Content();
    if (content.layer != nullptr)
        for (CXEKLayer* item : *content.layer) {
            CXEKLayerElement* element = item->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            if (const int result = element->RemoveObject(id, release); result != EngineResult::kOk)
                return result;
        }
    return EngineResult::kOk;
}
