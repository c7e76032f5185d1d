#include "Classes/Kit/Core/PDFDocHold.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<int> g_waiting{0};
// How deep this thread holds the lock.
thread_local int t_depth = 0;

} // namespace

std::recursive_mutex& CMKPDFDocHold::Mutex()
{
    static std::recursive_mutex serial;
    return serial;
}

CMKPDFDocHold::CMKPDFDocHold()
{
    std::recursive_mutex& serial = Mutex();
    if (!serial.try_lock()) {
        g_waiting.fetch_add(1);
        serial.lock();
        g_waiting.fetch_sub(1);
    }
    ++t_depth;
}

CMKPDFDocHold::~CMKPDFDocHold()
{
    --t_depth;
    Mutex().unlock();
}

void CMKPDFDocHold::LetWaitersFirst()
{
    // A holder that waited here would wait for itself.
    if (t_depth > 0)
        return;
    while (g_waiting.load() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

int CMKPDFDocHold::Waiting() { return g_waiting.load(); }
