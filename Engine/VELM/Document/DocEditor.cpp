// The document editor's own operations: the interface itself, document
// actions, page sections and extensions written through it.
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Package/VPKPackage.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Carries out the edits of a document's actions, page sections and extensions on the CXEKDoc that
// Doc() returns. The page section edits share one path: take the document's write lock, check the
// page map, change the table, leave the lock's scope and only then mark the document modified, so
// a failed edit returns before the mark. SetExtension holds its lock to the end, because it
// changes the extension list and also hands the data to the document context for writing. Errors
// carry a Location code naming the step that failed.
constexpr int kDocEditorFile = EngineResult::LocationFile::kXEKDocWrite;
constexpr int kExtensionNoName = Location(kDocEditorFile, 87);
constexpr int kExtensionWrite = Location(kDocEditorFile, 89);
constexpr int kSetSectionNone = Location(kDocEditorFile, 1409);
constexpr int kSetSectionMissing = Location(kDocEditorFile, 1412);
constexpr int kRemoveAllSectionsNoMap = Location(kDocEditorFile, 1432);
constexpr int kInsertSectionNoMap = Location(kDocEditorFile, 1446);
constexpr int kInsertSection = Location(kDocEditorFile, 1465);
constexpr int kRemoveSectionNoMap = Location(kDocEditorFile, 1481);
constexpr int kRemoveSection = Location(kDocEditorFile, 1484);
constexpr int kMoveSectionNoMap = Location(kDocEditorFile, 1494);
constexpr int kMoveSection = Location(kDocEditorFile, 1497);
constexpr int kSetExtensionData = Location(kDocEditorFile, 1787);

const wchar_t* DocEditorOrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

// Null title, prefix or suffix texts become empty strings, so a record is never assigned from a
// null pointer. The page numbers and the style are taken over as given.
XEKPageSectionRecord ToRecord(const __EK_PAGESECTION& section)
{
    XEKPageSectionRecord record;
    record.title = DocEditorOrEmpty(section.Title);
    record.pageSeqBegin = section.PageSeqBegin;
    record.pageSeqEnd = section.PageSeqEnd;
    record.pageNumBegin = section.PageNumBegin;
    record.numberStyle = section.NumberStyle;
    record.prefix = DocEditorOrEmpty(section.Prefix);
    record.suffix = DocEditorOrEmpty(section.Suffix);
    return record;
}

} // namespace

// The class has two bases, so the editor's address may differ from that of the whole object. The
// explicit cast picks the right one before it is lost in void*.
void* CXEKDocElement::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKDocEditor::kInterfaceID)
        return static_cast<IXEKDocEditor*>(this);
    return Doc().QueryInterface(interfaceId);
}

// The first call makes the actions and marks the document modified, even if the caller then adds
// nothing; later calls return the same object without a mark. The document keeps the object, so
// callers must not delete it. Null means out of memory.
CXEKActions* CXEKDocElement::GetOrCreateActions()
{
    CXEKDoc& doc = Doc();
    if (doc.actions == nullptr) {
        doc.actions = new (std::nothrow) CXEKActions();
        if (doc.actions == nullptr)
            return nullptr;
        doc.actions->SetParent(&doc);
        SetModified();
    }
    return doc.actions;
}

void CXEKDocElement::RemoveActions()
{
    CXEKDoc& doc = Doc();
    delete doc.actions;
    // Cleared so that the next GetOrCreateActions makes a new object instead of returning the
    // deleted one. Pointers handed out earlier are dead from here on.
    doc.actions = nullptr;
    SetModified();
}

// Replaces an existing entry and never adds one. The index is 0-based: with three sections 0 to 2
// are accepted, while 3 gives kSetSectionMissing. A document without a table gives
// kSetSectionNone.
int CXEKDocElement::SetPageSection(uint32_t n, const __EK_PAGESECTION* section)
{
    if (section == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDoc& doc = Doc();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        XEKPageSections* table = doc.pages != nullptr ? doc.pages->pageSections : nullptr;
        if (table == nullptr || table->pageSection == nullptr)
            return kSetSectionNone;
        if (n >= table->pageSection->size())
            return kSetSectionMissing;
        (*table->pageSection)[n] = ToRecord(*section);
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::InsertPageSection(uint32_t n, const __EK_PAGESECTION* section)
{
    if (section == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDoc& doc = Doc();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (doc.pages == nullptr)
            return kInsertSectionNoMap;
        const int count = XEKPageSections::Count(doc.pages->pageSections);
        // An index equal to the count is allowed and appends: with two sections 0, 1 and 2 pass
        // and 3 is refused. The test is made on the unsigned value, before n is cast to int.
        if (n > static_cast<uint32_t>(count))
            return EngineResult::kInvalidArgument;
        if (const int result = XEKPageSections::Insert(doc.pages->pageSections, static_cast<int>(n),
                                                       ToRecord(*section));
            result != EngineResult::kOk)
            return Propagate(result, kInsertSection);
    }
    SetModified();
    return EngineResult::kOk;
}

// Appending is inserting at the current count. The read lock must end before InsertPageSection
// takes the write lock on the same document. A missing page map counts as 0 here and is reported
// there, as is a null section.
int CXEKDocElement::AppendPageSection(const __EK_PAGESECTION* section)
{
    CXEKDoc& doc = Doc();
    uint32_t count = 0;
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kRead);
        count = doc.pages != nullptr ? static_cast<uint32_t>(XEKPageSections::Count(doc.pages->pageSections)) : 0;
    }
    return InsertPageSection(count, section);
}

int CXEKDocElement::RemovePageSection(uint32_t n)
{
    CXEKDoc& doc = Doc();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (doc.pages == nullptr)
            return kRemoveSectionNoMap;
        // The index is not checked here; a refusal by Remove comes back through Propagate and
        // leaves the document unmarked.
        if (const int result = XEKPageSections::Remove(doc.pages->pageSections, static_cast<int>(n));
            result != EngineResult::kOk)
            return Propagate(result, kRemoveSection);
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::RemoveAllPageSections()
{
    CXEKDoc& doc = Doc();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (doc.pages == nullptr)
            return kRemoveAllSectionsNoMap;
        XEKDeletePageTable(doc.pages->pageSections);
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::MovePageSection(uint32_t from, uint32_t to)
{
    CXEKDoc& doc = Doc();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (doc.pages == nullptr)
            return kMoveSectionNoMap;
        if (const int result =
                XEKPageSections::Move(doc.pages->pageSections, static_cast<int>(from), static_cast<int>(to));
            result != EngineResult::kOk)
            return Propagate(result, kMoveSection);
    }
    SetModified();
    return EngineResult::kOk;
}

// Adds an extension or updates the one with the same PartID, compared without regard to case:
// "Note" finds an entry stored as "note", renames it to "Note" and writes to the path that entry
// already has.
int CXEKDocElement::SetExtension(const __EK_EXTENSIONDATA* data)
{
    // The PartID names the data part inside the extension folder: one that
    // could lead out of it, or names nothing, is refused.
    if (data == nullptr || data->PartID == nullptr || *data->PartID == 0 ||
        std::wcspbrk(data->PartID, L"/\\") != nullptr || std::wcscmp(data->PartID, L".") == 0 ||
        std::wcscmp(data->PartID, L"..") == 0 || data->Data.size == 0 || data->Data.data == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return EngineResult::kInvalidArgument;
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    if (doc.extension == nullptr) {
        auto* list = new (std::nothrow) CXEKExtensionList();
        if (list == nullptr)
            return EngineResult::kOutOfMemory;
        list->SetParent(&doc);
        doc.extension = list;
    }
    // The list object and its vector are allocated separately, so a list that already exists may
    // still lack the vector.
    if (doc.extension->extPart == nullptr &&
        (doc.extension->extPart = new (std::nothrow) std::vector<CXEKExtension*>()) == nullptr)
        return EngineResult::kOutOfMemory;
    CXEKExtension* entry = nullptr;
    for (CXEKExtension* candidate : *doc.extension->extPart)
        if (candidate->partID.CompareNoCase(data->PartID) == 0) {
            entry = candidate;
            break;
        }
    // Only a new entry asks the part namer for a path.
    if (entry == nullptr) {
        CWideString path;
        if (context->GetPartNamer() == nullptr ||
            context->GetPartNamer()->NewExtensionPartName(CWideString(data->PartID), path) != EngineResult::kOk)
            return kExtensionNoName;
        std::unique_ptr<CXEKExtension> made(new (std::nothrow) CXEKExtension());
        if (made == nullptr)
            return EngineResult::kOutOfMemory;
        made->data.SetPath(path.GetString());
        try {
            // The entry is still owned by made while the vector grows: if that throws, the entry
            // is freed and the list stays as it was. Ownership passes to the list only after the
            // push succeeded.
            doc.extension->extPart->push_back(made.get());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        entry = made.release();
        entry->SetParent(doc.extension);
    }
    // New and found entries are filled alike. A null name, version, author or company clears what
    // an earlier call stored.
    entry->partID = data->PartID;
    entry->name = DocEditorOrEmpty(data->Name);
    entry->version = DocEditorOrEmpty(data->Version);
    entry->author = DocEditorOrEmpty(data->Author);
    entry->company = DocEditorOrEmpty(data->Company);
    SetModified();
    const CWideString& path = entry->data.GetPath();
    if (path.IsEmpty())
        return kSetExtensionData;
    // The entry holds only the path; the bytes go to the context here, with the Deflate filter.
    // The list has already changed by now, so a failed write leaves the entry in place and the
    // document marked.
    const int written = context->WritePartFromBuffer(path.GetString(), data->Data.data, data->Data.size,
                                                     context->GetBaseKeyIfActive(), kXEKFilterDeflate);
    return Propagate(written, kExtensionWrite);
}

int CXEKDocElement::GetExtensionDataByID(__EK_EXTENSIONDATA* data) { return Doc().GetExtensionDataByID(data); }
