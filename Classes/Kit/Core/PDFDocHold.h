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
    CMKPDFDocHold() : m_hold(Mutex()) {}
    CMKPDFDocHold(const CMKPDFDocHold&) = delete;
    CMKPDFDocHold& operator=(const CMKPDFDocHold&) = delete;

    static std::recursive_mutex& Mutex();

private:
    std::lock_guard<std::recursive_mutex> m_hold;
};
