// The 16-bit code tables of the resource folder ("Resource/CodeConvert/"),
// read alike by every engine: 12-byte records, no header, sorted by source
// code:
//   offset 0  four hex digits  source code
//   offset 4  one byte         separator
//   offset 5  four hex digits  target code
//   offset 9  three bytes      rest of the line
// A remainder shorter than a record is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kCodeTableRecordBytes = 12;

// Parses the records into the two arrays (emptied first; null data gives
// empty arrays).
void ReadCodeTableRecords(const uint8_t* data, size_t size, std::vector<uint32_t>& sources,
                          std::vector<uint32_t>& targets);

// The index of code among the ascending sources, -1 when it is not there.
int FindCodeTableSource(const std::vector<uint32_t>& sources, uint32_t code);
