// Decoded pictures of image units, kept between draws: a page that shows a
// picture again, or the reflow's picture of one object after another, would
// otherwise inflate and decode the same file each time. The cache holds
// small pictures only, up to a total size, and drops the least recently
// used first. Callers get a copy of the pixels, so a picture the cache drops
// meanwhile stays whole in their hands. Safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

class CDrawBitmap;

class CXEKDecodedImageCache {
public:
    // Pictures above this many pixels are not kept.
    static constexpr int64_t kMaxPicturePixels = 256 * 256;
    // The bytes of pixels all kept pictures may take together.
    static constexpr size_t kBudgetBytes = size_t(16) << 20;

    // The one cache of the process.
    static CXEKDecodedImageCache& Instance();

    // A copy of the picture kept for the owner and source, or null.
    std::unique_ptr<CDrawBitmap> Find(const void* owner, const void* source);
    // Keeps a copy of the picture for the owner and source (replacing what
    // the owner had) when it is small enough.
    void Keep(const void* owner, const void* source, const CDrawBitmap& picture);
    // Forgets what the owner had: before it goes, or when its picture
    // changes.
    void Forget(const void* owner);
    size_t GetBytes();

private:
    struct Entry {
        const void* owner = nullptr;
        const void* source = nullptr;
        std::unique_ptr<CDrawBitmap> picture;
        size_t bytes = 0;
    };

    // Under the mutex.
    void Drop(const void* owner);

    std::mutex m_mutex;
    // Most recently used first, and where each owner's entry is.
    std::list<Entry> m_entries;
    std::unordered_map<const void*, std::list<Entry>::iterator> m_index;
    size_t m_bytes = 0;
};
