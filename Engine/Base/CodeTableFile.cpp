#include "Engine/Base/CodeTableFile.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTargetOffset = 5;

uint32_t ReadHex4(const uint8_t* field)
{
    char digits[5];
    std::memcpy(digits, field, 4);
    digits[4] = '\0';
    return uint32_t(std::strtoul(digits, nullptr, 16));
}

} // namespace

void ReadCodeTableRecords(const uint8_t* data, size_t size, std::vector<uint32_t>& sources,
                          std::vector<uint32_t>& targets)
{
    const size_t count = data != nullptr ? size / kCodeTableRecordBytes : 0;
    sources.resize(count);
    targets.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* record = data + i * kCodeTableRecordBytes;
        sources[i] = ReadHex4(record);
        targets[i] = ReadHex4(record + kTargetOffset);
    }
}

int FindCodeTableSource(const std::vector<uint32_t>& sources, uint32_t code)
{
    if (sources.empty())
        return -1;
    // Halving that ends once the two ends are neighbours or the same entry
    // (a one-entry table, where the halving alone would never stop).
    size_t lo = 0;
    size_t hi = sources.size() - 1;
    for (;;) {
        if (hi <= lo + 1) {
            if (sources[hi] == code)
                return int(hi);
            if (sources[lo] == code)
                return int(lo);
            return -1;
        }
        const size_t mid = (lo + hi) / 2;
        if (sources[mid] < code)
            lo = mid;
        else if (sources[mid] > code)
            hi = mid;
        else
            return int(mid);
    }
}
