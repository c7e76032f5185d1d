/*
 * Hands out fixed-size buffers, newest spare first, from a list guarded by a mutex. The free
 * functions serve callers whose cache is optional; both ways allocate alike, so a buffer taken
 * without a cache can still be given to one.
 */
#include "Engine/Base/Stream/StreamBufferCache.h"

#include <new>
#include <utility>

CStreamBufferCache::CStreamBufferCache(size_t spares) : m_keep(spares) {}

std::unique_ptr<unsigned char[]> CStreamBufferCache::Take()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_spares.empty()) {
            std::unique_ptr<unsigned char[]> buffer = std::move(m_spares.back());
            m_spares.pop_back();
            return buffer;
        }
    }
    // Allocated after the lock is released, so a slow allocation holds up no other thread.
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[kBufferSize]);
}

void CStreamBufferCache::Give(std::unique_ptr<unsigned char[]> buffer)
{
    if (!buffer)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_spares.size() >= m_keep)
        return; // freed on leaving
    try {
        m_spares.push_back(std::move(buffer));
    } catch (...) {
        // No room to keep it: it is simply freed.
    }
}

size_t CStreamBufferCache::SpareCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spares.size();
}

std::unique_ptr<unsigned char[]> TakeStreamBuffer(CStreamBufferCache* cache)
{
    if (cache != nullptr)
        return cache->Take();
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[CStreamBufferCache::kBufferSize]);
}

void GiveStreamBuffer(CStreamBufferCache* cache, std::unique_ptr<unsigned char[]>& buffer)
{
    if (cache != nullptr && buffer)
        cache->Give(std::move(buffer));
    // Already null after Give; without a cache this is what frees the buffer.
    buffer.reset();
}
