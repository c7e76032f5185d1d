// Changes of the document's page list made by its editing companion: the
// path list, the page table and the recent list move together, so that
// every index names the same page in all three.
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"

// Keeps pages reachable by a number that starts at 1, with element 0 of the path list and page
// table left unused. Lookups, insertions and removals take m_cacheMutex, and a change renumbers
// the pages and recent entries behind it before the lock is released. Pages can also be read
// outside the table, for a caller that wants one without caching it. The setup for an empty
// document sizes the lists and settles the folder, which the resource set made later depends on.
CXEKPage* CXEKDoc::GetLoadedPage(uint32_t index) const
{
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    return index != 0 && index < m_pageTable.size() ? m_pageTable[index].page : nullptr;
}

void CXEKDoc::DropPageContents()
{
    // The pointers are gathered under the lock and used after it is released: std::mutex is not
    // recursive, so a page calling back into GetLoadedPage would otherwise deadlock.
    std::vector<CXEKPage*> loaded;
    {
        const std::lock_guard<std::mutex> hold(m_cacheMutex);
        for (size_t i = 1; i < m_pageTable.size(); ++i) {
            if (m_pageTable[i].page != nullptr)
                loaded.push_back(m_pageTable[i].page);
        }
    }
    for (CXEKPage* page : loaded) {
        // Only a page whose companion can be made is one the story edits
        // reach.
        if (page->EnsureElement() != nullptr)
            page->DropContent();
    }
}

// The page never enters the page table, so the caller owns it and must delete it. On failure the
// result is null and *result holds the reason.
CXEKPage* CXEKDoc::LoadDetachedPage(uint32_t index, int* result)
{
    *result = EngineResult::kOk;
    const CWideString* path = GetPagePath(index);
    if (path == nullptr || path->IsEmpty()) {
        *result = EngineResult::kInvalidArgument;
        return nullptr;
    }
    auto page = std::unique_ptr<CXEKPage>(new (std::nothrow) CXEKPage(this, index, path->GetString()));
    if (page == nullptr) {
        *result = EngineResult::kOutOfMemory;
        return nullptr;
    }
    // Inherited templates are set before the page is read, and just for a page that names none
    // itself.
    if (page->templateIDs == nullptr && pages != nullptr)
        page->SetTemplateIds(pages->GetInheritedTemplates(index), 1);
    page->SetTemplateSource(&m_templateSource);
    if ((*result = page->EnsureLevel(2)) != EngineResult::kOk)
        return nullptr;
    return page.release();
}

int CXEKDoc::InitEmptyPageTable()
{
    EnsurePageList();
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    try {
        // The extra element is the unused 0: three pages need size 4. Longer lists are left as
        // they are.
        if (m_pagePaths.size() < static_cast<size_t>(m_pageCount) + 1)
            m_pagePaths.resize(static_cast<size_t>(m_pageCount) + 1);
        if (m_pageTable.size() < static_cast<size_t>(m_pageCount) + 1)
            m_pageTable.resize(static_cast<size_t>(m_pageCount) + 1);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // A document made in memory has no part read yet: its folder comes
    // from the root part's name it was given.
    if (m_folder.IsEmpty())
        GetParentFolder(m_rootPath, m_folder);
    m_loaded = true;
    return EngineResult::kOk;
}

CXEKResourceSet* CXEKDoc::MakeResources()
{
    // A failed allocation leaves the member null, so a later call tries again.
    if (m_resources == nullptr)
        m_resources = new (std::nothrow) CXEKResourceSet(this, m_folder.GetString(), nullptr);
    return m_resources;
}

int CXEKDoc::InsertPageSlot(uint32_t index, CXEKPage* page, const CWideString& path)
{
    EnsurePageList();
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    if (index == 0 || index > m_pageCount + 1 || page == nullptr)
        return EngineResult::kInvalidArgument;
    try {
        // Short lists are filled up first, so that begin() + index is at most end(), even when
        // appending at m_pageCount + 1.
        if (m_pagePaths.size() < static_cast<size_t>(m_pageCount) + 1)
            m_pagePaths.resize(static_cast<size_t>(m_pageCount) + 1);
        if (m_pageTable.size() < static_cast<size_t>(m_pageCount) + 1)
            m_pageTable.resize(static_cast<size_t>(m_pageCount) + 1);
        m_pagePaths.insert(m_pagePaths.begin() + index, path);
        m_pageTable.insert(m_pageTable.begin() + index, PageSlot());
        m_recent.push_front(index);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (size_t i = index + 1; i < m_pageTable.size(); ++i)
        if (m_pageTable[i].page != nullptr)
            m_pageTable[i].page->SetPageIndex(static_cast<uint32_t>(i));
    // The new front entry is skipped, since it already has its final number. Inserting at 2 with
    // recent pages 3, 1 gives 2, 3, 1 and then 2, 4, 1.
    for (auto it = std::next(m_recent.begin()); it != m_recent.end(); ++it)
        if (*it >= index)
            ++*it;
    PageSlot& slot = m_pageTable[index];
    slot.page = page;
    slot.engineHolds = 0;
    slot.inRecent = true;
    slot.recent = m_recent.begin();
    page->SetPageIndex(index);
    page->SetTemplateSource(&m_templateSource);
    ++m_pageCount;
    return EngineResult::kOk;
}

CXEKPage* CXEKDoc::ErasePageSlot(uint32_t index)
{
    EnsurePageList();
    const std::lock_guard<std::mutex> hold(m_cacheMutex);
    if (index == 0 || index > m_pageCount || index >= m_pageTable.size())
        return nullptr;
    // Copied because the erase below destroys the element, while its page is still to be returned.
    // Null means a bad index or a page that was not loaded.
    PageSlot slot = m_pageTable[index];
    if (slot.inRecent)
        m_recent.erase(slot.recent);
    m_pageTable.erase(m_pageTable.begin() + index);
    if (index < m_pagePaths.size())
        m_pagePaths.erase(m_pagePaths.begin() + index);
    for (size_t i = index; i < m_pageTable.size(); ++i)
        if (m_pageTable[i].page != nullptr)
            m_pageTable[i].page->SetPageIndex(static_cast<uint32_t>(i));
    // The erased page's own entry is gone by now, so a strict comparison is enough: erasing 2
    // turns 4, 1 into 3, 1.
    for (uint32_t& entry : m_recent)
        if (entry > index)
            --entry;
    --m_pageCount;
    return slot.page;
}

CRWLock CXEKDoc::GetFontCacheLock() const
{
    const CXEKDocContext* context = GetContext();
    const CXEKFontCache* cache = context != nullptr ? context->GetFontCache() : nullptr;
    // Without a context or font cache the caller gets a default-constructed lock.
    return cache != nullptr ? cache->GetLock() : CRWLock();
}

void CXEKDoc::RemovePageSlot(uint32_t index)
{
    // The page map is changed while the index still has its old meaning, and before ErasePageSlot
    // takes the lock.
    if (pages != nullptr)
        pages->RemovePage(index);
    ErasePageSlot(index);
}
