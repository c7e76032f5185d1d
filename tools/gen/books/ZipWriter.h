// A small ZIP writer for the sample EPUB and test archives: stored and
// deflated members, members with data descriptors, wrong CRCs and sizes,
// unknown methods, and the central directory, so that other tools can list
// what it writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZipTestMember {
    std::string name;                // as stored, UTF-8 or any bytes
    std::vector<unsigned char> data; // the member's uncompressed bytes
    int method = 0;                  // 0 stored, 8 deflated; another value stores the bytes as they are
    bool descriptor = false;         // sizes and CRC after the data (flag bit 3), zeros in the header
    bool descriptorSignature = true; // false: the descriptor without its leading signature
    bool utf8Name = false;           // flag bit 11: the name is declared UTF-8
    bool wrongCrc = false;
    std::optional<uint32_t> headerCompressedSize;   // replaces the true value in the local header
    std::optional<uint32_t> headerUncompressedSize; // the same
    std::optional<uint32_t> descriptorCompressedSize;
    std::vector<unsigned char> extra; // the local header's extra field
    // The central directory's external attributes: the Unix mode in the
    // high 16 bits (040755 a folder, 0120777 a link whose data is its
    // target); a plain file (0100644) when not given.
    std::optional<uint32_t> externalAttributes;
};

class CZipWriter {
public:
    void Add(const ZipTestMember& member);
    void AddStored(const std::string& name, const std::string& text);
    void AddDeflated(const std::string& name, const std::vector<unsigned char>& data, bool descriptor = false);
    // Raw bytes appended between members.
    void AddRaw(const std::vector<unsigned char>& bytes);
    // The archive; with the central directory and its end record unless
    // told otherwise.
    std::vector<unsigned char> Finish(bool centralDirectory = true) const;

private:
    struct Entry {
        std::string name;
        uint16_t flags;
        uint16_t method;
        uint32_t crc;
        uint32_t compressedSize;
        uint32_t uncompressedSize;
        uint32_t offset;
        uint32_t externalAttributes;
    };
    std::vector<unsigned char> m_bytes;
    std::vector<Entry> m_entries;
};

// Raw deflate (no zlib header) of the bytes; empty when zlib fails.
std::vector<unsigned char> RawDeflate(const std::vector<unsigned char>& data);
// Writes the bytes to a file: false when it cannot (the tests' WriteFileBytes
// fails the current test then).
[[nodiscard]] bool SaveFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
