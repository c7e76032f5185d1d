// The document updater.
#include "Engine/VELM/Document/DocUpdater.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"

using EngineResult::Propagate;

namespace {

// Lets a null string in a record count as an empty one, both when it is compared and when it is
// stored.
const wchar_t* OrEmpty(const wchar_t* text) { return text != nullptr ? text : L""; }

// A PartID names the extension's data part inside "Extension/": one that
// could lead out of that folder, or names none, is refused.
bool UsablePartID(const wchar_t* id)
{
    // The whole name is tested, so ".." is refused while "a..b" passes; "a/b" and "a\b" fail on
    // the separator test below.
    if (id == nullptr || *id == 0 || std::wcscmp(id, L".") == 0 || std::wcscmp(id, L"..") == 0)
        return false;
    return std::wcspbrk(id, L"/\\") == nullptr;
}

// Tells AddExtension whether the root part's listing needs rewriting. Letter case counts here, so
// a PartID that differs just in case is a change and gets written, although FindExtPart still
// matches the old element.
bool SameStrings(const CXEKExtension& entry, const XEKExtensionRecord& record)
{
    return entry.partID == OrEmpty(record.partID) && entry.name == OrEmpty(record.name) &&
           entry.version == OrEmpty(record.version) && entry.author == OrEmpty(record.author) &&
           entry.company == OrEmpty(record.company);
}

// The "ExtPart" of the entry: the one whose PartID names it (letter case
// ignored), else the one at the entry's place; false when neither exists.
bool FindExtPart(const CXMLDOMNode& list, const CWideString& partID, int index, CXMLDOMNode* out)
{
    // Child elements are counted from 1, and the loop ends at the first number that has none. An
    // element without a PartID is passed over.
    for (int n = 1; list.GetChildElement(L"ExtPart", out, n) == EngineResult::kOk; ++n) {
        CWideString id;
        if (out->GetAttribute(L"PartID", id) == EngineResult::kOk && id.CompareNoCase(partID.GetString()) == 0)
            return true;
    }
    // index counts from 0 in the document's list, hence the + 1: index 2 stands for the third
    // "ExtPart". A negative index means the entry has no place, and nothing is found.
    return index >= 0 && list.GetChildElement(L"ExtPart", out, index + 1) == EngineResult::kOk;
}

} // namespace

// Answers for the updater first and passes the other interfaces on to the document. The casts to
// the interface type come before the conversion to void*, because a caller casting back needs the
// address of that very base.
void* CXEKDocUpdater::QueryInterface(int interfaceId)
{
    if (interfaceId == kInterfaceId)
        return static_cast<IXEKDocUpdater*>(this);
    if (m_doc == nullptr)
        return nullptr;
    if (interfaceId == CXEKDoc::kInterfaceID)
        return static_cast<IXEKDoc*>(m_doc);
    return m_doc->QueryInterface(interfaceId);
}

// Writes the pending changes into the package, or does nothing when no edit has set m_changed. A
// nonzero effective mode appends to the package and zero rewrites it.
int CXEKDocUpdater::Save(int mode, int flags)
{
    if (m_changed == 0)
        return EngineResult::kOk;
    if (m_doc == nullptr || m_doc->GetContext() == nullptr)
        return EngineResult::kInvalidArgument;
    // Held until the return, so the forms and the package are written from one state of the
    // document.
    CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
    CXEKDocContext* context = m_doc->GetContext();
    // Encrypted parts are never appended to; signed ones are never
    // rewritten, or the signatures would no longer cover them.
    int effective = mode;
    // Encryption is tested first and wins. Mode 1 on an encrypted document becomes 0, mode 0 on a
    // signed and unencrypted one becomes 1, and a document with neither keeps the caller's mode.
    if (CXEKSecurityPart* security = context->GetSecurityPart()) {
        if (security->IsEncrypted())
            effective = 0;
        else if (security->signature != nullptr && !security->signature->empty())
            effective = 1;
    }
    CVPKPackage* package = context->GetTargetPackage();
    if (package == nullptr)
        return kSaveFailed;
    // Field values changed here live in the forms' data parts (and a new
    // data part is named in the Forms part): both are written before the
    // package is.
    CXEKForms* forms = m_doc->GetForms();
    // The Forms part is written just for the full profile from kXEKFormat11 on. A failure here
    // returns before the package has been saved.
    if (forms != nullptr && context->GetProfile() == kXEKProfileFull && context->GetFormatVersion() >= kXEKFormat11) {
        const int written = forms->SavePart(context->GetProfile(), context->GetFormatVersion());
        if (written != EngineResult::kOk)
            return Propagate(written, kSaveForms);
    }
    CXEKDocElement::FinishStoryRead(*m_doc);
    return Propagate(package->Save(effective != 0, flags != 0), kSaveFailed);
}

// Reads the root part and parses it into a tree that the caller owns. The two failure codes are
// passed in so that adding and removing an extension report their own places. m_doc and its
// context must be non-null, which AddExtension and RemoveExtension check first.
CXMLDOMDocument* CXEKDocUpdater::ReadRootPart(int readFailed, int parseFailed, int* result)
{
    CXEKDocContext* context = m_doc->GetContext();
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    const int read =
        context->ReadPartData(m_doc->GetRootPartPath().GetString(), context->GetBaseKey(), &bytes, &size, 1);
    if (read != EngineResult::kOk) {
        *result = Propagate(read, readFailed);
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> owned(bytes);
    // The parser takes an int length, so a larger part is not handed to it and is reported with
    // the parse code.
    CXMLDOMDocument* document =
        size <= INT32_MAX ? CXMLDOMDocument::LoadFromBuffer(owned.get(), static_cast<int>(size)) : nullptr;
    *result = document != nullptr ? EngineResult::kOk : parseFailed;
    return document;
}

// Replaces the whole root part with the edited tree, so changes made to the tree have no effect on
// the part until this call.
int CXEKDocUpdater::WriteRootPart(const CXMLDOMDocument& document, int writeFailed)
{
    CXEKDocContext* context = m_doc->GetContext();
    return Propagate(context->WritePartFromDOM(m_doc->GetRootPartPath().GetString(), &document,
                                               context->GetBaseKeyIfActive(),
                                               context->GetXmlPartFilter(context->GetProfile())),
                     writeFailed);
}

// Changes one entry's element in the root part and leaves the other elements as they were read.
// All edits go to a tree in memory, and the part is written at the very end, so a return before
// that leaves the stored part untouched.
int CXEKDocUpdater::PatchExtension(const CXEKExtension& entry, bool isNew)
{
    int result = EngineResult::kOk;
    std::unique_ptr<CXMLDOMDocument> document(ReadRootPart(kAddReadRoot, kAddParseRoot, &result));
    if (!document)
        return result;
    CXMLDOMNode root;
    if (document->GetRootNode(&root) != EngineResult::kOk)
        return kAddNoRoot;
    CXMLDOMNode list;
    if (root.GetChildElement(L"Extension", &list, 1) != EngineResult::kOk) {
        // AppendChild hands back a node handle that has to be freed. The copy put into list refers
        // to the same element, so the handle can go at the end of the block.
        std::unique_ptr<CXMLDOMNode> made(root.AppendChild(L"Extension"));
        if (!made)
            return EngineResult::kOutOfMemory;
        list = *made;
    }
    CXMLDOMNode part;
    // A new entry skips the search, since FindExtPart falls back on the entry's place and could
    // then return an element that belongs to another entry.
    if (isNew || !FindExtPart(list, entry.partID, m_doc->GetExtensionIndex(&entry), &part)) {
        // An entry the part never listed gets its element now.
        std::unique_ptr<CXMLDOMNode> made(list.AppendChild(L"ExtPart"));
        if (!made)
            return isNew ? EngineResult::kOutOfMemory : kAddNoEntry;
        part = *made;
    }
    // Pairs each attribute with the code returned when setting it fails. The values are references
    // into entry, so nothing is copied for the loop.
    const struct {
        const wchar_t* name;
        const CWideString& value;
        int failed;
    } attributes[] = {{L"PartID", entry.partID, kSetPartID},
                      {L"Name", entry.name, kSetName},
                      {L"Version", entry.version, kSetVersion},
                      {L"Author", entry.author, kSetAuthor},
                      {L"Company", entry.company, kSetCompany}};
    for (const auto& attribute : attributes)
        if (part.SetAttribute(attribute.name, attribute.value.GetString()) != EngineResult::kOk)
            return attribute.failed;
    // A rewritten entry keeps one "Data": a second one would leave readers
    // to pick between two paths.
    CXMLDOMNode data;
    if (part.GetChildElement(L"Data", &data, 1) != EngineResult::kOk) {
        std::unique_ptr<CXMLDOMNode> made(part.AppendChild(L"Data"));
        if (!made)
            return EngineResult::kOutOfMemory;
        data = *made;
    }
    if (data.SetText(entry.data.GetPath(), 1) != EngineResult::kOk)
        return kSetData;
    return WriteRootPart(*document, kAddWriteRoot);
}

// Adds an extension, or replaces the one with the same PartID. The order is entry in memory, data
// part, then the listing in the root part, so the listing is not written for data that could not
// be stored.
int CXEKDocUpdater::AddExtension(const XEKExtensionRecord* record)
{
    if (m_doc == nullptr || m_doc->GetContext() == nullptr || record == nullptr || !UsablePartID(record->partID))
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = m_doc->GetContext();
    // A non-empty file path wins when the record carries both a path and a buffer. An empty path
    // counts as none, and then the buffer is required.
    const bool fromFile = record->filePath != nullptr && *record->filePath != 0;
    if (!fromFile && record->data == nullptr)
        return EngineResult::kInvalidArgument;
    if (m_doc->extension == nullptr) {
        CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
        // Tested again under the lock, because another thread may have made the list since the
        // first test; a second list would replace the first and lose its entries.
        if (m_doc->extension == nullptr) {
            auto* list = new (std::nothrow) CXEKExtensionList();
            if (list == nullptr)
                return EngineResult::kOutOfMemory;
            list->SetParent(m_doc);
            m_doc->extension = list;
        }
    }
    CXEKExtension* entry = m_doc->FindExtension(record->partID);
    const bool isNew = entry == nullptr;
    if (isNew) {
        // The part name is chosen before the entry is made, so a failure here leaves the
        // document's list unchanged. An existing entry keeps the path it has.
        CWideString path;
        if (context->GetPartNamer() == nullptr ||
            context->GetPartNamer()->NewExtensionPartName(CWideString(record->partID), path) != EngineResult::kOk)
            return kNoPartName;
        CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
        // The list holds raw pointers, so made keeps ownership until push_back has succeeded. If
        // the vector throws, the entry is freed and the list has no pointer to it.
        std::unique_ptr<CXEKExtension> made(new (std::nothrow) CXEKExtension());
        if (!made)
            return EngineResult::kOutOfMemory;
        try {
            if (m_doc->extension->extPart == nullptr)
                m_doc->extension->extPart = new std::vector<CXEKExtension*>();
            m_doc->extension->extPart->push_back(made.get());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        entry = made.release();
        entry->data.SetPath(path.GetString());
        entry->SetParent(m_doc->extension);
    }
    // Evaluated before the strings are copied over, since afterwards the two would be equal.
    const bool changed = !SameStrings(*entry, *record);
    if (changed) {
        entry->partID = OrEmpty(record->partID);
        entry->name = OrEmpty(record->name);
        entry->version = OrEmpty(record->version);
        entry->author = OrEmpty(record->author);
        entry->company = OrEmpty(record->company);
    }
    const wchar_t* dataPath = entry->data.GetPath().GetString();
    const CXEKPartKey key = context->GetBaseKeyIfActive();
    // The data part is written on every call, even when the strings match. A record that differs
    // just in its bytes thus replaces the data and leaves the root part alone.
    const int written =
        fromFile
            ? Propagate(context->WritePartFromFile(dataPath, record->filePath, key, kXEKFilterDeflate), kWriteFromFile)
            : Propagate(context->WritePartFromBuffer(dataPath, record->data->data, record->data->size, key,
                                                     kXEKFilterDeflate),
                        kWriteFromBuffer);
    if (written != EngineResult::kOk)
        return written;
    if (isNew || changed) {
        const int patched = PatchExtension(*entry, isNew);
        if (patched != EngineResult::kOk)
            return patched;
    }
    m_changed = 1;
    return EngineResult::kOk;
}

// Takes the entry out of the document's list and then its element out of the root part.
int CXEKDocUpdater::RemoveExtension(const wchar_t* partID)
{
    if (m_doc == nullptr || m_doc->GetContext() == nullptr || partID == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKExtension* entry = m_doc->FindExtension(partID);
    if (entry == nullptr)
        return EngineResult::kInvalidArgument;
    // The place and the PartID are saved now because the entry is deleted below, and FindExtPart
    // needs both to find its element. In a list of three, the middle entry has index 1 and falls
    // back on the second "ExtPart".
    const int index = m_doc->GetExtensionIndex(entry);
    const CWideString id = entry->partID;
    {
        // The lock covers the unlinking and the delete together, so a reader holding the lock
        // cannot meet a pointer to a freed entry. The block ends it before the root part is read.
        CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
        std::vector<CXEKExtension*>& list = *m_doc->extension->extPart;
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        delete entry;
    }
    int result = EngineResult::kOk;
    std::unique_ptr<CXMLDOMDocument> document(ReadRootPart(kRemoveReadRoot, kRemoveParseRoot, &result));
    if (!document)
        return result;
    CXMLDOMNode root;
    if (document->GetRootNode(&root) != EngineResult::kOk)
        return kRemoveNoRoot;
    CXMLDOMNode list;
    if (root.GetChildElement(L"Extension", &list, 1) != EngineResult::kOk)
        return kRemoveNoList;
    CXMLDOMNode part;
    if (!FindExtPart(list, id, index, &part))
        return kRemoveNoEntry;
    if (list.RemoveChild(&part) != EngineResult::kOk)
        return kRemoveEntry;
    const int written = WriteRootPart(*document, kRemoveWriteRoot);
    if (written != EngineResult::kOk)
        return written;
    m_changed = 1;
    return EngineResult::kOk;
}

// Makes sure a form has data to write to, creating it when there is none. Both callers hold the
// document's write lock. The code in failed marks which of them asked.
int CXEKDocUpdater::EnsureFormData(CXEKForm* form, int failed)
{
    CXEKDocContext* context = m_doc->GetContext();
    if (context != nullptr && context->GetProfile() == kXEKProfileA)
        return kFormsInProfileA;
    // The callers pass on whatever the form lookup gave them, so a path or index without a form is
    // refused here and they need no test of their own.
    if (form == nullptr)
        return EngineResult::kInvalidArgument;
    if (form->GetFormData() != nullptr)
        return EngineResult::kOk;
    bool created = false;
    const int result = form->CreateFormData(&created);
    // Judged by created and not by result, so a form that got its data is marked as modified even
    // if a later step of the creation failed.
    if (created) {
        if (CXEKFormElement* element = form->EnsureElement())
            element->SetModified();
    }
    return Propagate(Propagate(result, kFormDataMade), failed);
}

// The forms object is tested before the lock is taken; a null m_doc gives null forms, so m_doc can
// be followed from there on.
int CXEKDocUpdater::SetFormFieldValue(const wchar_t* path, const wchar_t* value)
{
    CXEKForms* forms = m_doc != nullptr ? m_doc->GetForms() : nullptr;
    if (forms == nullptr)
        return kSetFieldNoForms;
    CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
    CWideString field;
    // Splits the path: the form is returned, and the name of the field inside it goes to field.
    CXEKForm* form = forms->FindForm(path, &field);
    int result = EnsureFormData(form, kSetFieldNoData);
    if (result != EngineResult::kOk)
        return result;
    result = form->GetFormData()->SetValue(field, CWideString(value != nullptr ? value : L""));
    if (result != EngineResult::kOk)
        return Propagate(result, kSetFieldValue);
    // Marks the form as modified once the value is in; a value that was refused returns above and
    // leaves m_changed as it was.
    if (CXEKFormElement* element = form->EnsureElement())
        element->SetModified();
    m_changed = 1;
    return EngineResult::kOk;
}

// Takes the same route as SetFormFieldValue, but fills the form's data from a buffer and picks the
// form by index. m_changed is set after the load succeeds, and without it Save would return at
// once and write nothing.
int CXEKDocUpdater::LoadFormData(int formIndex, const uint8_t* bytes, int count)
{
    CXEKForms* forms = m_doc != nullptr ? m_doc->GetForms() : nullptr;
    if (forms == nullptr)
        return kLoadDataNoForms;
    CRWLockGuard hold(m_doc->GetLock(), CRWLockGuard::kWrite);
    CXEKForm* form = forms->GetForm(formIndex);
    int result = EnsureFormData(form, kLoadDataNoData);
    if (result != EngineResult::kOk)
        return result;
    result = form->GetFormData()->Load(m_doc->GetContext(), bytes, count);
    if (result != EngineResult::kOk)
        return Propagate(result, kLoadData);
    if (CXEKFormElement* element = form->EnsureElement())
        element->SetModified();
    m_changed = 1;
    return EngineResult::kOk;
}
