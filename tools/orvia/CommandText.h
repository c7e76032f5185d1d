// Text forms every engine's commands share: command-line words to wide text,
// wide text to UTF-8 for the output, and the "Name: value" lines of info.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// A word of the command line (the locale's encoding) as wide text.
std::wstring WidenArgument(const std::string& text);
// Wide text as UTF-8; empty when it cannot be converted.
std::string ToUTF8(std::wstring_view text);
// One line of info: the name and its colon padded as pdfinfo pads them.
void PrintInfoLine(std::FILE* out, const char* name, const std::string& value);
// A number of info as pdfinfo prints it ("%g").
std::string InfoNumber(double value);
