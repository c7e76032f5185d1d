/*
 * Keeps what a package's root lists: its documents, with their information, revision tracks and
 * security parts. After parsing, the FinishLoad hooks check the revision pairs and hand a track
 * from the root to the document entry it was read with. Later lookups go by document index through
 * GetDocEntry, which answers null for a bad index, so the other getters need no range check of
 * their own. Security parts are loaded at the first request and then kept by their entry until
 * released.
 */
#include "Engine/VELM/Document/PackageRoot.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Location;

namespace {

constexpr int kPackageRootFile = EngineResult::LocationFile::kXEKPackageRoot;
constexpr int kRevisionEmpty = Location(kPackageRootFile, 89);
constexpr int kRevisionBadNumber = Location(kPackageRootFile, 92);

} // namespace

// ---- revision tracks

CXEKDocRevision::~CXEKDocRevision() { delete docRevision; }

CXEKElement* CXEKDocRevision::GetElement() { return EnsureElement(); }

CXEKDocRevisionElement* CXEKDocRevision::EnsureElement() { return EnsureCompanion<CXEKDocRevisionElement>(); }

// A track needs at least one pair, and both numbers of each pair must be 1 or more. That leaves 0
// free as the "not found" answer of the lookups below.
int CXEKDocRevision::FinishLoad()
{
    if (docRevision == nullptr || docRevision->empty())
        return kRevisionEmpty;
    for (const XEKRevisionPair& pair : *docRevision) {
        if (pair.physicalSeqNumber < 1 || pair.revisionNumber < 1)
            return kRevisionBadNumber;
    }
    return EngineResult::kOk;
}

// The pairs need not be in order, so all of them are looked at; 0 means there are none.
int32_t CXEKDocRevision::GetMaxRevisionNumber() const
{
    int32_t most = 0;
    if (docRevision != nullptr)
        for (const XEKRevisionPair& pair : *docRevision)
            most = std::max(most, pair.revisionNumber);
    return most;
}

// The first matching pair wins. With the pairs 1 to 1 and 4 to 2 (sequence to revision), sequence
// 4 gives 2 and sequence 2 gives 0; there is no search for the nearest.
int32_t CXEKDocRevision::FindRevisionNumber(int32_t physicalSeq) const
{
    if (physicalSeq < 1 || docRevision == nullptr)
        return 0;
    for (const XEKRevisionPair& pair : *docRevision)
        if (pair.physicalSeqNumber == physicalSeq)
            return pair.revisionNumber;
    return 0;
}

int32_t CXEKDocRevision::FindPhysicalSeqNumber(int32_t revision) const
{
    if (revision < 1 || docRevision == nullptr)
        return 0;
    for (const XEKRevisionPair& pair : *docRevision)
        if (pair.revisionNumber == revision)
            return pair.physicalSeqNumber;
    return 0;
}

// ---- document entries

CXEKDocEntry::~CXEKDocEntry()
{
    delete docInfo;
    delete revision;
    delete securityPart;
}

CXEKElement* CXEKDocEntry::GetElement() { return EnsureElement(); }

CXEKDocEntryElement* CXEKDocEntry::EnsureElement() { return EnsureCompanion<CXEKDocEntryElement>(); }

// Parsed tracks collect in the root's revisionTrack. This takes the last one for the entry,
// deletes the others and leaves the list empty, so that the next entry finds only tracks read
// after this point.
int CXEKDocEntry::FinishLoad(CXEKPackageRoot* root)
{
    const CWideString folder(L"/");
    if (!secDescription.IsEmpty())
        CombinePath(secDescription, folder);
    if (!docRoot.IsEmpty())
        CombinePath(docRoot, folder);
    if (root == nullptr || root->revisionTrack == nullptr || root->revisionTrack->empty())
        return EngineResult::kOk;
    delete revision;
    revision = root->revisionTrack->back();
    // The track taken is removed from the list before the loop, which would otherwise delete the
    // object the entry now owns.
    root->revisionTrack->pop_back();
    for (CXEKDocRevision* other : *root->revisionTrack)
        delete other;
    root->revisionTrack->clear();
    return EngineResult::kOk;
}

// ---- the root

CXEKPackageRoot::~CXEKPackageRoot()
{
    // Tracks that an entry took over are no longer in this list, so they are freed once, by their
    // entry.
    XEKDeleteOwnedList(revisionTrack);
    XEKDeleteOwnedList(docBody);
}

CXEKElement* CXEKPackageRoot::GetElement() { return EnsureElement(); }

CXEKPackageRootElement* CXEKPackageRoot::EnsureElement() { return EnsureCompanion<CXEKPackageRootElement>(); }

CXEKDocEntry* CXEKPackageRoot::GetDocEntry(int n) const
{
    return n >= 0 && n < GetDocCount() ? (*docBody)[static_cast<size_t>(n)] : nullptr;
}

CXEKDocInfo* CXEKPackageRoot::GetDocInfo(int n) const
{
    const CXEKDocEntry* entry = GetDocEntry(n);
    return entry != nullptr ? entry->docInfo : nullptr;
}

CXEKDocRevision* CXEKPackageRoot::GetDocRevision(int n) const
{
    const CXEKDocEntry* entry = GetDocEntry(n);
    return entry != nullptr ? entry->revision : nullptr;
}

// A bad index empties out, so a path from an earlier call does not survive in it.
void CXEKPackageRoot::GetDocRootPath(int n, CWideString& out) const
{
    const CXEKDocEntry* entry = GetDocEntry(n);
    out = entry != nullptr ? entry->docRoot : CWideString();
}

void CXEKPackageRoot::GetSecDescriptionPath(int n, CWideString& out) const
{
    const CXEKDocEntry* entry = GetDocEntry(n);
    out = entry != nullptr ? entry->secDescription : CWideString();
}

// The comparison ignores case and the first match wins. An empty ID is refused at once, so it
// cannot match a document whose own ID is empty.
int CXEKPackageRoot::FindDocByID(const CWideString& id) const
{
    if (id.IsEmpty())
        return -1;
    for (int n = 0; n < GetDocCount(); ++n) {
        const CXEKDocInfo* info = GetDocInfo(n);
        if (info != nullptr && info->docID.CompareNoCase(id.GetString()) == 0)
            return n;
    }
    return -1;
}

// Null covers several cases: a bad index, a document without a security description, missing
// document information or context, no memory, or a failed load. The entry owns the part, and the
// caller must not delete it.
CXEKSecurityPart* CXEKPackageRoot::GetSecurityPart(int n)
{
    CXEKDocEntry* entry = GetDocEntry(n);
    if (entry == nullptr || entry->secDescription.IsEmpty())
        return nullptr;
    if (entry->securityPart != nullptr)
        return entry->securityPart;
    if (entry->docInfo == nullptr)
        return nullptr;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return nullptr;
    auto part = std::unique_ptr<CXEKSecurityPart>(
        new (std::nothrow) CXEKSecurityPart(context, entry->secDescription, entry->docInfo->docID, 0, 0));
    if (part == nullptr)
        return nullptr;
    // The log's location is set before the load, so it already names this part while Load runs.
    context->GetDiagLog().SetLocation(entry->secDescription.GetString());
    if (part->Load(entry->secDescription.GetString()) != EngineResult::kOk)
        return nullptr;
    // Only a part that loaded is kept. After a failure the unique_ptr deletes it and the next call
    // tries again from the start.
    entry->securityPart = part.release();
    return entry->securityPart;
}

// Pointers from GetSecurityPart for this document become invalid, and the next request loads the
// part anew. A bad index or a part not loaded does nothing.
void CXEKPackageRoot::ReleaseSecurityPart(int n)
{
    if (CXEKDocEntry* entry = GetDocEntry(n)) {
        delete entry->securityPart;
        entry->securityPart = nullptr;
    }
}
