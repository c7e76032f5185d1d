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

// A layout resource file made from fuzz bytes: the byte-order mark, then the
// bytes as they are, or with latin1 each byte as the character of that
// value in UTF-8 (so that mutated bytes still make text the reader takes).
std::vector<uint8_t> LayoutResourceBytes(const uint8_t* data, size_t size, bool latin1);

// A folder below the scratch folder that the layout engine takes as its
// resource root, made once per process; holds "Resource/Hyphen/" and
// "Resource/GuessLanguage/". Without trailing '/'.
const std::string& LayoutResourceRoot();
