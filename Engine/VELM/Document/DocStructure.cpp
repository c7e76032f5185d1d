// The members of the document and its editor that reach the structure
// document. The structure floor stands above the document, so they ask its
// keeper (IXEKDocStory.h), which holds the bodies beside the structure
// document.
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/IXEKDocStory.h"
#include "Engine/VELM/Package/VPKPackage.h"

namespace {

// What the package's path query answers for a part.
constexpr int kStoryPathIsPart = 2;

} // namespace

CXEKStructureDoc* CXEKDoc::GetStructureDocument(int mode)
{
    // A story part the package does not hold cannot load: it is let go at
    // once, as a load that fails lets it go, instead of being looked for on
    // a loader thread that the caller waits for (a wait that costs an open
    // far more than its work when the machine is busy).
    if (mode == 0 && m_structureDoc.load() == nullptr && !structureRoot.IsEmpty()) {
        CXEKDocContext* context = GetContext();
        CVPKPackage* package = context != nullptr ? context->GetSourcePackage() : nullptr;
        if (package != nullptr && package->GetPathKind(structureRoot) != kStoryPathIsPart)
            structureRoot = CWideString();
    }
    return XEKDocStory().GetStructureDocument(*this, mode);
}

CXEKStructureDoc* CXEKDoc::GetStructureDocObject()
{
    if (CXEKStructureDoc* cached = m_structureDoc.load())
        return cached;
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    if (CXEKStructureDoc* cached = m_structureDoc.load())
        return cached;
    return GetStructureDocument(structureRoot.IsEmpty() ? 1 : 0);
}

CXEKStructureDoc* CXEKDoc::GetBuiltStructureDocObject()
{
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    return GetStructureDocument(1);
}

IXEKStructureDoc* CXEKDoc::GetStructureDoc() { return XEKDocStory().AsInterface(GetStructureDocObject()); }

IXEKStructureDoc* CXEKDoc::GetBuiltStructureDoc() { return XEKDocStory().AsInterface(GetBuiltStructureDocObject()); }

void CXEKDoc::DeleteStructureDocs() { XEKDocStory().DeleteStructureDocs(*this); }

CXEKStructureDoc* CXEKDocElement::StoryDocOf(CXEKDoc& doc) { return XEKDocStory().StoryDocOf(doc); }

void CXEKDocElement::FinishStoryRead(CXEKDoc& doc) { XEKDocStory().FinishStoryRead(doc); }

CXEKStructureDoc* CXEKDocElement::EnsureStoryDoc() { return XEKDocStory().EnsureStoryDoc(*this); }

IXEKStructureDoc* CXEKDocElement::GetOrCreateStructureDoc() { return XEKDocStory().AsInterface(EnsureStoryDoc()); }

void CXEKDocElement::RemoveStructureDoc() { XEKDocStory().RemoveStructureDoc(*this); }

int CXEKDocElement::SaveStructureParts(int32_t profile, int32_t version, bool rewriteAll)
{
    return XEKDocStory().SaveStructureParts(*this, profile, version, rewriteAll);
}

int CXEKDocElement::JoinSourceStory(CXEKDoc& source, uint32_t at, uint32_t from, uint32_t end)
{
    return XEKDocStory().JoinSourceStory(*this, source, at, from, end);
}

int CXEKDocElement::ForgetStoryOfPages(int32_t begin, int32_t end)
{
    return XEKDocStory().ForgetStoryOfPages(*this, begin, end);
}
