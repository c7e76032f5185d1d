// libarchive as the reference reader of ZIP archives in the benchmarks.
#pragma once

#include <cstdint>
#include <string>

// Opens the archive and reads every member's data in 64 KiB pieces; the
// bytes read, or -1 when the archive does not open.
int64_t ReadZipWithLibarchive(const std::string& path);
