// The render-cache calls of a page as the page's cache enumerator makes them.
// The page implements IDPKRenderCachePage and its render cache
// IDPKRenderCacheIterator; the enumerator holds the page and asks it for the
// cache on every call, since the cache is made on first use.
#pragma once

struct DPKImageRecord;

// The image iteration over a page's render cache; each call answers 1 or 0.
class IDPKRenderCacheIterator {
public:
    virtual int Rewind() = 0;
    virtual int Next() = 0;
    // Fills record from the current entry.
    virtual int GetCurrent(DPKImageRecord* record) = 0;

protected:
    ~IDPKRenderCacheIterator() = default;
};

class IDPKRenderCachePage {
public:
    // The page's render cache, made on first use; null when it cannot be made.
    virtual IDPKRenderCacheIterator* GetRenderCache() = 0;

protected:
    ~IDPKRenderCachePage() = default;
};
