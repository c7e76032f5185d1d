/*
 * Implements the holder-tracking mutex and the lazily made shared instance. The holder id is
 * stored after the mutex is taken, so a thread finds its own id there only while holding the lock.
 */
#include "Classes/Kit/Core/Lock.h"

#include "Platform/Foundation/Log.h"

#include <cstdlib>
#include <string>

void CMKPlainLock::lock()
{
    if (isHeldByCurrentThread()) {
        pf::Log(pf::ELogLevel::kError,
                std::string("the kit's ") + m_name + " lock is taken again by the thread that holds it");
        std::abort();
    }
    m_mutex.lock();
    m_holder.store(std::this_thread::get_id());
}

bool CMKPlainLock::try_lock()
{
    if (!m_mutex.try_lock())
        return false;
    m_holder.store(std::this_thread::get_id());
    return true;
}

void CMKPlainLock::unlock()
{
    // Cleared before the release; afterwards it could wipe the next holder's id.
    m_holder.store(std::thread::id());
    m_mutex.unlock();
}

std::shared_ptr<CMKLock> CMKLock::sharedInstance()
{
    static std::mutex made;
    static std::shared_ptr<CMKLock> instance;
    std::lock_guard<std::mutex> guard(made);
    if (!instance)
        instance = std::make_shared<CMKLock>();
    return instance;
}
