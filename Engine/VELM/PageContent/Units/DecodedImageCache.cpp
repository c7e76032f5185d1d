/*
 * Keeps copies of small decoded pictures, one per owner, in a list ordered by use, with a map from
 * each owner to its list position. Find moves a hit to the front; Keep inserts there and evicts
 * from the back once the byte total passes the budget. The public instance methods take the mutex,
 * and Drop relies on its caller holding it.
 */
#include "Engine/VELM/PageContent/Units/DecodedImageCache.h"

#include <new>

#include "Engine/Render/Image/DrawBitmap.h"

namespace {

// A copy with the same pixels and the same opacity, so that it draws as the
// original does.
std::unique_ptr<CDrawBitmap> CopyOf(CDrawBitmap& picture)
{
    std::unique_ptr<CDrawBitmap> copy(new (std::nothrow) CDrawBitmap());
    if (copy == nullptr || !picture.Raster().CopyTo32(&copy->Raster()))
        return nullptr;
    return copy;
}

} // namespace

CXEKDecodedImageCache& CXEKDecodedImageCache::Instance()
{
    static CXEKDecodedImageCache cache;
    return cache;
}

std::unique_ptr<CDrawBitmap> CXEKDecodedImageCache::Find(const void* owner, const void* source)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    const auto found = m_index.find(owner);
    if (found == m_index.end() || found->second->source != source)
        return nullptr;
    // splice relinks the node without invalidating iterators, so the position stored in m_index
    // stays right.
    m_entries.splice(m_entries.begin(), m_entries, found->second);
    return CopyOf(*found->second->picture);
}

void CXEKDecodedImageCache::Keep(const void* owner, const void* source, const CDrawBitmap& picture)
{
    auto& original = const_cast<CDrawBitmap&>(picture);
    const CRasterBitmap& raster = original.Raster();
    const int64_t pixels = int64_t(raster.Width()) * raster.Height();
    if (owner == nullptr || !raster.HasPixels() || pixels > kMaxPicturePixels)
        return;
    // Copied before the lock is taken, so other threads need not wait for the pixels.
    std::unique_ptr<CDrawBitmap> copy = CopyOf(original);
    if (copy == nullptr)
        return;
    const size_t bytes = static_cast<size_t>(pixels) * 4;
    const std::lock_guard<std::mutex> hold(m_mutex);
    Drop(owner);
    try {
        m_entries.push_front(Entry{owner, source, std::move(copy), bytes});
        m_index[owner] = m_entries.begin();
    } catch (const std::bad_alloc&) {
        // The map insertion can throw after the entry has joined the list. Such an entry has no
        // index, so Drop could not reach it, and it is taken out here before its bytes are
        // counted.
        if (!m_entries.empty() && m_entries.front().owner == owner && m_index.count(owner) == 0)
            m_entries.pop_front();
        return;
    }
    m_bytes += bytes;
    // A picture of the largest size takes 256 * 256 * 4 = 262144 bytes, so 64 of them fill the
    // budget exactly and a 65th evicts the least recently used.
    while (m_bytes > kBudgetBytes && !m_entries.empty())
        Drop(m_entries.back().owner);
}

void CXEKDecodedImageCache::Forget(const void* owner)
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    Drop(owner);
}

void CXEKDecodedImageCache::Drop(const void* owner)
{
    const auto found = m_index.find(owner);
    if (found == m_index.end())
        return;
    // The byte count and the list position are both read through the map entry, so that entry is
    // erased last.
    m_bytes -= found->second->bytes;
    m_entries.erase(found->second);
    m_index.erase(found);
}

size_t CXEKDecodedImageCache::GetBytes()
{
    const std::lock_guard<std::mutex> hold(m_mutex);
    return m_bytes;
}
