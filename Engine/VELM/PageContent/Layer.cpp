// Layers: the lookups over their blocks, and the layer's companion with its
// edits of the block list and its writer.
#include <algorithm>
#include <memory>
#include <new>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/LayerElement.h"
#include "Engine/VELM/PageContent/PageBlockElement.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageItems.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kLayerInterfaceId = 47;
constexpr int kLayerEditorInterfaceId = 125;
constexpr int32_t kLayerProfileA = 1;
// These are the values of XEKLayerType::kind, where 4 is also the default of a new layer.
constexpr int32_t kTypeAnnotation = 0;
constexpr int32_t kTypeForm = 1;
constexpr int32_t kTypeForeground = 2;
constexpr int32_t kTypeCustom = 3;
constexpr int32_t kTypeBody = 4;
constexpr int32_t kTypeBackground = 5;

// The first block of the list (or below it) that the test picks.
template <class Test>
CXEKPageBlock* FindBlock(const std::vector<CXEKPageBlock*>* blocks, Test test)
{
    // A missing list counts as an empty one. Top blocks are taken in list order, and a block's own
    // test comes before the walk through what lies below it, so an outer match wins over a nested
    // one.
    if (blocks == nullptr)
        return nullptr;
    for (CXEKPageBlock* top : *blocks) {
        if (top == nullptr)
            continue;
        if (test(*top))
            return top;
        CXEKPageBlock* found = nullptr;
        XEKWalkBlock(top, [&test, &found](CXEKNode* item, CXEKPageBlock*) {
            // The walk also meets items that are not blocks; these are passed over without ending
            // it.
            CXEKPageBlock* block = AsPageBlock(item);
            if (block == nullptr || !test(*block))
                return XEKWalk::kContinue;
            found = block;
            return XEKWalk::kStop;
        });
        // Stopping the walk ends it for this top block only, so the result has to be checked here
        // before the next one is tried.
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Swaps the writer's own error for the caller's code, so that the result tells which type word
// could not be written.
int WriteTypeWord(CXMLWriter& writer, const wchar_t* word, int failure)
{
    return WriteTextAttribute(writer, L"Type", CWideString(word)) == EngineResult::kOk ? EngineResult::kOk : failure;
}

} // namespace

CXEKElement* CXEKLayer::GetElement() { return EnsureElement(); }

CXEKLayerElement* CXEKLayer::EnsureElement() { return EnsureCompanion<CXEKLayerElement>(); }

CXEKPageBlock* CXEKLayer::FindBlockByID(int32_t blockId) const
{
    return FindBlock(pageBlock, [blockId](const CXEKPageBlock& block) { return block.id == blockId; });
}

CXEKPageBlock* CXEKLayer::FindParentBlockOf(const CXEKNode* object) const
{
    // A null object is refused here. Otherwise the top blocks are asked in turn and the first one
    // that finds a holder ends the search.
    if (pageBlock == nullptr || object == nullptr)
        return nullptr;
    for (CXEKPageBlock* block : *pageBlock)
        if (CXEKPageBlock* found = block != nullptr ? block->FindParentBlock(object) : nullptr)
            return found;
    return nullptr;
}

CXEKPageObject* CXEKLayer::FindObjectByName(const wchar_t* name) const
{
    if (pageBlock == nullptr || name == nullptr)
        return nullptr;
    for (CXEKPageBlock* top : *pageBlock) {
        // Reset for each top block; the walk fills it with the first object whose name matches.
        CXEKPageObject* found = nullptr;
        XEKWalkBlock(top, [name, &found](CXEKNode* item, CXEKPageBlock*) {
            CXEKPageObject* object = AsPageObject(item);
            const wchar_t* own = object != nullptr ? object->GetAnchorName() : nullptr;
            // The comparison is exact and case matters. Items that are not page objects, and
            // objects without a name, leave the pointer null and are skipped.
            if (own == nullptr || std::wcscmp(own, name) != 0)
                return XEKWalk::kContinue;
            found = object;
            return XEKWalk::kStop;
        });
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

void CXEKLayerElement::Changed()
{
    SetModified();
    // The index describes the blocks as they were before the edit, so it has to go whenever the
    // list or its contents change.
    Layer().DropObjectIndex();
}

void CXEKLayerElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKLayer& layer = Layer();
    // Zero stands for no draw parameter and is left alone, as Write leaves it out too. The number
    // refers to another object, so it is looked up with Translate, whereas an object's own ID goes
    // through Add.
    if (context != nullptr && layer.drawParamId > 0)
        if (const CXEKIDMap* map = context->GetIDMap())
            layer.drawParamId = map->Translate(layer.drawParamId);
    if (layer.pageBlock != nullptr)
        for (CXEKPageBlock* block : *layer.pageBlock)
            if (CXEKPageBlockElement* element = block->EnsureElement())
                element->SetContext(context, copy);
    CXEKElement::SetContext(context, copy);
}

void* CXEKLayerElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kLayerEditorInterfaceId)
        return this;
    if (interfaceId == kLayerInterfaceId)
        return m_owner;
    return Layer().QueryInterface(interfaceId);
}

void CXEKLayerElement::SetType(int32_t value)
{
    // The name belongs to the custom kind alone, so the old one must not outlive a change of kind.
    // Setting kind 3 this way leaves the name empty, and Write then puts out no Type attribute.
    Layer().type.name.Clear();
    Layer().type.kind = value;
    Changed();
}

int CXEKLayerElement::InsertBlock(int index, CXEKPageBlock** out)
{
    CXEKLayer& layer = Layer();
    // The list is made on first use. If a later step fails it stays behind empty, which the other
    // methods accept.
    if (layer.pageBlock == nullptr)
        layer.pageBlock = new (std::nothrow) std::vector<CXEKPageBlock*>();
    if (layer.pageBlock == nullptr)
        return EngineResult::kOutOfMemory;
    // The smart pointer owns the block until the list has taken it, so each early return below
    // frees it.
    std::unique_ptr<CXEKPageBlock> block(new (std::nothrow) CXEKPageBlock());
    if (block == nullptr)
        return EngineResult::kOutOfMemory;
    block->SetParent(&layer);
    CXEKDocContext* context = layer.GetContext();
    // The number comes from the layer's context; a layer outside a document gives its blocks ID 0.
    block->id = context != nullptr ? context->NextUnitID() : 0;
    // With 3 blocks, an index of -1 becomes 0 and an index of 9 becomes 3, which is the end of the
    // list.
    const size_t at = static_cast<size_t>(std::clamp(index, 0, layer.GetBlockCount()));
    // Growing the vector can throw even though the objects here are made with nothrow; the
    // exception is turned into a result code.
    try {
        layer.pageBlock->insert(layer.pageBlock->begin() + static_cast<std::ptrdiff_t>(at), block.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // Set only once the insert has succeeded. The caller gets a pointer to look at, while the
    // layer keeps ownership.
    if (out != nullptr)
        *out = block.get();
    block.release();
    Changed();
    return EngineResult::kOk;
}

int CXEKLayerElement::DeleteBlock(int index)
{
    CXEKLayer& layer = Layer();
    // The erase below uses the list and the index unchecked, so it relies on GetBlock answering
    // null for a missing list or an index out of range.
    CXEKPageBlock* block = layer.GetBlock(index);
    if (block == nullptr)
        return EngineResult::kInvalidArgument;
    // The pointer leaves the list before the block is destroyed, so the list never holds a dead
    // block.
    layer.pageBlock->erase(layer.pageBlock->begin() + index);
    delete block;
    Changed();
    return EngineResult::kOk;
}

int CXEKLayerElement::MoveBlock(int from, int to)
{
    CXEKLayer& layer = Layer();
    if (layer.pageBlock == nullptr)
        return kMoveNoList;
    const int count = layer.GetBlockCount();
    // Moving a block onto its own place is refused as an invalid argument, not treated as a change
    // without effect.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    CXEKPageBlock* block = (*layer.pageBlock)[static_cast<size_t>(from)];
    // The target is the block's place in the finished list. Moving 0 to 2 in A B C D first leaves
    // B C D, then gives B C A D. The erase frees a slot, so the insert needs no new memory.
    layer.pageBlock->erase(layer.pageBlock->begin() + from);
    layer.pageBlock->insert(layer.pageBlock->begin() + to, block);
    Changed();
    return EngineResult::kOk;
}

int CXEKLayerElement::EnsureBlock()
{
    CXEKLayer& layer = Layer();
    // A list that exists but is empty gets its first block too: objects
    // added to the layer go into its last block, so there must be one.
    if (layer.GetBlockCount() > 0)
        return EngineResult::kOk;
    // Starts as null and is set by InsertBlock, whose success guarantees a block here.
    CXEKPageBlock* block = nullptr;
    if (const int made = InsertBlock(0, &block); made != EngineResult::kOk)
        return made;
    CXEKPageBlockElement* element = block->EnsureElement();
    // A first block without a child list is of no use to AddObject, so it is taken out again. It
    // was inserted into an empty list at 0, which makes it the first entry.
    if (element == nullptr || element->EnsureChildList() != EngineResult::kOk) {
        layer.pageBlock->erase(layer.pageBlock->begin());
        delete block;
        return kEnsureListFailed;
    }
    return EngineResult::kOk;
}

int CXEKLayerElement::AddObject(CXEKPageObject* object, CXEKNode* before)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKLayer& layer = Layer();
    // The search may end at a nested block, and the object then goes into that one. When no block
    // holds the given node, this is not an error: the code falls through and appends to the last
    // block.
    if (before != nullptr) {
        if (CXEKPageBlock* holder = layer.FindParentBlockOf(before)) {
            CXEKPageBlockElement* element = holder->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            const int result = element->InsertObject(object, before);
            // The index is dropped only after success, because a failed insert reports its code
            // and is not taken as a change.
            if (result == EngineResult::kOk)
                layer.DropObjectIndex();
            return result;
        }
    }
    if (const int ensured = EnsureBlock(); ensured != EngineResult::kOk)
        return Propagate(ensured, kAddEnsureFailed);
    // Taking the last entry needs a list that is not empty, which EnsureBlock has just guaranteed.
    CXEKPageBlockElement* element = layer.pageBlock->back()->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = element->AddObject(object);
    if (result == EngineResult::kOk)
        layer.DropObjectIndex();
    return result;
}

int CXEKLayerElement::RemoveObject(int32_t id, bool release)
{
    CXEKLayer& layer = Layer();
    // Nothing to remove counts as success, and so does an ID that no block knows, since the
    // answers of the blocks are not looked at.
    if (layer.pageBlock == nullptr)
        return EngineResult::kOk;
    for (CXEKPageBlock* block : *layer.pageBlock) {
        CXEKPageBlockElement* element = block->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        element->RemoveObjectByID(id, release);
    }
    layer.DropObjectIndex();
    return EngineResult::kOk;
}

void CXEKLayerElement::ClearBlocks()
{
    CXEKLayer& layer = Layer();
    if (layer.pageBlock != nullptr) {
        for (CXEKPageBlock* block : *layer.pageBlock) {
            // The children are cleared through the companion while the block still exists, because
            // deleting the block also destroys its companion.
            if (CXEKPageBlockElement* element = block->EnsureElement())
                element->ClearChildren();
            delete block;
        }
        delete layer.pageBlock;
        // Null means no list, so a later InsertBlock makes a fresh one.
        layer.pageBlock = nullptr;
    }
    Changed();
}

int CXEKLayerElement::Transform(const CFloatMatrix& matrix)
{
    CXEKLayer& layer = Layer();
    if (layer.pageBlock != nullptr) {
        for (CXEKPageBlock* block : *layer.pageBlock) {
            CXEKPageBlockElement* element = block->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            // The first block that fails ends the loop, and its code is passed on with this
            // layer's location.
            if (const int result = element->Transform(matrix); result != EngineResult::kOk)
                return Propagate(result, kTransformFailed);
        }
    }
    // Reached by a layer without blocks as well, which is then marked changed and reports success.
    Changed();
    return EngineResult::kOk;
}

int CXEKLayerElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKLayer& layer = Layer();
    int result = EngineResult::kOk;
    // Attributes have to be written before the first child element, so the type, draw parameter,
    // layout and custom tags come ahead of the blocks.
    switch (layer.GetType()) {
    case kTypeAnnotation:
        result = WriteTypeWord(*writer, L"Annotation", kWriteAnnotation);
        break;
    case kTypeForm:
        // Only the full profile knows form layers; elsewhere the layer is
        // read back as a body layer.
        if (profile == kXEKProfileFull)
            result = WriteTypeWord(*writer, L"Form", kWriteForm);
        break;
    case kTypeForeground:
        result = WriteTypeWord(*writer, L"Foreground", kWriteForeground);
        break;
    case kTypeCustom:
        // A custom layer is written under its own word; without one the attribute is left out.
        if (!layer.type.name.IsEmpty())
            result = WriteTypeWord(*writer, layer.type.name.GetString(), kWriteCustomType);
        break;
    case kTypeBackground:
        result = WriteTypeWord(*writer, L"Background", kWriteBackground);
        break;
    // Body is the default kind of a layer, so it needs no attribute, and a kind outside the known
    // range is written the same way.
    case kTypeBody:
    default:
        break;
    }
    if (result != EngineResult::kOk)
        return result;
    if (layer.drawParamId != 0 && WriteIntAttribute(*writer, L"DrawParam", layer.drawParamId) != EngineResult::kOk)
        return kWriteDrawParam;
    // Profile 1 gets no Layout attribute, and value 2 is left out under the other profiles too. A
    // layout for which the table has no word is skipped without an error.
    if (profile != kLayerProfileA && layer.layout != 2) {
        const wchar_t* word = XEKEnumWordOf(layer.layout, XEKWords::kLayout);
        if (word != nullptr && WriteTextAttribute(*writer, L"Layout", CWideString(word)) != EngineResult::kOk)
            return kWriteLayout;
    }
    if (const int tags = XEKWriteCustomTags(*writer, layer.customTag, kWriteCustomTag); tags != EngineResult::kOk)
        return tags;
    // Without a block list the layer consists of its attributes alone, which is a valid result.
    if (layer.pageBlock == nullptr)
        return EngineResult::kOk;
    for (CXEKPageBlock* block : *layer.pageBlock) {
        CXEKPageBlockElement* element = block->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        // The block's companion writes only what goes inside the element, so the start and end are
        // written around it here, just as the caller does for the layer.
        if (writer->StartElement(L"PageBlock") != EngineResult::kOk)
            return kWriteBlockStart;
        if (const int written = element->Write(writer, profile, version); written != EngineResult::kOk)
            return Propagate(written, kWriteBlock);
        if (writer->EndElement(L"PageBlock") != EngineResult::kOk)
            return kWriteBlockEnd;
    }
    return EngineResult::kOk;
}
