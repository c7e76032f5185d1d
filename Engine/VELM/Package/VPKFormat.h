// The byte layout of a VPK package: the header, the constants of sections,
// tables and blocks, and the few stream helpers with which the package reads
// and writes them. All integers are little-endian; W, the offset width, is
// 2, 4 or 8 bytes per package.
#pragma once

#include <cstdint>
#include <vector>

class IEosStream;

namespace VPKFormat {

constexpr int kVersion10 = 0x0100; // VELM content 1.0 and 1.1
constexpr int kVersion11 = 0x0101; // VELM content 1.2: digest flags, stored IVs

constexpr int kSignatureSize = 14;
constexpr int64_t kHeaderFixedSize = 22;  // the header is 22 + W bytes
constexpr int64_t kSectionFixedSize = 29; // a section header is 29 + 2W bytes
constexpr int64_t kEntryFixedSize = 17;   // an entry record is W + 17 bytes
constexpr int kIdentifierSize = 16;
constexpr int kDigestSize = 16;
constexpr int kMaxBlockCodes = 7; // codes of one block; the 0xFF ends them
constexpr uint8_t kCodesEnd = 0xFF;
constexpr uint8_t kGapFill = 0xFF;       // bytes between blocks
constexpr int64_t kFirstBlockOffset = 4; // after the "C.BS" marker

constexpr uint8_t kTableFlagNames = 1;   // name table stored coded
constexpr uint8_t kTableFlagEntries = 2; // entry table stored coded
constexpr uint8_t kTableFlagMask = 3;
constexpr uint8_t kEntryKindMask = 0x0F;
constexpr uint8_t kEntryDigestBit = 0x10;

// ECS codes of blocks and filter lists.
constexpr int kCodeSXC = 1;
constexpr int kCodeDeflate = 2;
constexpr int kCodeCipher = 128;
constexpr int kCodeEndOfList = 255;
inline bool IsStoredCode(int code) { return code == kCodeSXC || code == kCodeDeflate || code == kCodeCipher; }

extern const char kPackageSignature[4]; // "@VPK"
extern const char kSectionSignature[4]; // "C.En"
extern const char kDataSignature[4];    // "C.BS"
// The package's own binary XML schema part.
extern const wchar_t kSchemaPartName[]; // "/__ECSEnv/01/Schema.bsg"

// A coded table never inflates past this many times its stored size: zlib's
// own limit is about 1,032 to 1.
constexpr int64_t kMaxTableInflation = 1032;

// The size of one block: checksum, length, codes, 0xFF, data.
inline int64_t BlockSize(int width, int codeCount, int64_t dataLength) { return 2 + width + codeCount + dataLength; }

// Appends v as a little-endian integer of width bytes.
void AppendLE(std::vector<uint8_t>& out, uint64_t v, int width);

// Reads exactly count bytes at offset into buffer; false on anything less.
bool ReadAt(IEosStream* stream, int64_t offset, void* buffer, int64_t count);
// Writes the bytes at offset; false on a failure.
bool WriteAt(IEosStream* stream, int64_t offset, const void* data, int64_t count);
// Writes the bytes at the stream's end; *position (optional) receives where
// they begin. False on a failure.
bool AppendAt(IEosStream* stream, const void* data, int64_t count, int64_t* position);

} // namespace VPKFormat

// The package header.
class CVPKHeader {
public:
    // A new header: version 0x0101, no sections.
    CVPKHeader() = default;

    // Reads and checks the header at the start of the stream (5000-5003).
    int Read(IEosStream* stream);
    // Writes the whole header at offset 0 (5004, 5005).
    int Write(IEosStream* stream) const;
    // Writes the first-section offset, then the section count, each in its
    // place: a reader that sees the new offset with the old count still
    // finds a consistent chain (5005).
    int WriteLink(IEosStream* stream, uint32_t count, int64_t first) const;
    int WriteFirstSection(IEosStream* stream, int64_t first) const;
    int WriteCount(IEosStream* stream, uint32_t count) const;
    int64_t Size() const { return VPKFormat::kHeaderFixedSize + offsetWidth; }

    uint8_t reserved = 0;
    int version = VPKFormat::kVersion11;
    int offsetWidth = 4;    // 2, 4 or 8
    int rawOffsetWidth = 4; // the width byte as stored (0 reads as 4)
    uint32_t sectionCount = 0;
    int64_t firstSection = 0;
};
