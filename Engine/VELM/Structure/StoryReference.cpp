/*
 * Keeps an ordered list of entries, pairing a style ID with object IDs, and lets callers read,
 * edit, resolve, copy and write them. CXEKReference holds the entries in a vector of pointers that
 * may be null until the first insertion, so readers test it or the entry count first. Editing and
 * writing sit in the companion CXEKReferenceElement, which works on the same vector and calls
 * SetModified after a successful edit. IDs are copied on the way in and on the way out, so no
 * caller's array is shared with the list.
 */
#include <algorithm>
#include <new>
#include <utility>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kStoryReferenceFile = EngineResult::LocationFile::kXEKStoryPiece;

bool StoryReferenceOk(int result) { return result == EngineResult::kOk; }

// A new entry with a copy of the record's IDs; null without memory.
XEKReferenceObj* NewEntry(int32_t styleId, const int32_t* ids, int count)
{
    auto* entry = new (std::nothrow) XEKReferenceObj;
    if (entry == nullptr)
        return nullptr;
    entry->styleID = styleId;
    // The assignment allocates through the vector and can throw even though the entry itself came
    // from a nothrow new. Turning the exception into null leaves callers one failure to test for.
    try {
        entry->refIDList.assign(ids, ids + count);
    } catch (const std::bad_alloc&) {
        delete entry;
        return nullptr;
    }
    return entry;
}

} // namespace

// Write returns this one directly for an empty list; the three below go to Propagate with the
// failing result to name the step that failed.
const int CXEKReferenceElement::kWriteEmpty = EngineResult::Location(kStoryReferenceFile, 1);
const int CXEKReferenceElement::kWriteEntry = EngineResult::Location(kStoryReferenceFile, 2);
const int CXEKReferenceElement::kWriteStyle = EngineResult::Location(kStoryReferenceFile, 3);
const int CXEKReferenceElement::kWriteIds = EngineResult::Location(kStoryReferenceFile, 4);

// A constructor has no result to return, so running out of memory leaves a shorter list or none.
// Whoever copies this way must compare entry counts, as Clone does.
CXEKReference::CXEKReference(const CXEKReference* source)
{
    if (source == nullptr || source->referenceObj == nullptr)
        return;
    referenceObj = new (std::nothrow) std::vector<XEKReferenceObj*>;
    if (referenceObj == nullptr)
        return;
    for (const XEKReferenceObj* entry : *source->referenceObj) {
        XEKReferenceObj* copy = NewEntry(entry->styleID, entry->refIDList.data(),
                                         static_cast<int>(entry->refIDList.size()));
        if (copy == nullptr)
            return;
        try {
            referenceObj->push_back(copy);
        } catch (const std::bad_alloc&) {
            // The list did not take the pointer, so this copy has no other owner.
            delete copy;
            return;
        }
    }
}

CXEKElement* CXEKReference::GetElement() { return EnsureElement(); }

CXEKReferenceElement* CXEKReference::EnsureElement() { return EnsureCompanion<CXEKReferenceElement>(); }

// The result is a bare pointer to either the reference or its companion, depending on the ID, and
// must be cast back to the matching type.
void* CXEKReference::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditInterfaceId)
        return EnsureElement();
    return nullptr;
}

// Hands out a private copy of the IDs made with new[], which the caller gives back through
// FreeEntry. An entry without IDs yields a null array and a count of 0.
int CXEKReference::GetEntry(int index, XEKReferenceEntry* out) const
{
    if (out == nullptr || index < 0 || index >= GetEntryCount())
        return EngineResult::kInvalidArgument;
    const XEKReferenceObj& entry = *(*referenceObj)[static_cast<size_t>(index)];
    out->styleId = entry.styleID;
    // Cleared before allocating, so after kOutOfMemory the record holds a null array that
    // FreeEntry accepts.
    out->ids = nullptr;
    out->count = 0;
    if (!entry.refIDList.empty()) {
        out->ids = new (std::nothrow) int32_t[entry.refIDList.size()];
        if (out->ids == nullptr)
            return EngineResult::kOutOfMemory;
        std::copy(entry.refIDList.begin(), entry.refIDList.end(), out->ids);
        out->count = static_cast<int32_t>(entry.refIDList.size());
    }
    return EngineResult::kOk;
}

int CXEKReference::FreeEntry(XEKReferenceEntry* entry)
{
    if (entry == nullptr)
        return EngineResult::kOk;
    delete[] entry->ids;
    // Resetting the pointer makes a second call on the same record harmless, since delete[] on
    // null does nothing.
    entry->ids = nullptr;
    entry->count = 0;
    return EngineResult::kOk;
}

bool CXEKReference::ReferencesId(int32_t id) const
{
    if (referenceObj == nullptr)
        return false;
    for (const XEKReferenceObj* entry : *referenceObj) {
        if (std::find(entry->refIDList.begin(), entry->refIDList.end(), id) != entry->refIDList.end())
            return true;
    }
    return false;
}

// Appends to objects and styles in step, so the same position in both names an object and its
// style. Neither list is cleared first, while box is reset and covers just the objects found by
// this call.
void CXEKReference::CollectObjects(IXEKObjectLocator* locator, CXEKPieceStyle* defaultStyle,
                                   std::vector<CXEKPageObject*>& objects, std::vector<CXEKPieceStyle*>& styles,
                                   CDoubleRect& box) const
{
    box = CDoubleRect();
    if (locator == nullptr || referenceObj == nullptr)
        return;
    const CXEKDocContext* context = GetContext();
    const CXEKStyleTable* table = context != nullptr ? context->GetCurrentStyleTable() : nullptr;
    bool first = true;
    for (const XEKReferenceObj* entry : *referenceObj) {
        // Without a context, a table or a matching style the entry falls back to defaultStyle,
        // which is pushed even when it is null.
        CXEKPieceStyle* style = table != nullptr ? table->FindStyle(entry->styleID) : nullptr;
        if (style == nullptr)
            style = defaultStyle;
        for (int id : entry->refIDList) {
            CXEKPageObject* object = locator->FindObject(id);
            // An ID the locator cannot resolve adds to neither list, which keeps the two aligned.
            if (object == nullptr)
                continue;
            objects.push_back(object);
            styles.push_back(style);
            const CDoubleRect& bounds = object->GetBoundary();
            // The first bounds replace the default rectangle instead of being joined with it;
            // otherwise that initial rectangle would take part in the union.
            if (first)
                box = bounds;
            else
                CDoubleRect::Union(box, box, bounds);
            first = false;
        }
    }
}

void CXEKReference::RemapIds(const CXEKIDMap& map)
{
    if (referenceObj == nullptr)
        return;
    for (XEKReferenceObj* entry : *referenceObj) {
        // A style ID of 0 means the entry names no style, so it must not be looked up in the map;
        // Write leaves it out as well.
        if (entry->styleID != 0)
            entry->styleID = map.Translate(entry->styleID);
        for (int& id : entry->refIDList)
            id = map.Translate(id);
    }
}

// Returns a complete copy owned by the caller, or null; a partly filled copy is thrown away.
CXEKReference* CXEKReference::Clone(CXEKDocContext* context) const
{
    auto* copy = new (std::nothrow) CXEKReference(this);
    if (copy == nullptr)
        return nullptr;
    // The copying constructor stops at the first entry it cannot make.
    if (copy->GetEntryCount() != GetEntryCount()) {
        delete copy;
        return nullptr;
    }
    copy->SetContext(context);
    return copy;
}

// Answers the edit ID itself and passes the rest to the reference, so asking for ID 0 here gives
// the reference and not this companion.
void* CXEKReferenceElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKReference::kEditInterfaceId)
        return this;
    if (interfaceId == CXEKReference::kInterfaceId)
        return &Reference();
    return Reference().QueryInterface(interfaceId);
}

// Copies the caller's IDs, so the array may be freed afterwards. An entry must carry at least one
// ID; a vector created here may stay behind empty if a later step fails.
int CXEKReferenceElement::InsertEntry(int index, const XEKReferenceEntry* entry)
{
    if (entry == nullptr || entry->ids == nullptr || entry->count <= 0)
        return EngineResult::kInvalidArgument;
    CXEKReference& reference = Reference();
    if (reference.referenceObj == nullptr) {
        reference.referenceObj = new (std::nothrow) std::vector<XEKReferenceObj*>;
        if (reference.referenceObj == nullptr)
            return EngineResult::kOutOfMemory;
    }
    XEKReferenceObj* made = NewEntry(entry->styleId, entry->ids, entry->count);
    if (made == nullptr)
        return EngineResult::kOutOfMemory;
    std::vector<XEKReferenceObj*>& list = *reference.referenceObj;
    // An index outside the list means the end: with 3 entries, -1 and 7 both become 3, while 1
    // inserts before the second entry.
    const size_t at = index < 0 || static_cast<size_t>(index) > list.size() ? list.size() : static_cast<size_t>(index);
    try {
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), made);
    } catch (const std::bad_alloc&) {
        delete made;
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKReferenceElement::AppendEntry(const XEKReferenceEntry* entry)
{
    return InsertEntry(Reference().GetEntryCount(), entry);
}

int CXEKReferenceElement::RemoveEntry(int index)
{
    CXEKReference& reference = Reference();
    // This check also guards the dereference below, which relies on the count being 0 when there
    // is no vector.
    if (index < 0 || index >= reference.GetEntryCount())
        return EngineResult::kInvalidArgument;
    std::vector<XEKReferenceObj*>& list = *reference.referenceObj;
    delete list[static_cast<size_t>(index)];
    list.erase(list.begin() + index);
    SetModified();
    return EngineResult::kOk;
}

void CXEKReferenceElement::Clear()
{
    CXEKReference& reference = Reference();
    // Clearing an already empty list is no change, so the modified mark is left alone.
    if (reference.GetEntryCount() == 0)
        return;
    XEKDeleteOwnedList(reference.referenceObj);
    SetModified();
}

// Exchanges the two pointers without copying entries. Equal indices are refused as an invalid
// argument, not accepted as a swap with no effect.
int CXEKReferenceElement::SwapEntries(int first, int second)
{
    CXEKReference& reference = Reference();
    const int count = reference.GetEntryCount();
    if (first < 0 || second < 0 || first >= count || second >= count || first == second)
        return EngineResult::kInvalidArgument;
    std::swap((*reference.referenceObj)[static_cast<size_t>(first)],
              (*reference.referenceObj)[static_cast<size_t>(second)]);
    SetModified();
    return EngineResult::kOk;
}

// Treats an empty list as an error and stops at the first failing step, so a failure can leave a
// ReferenceObj element open in the writer.
int CXEKReferenceElement::Write(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKReference& reference = Reference();
    if (reference.GetEntryCount() == 0)
        return kWriteEmpty;
    for (const XEKReferenceObj* entry : *reference.referenceObj) {
        int result = writer->StartElement(L"ReferenceObj");
        if (!StoryReferenceOk(result))
            return EngineResult::Propagate(result, kWriteEntry);
        // Values below 1 leave the attribute out. Both attributes have to be written between
        // StartElement and EndElement.
        if (entry->styleID >= 1) {
            result = WriteIntAttribute(*writer, L"StyleID", entry->styleID);
            if (!StoryReferenceOk(result))
                return EngineResult::Propagate(result, kWriteStyle);
        }
        CWideString ids;
        FormatIntList(entry->refIDList, ids);
        result = WriteTextAttribute(*writer, L"RefIDList", ids);
        if (!StoryReferenceOk(result))
            return EngineResult::Propagate(result, kWriteIds);
        result = writer->EndElement(L"ReferenceObj");
        if (!StoryReferenceOk(result))
            return EngineResult::Propagate(result, kWriteEntry);
    }
    return EngineResult::kOk;
}
