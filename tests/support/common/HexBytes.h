// Byte strings written as hexadecimal text in test tables.
#pragma once

#include <string>
#include <vector>

// "00ff 10" -> {0x00, 0xFF, 0x10}; spaces are skipped.
std::vector<unsigned char> HexBytes(const std::string& text);
// Upper-case hexadecimal of the bytes, no separators.
std::string ToHex(const unsigned char* data, size_t length);
inline std::string ToHex(const std::vector<unsigned char>& bytes) { return ToHex(bytes.data(), bytes.size()); }
