// The 16-bit code tables of the resource folder ("Resource/CodeConvert/"),
// read alike by every engine: 12-byte records, no header, sorted by source
// code:
//   offset 0  four hex digits  source code
//   offset 4  one byte         separator
//   offset 5  four hex digits  target code
//   offset 9  three bytes      rest of the line
// A remainder shorter than a record is ignored.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr size_t kCodeTableRecordBytes = 12;
// The EU font encodings' table, EU codes to GBK codes, below a resource root.
constexpr const char kEUtoGBKTableFile[] = "Resource/CodeConvert/EUtoGBK.dat";

// Parses the records into the two arrays (emptied first; null data gives
// empty arrays).
void ReadCodeTableRecords(const uint8_t* data, size_t size, std::vector<uint32_t>& sources,
                          std::vector<uint32_t>& targets);

// The index of code among the ascending sources, -1 when it is not there.
int FindCodeTableSource(const std::vector<uint32_t>& sources, uint32_t code);

// One table file, read whole and parsed on its first use, once for the
// object's life: a missing or unreadable file (or one far larger than any
// table of 16-bit codes) stays an empty table, and no second attempt is
// made. Pages are drawn on several threads, so the reading is guarded.
class CCodeTableFile {
public:
    CCodeTableFile() = default;
    CCodeTableFile(const CCodeTableFile&) = delete;
    CCodeTableFile& operator=(const CCodeTableFile&) = delete;

    // Reads the file at the path (narrow, as the file system takes it) on
    // the first call; later calls find the table as the first left it.
    void Load(const std::string& path);
    bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }
    // Valid once loaded.
    const std::vector<uint32_t>& Sources() const { return m_sources; }
    const std::vector<uint32_t>& Targets() const { return m_targets; }
    // The target of a source code; 0 when the code is not in the table.
    uint32_t Lookup(uint32_t code) const;

private:
    std::once_flag m_once;
    std::atomic<bool> m_loaded{false};
    std::vector<uint32_t> m_sources;
    std::vector<uint32_t> m_targets;
};
