// The reflow paginator as the reading kit drives it: the page geometry, a
// pass over the whole story on a thread of its own, and the page queries
// (counts, the chapter and page of a book page or a position, a page's
// range). The structure document hands it out for interface id 162.
#pragma once

#include "Engine/VELM/Structure/IXEKStructureDoc.h"

// Called on the pagination thread, except OnReset (the resetting thread)
// and OnStopped when Start cannot make a thread.
class IXEKPaginationListener {
public:
    virtual ~IXEKPaginationListener() = default;
    virtual void OnReset() = 0;
    virtual void OnChapterStart(int chapter) = 0;
    virtual void OnPage(int chapter, int pages) = 0;
    virtual void OnChapterDone(int chapter) = 0;
    virtual void OnFinished(int code) = 0;
    virtual void OnStopped() = 0;
};

class IXEKReflowPaginator {
public:
    // 162 the paginator, 73 the structure document's interface; others
    // through the structure document.
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKReflowPaginator() = default;
    virtual void GetPageSize(double* width, double* height) const = 0;
    virtual void SetPageSize(double width, double height) = 0;
    virtual double GetFontScale() const = 0;
    virtual void SetFontScale(double scale) = 0;
    virtual int GetDpi() const = 0;
    virtual void SetDpi(int dpi) = 0;
    virtual void SetListener(IXEKPaginationListener* listener) = 0;
    // Starts a pass on a new thread: 0; 1 when no thread can be made.
    virtual int Start() = 0;
    virtual bool IsFinished() const = 0;
    // Waits for the running pass: 0 when it ended; 1 when none ran or the
    // join failed.
    virtual int Stop() = 0;
    // Chapters and pages of the finished pass (0 before it ends).
    virtual int GetChapterCount() = 0;
    virtual int GetChapterPageCount(int chapter) = 0;
    virtual int GetTotalPageCount() = 0;
    // The chapter (from 0) and page in it (from 1) of a book page (from 1):
    // 0; 1 before the first pass ends; 5 past the last page.
    virtual int LocatePage(int page, int* chapter, int* pageInChapter) = 0;
    // A page's stretch of the story, from its start up to, not including,
    // its end: 0; 1 for a chapter or page that is not there.
    virtual int GetPageRange(int chapter, int page, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end) = 0;
    // The chapter (from 0) and page (from 1) that hold the position: 0; 1
    // when none does.
    virtual int FindPage(const __EK_FLOWPOSITION* position, int* chapter, int* page) = 0;
};
