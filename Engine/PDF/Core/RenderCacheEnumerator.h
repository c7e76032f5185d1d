// The enumerator a page hands out over the images of its render cache. It
// holds the page, not the cache: the cache is made on first use, so every
// call asks the page for it. It holds no reference on the page and must not
// outlive it.
#pragma once

#include "Engine/PDF/Core/PageRenderCache.h"

// Interface ids GetInterface answers to with the enumerator itself.
constexpr int kDPKEnumeratorInterfaceBase = 0;
constexpr int kDPKEnumeratorInterfaceRenderCache = 5;

class IDPKEnumerator {
public:
    virtual ~IDPKEnumerator() = default;
    // The object itself for the ids it implements, else null.
    virtual void* GetInterface(int interfaceId) = 0;
    virtual int Rewind() = 0;
    virtual int Next() = 0;
    virtual int GetCurrent(DPKImageRecord* record) = 0;
};

class CDPKRenderCacheEnumerator final : public IDPKEnumerator {
public:
    explicit CDPKRenderCacheEnumerator(IDPKRenderCachePage* page) : m_page(page) {}

    void* GetInterface(int interfaceId) override;
    // Each passes the render cache's answer on; 0 without a page or a cache.
    int Rewind() override;
    int Next() override;
    int GetCurrent(DPKImageRecord* record) override;

private:
    IDPKRenderCacheIterator* Cache() const { return m_page != nullptr ? m_page->GetRenderCache() : nullptr; }

    IDPKRenderCachePage* m_page; // not owned
};
