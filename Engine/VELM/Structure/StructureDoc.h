// The structure (reflow) document of a VELM book: the book's story as a
// list of paragraphs read in the background from its StructureRoot part,
// the sections and style table that go with it, and the companion that
// edits the sections and writes the parts back.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Event.h"
#include "Engine/Base/Mutex.h"
#include "Engine/Base/Thread.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/IXEKStructureDoc.h"

class CXEKDataCache;
class CXEKDoc;
class CXEKPageHolder;
class CXEKSaxHandler;
class CXEKSection;
class CXEKStructGroup;
class CXEKStructItem;
class CXEKStructureDoc;
class CXEKStyleTable;
class IEosStream;

// Where the paragraphs of a structure document come from.
class CXEKStorySource {
public:
    virtual ~CXEKStorySource() = default;
    virtual int Start(CXEKStructureDoc* doc) = 0;
    virtual bool IsDone() = 0;
    // 0 when the paragraph exists, loading as far as needed; a location
    // code when the story ends before it.
    virtual int EnsureParagraph(uint32_t index, CXEKPageHolder* pages) = 0;
    virtual int EnsureLoaded(CXEKPageHolder* pages) = 0;
    virtual bool IsEmpty() = 0;
    virtual uint32_t GetCount() = 0;
    // The paragraph at the index, or null out of range.
    virtual CXEKStructItem* GetParagraph(uint32_t index) = 0;
};

// Reads the story part on a worker thread, one paragraph at a time: the
// worker stops after each paragraph a caller asked for and goes on when the
// next request comes, so a reader of the first pages never waits for the
// whole book.
class CXEKStoryLoader final : public CXEKStorySource {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStoryLoader;
    static constexpr int kNoEvents = EngineResult::Location(kFile, 1);
    static constexpr int kNoThread = EngineResult::Location(kFile, 2);
    static constexpr int kStartFailed = EngineResult::Location(kFile, 3);
    static constexpr int kPastTheEnd = EngineResult::Location(kFile, 4);
    static constexpr int kNoOwner = EngineResult::Location(kFile, 5);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 6);
    static constexpr int kParseFailed = EngineResult::Location(kFile, 7);

    explicit CXEKStoryLoader(CXEKStructureDoc* doc);
    // Wakes a parked worker with stop set and joins it before anything it
    // touches goes away.
    ~CXEKStoryLoader() override;
    CXEKStoryLoader(const CXEKStoryLoader&) = delete;
    CXEKStoryLoader& operator=(const CXEKStoryLoader&) = delete;

    int Start(CXEKStructureDoc* doc) override;
    bool IsDone() override;
    int EnsureParagraph(uint32_t index, CXEKPageHolder* pages) override;
    int EnsureLoaded(CXEKPageHolder* pages) override;
    bool IsEmpty() override { return GetCount() == 0; }
    uint32_t GetCount() override;
    CXEKStructItem* GetParagraph(uint32_t index) override;
    // The worker's callback for every paragraph the parse finishes.
    int AddParagraph(CXEKStructItem* item);
    // After edits of the story: the paragraphs again from the sections.
    int Rebuild();
    // Whether the parse of the part failed.
    bool HasFailed();
    // Stops the worker and waits for it (the destructor's first step).
    void Stop();

private:
    static void* WorkerMain(void* argument);
    void Work();

    CXEKStructureDoc* m_doc;
    std::vector<CXEKStructItem*> m_paragraphs;
    bool m_done = true;
    bool m_failed = false;
    uint32_t m_requested = 0;
    CXEKSaxHandler* m_parse = nullptr;
    ThreadHandle m_thread = 0;
    CEvent* m_wanted = nullptr;
    CEvent* m_progress = nullptr;
    MutexHandle m_mutex = nullptr;
    bool m_stop = false;
};

// The companion of the structure document: edits of the section list and
// of the style table, the StructureRoot part written back, and the story
// kept in step when pages leave the book or join it from another.
class CXEKStructureDocElement : public CXEKPartElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStructureDocElement;
    static constexpr int kNoWriter = EngineResult::Location(kFile, 1);
    static constexpr int kWriteDeclaration = EngineResult::Location(kFile, 2);
    static constexpr int kWriteRoot = EngineResult::Location(kFile, 3);
    static constexpr int kWriteStyles = EngineResult::Location(kFile, 4);
    static constexpr int kWriteStory = EngineResult::Location(kFile, 5);
    static constexpr int kWriteEnd = EngineResult::Location(kFile, 6);
    static constexpr int kNoStream = EngineResult::Location(kFile, 7);
    static constexpr int kNoPartPath = EngineResult::Location(kFile, 8);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 9);
    static constexpr int kStorePart = EngineResult::Location(kFile, 10);
    static constexpr int kStyleTablePart = EngineResult::Location(kFile, 11);
    static constexpr int kNoLoader = EngineResult::Location(kFile, 12);
    static constexpr int kCopyStyles = EngineResult::Location(kFile, 13);
    static constexpr int kDerived = EngineResult::Location(kFile, 14);

    explicit CXEKStructureDocElement(CXEKNode* owner) : CXEKPartElement(owner) {}

    void* QueryInterface(int id);
    // The style table, made in the StructureRoot part's folder when there is
    // none; null without a part namer or memory.
    CXEKStyleTable* GetStyleTable();
    int RemoveStyleTable();
    int AddSection(int index, CXEKSection** out);
    int MoveSection(int from, int to);
    int RemoveSection(int index);

    int WriteXML(IEosStream* stream, int32_t profile, int32_t version);
    int WriteParts(int32_t profile, int32_t version);
    // Drops what lies on pages first..end-1: 1 when no section is left.
    int RemoveMatchingSections(int32_t firstPage, int32_t endPage);
    // Takes the story of other's pages from..end-1 in at the insert page.
    int UpdateSections(CXEKStructureDoc* other, int32_t insertAt, int32_t fromPage, int32_t endPage);
    // The paragraph list again after an edit of the story.
    virtual int Reload();

private:
    CXEKStructureDoc* Doc() const;
    // 1 in mode 1 or without a loader, a load failure as its code, else 0.
    int EnsureEditable();
};

class CXEKStructureDoc : public CXEKNode, public IXEKStructureDoc {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStructureDoc;
    static constexpr int kNoContent = EngineResult::Location(kFile, 1);
    static constexpr int kNoPartPath = EngineResult::Location(kFile, 2);
    static constexpr int kStartFailed = EngineResult::Location(kFile, 3);
    static constexpr int kNoPageID = EngineResult::Location(kFile, 4);
    static constexpr int kNotStory = EngineResult::Location(kFile, 5);
    static constexpr int kLoadFailed = EngineResult::Location(kFile, 6);
    static constexpr int kStyleTableName = EngineResult::Location(kFile, 7);

    int GetTypeCode() const override { return 52; }
    // A structure document that only binds a part (LoadStory), without a
    // paragraph source.
    CXEKStructureDoc();
    // The structure document of a book: mode 0 reads the story of the part,
    // mode 1 derives it from the pages.
    CXEKStructureDoc(CXEKDoc* document, int mode, const wchar_t* partPath);
    ~CXEKStructureDoc() override;
    CXEKStructureDoc(const CXEKStructureDoc&) = delete;
    CXEKStructureDoc& operator=(const CXEKStructureDoc&) = delete;

    // The companion element, made on first use; null without memory.
    virtual CXEKStructureDocElement* EnsureElement();
    CXEKElement* GetElement() override { return EnsureElement(); }
    // Mode 1: the style table and the content; mode 0: every section.
    virtual int UnloadContent(int mode);
    // Binds the story part onto the document, which becomes its context's
    // structure document: 0; 5 for an empty part name; a location code when
    // there is no context or schema or the part cannot be read.
    int LoadStory(const wchar_t* partName);

    // Starts the paragraph source and sets up the style table.
    int Load();
    int EnsureLoaded();
    int CollectPartPaths(std::vector<CWideString>& paths) const;
    uint32_t GetParagraphCount();
    CXEKSection* GetSectionByIndex(uint32_t index);
    int FindParagraphIndex(CXEKStructItem* item, bool layOut, uint32_t* index);
    // The paragraph-level items of the loader's paragraph list, handed over
    // as the parse ends each one.
    int AddParagraph(CXEKStructItem* item);

    CXEKDoc* GetOwner() const { return m_owner; }
    int GetMode() const { return m_mode; }
    const CWideString& GetPartPath() const { return m_partPath; }
    CXEKStorySource* GetContent() const { return m_content.get(); }
    CXEKStyleTable* GetStyleTableObject() const { return m_styleTable; }
    CXEKDataCache* GetParagraphCache() const { return m_cache.get(); }

    // IXEKStructureDoc.
    void* QueryInterface(int id) override;
    int IsEmpty() override;
    int RenderPage(__EK_FLOWRENDEROPTION* option, __EK_FLOWRENDERRESULT* result) override;
    int RenderPageFrom(__EK_FLOWPAGEREQUEST* request, __EK_FLOWRENDERRESULT* result) override;
    int RenderRange(__EK_FLOWRANGEOPTION* option, int* lineCount) override;
    int GetLineIndexAt(__EK_POS* point, int* line) override;
    int GetLineBox(int line, __EK_BOX* box, __EK_FLOWPOSITION* start) override;
    int GetLineInfo(int line, __EK_BOX* box, __EK_FLOWPOSITION* start, int* count,
                    __EK_FLOWELEMINFO** elements) override;
    int FreeLineInfo(__EK_FLOWELEMINFO* elements) override;
    int GetRangeRects(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, __EK_BOX** rects, int* count) override;
    int GetRangeRectsOfKind(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, int kind, __EK_BOX** rects,
                            int* count) override;
    int FreeRects(__EK_BOX* rects) override;
    int GetPositionOfPage(int pageIndex, __EK_FLOWPOSITION* out) override;
    int GetPositionAtPoint(int pageIndex, double x, double y, __EK_FLOWPOSITION* out) override;
    int GetPositionOfNamedObject(int pageIndex, const wchar_t* name, __EK_FLOWPOSITION* out) override;
    int GetPositionOfElement(int pageIndex, __EK_GREFELEMPOS* reference, __EK_FLOWPOSITION* out) override;
    int GetPageOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_POS* point) override;
    int GetPointOfPosition(__EK_FLOWPOSITION* pos, int* pageIndex, __EK_GREFELEMPOS* reference) override;
    int GetPrevPosition(__EK_FLOWPOSITION* pos) override;
    int GetNextPosition(__EK_FLOWPOSITION* pos) override;
    int InvalidatePage(int pageIndex) override;
    int Unload() override;
    int HitTestLine(__EK_POS* from, __EK_POS* to, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end) override;
    int GetText(__EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end, wchar_t** text, int* length) override;
    int FreeText(wchar_t* text) override;
    int Search(__EK_FLOWSEARCHOPTION* option, __EK_FLOWPOSITION* pos, __EK_FLOWSEARCHRESULT** hits,
               int* count) override;
    int FreeSearchResults(__EK_FLOWSEARCHRESULT* hits, int count) override;
    int GetPageHTML(int pageIndex, wchar_t** html) override;
    int ExportObjectImage(int pageIndex, int objectID, double scale, __EK_FLOWIMAGEDATA* out) override;
    int FreeHTML(wchar_t* html) override;
    int GetSectionTree(__EK_FLOWSECTIONENTRY** entries, int* count) override;
    int FreeSectionTree(__EK_FLOWSECTIONENTRY* entries) override;
    int GetSectionHTML(int sectionNumber, wchar_t** html) override;
    int FreeSectionHTML(wchar_t* html) override;
    int GetParagraphsHTML(const unsigned* from, const unsigned* to, wchar_t** html) override;
    int FreeParagraphsHTML(wchar_t* html) override;
    uint8_t GetReflowFlag() override { return m_reflowFlag; }
    int SetReflowFlag(uint8_t flag) override;
    CXEKStyleTable* GetStyleTable() override { return m_styleTable; }
    int GetSectionCount() override;
    CXEKSection* GetSection(unsigned index) override;
    CXEKPieceStyle* GetElementStyle(__EK_FLOWPOSITION* pos) override;

    // Bound from the story part: the style table's path and the sections.
    CWideString styles;
    std::vector<CXEKSection*>* story = nullptr;

private:
    friend class CXEKStructureDocElement;
    friend class CXEKStoryLoader;

    // Replaces the style table (owned) and makes it the context's current
    // one.
    void InstallStyleTable(CXEKStyleTable* table);

    CXEKDoc* m_owner = nullptr;
    CWideString m_partPath;
    int m_mode = 0;
    CXEKStyleTable* m_styleTable = nullptr;
    std::unique_ptr<CXEKStorySource> m_content;
    std::unique_ptr<CXEKDataCache> m_cache;
    uint8_t m_reflowFlag = 1;
};

// The paragraph-level items of a section, in document order; the story
// bounds its depth, so the walk's recursion is bounded too.
void XEKCollectSectionItems(const CXEKSection& section, std::vector<CXEKStructItem*>& out);
void XEKCollectGroupItems(const CXEKStructGroup& group, std::vector<CXEKStructItem*>& out);
