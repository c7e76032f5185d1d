// A whole file read into memory, for loaders that parse a resource file in
// one pass. The owner releases the data with Free (the destructor does too).
#pragma once

#include <cstddef>
#include <cstdint>

class CDPKMemFile {
public:
    CDPKMemFile() = default;
    CDPKMemFile(const CDPKMemFile&) = delete;
    CDPKMemFile& operator=(const CDPKMemFile&) = delete;
    virtual ~CDPKMemFile();

    // Reads the regular file at path whole; mode must be 1 (anything else
    // gives null without touching the file system). Returns the data, which
    // stays owned by this object; null when the file cannot be read. An empty
    // file gives a non-null buffer of size 0.
    uint8_t* Load(const char* path, int mode);
    size_t GetSize() const { return m_size; }
    uint8_t* GetData() const { return m_data; }
    void Free();

private:
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
};
