/*
 * Forwards each iteration call to the render cache that the page supplies at that moment, so the
 * position is kept there and not in the enumerator.
 */
#include "Engine/PDF/Core/RenderCacheEnumerator.h"

void* CDPKRenderCacheEnumerator::GetInterface(int interfaceId)
{
    // The result travels as void*, so callers must cast it back to IDPKEnumerator*, the type it
    // had here.
    if (interfaceId == kDPKEnumeratorInterfaceBase || interfaceId == kDPKEnumeratorInterfaceRenderCache)
        return static_cast<IDPKEnumerator*>(this);
    return nullptr;
}

int CDPKRenderCacheEnumerator::Rewind()
{
    IDPKRenderCacheIterator* cache = Cache();
    return cache != nullptr ? cache->Rewind() : 0;
}

int CDPKRenderCacheEnumerator::Next()
{
    IDPKRenderCacheIterator* cache = Cache();
    return cache != nullptr ? cache->Next() : 0;
}

int CDPKRenderCacheEnumerator::GetCurrent(DPKImageRecord* record)
{
    IDPKRenderCacheIterator* cache = Cache();
    return cache != nullptr ? cache->GetCurrent(record) : 0;
}
