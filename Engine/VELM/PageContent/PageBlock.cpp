// Page blocks: the lookups and collections over a block and its nested
// blocks, and the block's companion with its edits and its writer.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/GeometryText.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/PageBlockElement.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageItems.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kBlockInterfaceId = 52;
constexpr int kPageBlockEditorInterfaceId = 130;
constexpr int kPageType = 23;
constexpr int32_t kPageBlockProfileA = 1;
// Edges within this distance of zero count as zero when WriteBlockHead() decides whether a
// boundary is worth writing.
constexpr double kPageBlockTolerance = 0.0001;

// The comparison is exact and both sides must collapse: (5, 5, 5, 5) is a point, while (5, 0, 5,
// 10) is a line and still counts as an extent in UnionBoundary().
bool IsPoint(const CDoubleRect& r) { return r.left == r.right && r.top == r.bottom; }

// Narrower than IsPoint(): (5, 5, 5, 5) is a point but not all zero, so GetBoundingBox() takes it
// in while UnionBoundary() passes over it.
bool IsAllZero(const CDoubleRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// Two missing names do not match, so an unnamed block or object is not found by a name search.
bool SameName(const wchar_t* a, const wchar_t* b) { return a != nullptr && b != nullptr && std::wcscmp(a, b) == 0; }

CXEKLayer* AsLayer(CXEKNode* node)
{
    // The type must be exactly CXEKLayer, since a class derived from it fails the typeid test. The
    // null check comes first because typeid on a dereferenced null pointer throws.
    return node != nullptr && typeid(*node) == typeid(CXEKLayer) ? static_cast<CXEKLayer*>(node) : nullptr;
}

// The layer that holds the block through its enclosing blocks; null when the
// chain reaches anything else.
CXEKLayer* LayerOf(const CXEKPageBlock& block)
{
    CXEKNode* node = block.GetParent();
    while (AsPageBlock(node) != nullptr)
        node = node->GetParent();
    return AsLayer(node);
}

// Gives new blocks their ID, while page objects take theirs from NewUnitID(), a different call of
// the context. Both give 0 for a node without a context.
int32_t NextUnitID(const CXEKNode& node)
{
    CXEKDocContext* context = node.GetContext();
    return context != nullptr ? context->NextUnitID() : 0;
}

int32_t NewUnitID(const CXEKNode& node)
{
    CXEKDocContext* context = node.GetContext();
    return context != nullptr ? context->NewUnitID() : 0;
}

// A block joining another context: its ID takes the next number and its
// draw parameter follows the renumbering of resources.
void RenumberBlock(CXEKPageBlock& block, CXEKDocContext* context)
{
    // Without a map there is no renumbering, and the block keeps both of its IDs.
    const CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr;
    if (map == nullptr)
        return;
    if (block.drawParamId != 0)
        block.drawParamId = map->Translate(block.drawParamId);
    // The block's own ID is entered into the map with Add(), which supplies the new one; the draw
    // parameter above is only looked up.
    block.id = context->GetIDMap()->Add(block.id);
}

// The attributes and custom tags of one PageBlock element.
int WriteBlockHead(CXMLWriter& writer, const CXEKPageBlock& block, int32_t profile, int32_t version)
{
    // Each attribute has a failure code of its own, so the result tells which one could not be
    // written.
    if (WriteIntAttribute(writer, L"ID", block.id) != EngineResult::kOk)
        return CXEKPageBlockElement::kWriteId;
    const CDoubleRect& box = block.boundary;
    // Formats up to kXEKFormat10 get the boundary even when it is zero. Later ones get it only if
    // some edge is further from zero than the tolerance: (0, 0, 0.00005, 0) is left out, (0, 0,
    // 210, 297) is written.
    const bool boundary = version <= kXEKFormat10 || std::fabs(box.left) > kPageBlockTolerance ||
                          std::fabs(box.top) > kPageBlockTolerance || std::fabs(box.right) > kPageBlockTolerance ||
                          std::fabs(box.bottom) > kPageBlockTolerance;
    if (boundary) {
        CWideString text;
        FormatDoubleRect(box, text);
        if (WriteTextAttribute(writer, L"Boundary", text) != EngineResult::kOk)
            return CXEKPageBlockElement::kWriteBoundary;
    }
    // This profile leaves out the flag, layout and anchor name, but the boundary above and the
    // custom tags below are still written.
    if (profile != kPageBlockProfileA) {
        // Only these two values are written; with any other value the attribute is absent.
        if (block.flag == CXEKPageBlock::kReflowAsBlock || block.flag == CXEKPageBlock::kNotReflow) {
            const wchar_t* word = XEKEnumWordOf(block.flag, XEKWords::kReflowFlag);
            if (WriteTextAttribute(writer, L"Flag", CWideString(word)) != EngineResult::kOk)
                return CXEKPageBlockElement::kWriteFlag;
        }
        // Layout 2 is expressed by leaving the attribute out, and so is a value for which the word
        // table gives null.
        const wchar_t* layout = block.layout != 2 ? XEKEnumWordOf(block.layout, XEKWords::kLayout) : nullptr;
        if (layout != nullptr && WriteTextAttribute(writer, L"Layout", CWideString(layout)) != EngineResult::kOk)
            return CXEKPageBlockElement::kWriteLayout;
        // GetAnchorName() is null for a missing string as well as an empty one, so passing this
        // test also makes it valid to dereference anchorName.
        if (version > kXEKFormat10 && block.GetAnchorName() != nullptr &&
            WriteTextAttribute(writer, L"AnchorName", *block.anchorName) != EngineResult::kOk)
            return CXEKPageBlockElement::kWriteAnchorName;
    }
    // Custom tags read from the file go back into it: they belong to the
    // application that wrote them.
    return XEKWriteCustomTags(writer, block.customTag, CXEKPageBlockElement::kWriteCustomTag);
}

} // namespace

// The caller picks the code returned for a failed write, so different elements can share this
// writer and still report errors of their own. A null list, or null entries in it, write nothing
// and are no error.
int XEKWriteCustomTags(CXMLWriter& writer, const std::vector<XEKCustomTag*>* tags, int failure)
{
    if (tags == nullptr)
        return EngineResult::kOk;
    for (const XEKCustomTag* tag : *tags) {
        if (tag == nullptr)
            continue;
        if (writer.StartElement(L"CustomTag") != EngineResult::kOk ||
            WriteIntAttribute(writer, L"ID", tag->id) != EngineResult::kOk ||
            writer.EndElement(L"CustomTag") != EngineResult::kOk)
            return failure;
    }
    return EngineResult::kOk;
}

CXEKElement* CXEKPageBlock::GetElement() { return EnsureElement(); }

// EnsureCompanion() casts an existing companion without checking its class, so whatever makes a
// block's companion must make this class.
CXEKPageBlockElement* CXEKPageBlock::EnsureElement() { return EnsureCompanion<CXEKPageBlockElement>(); }

void* CXEKPageBlock::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kXEKResourceInterfaceId || interfaceId == kBlockInterfaceId)
        return this;
    if (interfaceId == kPageBlockEditorInterfaceId)
        return EnsureElement();
    return nullptr;
}

// An index outside the list gives null instead of failing; MoveChildFrom() relies on this to
// refuse a bad source index.
CXEKNode* CXEKPageBlock::GetChild(int index) const
{
    return index >= 0 && index < GetChildCount() ? (*items)[static_cast<size_t>(index)] : nullptr;
}

const wchar_t* CXEKPageBlock::GetAnchorName() const
{
    return anchorName != nullptr && !anchorName->IsEmpty() ? anchorName->GetString() : nullptr;
}

int CXEKPageBlock::ResolveObjects(CXEKResourceContainer* container)
{
    // One value, this block's own, serves the whole walk: nested blocks take it in place of what
    // they held, and page objects receive it as the inherited ID.
    const int32_t inherited = drawParamId;
    XEKWalkBlock(this, [container, inherited](CXEKNode* item, CXEKPageBlock*) {
        if (CXEKPageBlock* block = AsPageBlock(item))
            block->drawParamId = inherited;
        else if (CXEKPageObject* object = AsPageObject(item))
            object->ResolveBaseRef(container, inherited);
        return XEKWalk::kContinue;
    });
    return EngineResult::kOk;
}

CXEKPageBlock* CXEKPageBlock::FindParentBlock(const CXEKNode* object)
{
    if (object == nullptr)
        return nullptr;
    CXEKPageBlock* found = nullptr;
    XEKWalkBlock(this, [object, &found](CXEKNode* item, CXEKPageBlock* holder) {
        if (item != object)
            return XEKWalk::kContinue;
        // The holder is the block whose list directly contains the object, however deep that is,
        // and not the block the search began from.
        found = holder;
        return XEKWalk::kStop;
    });
    return found;
}

// Looks among the direct children only. With children A, B, C the call gives C for B, and null for
// C or for a node that is not in this list.
CXEKNode* CXEKPageBlock::GetNextObject(const CXEKNode* object) const
{
    if (items == nullptr || object == nullptr)
        return nullptr;
    const auto at = std::find(items->begin(), items->end(), object);
    return at != items->end() && at + 1 != items->end() ? *(at + 1) : nullptr;
}

CXEKPageBlock* CXEKPageBlock::FindByAnchorName(const wchar_t* name, CXEKPageObject** out)
{
    // Cleared before any return, so a caller can tell the two kinds of match apart: it stays null
    // when a block carries the name and is set only when a page object does.
    if (out != nullptr)
        *out = nullptr;
    if (name == nullptr)
        return nullptr;
    if (SameName(GetAnchorName(), name))
        return this;
    CXEKPageBlock* found = nullptr;
    XEKWalkBlock(this, [name, out, &found](CXEKNode* item, CXEKPageBlock* holder) {
        if (CXEKPageBlock* block = AsPageBlock(item)) {
            if (!SameName(block->GetAnchorName(), name))
                return XEKWalk::kContinue;
            found = block;
        } else if (CXEKPageObject* object = AsPageObject(item)) {
            if (!SameName(object->GetAnchorName(), name))
                return XEKWalk::kContinue;
            // For a page object the result is the block that holds it, and the object itself goes
            // to out.
            found = holder;
            if (out != nullptr)
                *out = object;
        } else {
            return XEKWalk::kContinue;
        }
        return XEKWalk::kStop;
    });
    return found;
}

void CXEKPageBlock::GetBoundingBox(CDoubleRect& out)
{
    out = CDoubleRect(0, 0, 0, 0);
    // The first box is copied, not united with the zero start value. Otherwise a single object at
    // (10, 10, 20, 20) would give (0, 0, 20, 20).
    bool first = true;
    XEKWalkBlock(this, [&out, &first](CXEKNode* item, CXEKPageBlock*) {
        // Only page objects count; the stored boundaries of nested blocks play no part in the
        // result.
        if (CXEKPageObject* object = AsPageObject(item)) {
            const CDoubleRect& box = object->GetBoundary();
            if (!IsAllZero(box)) {
                if (first)
                    out = box;
                else
                    CDoubleRect::Union(out, out, box);
                first = false;
            }
        }
        return XEKWalk::kContinue;
    });
}

void CXEKPageBlock::UnionBoundary(const CDoubleRect& rect)
{
    // A point stands for no extent yet and is replaced, so (0, 0, 0, 0) with (10, 10, 20, 20)
    // becomes the latter and is not stretched from the origin. Once there is an extent, a point
    // such as (5, 5, 5, 5) no longer changes it.
    if (IsPoint(boundary))
        boundary = rect;
    else if (!IsPoint(rect))
        CDoubleRect::Union(boundary, boundary, rect);
}

void CXEKPageBlock::CollectBlocks(std::vector<CXEKPageBlock*>& out)
{
    // This block must come first: ClearChildren() skips entry 0 when it deletes the collected
    // blocks.
    out.push_back(this);
    XEKWalkBlock(this, [&out](CXEKNode* item, CXEKPageBlock*) {
        if (CXEKPageBlock* block = AsPageBlock(item))
            out.push_back(block);
        return XEKWalk::kContinue;
    });
}

void CXEKPageBlock::CollectBlockIDs(std::vector<int32_t>& out)
{
    std::vector<CXEKPageBlock*> blocks;
    CollectBlocks(blocks);
    for (const CXEKPageBlock* block : blocks)
        out.push_back(block->id);
}

void CXEKPageBlock::CollectReflowItems(std::vector<CXEKNode*>& out, int mode)
{
    // Whether a block's children are visited; a block read as one item
    // enters the list itself.
    auto opens = [&out, mode](CXEKPageBlock& block) {
        // A block with this flag is left out together with everything below it.
        if (block.items == nullptr || block.flag == kNotReflow)
            return false;
        // Mode 0 takes such a block as a single item and leaves its children unlisted; any other
        // mode opens it like an ordinary block.
        if (block.flag == kReflowAsBlock && mode == 0) {
            out.push_back(&block);
            return false;
        }
        return true;
    };
    // The starting block follows the same rule as nested ones, so in mode 0 a kReflowAsBlock block
    // with a child list yields just itself.
    if (!opens(*this))
        return;
    XEKWalkBlock(this, [&out, &opens](CXEKNode* item, CXEKPageBlock*) {
        if (CXEKPageBlock* block = AsPageBlock(item))
            return opens(*block) ? XEKWalk::kContinue : XEKWalk::kSkipChildren;
        // Objects without a unit are passed over.
        if (CXEKPageObject* object = AsPageObject(item); object != nullptr && object->GetUnit() != nullptr)
            out.push_back(object);
        return XEKWalk::kContinue;
    });
}

// Null when the chain of enclosing blocks does not end at a layer, as for a block not yet inserted
// anywhere.
CXEKNode* CXEKPageBlock::GetOwnerContent() const
{
    const CXEKLayer* layer = LayerOf(*this);
    return layer != nullptr ? layer->GetOwnerContent() : nullptr;
}

// False for a block outside any page even when compared with itself, so callers that allow work
// within one block must test for that case first.
bool CXEKPageBlock::IsSamePage(const CXEKPageBlock* other) const
{
    if (other == nullptr)
        return false;
    const CXEKNode* page = GetOwnerContent();
    // Only the content of a page counts: the layers of a composite unit's
    // content are drawn on many pages and belong to none.
    return page != nullptr && page->GetTypeCode() == kPageType && page == other->GetOwnerContent();
}

void CXEKPageBlockElement::Changed()
{
    SetModified();
    // The layer is found afresh through the parents, so this works at any nesting depth and does
    // nothing more for a block outside a layer. Edits of a child list must come through here, or
    // the layer keeps an index built from the old list.
    if (CXEKLayer* layer = LayerOf(Block()))
        layer->DropObjectIndex();
}

void CXEKPageBlockElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKPageBlock& root = Block();
    RenumberBlock(root, context);
    XEKWalkBlock(&root, [context, copy](CXEKNode* item, CXEKPageBlock*) {
        if (CXEKPageBlock* block = AsPageBlock(item)) {
            RenumberBlock(*block, context);
            // The qualified call bypasses this override on purpose: a virtual call would walk the
            // nested block's sub-tree again and renumber its IDs a second time.
            if (CXEKElement* element = block->GetExistingElement())
                element->CXEKElement::SetContext(context, copy);
            else
                block->SetContext(context);
        } else if (CXEKPageObject* object = AsPageObject(item)) {
            // Page objects go through the virtual call, and GetElement() may make the companion
            // first, so each object can run its own handling. Nested blocks without a companion
            // just take the context.
            if (CXEKElement* element = object->GetElement())
                element->SetContext(context, copy);
        }
        return XEKWalk::kContinue;
    });
    CXEKElement::SetContext(context, copy);
}

void* CXEKPageBlockElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kBlockInterfaceId)
        return m_owner;
    if (interfaceId == kPageBlockEditorInterfaceId)
        return this;
    // The editor ID is answered above and does not reach the block, which would only lead back to
    // this companion.
    return Block().QueryInterface(interfaceId);
}

void CXEKPageBlockElement::SetBoundary(const CDoubleRect& rect)
{
    Block().boundary = rect;
    Changed();
}

void CXEKPageBlockElement::SetReflowFlag(int32_t value)
{
    Block().flag = value;
    Changed();
}

void CXEKPageBlockElement::SetLayout(int32_t value)
{
    Block().layout = value;
    Changed();
}

void CXEKPageBlockElement::SetAnchorName(const wchar_t* name)
{
    CXEKPageBlock& block = Block();
    // Null and the empty string both remove the name, so no empty string object is left behind.
    if (name == nullptr || *name == 0) {
        delete block.anchorName;
        block.anchorName = nullptr;
        return;
    }
    if (block.anchorName == nullptr)
        block.anchorName = new (std::nothrow) CWideString();
    if (block.anchorName != nullptr)
        *block.anchorName = name;
}

// The list is made on the first insertion, so a block that never had children keeps a null
// pointer, which readers treat as no children.
int CXEKPageBlockElement::EnsureChildList()
{
    CXEKPageBlock& block = Block();
    if (block.items == nullptr)
        block.items = new (std::nothrow) std::vector<CXEKNode*>();
    return block.items != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
}

// The common path for new and moved children. The child must not be null; on success the block's
// list holds it, and on failure its parent is untouched and it still belongs to the caller.
int CXEKPageBlockElement::InsertChild(int index, CXEKNode* child)
{
    if (const int made = EnsureChildList(); made != EngineResult::kOk)
        return made;
    std::vector<CXEKNode*>& items = *Block().items;
    // An index out of range is moved to the nearest end and not refused: with three children, -1
    // inserts at 0 and 99 appends at 3.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(items.size())));
    try {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), child);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // The parent is set only after the list has taken the child. It also brings the document
    // context, which nodes created here do not have yet.
    child->SetParent(m_owner);
    Changed();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::InsertBlock(int index, CXEKPageBlock** out)
{
    std::unique_ptr<CXEKPageBlock> block(new (std::nothrow) CXEKPageBlock());
    if (block == nullptr)
        return EngineResult::kOutOfMemory;
    // The ID comes from this block's context because the new block has none until it is inserted.
    block->id = NextUnitID(Block());
    if (const int result = InsertChild(index, block.get()); result != EngineResult::kOk)
        return Propagate(result, kInsertBlockFailed);
    // The output is written only on success, so after a failure the caller's pointer is unchanged
    // and the new block has been destroyed.
    if (out != nullptr)
        *out = block.get();
    block.release();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::InsertPageObject(int index, CXEKPageObject** out)
{
    std::unique_ptr<CXEKPageObject> object(new (std::nothrow) CXEKPageObject());
    if (object == nullptr)
        return EngineResult::kOutOfMemory;
    object->id = NewUnitID(Block());
    if (const int result = InsertChild(index, object.get()); result != EngineResult::kOk)
        return Propagate(result, kInsertObjectFailed);
    if (out != nullptr)
        *out = object.get();
    // The list now owns the object, so the smart pointer must let go or the object would be
    // destroyed twice.
    object.release();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::RemoveAt(int index, bool release)
{
    CXEKPageBlock& block = Block();
    if (index < 0 || index >= block.GetChildCount())
        return EngineResult::kInvalidArgument;
    CXEKNode* child = (*block.items)[static_cast<size_t>(index)];
    block.items->erase(block.items->begin() + index);
    // Without release the child passes to the caller, and its parent pointer still names this
    // block until another SetParent().
    if (release)
        delete child;
    Changed();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::DeleteChild(int index) { return RemoveAt(index, true); }

int CXEKPageBlockElement::MoveChild(int from, int to)
{
    CXEKPageBlock& block = Block();
    if (block.items == nullptr)
        return kMoveNoList;
    const int count = block.GetChildCount();
    // A move onto the same place is refused as an invalid argument and reports no change.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    CXEKNode* child = (*block.items)[static_cast<size_t>(from)];
    block.items->erase(block.items->begin() + from);
    // The target is the child's final index, counted after it was taken out: moving 0 to 2 in A,
    // B, C, D gives B, C, A, D. The erase left room in the vector, so this insertion needs no new
    // memory.
    block.items->insert(block.items->begin() + to, child);
    Changed();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::MoveChildFrom(int index, CXEKPageBlock* source, int sourceIndex)
{
    if (source == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPageBlock& block = Block();
    // The same block is accepted before the page test, since IsSamePage() is false for blocks
    // outside a page and would forbid reordering there.
    if (source != &block && !block.IsSamePage(source))
        return kMoveOtherPage;
    CXEKNode* child = source->GetChild(sourceIndex);
    if (child == nullptr)
        return EngineResult::kInvalidArgument;
    // The source's companion is obtained before either list changes, so running out of memory here
    // leaves both as they were.
    CXEKPageBlockElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    // The child leaves its list before it joins this one, so a move within
    // one block counts the index in the list without it.
    source->items->erase(source->items->begin() + sourceIndex);
    if (const int result = InsertChild(index, child); result != EngineResult::kOk) {
        // Puts the child back at its old index. Its parent still fits, because InsertChild() sets
        // a new one only after success.
        source->items->insert(source->items->begin() + sourceIndex, child);
        return Propagate(result, kMoveInsertFailed);
    }
    // InsertChild() has already reported the change for this block; a different source lost a
    // child and must report that itself.
    if (source != &block)
        sourceElement->Changed();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::AddObject(CXEKPageObject* object)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    // The boundary grows only after a successful insertion, so a refused object leaves it as it
    // was.
    if (const int result = InsertChild(GetChildCount(), object); result != EngineResult::kOk)
        return result;
    Block().UnionBoundary(object->GetBoundary());
    return EngineResult::kOk;
}

int CXEKPageBlockElement::InsertObject(CXEKPageObject* object, CXEKNode* before)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    if (before == nullptr)
        return Propagate(AddObject(object), kAddObjectFailed);
    CXEKPageBlock& block = Block();
    // The end is the fallback: a node that is not a page object, or not a direct child of this
    // block, makes the new object go last.
    int index = GetChildCount();
    if (AsPageObject(before) != nullptr && block.items != nullptr) {
        const auto at = std::find(block.items->begin(), block.items->end(), before);
        if (at != block.items->end())
            index = static_cast<int>(at - block.items->begin());
    }
    if (const int result = InsertChild(index, object); result != EngineResult::kOk)
        return result;
    block.UnionBoundary(object->GetBoundary());
    return EngineResult::kOk;
}

int CXEKPageBlockElement::RemoveObjectByID(int32_t id, bool release)
{
    CXEKPageBlock* holder = nullptr;
    CXEKPageObject* found = nullptr;
    XEKWalkBlock(&Block(), [id, &holder, &found](CXEKNode* item, CXEKPageBlock* parent) {
        CXEKPageObject* object = AsPageObject(item);
        // Blocks are passed over even if their ID matches; the first page object with the ID ends
        // the search.
        if (object == nullptr || object->id != id)
            return XEKWalk::kContinue;
        holder = parent;
        found = object;
        return XEKWalk::kStop;
    });
    if (found == nullptr)
        return EngineResult::kFailed;
    holder->items->erase(std::find(holder->items->begin(), holder->items->end(), found));
    // The change is reported from the block that held the object, which may lie deeper than this
    // one.
    if (CXEKPageBlockElement* element = holder->EnsureElement())
        element->Changed();
    if (release)
        delete found;
    return EngineResult::kOk;
}

void CXEKPageBlockElement::ClearChildren()
{
    std::vector<CXEKPageBlock*> blocks;
    Block().CollectBlocks(blocks);
    // Every list goes before any block does, so no block destroys the page
    // objects it held: those are let go, not destroyed.
    for (CXEKPageBlock* block : blocks) {
        delete block->items;
        block->items = nullptr;
    }
    // Entry 0 is this block and must survive. The others can be deleted one by one because no list
    // is left through which a block could delete a nested block too.
    for (size_t i = 1; i < blocks.size(); ++i)
        delete blocks[i];
    Changed();
}

int CXEKPageBlockElement::Transform(const CFloatMatrix& matrix)
{
    CXEKPageBlock& root = Block();
    // The source is a temporary copy, as the result is written over the same rectangle and the
    // corners must be computed from the old values.
    CFloatMatrix::TransformRect(root.boundary, matrix, CDoubleRect(root.boundary));
    XEKWalkBlock(&root, [&matrix](CXEKNode* item, CXEKPageBlock*) {
        if (CXEKPageBlock* block = AsPageBlock(item))
            CFloatMatrix::TransformRect(block->boundary, matrix, CDoubleRect(block->boundary));
        else if (CXEKPageObject* object = AsPageObject(item))
            if (CXEKPageObjectElement* element = object->EnsureElement())
                element->Transform(matrix);
        return XEKWalk::kContinue;
    });
    Changed();
    return EngineResult::kOk;
}

int CXEKPageBlockElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // The caller must already have started this block's element, because only its attributes and
    // contents are written here. A failure in this head is returned as it is, while one in a
    // nested block is passed through Propagate() with kWriteBlock.
    if (const int result = WriteBlockHead(*writer, Block(), profile, version); result != EngineResult::kOk)
        return result;
    // Nested blocks are opened on the way down and closed on the way back,
    // with a stack of our own for any depth.
    struct Level {
        CXEKPageBlock* block;
        size_t pos;
    };
    std::vector<Level> stack{{&Block(), 0}};
    while (!stack.empty()) {
        CXEKPageBlock* holder = stack.back().block;
        const size_t pos = stack.back().pos;
        if (holder->items == nullptr || pos >= holder->items->size()) {
            stack.pop_back();
            // An end tag is written only for nested blocks; an empty stack means the outermost one
            // is done, and closing it is left to the caller.
            if (!stack.empty() && writer->EndElement(L"PageBlock") != EngineResult::kOk)
                return kWriteBlockEnd;
            continue;
        }
        // The position advances before the child is handled, so the loop resumes at the next
        // sibling after a nested block closes. For X, B(Y), Z the order is X, start of B, Y, end
        // of B, Z.
        ++stack.back().pos;
        CXEKNode* item = (*holder->items)[pos];
        if (CXEKPageBlock* block = AsPageBlock(item)) {
            if (writer->StartElement(L"PageBlock") != EngineResult::kOk)
                return kWriteBlockStart;
            if (const int result = WriteBlockHead(*writer, *block, profile, version); result != EngineResult::kOk)
                return Propagate(result, kWriteBlock);
            // This may reallocate the stack, which is why the holder and position were copied out
            // of the top entry and no reference to it is kept.
            stack.push_back({block, 0});
        } else if (CXEKPageObject* object = AsPageObject(item)) {
            CXEKPageObjectElement* element = object->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            // The test comes before the start tag, so an object barred from the profile leaves no
            // empty element behind.
            if (!element->IsAllowedInProfile(profile, version))
                continue;
            if (writer->StartElement(L"PageObject") != EngineResult::kOk)
                return kWriteObjectStart;
            if (const int result = element->Write(writer, profile, version); result != EngineResult::kOk)
                return Propagate(result, kWriteObject);
            if (writer->EndElement(L"PageObject") != EngineResult::kOk)
                return kWriteObjectEnd;
        }
    }
    return EngineResult::kOk;
}
