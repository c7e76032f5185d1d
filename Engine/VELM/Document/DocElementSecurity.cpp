// The document companion's protecting edits: passwords, security segments
// and signatures. Every edit works on the security part's editable copy, so
// that the parts of the open document are still read with the keys they
// were written with until the document is saved.
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Engine/Base/Crypto/IDigestHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/VELMFileElement.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Interactive/IXEKAnnot.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/AlgorithmNames.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Security/SignatureEntry.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Edits a document's passwords, security segments and signatures. An edit first goes through
// EnsureSecurityForEdit, which opens the edit copy of the security part and makes the part if
// there is none, and then fetches that copy with EditableSecurity and changes it. Password changes
// and RemoveSecurity also tell the context that security changed, so that the parts are written
// again. Signing runs from Sign through AddSignature to SignEntry, which saves the document before
// taking its digest; Sign then adds a revision and saves once more to store the signature.
constexpr int kDocElementSecurityFile = EngineResult::LocationFile::kXEKDocWrite;
// The edits keep separate codes for failing to open the edit copy and for failing to make the
// change itself, so a returned error tells the two apart.
constexpr int kRemoveNoSecurity = Location(kDocElementSecurityFile, 231);
constexpr int kRemoveEdit = Location(kDocElementSecurityFile, 232);
constexpr int kRemoveFailed = Location(kDocElementSecurityFile, 236);
constexpr int kUserEdit = Location(kDocElementSecurityFile, 332);
constexpr int kUserSet = Location(kDocElementSecurityFile, 334);
constexpr int kOwnerEdit = Location(kDocElementSecurityFile, 342);
constexpr int kOwnerSet = Location(kDocElementSecurityFile, 344);
constexpr int kRemoveSegmentBadID = Location(kDocElementSecurityFile, 353);
constexpr int kRemoveSegmentEdit = Location(kDocElementSecurityFile, 354);
constexpr int kRemoveSegmentFailed = Location(kDocElementSecurityFile, 356);
constexpr int kRemoveAllEdit = Location(kDocElementSecurityFile, 368);
constexpr int kRemoveAllFailed = Location(kDocElementSecurityFile, 370);
constexpr int kAddSegmentEdit = Location(kDocElementSecurityFile, 378);
constexpr int kAddSegmentFailed = Location(kDocElementSecurityFile, 379);
constexpr int kRangesBadID = Location(kDocElementSecurityFile, 387);
constexpr int kRangesEdit = Location(kDocElementSecurityFile, 388);
constexpr int kRangesFailed = Location(kDocElementSecurityFile, 389);
constexpr int kComponentBadID = Location(kDocElementSecurityFile, 396);
constexpr int kComponentEdit = Location(kDocElementSecurityFile, 399);
constexpr int kComponentNamed = Location(kDocElementSecurityFile, 414);
constexpr int kComponentRanges = Location(kDocElementSecurityFile, 423);
constexpr int kComponentReversedRange = Location(kDocElementSecurityFile, 432);
constexpr int kComponentParts = Location(kDocElementSecurityFile, 448);
constexpr int kSignEdit = Location(kDocElementSecurityFile, 479);
constexpr int kSignVersion = Location(kDocElementSecurityFile, 482);
constexpr int kSignRevision = Location(kDocElementSecurityFile, 484);
constexpr int kSignAnnotID = Location(kDocElementSecurityFile, 491);
constexpr int kSignAnnotObject = Location(kDocElementSecurityFile, 493);
constexpr int kSignAnnotLink = Location(kDocElementSecurityFile, 496);
constexpr int kSignAdd = Location(kDocElementSecurityFile, 502);
constexpr int kSignNewRevision = Location(kDocElementSecurityFile, 518);
constexpr int kSignSave = Location(kDocElementSecurityFile, 521);
constexpr int kAddSignatureEdit = Location(kDocElementSecurityFile, 541);
constexpr int kAddSignatureNoNamer = Location(kDocElementSecurityFile, 545);
constexpr int kAddSignatureInit = Location(kDocElementSecurityFile, 557);
constexpr int kAddSignatureSign = Location(kDocElementSecurityFile, 564);
constexpr int kAddSignatureList = Location(kDocElementSecurityFile, 576);
constexpr int kSignEntryNoDigestName = Location(kDocElementSecurityFile, 600);
constexpr int kSignEntryNoHandler = Location(kDocElementSecurityFile, 602);
constexpr int kSignEntryDigestSize = Location(kDocElementSecurityFile, 604);
constexpr int kSignEntryTime = Location(kDocElementSecurityFile, 609);
constexpr int kSignEntryUnsaved = Location(kDocElementSecurityFile, 612);
constexpr int kSignEntryDigest = Location(kDocElementSecurityFile, 616);
constexpr int kSignEntrySign = Location(kDocElementSecurityFile, 619);
// Codes of EnsureSecurityForEdit itself. kEditBegin belongs to a part that already existed;
// kEditAttach covers both attaching a new part to the package root and opening its first edit.
constexpr int kEditBegin = Location(kDocElementSecurityFile, 2483);
constexpr int kEditNoRoot = Location(kDocElementSecurityFile, 2488);
constexpr int kEditAttach = Location(kDocElementSecurityFile, 2506);

// Plain results returned as they stand, not Location codes: 53 comes from SetPassword and 22 from
// Sign.
constexpr int kNoPasswordInFormat10 = 53;
constexpr int kNoSignatureInFormat = 22;
// Methods given to a security part when EnsureSecurityForEdit makes it. A part that already exists
// keeps the methods it has.
constexpr int kDigestSha1 = 2;
constexpr int kEncryptAesCtr = 4;

} // namespace

CXEKElement* CXEKDoc::GetElement() { return EnsureElement(); }

CXEKDocElement* CXEKDoc::EnsureElement() { return EnsureCompanion<CXEKDocElement>(); }

// The constructor takes any CXEKNode and this cast is unchecked, so a companion may only ever be
// attached to a CXEKDoc.
CXEKDoc& CXEKDocElement::Doc() const { return *static_cast<CXEKDoc*>(m_owner); }

// Null when the context, the security part or its edit copy is missing. It opens nothing itself,
// so edits call EnsureSecurityForEdit first and still test the answer. SetPassword also calls it
// beforehand, to look at changes that are pending.
CXEKSecurityPart* CXEKDocElement::EditableSecurity() const
{
    const CXEKDocContext* context = Doc().GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurityPart() : nullptr;
    return security != nullptr ? security->GetEditCopy() : nullptr;
}

// Leaves the document with a security part whose edit copy is open. Several edits may come here
// before one save, and Sign and AddSignature both do within a single signing, so BeginEdit has to
// accept a copy that is already open and keep its changes.
int CXEKDocElement::EnsureSecurityForEdit()
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    if (context == nullptr)
        return EngineResult::kOutOfMemory;
    if (CXEKSecurityPart* security = context->GetSecurityPart()) {
        if (security->EnsureElement() == nullptr)
            return EngineResult::kOutOfMemory;
        return Propagate(security->BeginEdit(), kEditBegin);
    }
    CXEKVELMFile* file = doc.GetFile();
    CXEKPackageRoot* root = file != nullptr ? file->GetPackageRoot() : nullptr;
    // The file is tested before the root because a missing file also leaves root null; in the
    // other order both cases would answer kEditNoRoot.
    if (file == nullptr)
        return EngineResult::kOutOfMemory;
    if (root == nullptr)
        return kEditNoRoot;
    CXEKPackageRootElement* rootElement = root->EnsureElement();
    const CXEKDocEntry* entry = doc.GetEntry();
    if (rootElement == nullptr || entry == nullptr || entry->docInfo == nullptr)
        return EngineResult::kOutOfMemory;
    const CWideString& docID = entry->docInfo->docID;
    // The same index serves to look up the description path and to attach the new part, so both
    // concern this document's entry in the package.
    const int index = root->FindDocByID(docID);
    CWideString path;
    root->GetSecDescriptionPath(index, path);
    // A document without a security part has no SecDescription: its new part
    // is named in the document's own folder, so that two documents of one
    // package that gain passwords do not both take the root's "Sec.xml".
    if (path.IsEmpty() && context->GetPartNamer() != nullptr &&
        context->GetPartNamer()->NewSecurityPartName(doc.GetDocumentFolder(), path) != EngineResult::kOk)
        path.Clear();
    // Held by a unique_ptr until the package root has accepted it, so each failure on the way
    // frees the part and leaves the context without one.
    auto part = std::unique_ptr<CXEKSecurityPart>(new (std::nothrow) CXEKSecurityPart(
        context, path, docID, context->NextUnitID(), CXEKSecurityPart::kOwner));
    if (part == nullptr || part->EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    part->EnsureElement()->Touch();
    part->SetDigestMethodByCode(kDigestSha1);
    part->SetEncryptMethodByCode(kEncryptAesCtr);
    const int attached = rootElement->SetSecurityPart(index, part.get());
    if (attached != EngineResult::kOk)
        return Propagate(attached, kEditAttach);
    CXEKSecurityPart* security = part.release();
    // EditableSecurity and later calls find the part through the context. Without this step the
    // edit just opened could not be reached, and the next edit would make a second part.
    context->SetSecurityPart(security);
    return Propagate(security->BeginEdit(), kEditAttach);
}

int CXEKDocElement::RemoveSecurity()
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    // Tested before EnsureSecurityForEdit, which would otherwise make a new security part only to
    // empty it.
    if (context == nullptr || context->GetSecurityPart() == nullptr)
        return kRemoveNoSecurity;
    int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kRemoveEdit);
    CXEKSecurityPart* editable = EditableSecurity();
    if (editable == nullptr)
        return kRemoveFailed;
    editable->RemoveSecurity();
    // Parts enciphered under the old key are written again in the clear.
    context->SetSecurityChanged(1);
    // Signatures are kept in the same security part as the passwords. The entry's path to that
    // part is therefore cleared only when the signature list is null or empty; with one signature
    // left the path stays.
    if (editable->signature == nullptr || editable->signature->empty()) {
        CXEKDocEntry* entry = doc.GetEntry();
        CXEKDocEntryElement* entryElement = entry != nullptr ? entry->EnsureElement() : nullptr;
        if (entryElement == nullptr)
            return EngineResult::kOutOfMemory;
        entry->secDescription.Clear();
        // The path belongs to the package's entry for the document, not to the document, so the
        // entry's element is marked as well as the document below.
        entryElement->SetModified();
    }
    SetModified();
    return EngineResult::kOk;
}

// Common body of the two password setters: user selects the setter called on the edit copy and the
// error codes. The write lock is held throughout, and the document is marked only after the setter
// succeeded.
int CXEKDocElement::SetPassword(bool user, const wchar_t* password)
{
    CXEKDoc& doc = Doc();
    CXEKDocContext* context = doc.GetContext();
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    // A format 1.0 package cannot carry a password: refused now rather than
    // when the document is saved, with nothing changed.
    const CXEKSecurityPart* current = context != nullptr ? context->GetSecurityPart() : nullptr;
    const CXEKSecurityPart* editable = EditableSecurity();
    // An open edit copy decides before the stored part, since it already holds the changes made
    // since the last save. Security type 1 counts as having a password; with neither copy nor part
    // there is none.
    const bool hasPassword = (editable != nullptr ? editable : current) != nullptr &&
                             (editable != nullptr ? editable : current)->GetSecurityType() == 1;
    int32_t version = 0;
    // Refuses only when there is no password yet and the version could be read as 1.0. An existing
    // password can still be changed, and a document whose version cannot be read goes on to the
    // edit.
    if (!hasPassword && doc.GetFile() != nullptr &&
        doc.GetFile()->GetFormatVersion(&version, nullptr) == EngineResult::kOk && version == kXEKFormat10)
        return kNoPasswordInFormat10;
    int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, user ? kUserEdit : kOwnerEdit);
    // Fetched again because the copy looked at above may have been null: EnsureSecurityForEdit may
    // only now have made it.
    CXEKSecurityPart* target = EditableSecurity();
    if (target == nullptr)
        return user ? kUserSet : kOwnerSet;
    result = user ? target->SetUserPassword(password) : target->SetOwnerPassword(password);
    if (result != EngineResult::kOk)
        return Propagate(result, user ? kUserSet : kOwnerSet);
    // The security part makes a new content key when it is written: every
    // part is enciphered again.
    context->SetSecurityChanged(1);
    SetModified();
    return EngineResult::kOk;
}

int CXEKDocElement::SetUserPassword(const wchar_t* password) { return SetPassword(true, password); }

int CXEKDocElement::SetOwnerPassword(const wchar_t* password) { return SetPassword(false, password); }

int CXEKDocElement::RemoveSegment(int32_t segID)
{
    CXEKDoc& doc = Doc();
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    // Segment IDs start at 1. Without a security part no ID can exist, so that case gets the same
    // answer and no part is made for it.
    if (doc.GetContext() == nullptr || doc.GetContext()->GetSecurityPart() == nullptr || segID < 1)
        return kRemoveSegmentBadID;
    const int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kRemoveSegmentEdit);
    CXEKSecurityPart* editable = EditableSecurity();
    return editable != nullptr ? Propagate(editable->RemoveSegment(segID), kRemoveSegmentFailed)
                               : kRemoveSegmentFailed;
}

int CXEKDocElement::RemoveAllSegments()
{
    CXEKDoc& doc = Doc();
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    // Nothing to remove is a success here, unlike in RemoveSegment, where a given ID was expected
    // to exist.
    if (doc.GetContext() == nullptr || doc.GetContext()->GetSecurityPart() == nullptr)
        return EngineResult::kOk;
    const int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kRemoveAllEdit);
    CXEKSecurityPart* editable = EditableSecurity();
    if (editable == nullptr)
        return kRemoveAllFailed;
    editable->RemoveAllSegments();
    return EngineResult::kOk;
}

int CXEKDocElement::AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segID)
{
    CXEKDoc& doc = Doc();
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    // The ID is the only way to address the new segment later, so a null segID is refused. It is
    // set to 0, which no segment has, before anything can fail.
    if (segID == nullptr)
        return EngineResult::kInvalidArgument;
    *segID = 0;
    const int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kAddSegmentEdit);
    CXEKSecurityPart* editable = EditableSecurity();
    if (editable == nullptr)
        return kAddSegmentFailed;
    // Pages may come in either order: 7 and 3 become 3 to 7. After the swap firstPage is the
    // smaller one, so the single test below covers both: 5 and 0 become 0 to 5 and are refused
    // before the casts to unsigned.
    if (firstPage > lastPage)
        std::swap(firstPage, lastPage);
    if (firstPage < 1)
        return EngineResult::kInvalidArgument;
    return Propagate(editable->AddSegment(static_cast<uint32_t>(firstPage), static_cast<uint32_t>(lastPage), segID),
                     kAddSegmentFailed);
}

// Passes the pairs on as they are given: unlike AddSegment, it does not put the two pages of a
// pair in order.
int CXEKDocElement::SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count)
{
    CXEKDoc& doc = Doc();
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    if (segID < 1)
        return kRangesBadID;
    const int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kRangesEdit);
    CXEKSecurityPart* editable = EditableSecurity();
    return editable != nullptr ? Propagate(editable->SetSegmentPageRanges(segID, ranges, count), kRangesFailed)
                               : kRangesFailed;
}

// Works in up to three steps, each under its own lock: open the edit copy and, for a named
// component, add it and return; collect the resource paths of the covered pages under a read lock;
// store them under a write lock. The lock is free between the steps.
int CXEKDocElement::AddSegmentComponent(int32_t segID, const wchar_t* name)
{
    CXEKDoc& doc = Doc();
    if (segID < 1)
        return kComponentBadID;
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        const int result = EnsureSecurityForEdit();
        if (result != EngineResult::kOk)
            return Propagate(result, kComponentEdit);
        if (name != nullptr && *name != 0) {
            CXEKSecurityPart* editable = EditableSecurity();
            return editable != nullptr ? Propagate(editable->AddComponent(segID, CWideString(name)), kComponentNamed)
                                       : kComponentNamed;
        }
    }
    // Collected over all ranges before anything is stored, so an error in a later range leaves the
    // segment without any of these components.
    std::vector<CWideString> paths;
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kRead);
        CXEKSecurityPart* editable = EditableSecurity();
        const XEKPageRange* ranges = nullptr;
        int count = 0;
        const int result = editable != nullptr ? editable->GetSegmentPageRanges(segID, &ranges, &count)
                                               : EngineResult::kFailed;
        if (result != EngineResult::kOk)
            return Propagate(result, kComponentRanges);
        for (int r = 0; r < count; ++r) {
            // A reversed pair ends the call with an error instead of being skipped. Segments made
            // by AddSegment never hold one, because it swaps the pages first.
            if (ranges[r].second < ranges[r].first)
                return kComponentReversedRange;
            // A range may reach past the end of the document and is cut at the page count: 3 to 10
            // in a document of five pages visits 3, 4 and 5.
            for (uint32_t p = ranges[r].first; p <= ranges[r].second && p <= doc.GetPageCountValue(); ++p) {
                // Held and given back as an engine user, so that a page the
                // reader holds stays held.
                CXEKPage* page = doc.AcquirePage(p, 0);
                // A page that cannot be acquired adds no paths and must not be released; each page
                // that was acquired is given back below with the same index.
                if (page == nullptr)
                    continue;
                if (CXEKResourceSet* resources = page->GetResourceSet())
                    resources->CollectPartPaths(paths);
                doc.ReleaseIndex(p, 0);
            }
        }
    }
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    // Fetched again rather than kept from the steps above, because the lock was released in
    // between.
    CXEKSecurityPart* editable = EditableSecurity();
    return editable != nullptr ? Propagate(editable->AddComponents(segID, paths), kComponentParts) : kComponentParts;
}

// Checks what can be refused first, links the annotation, makes the signature and the new
// revision, then saves. Only the kBinary type gets as far as a signature entry. saved becomes 1
// only after the closing save, not after the one SignEntry makes for its digest.
int CXEKDocElement::Sign(int type, const XEKSignParams* signer, int* saved, IXEKAnnot* annotation)
{
    CXEKDoc& doc = Doc();
    // Held until Sign returns, through both saves. AddSignature and SignEntry take no lock
    // themselves and rely on this one.
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    if (saved != nullptr)
        *saved = 0;
    if (signer == nullptr)
        return EngineResult::kInvalidArgument;
    int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kSignEdit);
    CXEKVELMFile* file = doc.GetFile();
    int32_t version = 0;
    int32_t profile = 0;
    if (file == nullptr)
        return kSignVersion;
    // Both values travel down to SignEntry, whose save before the digest thus keeps the package's
    // own version and profile.
    if ((result = file->GetFormatVersion(&version, &profile)) != EngineResult::kOk)
        return Propagate(result, kSignVersion);
    if (version < kXEKFormat11)
        return kNoSignatureInFormat;
    int32_t revision = 0;
    if ((result = doc.GetLatestRevision(&revision)) != EngineResult::kOk)
        return Propagate(result, kSignRevision);
    // Drawn once and used twice: the annotation is linked to this ID and the signature entry is
    // created with it, which is what ties the two together.
    const int32_t id = doc.GetContext()->NextUnitID();
    if (annotation != nullptr) {
        // Needed only here, before the annotation is changed; without an annotation AddSignature
        // refuses an ID below 1 itself.
        if (id < 1)
            return kSignAnnotID;
        auto* annot = static_cast<CXEKAnnot*>(annotation->QueryInterface(kXEKInterfaceObject));
        if (annot == nullptr)
            return kSignAnnotObject;
        CXEKAnnotElement* annotElement = annot->EnsureElement();
        if (annotElement == nullptr || annotElement->SetSignature(id) != EngineResult::kOk)
            return kSignAnnotLink;
    }
    if (type == CXEKSignatureEntry::kStandard)
        return EngineResult::kNotSupported;
    if (type != CXEKSignatureEntry::kBinary)
        return EngineResult::kInvalidArgument;
    int created = 0;
    // The signature belongs to the revision about to be made: if the latest is 2, the entry is
    // created for 3, and AddRevision follows once the signature exists.
    result = Propagate(AddSignature(type, signer, &created, id, revision + 1, version, profile), kSignAdd);
    if (result == EngineResult::kOk) {
        CXEKPackageRoot* root = file->GetPackageRoot();
        CXEKVELMFileElement* fileElement = file->EnsureElement();
        const CXEKDocEntry* entry = doc.GetEntry();
        if (root == nullptr || fileElement == nullptr || entry == nullptr || entry->docInfo == nullptr)
            result = kSignNewRevision;
        else
            // The revision names the index section the next save appends.
            result = Propagate(fileElement->AddRevision(root->FindDocByID(entry->docInfo->docID)), kSignNewRevision);
    }
    if (result == EngineResult::kOk) {
        // The save in SignEntry came before the signature value and the new revision existed; this
        // one stores them. Mode 1 keeps the earlier sections of the package.
        result = Propagate(SaveDocumentPart(1, 0, nullptr), kSignSave);
        if (result == EngineResult::kOk && saved != nullptr)
            *saved = 1;
        return result;
    }
    // A signature entry was made (and the document saved once for its
    // digest): the package is saved again so that what was made is kept
    // together; the first failure is the answer.
    if (created != 0 && SaveDocumentPart(1, 0, nullptr) == EngineResult::kOk && saved != nullptr)
        *saved = 1;
    return result;
}

// Builds and signs the entry on its own and adds it to the security part last, so a failure at any
// step frees the entry and the list never holds an unsigned one. created becomes 1 only once the
// entry is in the list. The document may have been saved by then even if the call fails.
int CXEKDocElement::AddSignature(int type, const XEKSignParams* signer, int* created, int32_t id,
                                 int32_t revision, int32_t version, int32_t profile)
{
    const int result = EnsureSecurityForEdit();
    if (result != EngineResult::kOk)
        return Propagate(result, kAddSignatureEdit);
    if (created != nullptr)
        *created = 0;
    CXEKDocContext* context = Doc().GetContext();
    if (context == nullptr || context->GetPartNamer() == nullptr)
        return kAddSignatureNoNamer;
    if (signer == nullptr || id < 1 || revision < 1)
        return EngineResult::kInvalidArgument;
    CXEKSecurityPart* security = EditableSecurity();
    if (security == nullptr)
        return kAddSignatureEdit;
    CWideString path;
    if (context->GetPartNamer()->NewSignaturePartName(id, path) != EngineResult::kOk)
        return kAddSignatureNoNamer;
    CWideString folder(L"/");
    GetParentFolder(security->GetPartName(), folder);
    auto entry = std::unique_ptr<CXEKSignatureEntry>(new (std::nothrow) CXEKSignatureEntry());
    if (entry == nullptr)
        return EngineResult::kOutOfMemory;
    entry->SetParent(security);
    entry->SetContext(context);
    int made = entry->Init(type, id, revision, path, folder);
    if (made != EngineResult::kOk)
        return Propagate(made, kAddSignatureInit);
    if (type == CXEKSignatureEntry::kStandard)
        return EngineResult::kNotSupported;
    if (type != CXEKSignatureEntry::kBinary)
        return EngineResult::kInvalidArgument;
    int signedOnce = 0;
    if ((made = SignEntry(*entry, *signer, &signedOnce, version, profile)) != EngineResult::kOk)
        return Propagate(made, kAddSignatureSign);
    if ((made = security->AddSignature(entry.get())) != EngineResult::kOk)
        return Propagate(made, kAddSignatureList);
    // The security part took the entry, so the unique_ptr must let go of it or it would be deleted
    // twice.
    entry.release();
    if (created != nullptr)
        *created = 1;
    return EngineResult::kOk;
}

// Signs in a fixed order: pick the digest handler, set the time, save the document, compute the
// digest over the stored parts, sign it into entry.data. The cheap checks come first, so an
// unusable digest method is refused before the document is saved.
int CXEKDocElement::SignEntry(CXEKSignatureEntry& entry, const XEKSignParams& signer, int* created, int32_t version,
                              int32_t profile)
{
    if (entry.EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    if (entry.data == nullptr)
        return EngineResult::kInvalidArgument;
    CWideString name;
    // A known name is not enough: the method must also be of the digest class, so the number of a
    // cipher, say, is refused with the same code.
    if (GetCryptoAlgorithmName(signer.digestMethod, name) == 0 ||
        GetCryptoAlgorithmClass(signer.digestMethod) != kXEKCryptoDigest)
        return kSignEntryNoDigestName;
    const std::unique_ptr<IDigestHandler> handler(CreateDigestHandler(name));
    if (handler == nullptr)
        return kSignEntryNoHandler;
    const int size = handler->GetDigestLength();
    // Tested before the cast to size_t, where a negative length would turn into a huge one. The
    // same length sizes the buffer and is passed to both the digest and the signing; for SHA-1 it
    // is 20 bytes.
    if (size <= 0)
        return kSignEntryDigestSize;
    std::vector<uint8_t> digest(static_cast<size_t>(size));
    // Set before the digest because the time is passed into its computation; changing it
    // afterwards would leave the signature over a digest made with another time.
    if (entry.SetTimeStampNow() != EngineResult::kOk)
        return kSignEntryTime;
    // The digest covers the parts as the package stores them: the document
    // is saved first, so that every part it covers is stored as it will be
    // read back.
    if (const int stored = Save(profile, version, 1, 0, 1, nullptr); stored != EngineResult::kOk)
        return Propagate(stored, kSignEntryUnsaved);
    // Reports that the save was done, not that the signature is complete: it is already 1 if the
    // digest or the signing below fails.
    if (created != nullptr)
        *created = 1;
    int result = Doc().ComputeDocumentDigest(handler.get(), digest.data(), size, entry.timeStamp);
    if (result != EngineResult::kOk)
        return Propagate(result, kSignEntryDigest);
    result = entry.data->Sign(signer, digest.data(), size);
    return Propagate(result, kSignEntrySign);
}
