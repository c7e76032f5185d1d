// The keeper of a document's structure documents (DocStory.h): the bodies
// of the document's and its editor's structure members, beside the
// structure document they make and keep.
#include "Engine/VELM/Structure/DocStory.h"

#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/PageStoryLink.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kDocWriteFile = EngineResult::LocationFile::kXEKDocWrite;
constexpr int kInsertStory = Location(kDocWriteFile, 978);
constexpr int kDeleteStory = Location(kDocWriteFile, 1249);
constexpr int kSaveStructure = Location(kDocWriteFile, 2284);
// What the package's path query answers for a part.
constexpr int kStoryPathIsPart = 2;

} // namespace

IXEKDocStory& XEKDocStory()
{
    static CXEKDocStory keeper;
    return keeper;
}

CXEKStructureDoc* CXEKDocStory::GetStructureDocument(CXEKDoc& doc, int mode)
{
    if (mode != 0 && mode != 1)
        return nullptr;
    // The document keeps one structure document: a book with a story part
    // reflows its story, any other book the story derived from its pages.
    if (CXEKStructureDoc* cached = doc.m_structureDoc.load())
        return cached->GetMode() == mode ? cached : nullptr;
    if (mode == 0 && doc.structureRoot.IsEmpty())
        return nullptr;
    // A story part the package does not hold cannot load: it is let go at
    // once, as a load that fails lets it go below, without the loader
    // thread that the caller would wait for.
    if (mode == 0) {
        CXEKDocContext* context = doc.GetContext();
        CVPKPackage* package = context != nullptr ? context->GetSourcePackage() : nullptr;
        if (package != nullptr && package->GetPathKind(doc.structureRoot) != kStoryPathIsPart) {
            doc.structureRoot = CWideString();
            return nullptr;
        }
    }
    auto made = std::unique_ptr<CXEKStructureDoc>(
        new (std::nothrow) CXEKStructureDoc(&doc, mode, mode == 0 ? doc.structureRoot.GetString() : nullptr));
    if (made == nullptr)
        return nullptr;
    if (mode == 1) {
        if (made->Load() != EngineResult::kOk)
            return nullptr;
        doc.m_structureDoc.store(made.get());
        return made.release();
    }
    // The story is read in the background from here on; the first
    // paragraph is there when Load answers.
    if (made->Load() != EngineResult::kOk) {
        CXEKDocContext* context = doc.GetContext();
        if (context != nullptr && context->GetStructureDoc() == made.get())
            context->SetStructureDoc(nullptr);
        // A part that does not load is not tried again.
        doc.structureRoot = CWideString();
        return nullptr;
    }
    doc.m_structureDoc.store(made.get());
    return made.release();
}

void CXEKDocStory::DeleteStructureDocs(CXEKDoc& doc)
{
    if (CXEKStructureDoc* structure = doc.m_structureDoc.load()) {
        CXEKDocContext* context = doc.GetContext();
        if (context != nullptr && context->GetStructureDoc() == structure)
            context->SetStructureDoc(nullptr);
        delete structure;
    }
    for (CXEKStructureDoc* replaced : doc.m_replacedStructureDocs)
        delete replaced;
    doc.m_replacedStructureDocs.clear();
}

IXEKStructureDoc* CXEKDocStory::AsInterface(CXEKStructureDoc* structure) { return structure; }

CXEKStructureDoc* CXEKDocStory::StoryDocOf(CXEKDoc& doc)
{
    if (CXEKStructureDoc* cached = doc.m_structureDoc.load())
        return cached->GetMode() == 0 ? cached : nullptr;
    if (doc.structureRoot.IsEmpty())
        return nullptr;
    const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
    return doc.GetStructureDocument(0);
}

void CXEKDocStory::FinishStoryRead(CXEKDoc& doc)
{
    if (CXEKStructureDoc* story = doc.m_structureDoc.load(); story != nullptr && story->GetMode() == 0)
        story->EnsureLoaded();
}

CXEKStructureDoc* CXEKDocStory::EnsureStoryDoc(CXEKDocElement& editor)
{
    CXEKDoc& doc = editor.Doc();
    CXEKDocContext* context = doc.GetContext();
    // The document keeps one structure document: one derived from the
    // pages gives way to the story. Whoever obtained it may hold it still,
    // so it is put aside, not destroyed, until the document goes.
    if (CXEKStructureDoc* seen = doc.m_structureDoc.load(); seen != nullptr && seen->GetMode() != 0) {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (CXEKStructureDoc* cached = doc.m_structureDoc.load(); cached != nullptr && cached->GetMode() != 0) {
            try {
                doc.m_replacedStructureDocs.push_back(cached);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            doc.m_structureDoc.store(nullptr);
            if (context != nullptr && context->GetStructureDoc() == cached)
                context->SetStructureDoc(nullptr);
        }
    }
    if (CXEKStructureDoc* story = StoryDocOf(doc))
        return story;
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return nullptr;
    CWideString path;
    if (namer->NewStructureRootPartName(doc.GetDocumentFolder(), path) != EngineResult::kOk)
        return nullptr;
    // A story that has not been read needs no reading: it starts empty and
    // complete.
    std::unique_ptr<CXEKStructureDoc> made(new (std::nothrow) CXEKStructureDoc(&doc, 0, path.GetString()));
    CXEKStructureDocElement* element = made != nullptr ? made->EnsureElement() : nullptr;
    if (element == nullptr)
        return nullptr;
    // Written at the next save although it holds nothing yet.
    element->Touch();
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        doc.structureRoot = path;
        context->SetStructureDoc(made.get());
        doc.m_structureDoc.store(made.get());
    }
    editor.SetModified();
    return made.release();
}

void CXEKDocStory::RemoveStructureDoc(CXEKDocElement& editor)
{
    CXEKDoc& doc = editor.Doc();
    // Read when it was not, so that its style table's part is known too.
    CXEKStructureDoc* story = StoryDocOf(doc);
    CXEKDocContext* context = doc.GetContext();
    CVPKPackage* package = context != nullptr ? context->GetSourcePackage() : nullptr;
    const auto drop = [&](const CWideString& path) {
        if (package != nullptr && !path.IsEmpty() && package->GetPathKind(path) == 2)
            editor.m_droppedParts.push_back(path);
    };
    try {
        drop(doc.structureRoot);
        if (story != nullptr && story->GetStyleTableObject() != nullptr)
            drop(story->GetStyleTableObject()->GetPartName());
    } catch (const std::bad_alloc&) {
        // The parts then stay in the package, named by nothing.
    }
    {
        const CRWLockGuard guard(doc.GetLock(), CRWLockGuard::kWrite);
        if (story != nullptr && doc.m_structureDoc.load() == story)
            doc.m_structureDoc.store(nullptr);
        if (context != nullptr && context->GetStructureDoc() == story)
            context->SetStructureDoc(nullptr);
        doc.structureRoot = CWideString();
    }
    delete story;
    editor.SetModified();
}

int CXEKDocStory::SaveStructureParts(CXEKDocElement& editor, int32_t profile, int32_t version, bool rewriteAll)
{
    CXEKDoc& doc = editor.Doc();
    CXEKDocContext* context = doc.GetContext();
    if (!context->HasTargetPackage() && !editor.m_droppedParts.empty()) {
        CVPKPackage* package = context->GetSourcePackage();
        for (const CWideString& path : editor.m_droppedParts) {
            // A structure document made again since may have taken the name.
            if (package == nullptr || path == doc.structureRoot || package->GetPathKind(path) != 2)
                continue;
            if (const CXEKStructureDoc* story = doc.m_structureDoc.load();
                story != nullptr && story->GetStyleTableObject() != nullptr &&
                story->GetStyleTableObject()->GetPartName() == path)
                continue;
            if (const int result = package->RemovePart(path); result != EngineResult::kOk)
                return Propagate(result, kSaveStructure);
        }
        editor.m_droppedParts.clear();
    }
    // Parts written again (new keys, or a new package) need a story that was
    // never read to be read now.
    CXEKStructureDoc* story = rewriteAll ? StoryDocOf(doc) : doc.m_structureDoc.load();
    if (story == nullptr || story->GetMode() != 0)
        return EngineResult::kOk;
    CXEKStructureDocElement* element = story->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // Every part goes out again when the keys change, changed or not.
    struct CWriteAll {
        CXEKDocContext& context;
        bool was;
        CWriteAll(CXEKDocContext& made, bool all) : context(made), was(made.GetWriteAll())
        {
            if (all)
                context.SetWriteAll(1);
        }
        ~CWriteAll() { context.SetWriteAll(was ? 1 : 0); }
        CWriteAll(const CWriteAll&) = delete;
        CWriteAll& operator=(const CWriteAll&) = delete;
    } writeAll(*context, rewriteAll);
    if (const int result = element->WriteParts(profile, version); result != EngineResult::kOk)
        return Propagate(result, kSaveStructure);
    FinishStoryRead(doc);
    return EngineResult::kOk;
}

int CXEKDocStory::JoinSourceStory(CXEKDocElement& editor, CXEKDoc& source, uint32_t at, uint32_t from, uint32_t end)
{
    CXEKStructureDoc* theirs = StoryDocOf(source);
    if (theirs == nullptr)
        return EngineResult::kOk;
    CXEKStructureDoc* ours = EnsureStoryDoc(editor);
    CXEKStructureDocElement* element = ours != nullptr ? ours->EnsureElement() : nullptr;
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(element->UpdateSections(theirs, static_cast<int32_t>(at), static_cast<int32_t>(from),
                                             static_cast<int32_t>(end)),
                     kInsertStory);
}

int CXEKDocStory::ForgetStoryOfPages(CXEKDocElement& editor, int32_t begin, int32_t end)
{
    CXEKStructureDoc* story = StoryDocOf(editor.Doc());
    if (story == nullptr)
        return EngineResult::kOk;
    CXEKStructureDocElement* element = story->EnsureElement();
    if (element == nullptr)
        return kDeleteStory;
    element->RemoveMatchingSections(begin, end);
    return EngineResult::kOk;
}

CXEKPageStoryLink* CXEKDocStory::MakePageStoryLink(CXEKPage* page, CXEKDoc* doc)
{
    return new (std::nothrow) CXEKPageStoryLink(page, doc);
}

void CXEKDocStory::FreePageStoryLink(CXEKPageStoryLink* link) { delete link; }

void CXEKDocStory::MarkPageStoryLinkStale(CXEKPageStoryLink* link)
{
    if (link != nullptr)
        link->MarkStale();
}
