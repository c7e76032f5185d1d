// Files for the targets whose parsers read from paths: one scratch folder per
// process, removed with its contents when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The folder, created on first use; without a trailing '/'.
const std::string& FuzzScratchFolder();
// A path inside it; names are ASCII.
std::string FuzzScratchPath(const std::string& name);
std::wstring WidePath(const std::string& path);

// Replaces the file's content; false when it cannot be written.
bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);
// The whole file; empty when it is missing.
std::vector<uint8_t> ReadFuzzFile(const std::string& path);
