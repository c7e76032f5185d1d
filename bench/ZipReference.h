// libarchive as the reference reader of ZIP archives in the benchmarks.
#pragma once

#include <cstdint>
#include <string>

// Opens the archive and reads every member's data in 64 KiB pieces; the
// bytes read, -1 when the archive does not open, -2 when a member's data
// cannot be read.
int64_t ReadZipWithLibarchive(const std::string& path);
