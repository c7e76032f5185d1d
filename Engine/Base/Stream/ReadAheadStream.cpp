#include "Engine/Base/Stream/ReadAheadStream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

namespace {

// Idle read-ahead threads kept for the next stream.
constexpr size_t kReadAheadThreadsKept = 2;

// Threads kept between read-aheads: a book's open reads its main part
// ahead, and starting a thread each time costs about what the overlap
// saves. A read-ahead never waits for another: with no thread idle a new
// one starts. Never destroyed, so that an idle thread outlives nothing it
// reads.
class CReadAheadThreads {
public:
    static CReadAheadThreads& Shared()
    {
        static CReadAheadThreads* threads = new CReadAheadThreads;
        return *threads;
    }

    // False when no thread is idle and none can be started.
    bool Run(std::function<void()>& work)
    {
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            // Each idle thread takes one waiting piece of work.
            if (m_waiting.size() < m_idle) {
                m_waiting.push_back(std::move(work));
                m_ready.notify_one();
                return true;
            }
        }
        try {
            std::thread([this, first = std::move(work)]() mutable {
                first();
                first = nullptr;
                Work();
            }).detach();
        } catch (...) {
            return false;
        }
        return true;
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> hold(m_mutex);
        for (;;) {
            while (m_waiting.empty()) {
                if (m_idle >= kReadAheadThreadsKept)
                    return;
                ++m_idle;
                m_ready.wait(hold);
                --m_idle;
            }
            std::function<void()> work = std::move(m_waiting.front());
            m_waiting.pop_front();
            hold.unlock();
            work();
            work = nullptr;
            hold.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_waiting;
    size_t m_idle = 0;
};

} // namespace

struct CEosReadAheadStream::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Band> ready;  // made, not yet taken
    std::vector<Band> spare; // taken and given back, for their storage
    bool stop = false;       // the stream is going: read no further
    bool running = true;     // the reading thread has not yet ended
};

namespace {

// One band read from the inner stream: its bytes, or the failure. A short
// read is the inner stream's end.
void ReadBand(IEosStream* inner, size_t band, CEosReadAheadStream::Band& next)
{
    try {
        next.bytes.resize(band);
        int64_t got = 0;
        next.result = inner->Read(next.bytes.data(), static_cast<int64_t>(band), &got);
        if (next.result == EngineResult::kOk && (got < 0 || got > static_cast<int64_t>(band)))
            next.result = EngineResult::kFailed;
        next.size = next.result == EngineResult::kOk ? static_cast<size_t>(got) : 0;
    } catch (const std::bad_alloc&) {
        next.result = EngineResult::kOutOfMemory;
        next.size = 0;
    } catch (...) {
        next.result = EngineResult::kFailed;
        next.size = 0;
    }
}

// The reading thread: bands until the inner stream ends or fails, or the
// stream goes.
void ReadBandsAhead(const std::shared_ptr<CEosReadAheadStream::Shared>& shared, IEosStream* inner, size_t band,
                    size_t ahead)
{
    std::unique_lock<std::mutex> hold(shared->mutex);
    for (;;) {
        shared->changed.wait(hold, [&] { return shared->stop || shared->ready.size() < ahead; });
        if (shared->stop)
            break;
        CEosReadAheadStream::Band next;
        if (!shared->spare.empty()) {
            next = std::move(shared->spare.back());
            shared->spare.pop_back();
        }
        hold.unlock();
        ReadBand(inner, band, next);
        const bool end = next.result != EngineResult::kOk || next.size < band;
        hold.lock();
        shared->ready.push_back(std::move(next));
        shared->changed.notify_all();
        if (end)
            break;
    }
    shared->running = false;
    shared->changed.notify_all();
}

} // namespace

CEosReadAheadStream::CEosReadAheadStream(IEosStream* inner, size_t band, size_t ahead, std::atomic<bool>* cancel)
    : m_inner(inner), m_band(std::max<size_t>(band, 1)), m_cancel(cancel)
{
    if (m_inner == nullptr)
        return;
    // The first band is made here, on the caller's thread: the reader starts
    // on it at once instead of waiting for a thread to wake and make it, and
    // the thread wakes while the reader works.
    ReadBand(m_inner, m_band, m_current);
    if (!TakeCurrent())
        return; // the stream ended within it: nothing to read ahead
    try {
        auto shared = std::make_shared<Shared>();
        std::function<void()> work = [shared, inner, size = m_band, most = std::max<size_t>(ahead, 1)] {
            ReadBandsAhead(shared, inner, size, most);
        };
        if (CReadAheadThreads::Shared().Run(work))
            m_shared = std::move(shared);
    } catch (...) {
        m_shared.reset();
    }
    m_direct = m_shared == nullptr;
}

CEosReadAheadStream::~CEosReadAheadStream()
{
    if (m_shared == nullptr)
        return;
    // The inner stream is the caller's again once this is gone: the read
    // under way ends first.
    std::unique_lock<std::mutex> hold(m_shared->mutex);
    if (m_cancel != nullptr && !m_ended)
        m_cancel->store(true, std::memory_order_release);
    m_shared->stop = true;
    m_shared->changed.notify_all();
    m_shared->changed.wait(hold, [this] { return !m_shared->running; });
}

bool CEosReadAheadStream::IsEOF()
{
    if (m_at < m_current.size)
        return false;
    if (m_direct)
        return m_inner->IsEOF();
    return m_inner == nullptr || (m_ended && m_failure == EngineResult::kOk);
}

bool CEosReadAheadStream::TakeCurrent()
{
    m_at = 0;
    if (m_current.result != EngineResult::kOk) {
        m_failure = m_current.result;
        m_ended = true;
        return false;
    }
    if (m_current.size < m_band)
        m_ended = true;
    return !m_ended;
}

bool CEosReadAheadStream::NextBand()
{
    if (m_ended || m_shared == nullptr)
        return false;
    std::unique_lock<std::mutex> hold(m_shared->mutex);
    if (!m_current.bytes.empty()) {
        m_shared->spare.push_back(std::move(m_current));
        m_current = Band();
    }
    // The reading thread ends only with a band of the end, a failure or no
    // bytes, unless the stream is going: one always comes.
    m_shared->changed.wait(hold, [this] { return !m_shared->ready.empty(); });
    m_current = std::move(m_shared->ready.front());
    m_shared->ready.pop_front();
    m_shared->changed.notify_all();
    hold.unlock();
    TakeCurrent();
    return m_current.size > 0;
}

int CEosReadAheadStream::Read(void* buffer, int64_t count, int64_t* read)
{
    if (const int refused = CheckReadArguments(buffer, count, read, m_inner != nullptr); refused != 0)
        return refused;
    auto* to = static_cast<uint8_t*>(buffer);
    int64_t given = 0;
    while (given < count) {
        if (m_at < m_current.size) {
            given += static_cast<int64_t>(
                TakeHeld(m_current.bytes.data(), m_current.size, &m_at, to + given, count - given));
            continue;
        }
        if (m_direct) {
            // No thread: after the first band the inner stream is read as
            // it stands.
            int64_t got = 0;
            int result = m_inner->Read(to + given, count - given, &got);
            if (result == EngineResult::kOk && (got < 0 || got > count - given))
                result = EngineResult::kFailed;
            if (result != EngineResult::kOk)
                return result;
            given += got;
            break;
        }
        if (!NextBand())
            break;
    }
    // A read that reaches the failure answers it, as the inner read did.
    if (given < count && m_failure != EngineResult::kOk)
        return m_failure;
    *read = given;
    m_delivered += given;
    return EngineResult::kOk;
}
