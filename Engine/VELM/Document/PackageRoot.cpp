#include "Engine/VELM/Document/PackageRoot.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Document/DocInfo.h"

using EngineResult::Location;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPackageRoot;
constexpr int kRevisionEmpty = Location(kFile, 89);
constexpr int kRevisionBadNumber = Location(kFile, 92);

} // namespace

CXEKDocRevision::~CXEKDocRevision() { delete docRevision; }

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

CXEKDocEntry::~CXEKDocEntry()
{
    delete docInfo;
    delete revision;
}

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
    root->revisionTrack->pop_back();
    for (CXEKDocRevision* other : *root->revisionTrack)
        delete other;
    root->revisionTrack->clear();
    return EngineResult::kOk;
}

CXEKPackageRoot::~CXEKPackageRoot()
{
    XEKDeleteOwnedList(revisionTrack);
    XEKDeleteOwnedList(docBody);
}
