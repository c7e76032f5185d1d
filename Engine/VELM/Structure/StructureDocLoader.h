// The paragraph source of a structure document and the background loader
// of its story part.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Event.h"
#include "Engine/Base/Mutex.h"
#include "Engine/Base/Thread.h"
#include "Engine/VELM/Structure/Story.h"

class CXEKPageHolder;
class CXEKSaxHandler;
class CXEKStructureDoc;
class IXEKReflowParagraph;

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
    // The paragraph at the index, or null out of range: a story item of
    // the story part, or a paragraph derived from the pages.
    virtual IXEKReflowParagraph* GetParagraph(uint32_t index) = 0;
    // The story item at the index; null out of range and for a paragraph
    // derived from the pages.
    CXEKStructItem* GetStoryItem(uint32_t index) { return dynamic_cast<CXEKStructItem*>(GetParagraph(index)); }
    // The paragraph at the index as reflow reads it: the story item of a
    // story, a derived paragraph of a derived story; null out of range.
    virtual IXEKReflowParagraph* GetReflowParagraph(uint32_t index);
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
    // While the parse runs, a paragraph already handed over whose parent
    // is dropped stays alive here until the loader goes: a reader may hold
    // it. False for one never handed over, or once the parse is done.
    bool KeepDropped(CXEKStructItem* item);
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
    std::vector<std::unique_ptr<CXEKStructItem>> m_dropped;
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

