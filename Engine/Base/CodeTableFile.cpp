/*
 * Loads pairs of codes into two parallel arrays and finds a code in them by binary search. Load
 * passes the file's bytes through ReadCodeTableRecords once; Lookup then searches the sources and
 * takes the target at the same index. Lookup takes no lock, so a thread must have returned from
 * Load, or seen IsLoaded give true, before calling it.
 */
#include "Engine/Base/CodeTableFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kTargetOffset = 5;
// A table of all 65536 codes is 768 KiB; anything far larger is no table.
constexpr long kMaxTableBytes = 16L << 20;

std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        // An empty file, one above the limit or a failed seek skips the read and leaves no bytes,
        // which parse into an empty table.
        if (size > 0 && size <= kMaxTableBytes && std::fseek(file, 0, SEEK_SET) == 0) {
            bytes.resize(size_t(size));
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
                bytes.clear();
        }
    }
    std::fclose(file);
    return bytes;
}

uint32_t ReadHex4(const uint8_t* field)
{
    // The field has no terminator, so strtoul gets a copy that ends after four digits: "8140"
    // gives 0x8140.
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
    // On an empty table size() - 1 below would wrap round.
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
        // Here hi is at least lo + 2, so mid lies strictly between them and each step narrows the
        // range. In {10, 20, 30, 40}, searching 40 moves lo to 1, then 2, and the neighbour test
        // finds it at hi.
        const size_t mid = (lo + hi) / 2;
        if (sources[mid] < code)
            lo = mid;
        else if (sources[mid] > code)
            hi = mid;
        else
            return int(mid);
    }
}

void CCodeTableFile::Load(const std::string& path)
{
    std::call_once(m_once, [this, &path] {
        const std::vector<uint8_t> bytes = ReadWholeFile(path);
        ReadCodeTableRecords(bytes.empty() ? nullptr : bytes.data(), bytes.size(), m_sources, m_targets);
        m_loaded.store(true, std::memory_order_release);
    });
}

uint32_t CCodeTableFile::Lookup(uint32_t code) const
{
    const int index = FindCodeTableSource(m_sources, code);
    return index < 0 ? 0 : m_targets[size_t(index)];
}
