// Spare 64 KB stream buffers for streams that are opened and closed one after
// another, such as the members of one archive. Such a stream takes its
// buffers here when it starts and gives them back when it closes, so the next
// one reuses them instead of going to the heap each time: a freed 64 KB
// block at the top of the heap goes back to the system, and taking it again
// costs a page fault for every 4 KB, more than reading a small member does.
// The streams that use a cache and their clones share it; it may be used
// from several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CStreamBufferCache {
public:
    static constexpr int64_t kBufferSize = 65536;

    // Keeps at most `spares` buffers between uses.
    explicit CStreamBufferCache(size_t spares);
    CStreamBufferCache(const CStreamBufferCache&) = delete;
    CStreamBufferCache& operator=(const CStreamBufferCache&) = delete;

    // A buffer of kBufferSize bytes, null when there is no memory. A spare
    // holds whatever its last user left in it.
    std::unique_ptr<unsigned char[]> Take();
    // Keeps the buffer for the next Take, or frees it when enough are kept.
    void Give(std::unique_ptr<unsigned char[]> buffer);

    size_t SpareCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<unsigned char[]>> m_spares;
    size_t m_keep;
};

// A kBufferSize buffer from the cache, or from the heap without one.
std::unique_ptr<unsigned char[]> TakeStreamBuffer(CStreamBufferCache* cache);
// Hands the buffer back to the cache, or frees it without one; leaves it null.
void GiveStreamBuffer(CStreamBufferCache* cache, std::unique_ptr<unsigned char[]>& buffer);
