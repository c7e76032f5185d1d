// The subset font file on disk.
#pragma once

#include <cstdint>
#include <vector>

class CSubsetFile {
public:
    // Creates (or truncates) the file and writes the bytes; 0 when all of
    // them were written, 1 when the file could not be opened or written.
    int Write(const wchar_t* path, const std::vector<uint8_t>& bytes);
};
