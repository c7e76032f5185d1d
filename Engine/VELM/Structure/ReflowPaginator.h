// The reflow paginator: the page breaks of a reflowed book for one page
// size, font scale and resolution, found chapter by chapter on a background
// thread while the reader reads, and queried from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/RWLock.h"
#include "Engine/Base/Thread.h"
#include "Engine/VELM/Structure/IXEKReflowPaginator.h"
#include "Engine/VELM/Structure/IXEKStructureDoc.h"

class CXEKPageHolder;
class CXEKStructureDoc;

// A page: the positions from its start up to, not including, its end.
struct XEKReflowPageRange {
    int32_t startParagraph = 0;
    int32_t startOffset = 0;
    int32_t endParagraph = 0;
    int32_t endOffset = 0;
};

struct XEKChapterPages {
    std::vector<XEKReflowPageRange> pages;
    uint8_t complete = 0;
    int32_t startParagraph = 0;
    int32_t paragraphCount = 0;
};

class CXEKReflowPaginator : public IXEKReflowPaginator {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKReflowPaginator;
    static constexpr int kPastTheEnd = EngineResult::Location(kFile, 1);

    explicit CXEKReflowPaginator(CXEKStructureDoc* doc);
    // Ends a running pass first.
    ~CXEKReflowPaginator() override;
    CXEKReflowPaginator(const CXEKReflowPaginator&) = delete;
    CXEKReflowPaginator& operator=(const CXEKReflowPaginator&) = delete;

    // 162 the paginator, 73 the structure document's interface; others
    // through the structure document.
    void* QueryInterface(int id) override;
    void GetPageSize(double* width, double* height) const override;
    void SetPageSize(double width, double height) override;
    double GetFontScale() const override { return m_fontScale; }
    void SetFontScale(double scale) override;
    int GetDpi() const override { return m_dpi; }
    void SetDpi(int dpi) override;
    void SetListener(IXEKPaginationListener* listener) override { m_listener = listener; }
    // Starts a pass on a new thread: 0; 1 when no thread can be made.
    int Start() override;
    bool IsFinished() const override { return m_finished.load(); }
    // Waits for the running pass: 0 when it ended; 1 when none ran or the
    // join failed.
    int Stop() override;
    int GetChapterCount() override;
    int GetChapterPageCount(int chapter) override;
    int GetTotalPageCount() override;
    // The chapter (from 0) and page in it (from 1) of a book page (from 1):
    // 0; 1 before the first pass ends; 5 past the last page.
    int LocatePage(int page, int* chapter, int* pageInChapter) override;
    int GetPageRange(int chapter, int page, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end) override;
    int FindPage(const __EK_FLOWPOSITION* position, int* chapter, int* page) override;

    // Cancels a running pass and clears the pages, keeping the chapters.
    void Reset();

private:
    static void* ThreadMain(void* argument);
    void Run();
    // 1 when the chapter was completed, else 0. budget: the characters to
    // collect for the next page, kept up to date.
    int PaginateChapter(XEKChapterPages& chapter, int index, CXEKPageHolder& pages, int64_t& budget);
    // Whether the paragraph ends its chapter: a forced break, or the next
    // paragraph opens a section.
    bool EndsChapter(uint32_t paragraph);
    void CollectSectionStarts();
    void CancelAndJoin();

    CRWLock m_lock;
    CXEKStructureDoc* m_doc;
    IXEKPaginationListener* m_listener = nullptr;
    ThreadHandle m_thread = 0;
    bool m_running = false;
    double m_width = 0;
    double m_height = 0;
    double m_fontScale = 1.0;
    int m_dpi = 96;
    std::vector<XEKChapterPages*> m_chapters;
    // Polled across threads.
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancel{false};
    // Set once a pass has walked the story to its end: a pass cancelled
    // before that goes on finding chapters when started again.
    bool m_discovered = false;
    // Paragraph indexes that open a section, for the chapter ends.
    std::vector<uint32_t> m_sectionStarts;
    bool m_sectionsKnown = false;
};
