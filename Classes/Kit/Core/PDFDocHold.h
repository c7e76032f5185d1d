// The PDF engine's documents are used by one thread at a time, while the kit
// reaches an open PDF book from the main thread, the drawing queue, the page
// views' load queue and the catalog thread. Every kit call into a PDF
// document (pages, renders, text, outline) holds this lock. It is
// recursive, since one kit operation may call another, and process-wide,
// so that it outlives any document it guards; no holder waits for another
// thread while it holds it.
#pragma once

#include <mutex>

class CMKPDFDocHold {
public:
    CMKPDFDocHold();
    ~CMKPDFDocHold();
    CMKPDFDocHold(const CMKPDFDocHold&) = delete;
    CMKPDFDocHold& operator=(const CMKPDFDocHold&) = delete;

    static std::recursive_mutex& Mutex();

    // Work that can wait (the outline walked in the background, a call at a
    // time) calls this before each hold: while another thread waits for the
    // lock, that thread goes first. The lock is not fair, and a walker that
    // lets go and takes it again at once kept a page's render waiting for
    // the whole walk. Returns at once on a thread that holds the lock.
    static void LetWaitersFirst();

    // The threads waiting for the lock now (for tests).
    static int Waiting();
};
