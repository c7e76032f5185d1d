/*
 * Holds document pages for the length of a walk, and tracks loaded data by last use. The holder
 * keeps one hold per page index and gives back a repeated one at once, so its destructor can
 * release each index once; the document must outlive it. The cache pairs a use-ordered list with a
 * map into it: Find records uses, TrimTo frees from the oldest end.
 */
#include "Engine/VELM/Document/PageHolder.h"

#include <algorithm>
#include <limits>
#include <new>

#include "Engine/VELM/Document/Doc.h"

CXEKPageHolder::~CXEKPageHolder()
{
    if (m_doc == nullptr)
        return;
    for (uint32_t index : m_held)
        m_doc->ReleaseIndex(index, 0);
}

CXEKPage* CXEKPageHolder::GetPage(int32_t id)
{
    if (m_looked && id == m_lastID)
        return m_lastPage;
    if (const auto found = m_found.find(id); found != m_found.end())
        return found->second;
    CXEKPage* page = nullptr;
    const uint32_t index = m_doc != nullptr ? m_doc->GetPageIndex(id) : 0;
    if (index != 0) {
        // Each index is held once by this holder, however often it is met.
        page = m_doc->AcquirePage(index, 0);
        if (page != nullptr && !m_held.insert(index).second)
            m_doc->ReleaseIndex(index, 0);
    }
    if (page != nullptr) {
        try {
            m_found.emplace(id, page);
        } catch (const std::bad_alloc&) {
            // Only the shortcut is lost: the page stays held.
        }
    }
    m_looked = true;
    m_lastID = id;
    m_lastPage = page;
    return page;
}

CXEKPage* CXEKPageHolder::GetPageByIndex(uint32_t index, int32_t* id)
{
    if (index == 0 || m_doc == nullptr)
        return nullptr;
    if (id != nullptr)
        *id = m_doc->GetPageId(index);
    CXEKPage* page = m_doc->AcquirePage(index, 0);
    if (page != nullptr && !m_held.insert(index).second)
        m_doc->ReleaseIndex(index, 0);
    return page;
}

void CXEKDataCache::Find(IXEKCacheEntry* entry)
{
    if (entry == nullptr)
        return;
    const auto found = m_entries.find(entry);
    if (found != m_entries.end()) {
        // Splicing moves the list node itself, so the iterator kept in the map stays valid.
        m_use.splice(m_use.end(), m_use, found->second);
        return;
    }
    m_use.push_back(entry);
    m_entries.emplace(entry, std::prev(m_use.end()));
    m_total += entry->GetCacheSize();
}

void CXEKDataCache::TrimTo(uint32_t limit)
{
    // With sizes 60, 50 and 30 in order of use and a limit of 100, dropping the first takes the
    // total from 140 to 80 and the loop stops.
    while (m_total > limit && !m_use.empty()) {
        IXEKCacheEntry* entry = m_use.front();
        // The size is asked again here and may have grown since Find added it; the cap keeps the
        // unsigned total from wrapping below 0.
        m_total -= std::min<uint64_t>(m_total, entry->GetCacheSize());
        m_use.pop_front();
        m_entries.erase(entry);
        entry->ReleaseData();
    }
}

void CXEKDataCache::Clear()
{
    m_entries.clear();
    m_use.clear();
    m_total = 0;
}
