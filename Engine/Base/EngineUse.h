// What keeps one engine's process-wide set-up (tables, registries, folders)
// alive: its counted starts and the documents open on it. A document holds
// pointers into that set-up until it is destroyed, so the last stop tears it
// down only when no document is open; otherwise the document that closes
// last does. A start in between finds the set-up still standing and takes it
// over, so a book kept open across a stop and a start never outlives what it
// points into.
#pragma once

#include <atomic>
#include <mutex>

class CEngineUse {
public:
    using TearDown = void (*)();
    // The engine's tear-down, run under Lock() by a put-off stop.
    explicit CEngineUse(TearDown tearDown) : m_tearDown(tearDown) {}
    CEngineUse(const CEngineUse&) = delete;
    CEngineUse& operator=(const CEngineUse&) = delete;

    // The engine's start lock: its start and stop hold it around their work.
    std::mutex& Lock() { return m_lock; }

    // With Lock() held. Whether the set-up stands: from a first start until
    // its tear-down, also while a stop waits for documents.
    bool IsSetUp() const { return m_setUp.load(std::memory_order_acquire); }
    // A first start finished its set-up, or took over one whose stop waited.
    void MarkSetUp();
    // The last stop: true when no document is open and the caller tears down
    // now; false when the tear-down is left to the last document.
    bool EndNowOrDefer();
    bool IsStopPending() const { return m_stopPending; }

    // Any thread, without the lock. A document of the engine was made, or
    // is gone; the last one gone runs a put-off tear-down.
    void DocumentOpened();
    void DocumentClosed();
    int OpenDocuments() const { return m_open.load(std::memory_order_acquire); }

private:
    std::mutex m_lock;
    TearDown m_tearDown;
    std::atomic<bool> m_setUp{false};
    bool m_stopPending = false;
    std::atomic<int> m_open{0};
};

// Counts its owner as an open document of the engine for its lifetime.
// Declared as the owner's first member, it is destroyed after the others, so
// a put-off tear-down runs once the document has let go of everything.
class CEngineDocument {
public:
    explicit CEngineDocument(CEngineUse& use) : m_use(use) { m_use.DocumentOpened(); }
    ~CEngineDocument() { m_use.DocumentClosed(); }
    CEngineDocument(const CEngineDocument&) = delete;
    CEngineDocument& operator=(const CEngineDocument&) = delete;

private:
    CEngineUse& m_use;
};
