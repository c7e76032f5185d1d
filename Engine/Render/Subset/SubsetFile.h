// The subset font file on disk.
#pragma once

#include <cstdint>
#include <vector>

class CSubsetFile {
public:
    // Creates (or truncates) the file and writes the bytes; 0 when the file
    // could be opened, 1 when it could not.
    int Write(const wchar_t* path, const std::vector<uint8_t>& bytes);
};
