// The members of the document and its editor that reach the structure
// document. The structure floor stands above the document, so they ask its
// keeper (IXEKDocStory.h), which holds the bodies beside the structure
// document.
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/IXEKDocStory.h"

// Takes no lock itself. The two methods below call it with m_lock held for writing, and a new
// caller should do the same.
CXEKStructureDoc* CXEKDoc::GetStructureDocument(int mode) { return XEKDocStory().GetStructureDocument(*this, mode); }

// The first look needs no lock, as m_structureDoc is atomic, so repeated calls stay cheap once the
// pointer is set.
CXEKStructureDoc* CXEKDoc::GetStructureDocObject()
{
    if (CXEKStructureDoc* cached = m_structureDoc.load())
        return cached;
    const CRWLockGuard guard(m_lock, CRWLockGuard::kWrite);
    // Another thread may have set the pointer while this one waited for the lock; without this
    // second look the document would be asked for twice.
    if (CXEKStructureDoc* cached = m_structureDoc.load())
        return cached;
    // Mode 1 is for a document that names no structure root, mode 0 for one that does.
    return GetStructureDocument(structureRoot.IsEmpty() ? 1 : 0);
}

// Asks with mode 1 whatever structureRoot says, and skips the cached pointer, so the keeper
// decides on each call.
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

// EnsureStoryDoc runs first, so the interface handed out belongs to the document it returned.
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
