/*
 * Takes fonts apart into a map from tag to table bytes and writes them back with a fresh
 * directory. WithTables and Collection both read with ReadTables and write with WriteDirectory,
 * which needs to know in advance where the table data will start in the final file. NameTable and
 * CmapTable make table bytes that can be passed to WithTables as replacements.
 */
#include "support/SfntTables.h"

#include <algorithm>

#include "support/TinyFont.h"

namespace tinyfont {

namespace {

struct TableRecord {
    std::string tag;
    std::vector<uint8_t> data;
};

// Reads big-endian; the caller must make sure that four bytes exist at this position.
uint32_t ReadU32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

uint16_t ReadU16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>((b[at] << 8) | b[at + 1]);
}

// The version tag at the front is not checked, only that the directory and each table lie inside
// the data. On false the map may already hold the tables read before the bad record. A repeated
// tag keeps its last table.
bool ReadTables(const std::vector<uint8_t>& font, std::map<std::string, std::vector<uint8_t>>& tables)
{
    if (font.size() < 12) {
        return false;
    }
    const uint16_t count = ReadU16(font, 4);
    // Ten tables, for example, need 12 + 160 = 172 bytes before any table data.
    if (font.size() < 12 + size_t(count) * 16) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        const size_t rec = 12 + size_t(i) * 16;
        const std::string tag(font.begin() + static_cast<long>(rec), font.begin() + static_cast<long>(rec + 4));
        const uint32_t offset = ReadU32(font, rec + 8);
        const uint32_t length = ReadU32(font, rec + 12);
        // The sum is made in 64 bits so that a large offset plus length cannot wrap round and pass
        // the test.
        if (uint64_t(offset) + length > font.size()) {
            return false;
        }
        tables[tag].assign(font.begin() + offset, font.begin() + offset + length);
    }
    return true;
}

uint32_t CheckSum(const std::vector<uint8_t>& data)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        // Adds the data as big-endian 32-bit words, with a short last word counted as if padded
        // with zeros. Bytes 01 02 03 04 05 give 0x01020304 + 0x05000000 = 0x06020304.
        sum += static_cast<uint32_t>(data[i]) << (24 - 8 * (i % 4));
    }
    return sum;
}

// Writes the offset table and directory of one font whose tables start at
// dataStart; returns the table bytes to place there.
std::vector<uint8_t> WriteDirectory(CByteWriter& out, const std::map<std::string, std::vector<uint8_t>>& tables,
                                    uint32_t dataStart)
{
    const uint32_t numTables = static_cast<uint32_t>(tables.size());
    uint32_t entrySelector = 0;
    // Finds the largest power of two not above the table count. Ten tables give entrySelector 3,
    // searchRange 8 * 16 = 128 and a range shift of 160 - 128 = 32.
    while ((2u << entrySelector) <= numTables) {
        ++entrySelector;
    }
    const uint32_t searchRange = (1u << entrySelector) * 16;
    out.U32(0x00010000);
    out.U16(numTables);
    out.U16(searchRange);
    out.U16(entrySelector);
    out.U16(numTables * 16 - searchRange);
    CByteWriter data;
    for (const auto& t : tables) {
        out.Tag(t.first.c_str());
        out.U32(CheckSum(t.second));
        // The offset is taken before the table is appended. Padding after each table keeps the
        // next start a multiple of four from dataStart, while the recorded length stays unpadded.
        out.U32(dataStart + static_cast<uint32_t>(data.Size()));
        out.U32(static_cast<uint32_t>(t.second.size()));
        data.Bytes(t.second);
        data.PadTo4();
    }
    return data.Data();
}

} // namespace

std::vector<uint8_t> WithTables(const std::vector<uint8_t>& font,
                                const std::map<std::string, std::vector<uint8_t>>& replacements)
{
    std::map<std::string, std::vector<uint8_t>> tables;
    if (!ReadTables(font, tables)) {
        return {};
    }
    for (const auto& r : replacements) {
        tables[r.first] = r.second;
    }
    CByteWriter out;
    // The data start can be computed only after the replacements are merged, because each added
    // table makes the directory 16 bytes longer.
    const std::vector<uint8_t> data = WriteDirectory(out, tables, static_cast<uint32_t>(12 + tables.size() * 16));
    out.Bytes(data);
    return out.Data();
}

std::vector<uint8_t> NameTable(const std::string& family, const std::string& style)
{
    // Name records have to be sorted; platform, encoding and language are equal here, so ascending
    // name ids are enough.
    const std::vector<std::pair<int, std::string>> names = {
        {1, family}, {2, style}, {4, family + " " + style}, {6, family + "-" + style}};
    CByteWriter strings;
    CByteWriter w;
    w.U16(0);
    w.U16(static_cast<uint32_t>(names.size()));
    // Start of the string storage: 6 + 4 * 12 = 54.
    w.U16(static_cast<uint32_t>(6 + names.size() * 12));
    for (const auto& n : names) {
        w.U16(3);
        w.U16(1);
        w.U16(0x409);
        w.U16(static_cast<uint32_t>(n.first));
        // Lengths and offsets are in bytes, two for each char, and the offset counts from the
        // start of the string storage. Each char becomes one UTF-16 unit, so the text should be
        // ASCII or Latin-1.
        w.U16(static_cast<uint32_t>(n.second.size() * 2));
        w.U16(static_cast<uint32_t>(strings.Size()));
        for (char c : n.second) {
            strings.U16(static_cast<unsigned char>(c));
        }
    }
    w.Bytes(strings.Data());
    return w.Data();
}

std::vector<uint8_t> CmapTable(const std::vector<CmapSubtable>& subtables)
{
    CByteWriter w;
    w.U16(0);
    w.U16(static_cast<uint32_t>(subtables.size()));
    std::vector<std::vector<uint8_t>> bodies;
    for (const CmapSubtable& sub : subtables) {
        auto map = sub.map;
        // Format 4 readers search by end code, so the segments must be in ascending order.
        std::sort(map.begin(), map.end());
        // One segment per mapping, then the closing 0xFFFF segment.
        const uint32_t segments = static_cast<uint32_t>(map.size() + 1);
        CByteWriter b;
        b.U16(4);
        // Sixteen fixed bytes, padding word included, plus four 16-bit values per segment: two
        // mappings make three segments and 40 bytes.
        b.U16(16 + segments * 8);
        b.U16(0);
        b.U16(segments * 2);
        uint32_t entrySelector = 0;
        while ((2u << entrySelector) <= segments) {
            ++entrySelector;
        }
        const uint32_t searchRange = (1u << entrySelector) * 2;
        b.U16(searchRange);
        b.U16(entrySelector);
        b.U16(segments * 2 - searchRange);
        for (const auto& m : map) {
            b.U16(m.first);
        }
        b.U16(0xFFFF);
        b.U16(0);
        for (const auto& m : map) {
            b.U16(m.first);
        }
        b.U16(0xFFFF);
        for (const auto& m : map) {
            // The delta works modulo 65536: code 0x41 to glyph 3 stores 0xFFC2, and 0x41 + 0xFFC2
            // wraps to 3.
            b.U16(static_cast<uint16_t>(m.second - m.first));
        }
        // The closing segment maps 0xFFFF to glyph 0, since 0xFFFF + 1 wraps.
        b.U16(1);
        for (size_t i = 0; i < segments; ++i) {
            // A zero range offset means the glyph comes from the delta alone.
            b.U16(0);
        }
        bodies.push_back(b.Data());
    }
    // Offsets count from the start of the cmap table; with two subtables the first body is at 4 +
    // 16 = 20.
    uint32_t offset = static_cast<uint32_t>(4 + subtables.size() * 8);
    for (size_t i = 0; i < subtables.size(); ++i) {
        w.U16(static_cast<uint32_t>(subtables[i].platform));
        w.U16(static_cast<uint32_t>(subtables[i].encoding));
        w.U32(offset);
        offset += static_cast<uint32_t>(bodies[i].size());
    }
    for (const auto& b : bodies) {
        w.Bytes(b);
    }
    return w.Data();
}

std::vector<uint8_t> Collection(const std::vector<std::vector<uint8_t>>& fonts)
{
    std::vector<std::map<std::string, std::vector<uint8_t>>> parsed(fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        // One unreadable font makes the whole result empty.
        if (!ReadTables(fonts[i], parsed[i])) {
            return {};
        }
    }
    // Header, then every font's directory, then every font's tables.
    const uint32_t headerSize = static_cast<uint32_t>(12 + fonts.size() * 4);
    std::vector<uint32_t> directoryAt;
    uint32_t at = headerSize;
    for (const auto& tables : parsed) {
        // Two fonts of ten tables each have directories at 20 and 192, and the table data begins
        // at 364.
        directoryAt.push_back(at);
        at += static_cast<uint32_t>(12 + tables.size() * 16);
    }
    CByteWriter out;
    out.Tag("ttcf");
    out.U32(0x00010000);
    out.U32(static_cast<uint32_t>(fonts.size()));
    for (uint32_t d : directoryAt) {
        out.U32(d);
    }
    std::vector<uint8_t> allData;
    for (const auto& tables : parsed) {
        // Table offsets in a collection count from the start of the file, so each font's data
        // starts after all directories and the data of the fonts before it.
        const std::vector<uint8_t> data = WriteDirectory(out, tables, at + static_cast<uint32_t>(allData.size()));
        allData.insert(allData.end(), data.begin(), data.end());
    }
    out.Bytes(allData);
    return out.Data();
}

} // namespace tinyfont
