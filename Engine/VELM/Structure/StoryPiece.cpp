/*
 * Resolves a story piece's block or object references on a page into reflow items, and edits,
 * copies and writes the piece. Collecting gathers page nodes with a parallel list of styles,
 * builds items from them, may wrap these in one group, and hands them to the caller's list.
 * Changes go through the companion element, which works directly on the piece's fields and marks
 * them modified. Its setters keep block IDs and an object list from standing side by side: filling
 * one drops the other. Writing leaves out values that need no attribute and whatever the target
 * version is too old for.
 */
#include <algorithm>
#include <new>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kStoryPieceFile = EngineResult::LocationFile::kXEKStoryPiece;

// Compared as a plain number: 0x101 misses the newer words, attributes and children, 0x102 and
// above get them.
constexpr int32_t kVersion12 = 0x102;

bool StoryPieceOk(int result) { return result == EngineResult::kOk; }

// The word of a piece kind a reader of the target version knows; null for
// plain text (the default) and for kinds the version has no word for.
const wchar_t* StoryPieceTypeWord(int32_t type, int32_t version)
{
    if (type == 0)
        return nullptr;
    // Type 14 at version 0x101 gives null here, so the Type attribute is left out and the rest of
    // the piece is still written.
    const bool newer = type == 4 || type == 14 || type == 15;
    if (newer && version < kVersion12)
        return nullptr;
    return XEKEnumWordOf(type, XEKWords::kPieceType);
}

// name="text" when the text is there, else nothing: 0 or the writer's code.
int WriteOptionalText(CXMLWriter& writer, const wchar_t* name, const CWideString* text)
{
    if (text == nullptr || text->IsEmpty())
        return EngineResult::kOk;
    return WriteTextAttribute(writer, name, *text);
}

int WriteStoryPieceWordAttribute(CXMLWriter& writer, const wchar_t* name, const wchar_t* word)
{
    // A missing word counts as success, so a value without one does not stop the writer.
    return word != nullptr ? WriteTextAttribute(writer, name, CWideString(word)) : EngineResult::kOk;
}

int WriteAdvAttr(CXMLWriter& writer, const XEKAdvAttr& attr, int32_t version)
{
    // The first failure stays in result and skips the steps after it. The element is written even
    // when its values are all left out, which happens for wrapping 1, ascent 1000 and no children.
    int result = writer.StartElement(L"AdvAttr");
    if (StoryPieceOk(result) && attr.wrapping != 1)
        result = WriteStoryPieceWordAttribute(writer, L"Wrapping", XEKEnumWordOf(attr.wrapping, XEKWords::kWrapping));
    if (StoryPieceOk(result) && version >= kVersion12 && attr.ascent != 1000)
        result = WriteIntAttribute(writer, L"Ascent", attr.ascent);
    // Child elements come after both attributes, since an XML start tag can take no more
    // attributes once a child has begun.
    if (StoryPieceOk(result) && version >= kVersion12 && attr.combineLines != nullptr) {
        result = writer.StartElement(L"CombineLines");
        if (StoryPieceOk(result))
            result = WriteIntAttribute(writer, L"LineCount", attr.combineLines->lineCount);
        if (StoryPieceOk(result))
            result = writer.EndElement(L"CombineLines");
    }
    if (StoryPieceOk(result) && version >= kVersion12 && attr.horizontalInVertical != nullptr) {
        result = writer.StartElement(L"HorizontalInVertical");
        if (StoryPieceOk(result))
            result = WriteBoolAttribute(writer, L"FitLine", attr.horizontalInVertical->fitLine);
        if (StoryPieceOk(result))
            result = writer.EndElement(L"HorizontalInVertical");
    }
    if (StoryPieceOk(result))
        result = writer.EndElement(L"AdvAttr");
    return result;
}

// A copy of the string, or null for none; ok turns false without memory.
CWideString* CopyString(const CWideString* source, bool& ok)
{
    if (source == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) CWideString(*source);
    // ok is turned false but not set back to true, so a caller can pass one flag through several
    // copies and test it once. A null source leaves it as it was.
    if (copy == nullptr)
        ok = false;
    return copy;
}

// Copies the children too, so the two pieces share nothing. When a child cannot be allocated the
// partial copy is still returned with ok false; Clone attaches it first and then deletes the whole
// piece.
XEKAdvAttr* CopyAdvAttr(const XEKAdvAttr* source, bool& ok)
{
    if (source == nullptr)
        return nullptr;
    auto* copy = new (std::nothrow) XEKAdvAttr;
    if (copy == nullptr) {
        ok = false;
        return nullptr;
    }
    copy->wrapping = source->wrapping;
    copy->ascent = source->ascent;
    if (source->combineLines != nullptr) {
        copy->combineLines = new (std::nothrow) XEKCombineLines(*source->combineLines);
        // Joined with the earlier value so that a later success cannot hide an earlier failure.
        ok = ok && copy->combineLines != nullptr;
    }
    if (source->horizontalInVertical != nullptr) {
        copy->horizontalInVertical = new (std::nothrow) XEKHorizontalInVertical(*source->horizontalInVertical);
        ok = ok && copy->horizontalInVertical != nullptr;
    }
    return copy;
}

// The page's objects by ID, for the reference's lookup.
class PageObjects final : public IXEKObjectLocator {
public:
    // Keeps a reference to the page, so it must not outlive it; GatherReflowItems makes one on the
    // stack for a single lookup.
    explicit PageObjects(CXEKPage& page) : m_page(page) {}
    CXEKPageObject* FindObject(int32_t id) override { return m_page.GetObjectById(id); }

private:
    CXEKPage& m_page;
};

void DeleteStoryPieceItems(XEKHtmlItemList& items)
{
    for (CXEKHtmlItem* item : items)
        delete item;
    items.clear();
}

} // namespace

// One location per step of Write, so the code that comes back tells which part of the piece
// failed. kNoContent differs: it is returned as a result of its own, not as the place of another
// failure.
const int CXEKPieceElement::kWriteName = EngineResult::Location(kStoryPieceFile, 20);
const int CXEKPieceElement::kWriteType = EngineResult::Location(kStoryPieceFile, 21);
const int CXEKPieceElement::kWriteStyle = EngineResult::Location(kStoryPieceFile, 22);
const int CXEKPieceElement::kWriteVisible = EngineResult::Location(kStoryPieceFile, 23);
const int CXEKPieceElement::kWriteAlign = EngineResult::Location(kStoryPieceFile, 24);
const int CXEKPieceElement::kWriteAlternative = EngineResult::Location(kStoryPieceFile, 25);
const int CXEKPieceElement::kWriteAlternativeText = EngineResult::Location(kStoryPieceFile, 26);
const int CXEKPieceElement::kWriteAdvAttr = EngineResult::Location(kStoryPieceFile, 27);
const int CXEKPieceElement::kWriteReferences = EngineResult::Location(kStoryPieceFile, 28);
const int CXEKPieceElement::kWriteBlocks = EngineResult::Location(kStoryPieceFile, 29);
const int CXEKPieceElement::kNoContent = EngineResult::Location(kStoryPieceFile, 30);

CXEKElement* CXEKPiece::GetElement() { return EnsureElement(); }

CXEKPieceElement* CXEKPiece::EnsureElement() { return EnsureCompanion<CXEKPieceElement>(); }

void* CXEKPiece::QueryInterface(int interfaceId)
{
    // These IDs are answered with the piece itself. The edit ID gives the companion, a separate
    // object at another address.
    if (interfaceId == 0 || interfaceId == kItemInterfaceId || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditInterfaceId)
        return EnsureElement();
    return nullptr;
}

const wchar_t* CXEKPiece::GetName() const { return name != nullptr ? name->GetStringOrNull() : nullptr; }

const wchar_t* CXEKPiece::GetAlternativeText() const
{
    return alternativeText != nullptr ? alternativeText->GetStringOrNull() : nullptr;
}

int CXEKPiece::GetAdvAttr(XEKPieceAdvAttr* out) const
{
    // out is left untouched when the piece has no advanced attributes, so callers must check the
    // result before reading it.
    if (advAttr == nullptr || out == nullptr)
        return EngineResult::kFailed;
    out->wrapping = advAttr->wrapping;
    out->ascent = advAttr->ascent;
    out->hasLineCount = advAttr->combineLines != nullptr ? 1 : 0;
    // Without the child the value a new one would start with, so a caller
    // that only sets the flag gives a count the reader accepts.
    out->lineCount = advAttr->combineLines != nullptr ? advAttr->combineLines->lineCount : 2;
    out->hasFitLine = advAttr->horizontalInVertical != nullptr ? 1 : 0;
    out->fitLine = advAttr->horizontalInVertical != nullptr && advAttr->horizontalInVertical->fitLine ? 1 : 0;
    return EngineResult::kOk;
}

int CXEKPiece::GetBlockIDCount() const
{
    return referenceBlockList != nullptr ? static_cast<int>(referenceBlockList->size()) : 0;
}

int32_t CXEKPiece::GetBlockID(int index) const
{
    // The count is 0 without a list, so this test also guards the dereference below. The 0
    // returned cannot be mistaken for a usable block, because collecting skips IDs below 1.
    if (index < 0 || index >= GetBlockIDCount())
        return 0;
    return (*referenceBlockList)[static_cast<size_t>(index)];
}

bool CXEKPiece::FindBlock(int32_t blockId, int32_t objectId) const
{
    // Either match is enough: the object list is searched for the object's ID, the block list for
    // the block's.
    if (referenceObjList != nullptr && referenceObjList->ReferencesId(objectId))
        return true;
    return referenceBlockList != nullptr &&
           std::find(referenceBlockList->begin(), referenceBlockList->end(), blockId) != referenceBlockList->end();
}

// Appends nodes to items and one style to styles for each of them, and sets box to the area they
// cover. The caller's two lists must have equal lengths on entry, or the styles no longer line up
// with the nodes.
void CXEKPiece::CollectBlockItems(CXEKPage* page, CXEKPieceStyle* style, std::vector<CXEKNode*>& items,
                                  std::vector<CXEKPieceStyle*>& styles, CDoubleRect& box) const
{
    box = CDoubleRect();
    CXEKPageContent* content = page != nullptr ? page->GetContent() : nullptr;
    if (content == nullptr || referenceBlockList == nullptr)
        return;
    // The first rectangle is copied rather than joined, so that the freshly reset box cannot count
    // as part of the area.
    bool first = true;
    for (int id : *referenceBlockList) {
        // Bad IDs and blocks the page does not have are passed over, and the remaining blocks
        // still give their items.
        if (id < 1)
            continue;
        CXEKPageBlock* block = content->FindLayerEntry(id, nullptr);
        if (block == nullptr)
            continue;
        // The block appends to a shared list, so the old size marks where its own items begin:
        // with 3 items before and 5 after, only indexes 3 and 4 are visited.
        const size_t start = items.size();
        block->CollectReflowItems(items, 0);
        for (size_t i = start; i < items.size(); ++i) {
            // Added before the box is looked at, so a node of neither kind below still gets its
            // style and the two lists stay in step.
            styles.push_back(style);
            CDoubleRect itemBox;
            bool has = false;
            if (auto* itemBlock = dynamic_cast<CXEKPageBlock*>(items[i])) {
                itemBlock->GetBoundingBox(itemBox);
                has = true;
            } else if (auto* object = dynamic_cast<CXEKPageObject*>(items[i])) {
                itemBox = object->GetBoundary();
                has = true;
            }
            if (!has)
                continue;
            if (first)
                box = itemBox;
            else
                CDoubleRect::Union(box, box, itemBox);
            first = false;
        }
    }
}

void CXEKPiece::GatherReflowItems(std::vector<CXEKHtmlItem*>& out, int32_t pageID, CXEKPage* page, int load,
                                  std::vector<XEKCharMapEntry>* positions)
{
    const bool blocks = GetBlockIDCount() > 0;
    const bool objects = referenceObjList != nullptr && referenceObjList->GetEntryCount() > 0;
    // An invisible piece, or one that refers to nothing, leaves out and the stored box unchanged.
    if (!visible || page == nullptr || (!blocks && !objects))
        return;
    const CXEKDocContext* context = GetContext();
    const CXEKStyleTable* table = context != nullptr ? context->GetCurrentStyleTable() : nullptr;
    // May stay null without a context or table; the items are then built with no style from the
    // piece.
    CXEKPieceStyle* style = table != nullptr ? table->FindStyle(styleID) : nullptr;
    // Has to come before the lookups below, which search the page's content for the referenced
    // IDs.
    if (load != 0)
        page->LoadContent();
    std::vector<CXEKNode*> nodes;
    std::vector<CXEKPieceStyle*> styles;
    // When both kinds of reference are present, the object list is used and the block IDs are
    // ignored.
    if (referenceObjList != nullptr) {
        PageObjects locator(*page);
        std::vector<CXEKPageObject*> found;
        referenceObjList->CollectObjects(&locator, style, found, styles, box);
        // The locator fills a list of page objects, while the item builder takes plain nodes, so
        // the pointers are copied into a list of the base type.
        nodes.assign(found.begin(), found.end());
    } else {
        CollectBlockItems(page, style, nodes, styles, box);
    }
    if (nodes.empty())
        return;
    XEKHtmlItemList made;
    XEKBuildItemsFromObjects(nodes, styles, pageID, load != 0, type == 17, made, positions);
    CXEKHtmlItem* group = nullptr;
    // Line combining comes first: with both children present the items go into a CXEKHtmlIntGroup
    // and fitLine is not looked at.
    if (advAttr != nullptr && advAttr->combineLines != nullptr)
        group = new (std::nothrow) CXEKHtmlIntGroup(made, advAttr->combineLines->lineCount);
    else if (advAttr != nullptr && advAttr->horizontalInVertical != nullptr)
        group = new (std::nothrow) CXEKHtmlCharGroup(made, advAttr->horizontalInVertical->fitLine ? 1 : 0);
    // group is null both when none was wanted and when its allocation failed, so the condition is
    // tested again to tell the two apart. In the second case the items still belong to this method
    // and are deleted.
    if (advAttr != nullptr && (advAttr->combineLines != nullptr || advAttr->horizontalInVertical != nullptr)) {
        if (group == nullptr) {
            DeleteStoryPieceItems(made);
            return;
        }
        // The group owns the items now and stands for them.
        group->style = style;
        // Three items wrapped this way leave as one, and Collect then counts 1.
        made.assign(1, group);
    }
    // In the grouped case these values go on the group alone, not on the items inside it.
    for (CXEKHtmlItem* item : made) {
        item->pieceKind = type;
        item->placement = GetWrapping();
        item->pieceValue = GetAscent();
        item->alignment = align;
    }
    try {
        // Ownership passes to out here. If the list cannot grow it keeps its former contents, so
        // the new items are deleted and the piece adds nothing.
        out.insert(out.end(), made.begin(), made.end());
    } catch (const std::bad_alloc&) {
        DeleteStoryPieceItems(made);
    }
}

int CXEKPiece::Collect(std::vector<CXEKHtmlItem*>& out, int32_t pageID, CXEKPage* page, int load,
                       std::vector<XEKCharMapEntry>* positions)
{
    // Counted as a difference because out may already hold other pieces' items: 7 before and 10
    // after gives 3. When gathering gives up, the sizes match and the count becomes 0, replacing
    // the one from the previous call.
    const size_t before = out.size();
    GatherReflowItems(out, pageID, page, load, positions);
    itemCount = static_cast<int32_t>(out.size() - before);
    return itemCount;
}

CXEKPiece* CXEKPiece::Clone(const CXEKPieceElement* source, CXEKDocContext* context)
{
    if (source == nullptr)
        return nullptr;
    // The IDs are copied as they stand; a copy meant for another ID space needs RemapReferences
    // afterwards. The item count and box are not copied, since they come from collecting on a
    // page.
    const CXEKPiece& from = source->Piece();
    auto* copy = new (std::nothrow) CXEKPiece;
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    // Shared by all the copies below, so a failure in one of them is dealt with once at the end.
    bool ok = true;
    copy->name = CopyString(from.name, ok);
    copy->type = from.type;
    copy->styleID = from.styleID;
    copy->visible = from.visible;
    copy->align = from.align;
    copy->alternative = from.alternative;
    copy->alternativeText = CopyString(from.alternativeText, ok);
    copy->advAttr = CopyAdvAttr(from.advAttr, ok);
    if (ok && from.referenceBlockList != nullptr) {
        copy->referenceBlockList.reset(new (std::nothrow) std::vector<int>);
        ok = copy->referenceBlockList != nullptr;
        if (ok) {
            try {
                *copy->referenceBlockList = *from.referenceBlockList;
            } catch (const std::bad_alloc&) {
                ok = false;
            }
        }
    }
    if (ok && from.referenceObjList != nullptr) {
        copy->referenceObjList = from.referenceObjList->Clone(context);
        ok = copy->referenceObjList != nullptr;
        // The cloned list belongs to the new piece and must name it as its parent, not the source
        // piece.
        if (ok)
            copy->referenceObjList->SetParent(copy);
    }
    // The caller gets a full copy or null, not a piece with some of its parts absent.
    if (!ok) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void CXEKPiece::RemapReferences(const CXEKIDMap& map)
{
    // 0 stands for no style and is not looked up; the same goes for the alternative. The IDs are
    // replaced in place, so running the same map twice would translate values that are already
    // translated.
    if (styleID != 0)
        styleID = map.Translate(styleID);
    if (alternative != 0)
        alternative = map.Translate(alternative);
    if (referenceBlockList != nullptr) {
        for (int& id : *referenceBlockList)
            id = map.Translate(id);
    }
    if (referenceObjList != nullptr)
        referenceObjList->RemapIds(map);
}

// ---------------------------------------------------------------- companion

void* CXEKPieceElement::QueryInterface(int interfaceId)
{
    // Answered here for the companion itself; IDs not handled in this method are passed on to the
    // piece, so both objects can be asked for the same interfaces.
    if (interfaceId == CXEKPiece::kEditInterfaceId)
        return this;
    if (interfaceId == CXEKPiece::kInterfaceId)
        return &Piece();
    return Piece().QueryInterface(interfaceId);
}

int CXEKPieceElement::SetText(CWideString*& text, const wchar_t* value)
{
    // The pointer comes in by reference, so a string made here lands in the piece's own field.
    // Setting an empty text keeps the string object, and Write then leaves the attribute out.
    if (text == nullptr) {
        text = new (std::nothrow) CWideString;
        if (text == nullptr)
            return EngineResult::kOutOfMemory;
    }
    *text = value;
    SetModified();
    return EngineResult::kOk;
}

int CXEKPieceElement::SetName(const wchar_t* value)
{
    return SetText(Piece().name, value);
}

void CXEKPieceElement::SetType(int32_t value)
{
    // This setter and the three plain ones after it mark the piece modified even when the value is
    // the same, unlike SetWrapping and SetAscent.
    Piece().type = value;
    SetModified();
}

void CXEKPieceElement::SetStyleID(int32_t value)
{
    Piece().styleID = value;
    SetModified();
}

void CXEKPieceElement::SetVisible(bool value)
{
    Piece().visible = value;
    SetModified();
}

void CXEKPieceElement::SetAlign(int32_t value)
{
    Piece().align = value;
    SetModified();
}

int CXEKPieceElement::SetAlternativeText(const wchar_t* value)
{
    return SetText(Piece().alternativeText, value);
}

XEKAdvAttr* CXEKPieceElement::EnsureAdvAttr()
{
    CXEKPiece& piece = Piece();
    // A new one starts with its default values and stays attached to the piece, so the setters
    // change it in place.
    if (piece.advAttr == nullptr)
        piece.advAttr = new (std::nothrow) XEKAdvAttr;
    return piece.advAttr;
}

int CXEKPieceElement::SetWrapping(int32_t value)
{
    XEKAdvAttr* attr = EnsureAdvAttr();
    if (attr == nullptr)
        return EngineResult::kOutOfMemory;
    // Setting the value already held does not mark the piece modified.
    if (attr->wrapping != value) {
        attr->wrapping = value;
        SetModified();
    }
    return EngineResult::kOk;
}

int CXEKPieceElement::SetAscent(int32_t value)
{
    XEKAdvAttr* attr = EnsureAdvAttr();
    if (attr == nullptr)
        return EngineResult::kOutOfMemory;
    if (attr->ascent != value) {
        attr->ascent = value;
        SetModified();
    }
    return EngineResult::kOk;
}

// Replaces the whole set, the counterpart of GetAdvAttr: a flag of 0 removes the child instead of
// leaving it alone. To change one value, read the set, change it and pass it back.
int CXEKPieceElement::SetAdvAttr(const XEKPieceAdvAttr* value)
{
    if (value == nullptr)
        return EngineResult::kInvalidArgument;
    XEKAdvAttr* attr = EnsureAdvAttr();
    if (attr == nullptr)
        return EngineResult::kOutOfMemory;
    attr->wrapping = value->wrapping;
    attr->ascent = value->ascent;
    // The child's presence carries the flag. With hasLineCount 1 and lineCount 3 a child holding 3
    // is kept; a later call with the flag 0 deletes it, and GetAdvAttr then reports the flag 0 and
    // the count 2.
    if (value->hasLineCount != 0) {
        if (attr->combineLines == nullptr) {
            attr->combineLines = new (std::nothrow) XEKCombineLines;
            if (attr->combineLines == nullptr)
                return EngineResult::kOutOfMemory;
        }
        attr->combineLines->lineCount = value->lineCount;
    } else {
        delete attr->combineLines;
        attr->combineLines = nullptr;
    }
    if (value->hasFitLine != 0) {
        if (attr->horizontalInVertical == nullptr) {
            attr->horizontalInVertical = new (std::nothrow) XEKHorizontalInVertical;
            if (attr->horizontalInVertical == nullptr)
                return EngineResult::kOutOfMemory;
        }
        // Any nonzero fitLine counts as true and is read back as 1. Without hasFitLine the value
        // is ignored.
        attr->horizontalInVertical->fitLine = value->fitLine != 0;
    } else {
        delete attr->horizontalInVertical;
        attr->horizontalInVertical = nullptr;
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKPieceElement::SetBlockIDs(const int32_t* ids, int count)
{
    // An empty list is refused; ClearBlockIDs is the way to remove the IDs.
    if (ids == nullptr || count <= 0)
        return EngineResult::kInvalidArgument;
    CXEKPiece& piece = Piece();
    if (piece.referenceBlockList == nullptr) {
        piece.referenceBlockList.reset(new (std::nothrow) std::vector<int>);
        if (piece.referenceBlockList == nullptr)
            return EngineResult::kOutOfMemory;
    }
    try {
        // Filled before the object list is deleted, so running out of memory here leaves the
        // object references in place.
        piece.referenceBlockList->assign(ids, ids + count);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // A piece points at blocks or at objects, never at both.
    delete piece.referenceObjList;
    piece.referenceObjList = nullptr;
    SetModified();
    return EngineResult::kOk;
}

void CXEKPieceElement::ClearBlockIDs()
{
    CXEKPiece& piece = Piece();
    // With no IDs there is nothing to change and the piece is not marked modified. After a real
    // clear, a piece without an object list has no content, and Write returns kNoContent for it.
    if (piece.GetBlockIDCount() == 0)
        return;
    piece.referenceBlockList.reset();
    SetModified();
}

// More than a getter: on a piece without an object list it attaches an empty one, drops the block
// IDs and marks the piece modified. Code that just wants to look should not call it. The piece
// keeps ownership of what is returned.
CXEKReference* CXEKPieceElement::GetReference()
{
    CXEKPiece& piece = Piece();
    if (piece.referenceObjList == nullptr) {
        piece.referenceObjList = new (std::nothrow) CXEKReference;
        // Checked before the block IDs are dropped, so a failed call leaves them as they were.
        if (piece.referenceObjList == nullptr)
            return nullptr;
        piece.referenceBlockList.reset();
        piece.referenceObjList->SetParent(&piece);
        SetModified();
    }
    return piece.referenceObjList;
}

void CXEKPieceElement::RemoveReference()
{
    CXEKPiece& piece = Piece();
    if (piece.referenceObjList == nullptr)
        return;
    // Pointers obtained earlier from GetReference are dangling after this. Block IDs dropped when
    // the list was made do not come back.
    delete piece.referenceObjList;
    piece.referenceObjList = nullptr;
    SetModified();
}

// Adds to the block IDs and switches the piece over to blocks: one that had just an object list
// ends up with this single ID. Duplicates are kept.
int CXEKPieceElement::AppendId(int32_t id)
{
    CXEKPiece& piece = Piece();
    if (piece.referenceBlockList == nullptr) {
        piece.referenceBlockList.reset(new (std::nothrow) std::vector<int>);
        if (piece.referenceBlockList == nullptr)
            return EngineResult::kOutOfMemory;
    }
    try {
        piece.referenceBlockList->push_back(id);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // Done after the ID is in, so a failure above does not cost the piece its object list.
    delete piece.referenceObjList;
    piece.referenceObjList = nullptr;
    SetModified();
    return EngineResult::kOk;
}

// Expects the piece's element to be open already. The attributes are written first and the child
// elements after them, an order the XML start tag requires, so a new attribute belongs above the
// AdvAttr step.
int CXEKPieceElement::Write(CXMLWriter* writer, int32_t, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKPiece& piece = Piece();
    int result = WriteOptionalText(*writer, L"Name", piece.name);
    if (!StoryPieceOk(result))
        return EngineResult::Propagate(result, kWriteName);
    result = WriteStoryPieceWordAttribute(*writer, L"Type", StoryPieceTypeWord(piece.type, version));
    if (!StoryPieceOk(result))
        return EngineResult::Propagate(result, kWriteType);
    if (piece.styleID > 0) {
        result = WriteIntAttribute(*writer, L"StyleID", piece.styleID);
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteStyle);
    }
    // Written just for hidden pieces; a visible one has no such attribute.
    if (!piece.visible) {
        result = WriteBoolAttribute(*writer, L"Visible", false);
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteVisible);
    }
    if (piece.align != 0) {
        result = WriteStoryPieceWordAttribute(*writer, L"Align", XEKEnumWordOf(piece.align, XEKWords::kPieceAlign));
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteAlign);
    }
    if (piece.alternative > 0) {
        result = WriteIntAttribute(*writer, L"Alternative", piece.alternative);
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteAlternative);
    }
    if (version >= kVersion12) {
        result = WriteOptionalText(*writer, L"AlternativeText", piece.alternativeText);
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteAlternativeText);
    }
    if (piece.advAttr != nullptr) {
        result = WriteAdvAttr(*writer, *piece.advAttr, version);
        if (!StoryPieceOk(result))
            return EngineResult::Propagate(result, kWriteAdvAttr);
    }
    // An older target falls through to the block IDs. At version 0x101 a piece with nothing but an
    // object list therefore reaches the count below with 0 and ends in kNoContent.
    if (version >= kVersion12 && piece.referenceObjList != nullptr) {
        CXEKReferenceElement* references = piece.referenceObjList->EnsureElement();
        if (references == nullptr)
            return EngineResult::kOutOfMemory;
        result = writer->StartElement(L"ReferenceObjList");
        if (StoryPieceOk(result))
            result = references->Write(writer);
        if (StoryPieceOk(result))
            result = writer->EndElement(L"ReferenceObjList");
        return EngineResult::Propagate(result, kWriteReferences);
    }
    // By now the attributes and any AdvAttr element have gone to the writer, so a caller that gets
    // this code is left with a partly written element.
    if (piece.GetBlockIDCount() == 0)
        return kNoContent;
    CWideString ids;
    FormatIntList(*piece.referenceBlockList, ids);
    result = WriteTextElement(*writer, L"ReferenceBlockList", ids);
    return EngineResult::Propagate(result, kWriteBlocks);
}
