// Reading the layout engine's resource files: UTF-8 text whose first three
// bytes (the byte-order mark) are skipped, split into lines at CR and LF.
#pragma once

#include <string>
#include <vector>

// The resource root followed by the relative path ("Resource/Hyphen/en.pattern");
// empty when the engine has no resource root.
std::wstring LayoutResourcePath(const wchar_t* relativePath);

// Reads a whole file given by its wide path and converts it from UTF-8. False
// for a missing or unreadable file, one of fewer than 4 bytes or text that is
// not UTF-8.
bool ReadLayoutResourceText(const std::wstring& path, std::wstring& text);

// Splits at CR and LF; runs of line ends are skipped, so no line is empty.
// Nothing else is trimmed.
std::vector<std::wstring> SplitResourceLines(const std::wstring& text);
