// The kit's render lock as the VELM strategy and engine calls hold it: taken
// unless the calling thread holds it already, since one call of theirs may
// run inside another (a render maps video boxes through the page rectangle,
// which is also asked for on its own) and the lock is not recursive.
#pragma once

#include "Classes/Kit/Core/Lock.h"

#include <memory>

class CMKVELMRenderHold {
public:
    CMKVELMRenderHold() : m_locks(CMKLock::sharedInstance())
    {
        CMKPlainLock& lock = m_locks->renderPageLock();
        if (!lock.isHeldByCurrentThread()) {
            lock.lock();
            m_taken = true;
        }
    }
    ~CMKVELMRenderHold()
    {
        if (m_taken)
            m_locks->renderPageLock().unlock();
    }
    CMKVELMRenderHold(const CMKVELMRenderHold&) = delete;
    CMKVELMRenderHold& operator=(const CMKVELMRenderHold&) = delete;

private:
    std::shared_ptr<CMKLock> m_locks;
    bool m_taken = false;
};

// A page taken from the engine and given back when the holder goes.
template <class Engine, class Page>
class CMKVELMHeldPage {
public:
    CMKVELMHeldPage(Engine* engine, int32_t number)
        : m_engine(engine), m_number(number), m_page(engine != nullptr ? engine->getPage(number) : nullptr)
    {
    }
    ~CMKVELMHeldPage()
    {
        if (m_page != nullptr)
            m_engine->releasePage(m_number);
    }
    CMKVELMHeldPage(const CMKVELMHeldPage&) = delete;
    CMKVELMHeldPage& operator=(const CMKVELMHeldPage&) = delete;
    Page* get() const { return m_page; }
    Page* operator->() const { return m_page; }
    explicit operator bool() const { return m_page != nullptr; }

private:
    Engine* m_engine;
    int32_t m_number;
    Page* m_page;
};
