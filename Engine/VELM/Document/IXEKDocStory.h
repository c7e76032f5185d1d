// What the document and its editor ask of the structure floor: making,
// keeping and dropping the document's structure documents, keeping the
// story in step with page edits and saves, and the story link tables of
// pages. The structure document stands above the document, so the document
// reaches it through this interface only; the one keeper is the structure
// floor's (Structure/DocStory.h), and the document knows it by the
// declaration below alone, as the schema registry knows its builders.
#pragma once

#include <cstdint>

class CXEKDoc;
class CXEKDocElement;
class CXEKPage;
class CXEKPageStoryLink;
class CXEKStructureDoc;
class IXEKStructureDoc;

class IXEKDocStory {
public:
    // The document's members of the same names (Doc.h).
    virtual CXEKStructureDoc* GetStructureDocument(CXEKDoc& doc, int mode) = 0;
    virtual void DeleteStructureDocs(CXEKDoc& doc) = 0;
    // The structure document as the interface the document hands out.
    virtual IXEKStructureDoc* AsInterface(CXEKStructureDoc* structure) = 0;

    // The editor's members of the same names (DocElement.h).
    virtual CXEKStructureDoc* StoryDocOf(CXEKDoc& doc) = 0;
    virtual void FinishStoryRead(CXEKDoc& doc) = 0;
    virtual CXEKStructureDoc* EnsureStoryDoc(CXEKDocElement& editor) = 0;
    virtual void RemoveStructureDoc(CXEKDocElement& editor) = 0;
    virtual int SaveStructureParts(CXEKDocElement& editor, int32_t profile, int32_t version, bool rewriteAll) = 0;
    virtual int JoinSourceStory(CXEKDocElement& editor, CXEKDoc& source, uint32_t at, uint32_t from, uint32_t end) = 0;
    virtual int ForgetStoryOfPages(CXEKDocElement& editor, int32_t begin, int32_t end) = 0;

    // The story link table of a page of the document, built at once (null
    // out of memory), and its end.
    virtual CXEKPageStoryLink* MakePageStoryLink(CXEKPage* page, CXEKDoc* doc) = 0;
    virtual void FreePageStoryLink(CXEKPageStoryLink* link) = 0;
    // The table no longer matches the story: its next use rebuilds it.
    virtual void MarkPageStoryLinkStale(CXEKPageStoryLink* link) = 0;

protected:
    ~IXEKDocStory() = default;
};

// The structure floor's keeper, stateless and process-wide.
IXEKDocStory& XEKDocStory();
