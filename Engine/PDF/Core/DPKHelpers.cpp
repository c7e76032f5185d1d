/*
 * Copies C strings onto the malloc heap and finds out whether a codec number is usable by actually
 * creating a codec for it, keeping the answer for the life of the process.
 */
#include "Engine/PDF/Core/DPKHelpers.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Engine/Filter/CodecFactory.h"

namespace {

constexpr int kCodecNumbers = 255;
// Must stay zero: the memo array has static storage and starts zeroed, which has to read as not
// asked yet.
constexpr int8_t kUnknown = 0;
constexpr int8_t kAvailable = 1;
constexpr int8_t kMissing = -1;

// One answer per codec number; pages render on worker threads, and two that
// ask at once both get the same answer.
std::atomic<int8_t> g_codecMemo[kCodecNumbers];

} // namespace

char* DPKStrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, text, size);
    return copy;
}

bool DPKIsCodecAvailable(int number)
{
    if (number < 0 || number >= kCodecNumbers)
        return false;
    // Relaxed order is enough, because the memo value publishes no other data.
    int8_t memo = g_codecMemo[number].load(std::memory_order_relaxed);
    if (memo == kUnknown) {
        // A failed probe is stored too, so a missing codec is not tried again.
        memo = kMissing;
        if (CDecoder* decoder = CreateDecoder(number)) {
            ReleaseDecoder(decoder);
            memo = kAvailable;
        } else if (CEncoder* encoder = CreateEncoder(number)) {
            ReleaseEncoder(encoder);
            memo = kAvailable;
        }
        g_codecMemo[number].store(memo, std::memory_order_relaxed);
    }
    return memo > 0;
}
