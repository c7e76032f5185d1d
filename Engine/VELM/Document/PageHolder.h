// Two utilities for code that walks a document across many pages at once:
// a scoped holder that gives back every page it acquired, and a cache that
// drops the loaded data of the least recently used entries once their total
// size passes a limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <set>

class CXEKDoc;
class CXEKPage;

class CXEKPageHolder {
public:
    explicit CXEKPageHolder(CXEKDoc* doc) : m_doc(doc) {}
    // Releases every held page once, in ascending order.
    ~CXEKPageHolder();
    CXEKPageHolder(const CXEKPageHolder&) = delete;
    CXEKPageHolder& operator=(const CXEKPageHolder&) = delete;

    // The page with the ID, acquired once however often it is asked for;
    // null when no page has the ID (the last miss is remembered too). A page
    // the holder found once is answered again without the document's lock,
    // so code that holds the font lock can reach pages looked up before it.
    CXEKPage* GetPage(int32_t id);
    // The page at the index (and its ID when asked); null for index 0.
    CXEKPage* GetPageByIndex(uint32_t index, int32_t* id);
    CXEKDoc* GetDoc() const { return m_doc; }

private:
    CXEKDoc* m_doc;
    std::set<uint32_t> m_held;
    std::map<int32_t, CXEKPage*> m_found;
    bool m_looked = false;
    int32_t m_lastID = 0;
    CXEKPage* m_lastPage = nullptr;
};

// An entry of the data cache: its size in bytes and the release of its
// loaded data.
class IXEKCacheEntry {
public:
    virtual ~IXEKCacheEntry() = default;
    virtual uint32_t GetCacheSize() const = 0;
    virtual void ReleaseData() = 0;
};

class CXEKDataCache {
public:
    CXEKDataCache() = default;
    CXEKDataCache(const CXEKDataCache&) = delete;
    CXEKDataCache& operator=(const CXEKDataCache&) = delete;

    // Records a use: a new entry joins at the most recent end with its size,
    // a known one moves there. Null does nothing.
    void Find(IXEKCacheEntry* entry);
    // Drops the least recently used entries until the total fits.
    void TrimTo(uint32_t limit);
    // Forgets every entry without telling them.
    void Clear();
    void Destroy() { Clear(); }
    uint64_t GetTotal() const { return m_total; }
    size_t GetCount() const { return m_entries.size(); }

private:
    uint64_t m_total = 0;
    std::map<IXEKCacheEntry*, std::list<IXEKCacheEntry*>::iterator> m_entries;
    std::list<IXEKCacheEntry*> m_use;
};
