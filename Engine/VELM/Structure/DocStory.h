// The keeper of a document's structure documents: the document makes,
// caches and drops its structure document through it; the editor makes a
// story, removes it, saves its parts and keeps it in step with pages
// inserted and deleted; a page gets its story link table. The document
// stands below the structure floor and reaches this keeper through
// IXEKDocStory (Document/IXEKDocStory.h).
#pragma once

#include "Engine/VELM/Document/IXEKDocStory.h"

class CXEKDocStory final : public IXEKDocStory {
public:
    CXEKStructureDoc* GetStructureDocument(CXEKDoc& doc, int mode) override;
    void DeleteStructureDocs(CXEKDoc& doc) override;
    IXEKStructureDoc* AsInterface(CXEKStructureDoc* structure) override;

    CXEKStructureDoc* StoryDocOf(CXEKDoc& doc) override;
    void FinishStoryRead(CXEKDoc& doc) override;
    CXEKStructureDoc* EnsureStoryDoc(CXEKDocElement& editor) override;
    void RemoveStructureDoc(CXEKDocElement& editor) override;
    int SaveStructureParts(CXEKDocElement& editor, int32_t profile, int32_t version, bool rewriteAll) override;
    int JoinSourceStory(CXEKDocElement& editor, CXEKDoc& source, uint32_t at, uint32_t from, uint32_t end) override;
    int ForgetStoryOfPages(CXEKDocElement& editor, int32_t begin, int32_t end) override;

    CXEKPageStoryLink* MakePageStoryLink(CXEKPage* page, CXEKDoc* doc) override;
    void FreePageStoryLink(CXEKPageStoryLink* link) override;
    void MarkPageStoryLinkStale(CXEKPageStoryLink* link) override;
};
