/*
 * Pairs the open count with the pending flag under the start lock, so that of a last stop and a
 * last closing document just one ends the set-up.
 */
#include "Engine/Base/EngineUse.h"

void CEngineUse::MarkSetUp()
{
    m_stopPending = false;
    m_setUp.store(true, std::memory_order_release);
}

bool CEngineUse::EndNowOrDefer()
{
    if (m_open.load(std::memory_order_acquire) > 0) {
        m_stopPending = true;
        return false;
    }
    m_stopPending = false;
    m_setUp.store(false, std::memory_order_release);
    return true;
}

void CEngineUse::DocumentOpened()
{
    // Under the lock, so that a last stop sees a document made beside it.
    std::lock_guard<std::mutex> guard(m_lock);
    m_open.fetch_add(1, std::memory_order_acq_rel);
}

void CEngineUse::DocumentClosed()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // fetch_sub returns the count before subtracting: 1 means this document was the last, while 2
    // leaves one open.
    if (m_open.fetch_sub(1, std::memory_order_acq_rel) != 1 || !m_stopPending)
        return;
    m_stopPending = false;
    m_setUp.store(false, std::memory_order_release);
    if (m_tearDown != nullptr)
        m_tearDown();
}
