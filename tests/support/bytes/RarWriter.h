// A small writer of RAR 4 archives of stored (uncompressed) entries for the
// tests of the import of handed-in archives: files, folders and Unix links,
// names as raw bytes or declared Unicode (UTF-8), and a damaged CRC. `lsar`
// (unar) lists what it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RarTestEntry {
    std::string name;                // as stored: raw bytes, or UTF-8 with unicodeName
    std::vector<unsigned char> data; // stored as it is (a link's data is its target)
    bool unicodeName = false;        // the header's Unicode-name flag
    bool folder = false;
    bool link = false;               // a Unix symbolic link
    bool wrongCrc = false;
};

class CRarWriter {
public:
    void Add(const RarTestEntry& entry);
    void AddStored(const std::string& name, const std::string& text);
    // The archive with its end block.
    std::vector<unsigned char> Finish() const;

private:
    std::vector<unsigned char> m_bytes;
};
