/*
 * Builds package files in memory from a description and reads such bytes back into a plain
 * structure. BuildVpk first has BuildPiece make each section with offsets relative to its own data
 * area, then places the sections, and only then writes headers, since these hold the final
 * positions. Optional fields of the description replace single stored values while the layout
 * keeps its computed positions, which is how malformed packages are made; a block offset given for
 * an entry also moves its block. VpkFixDigest renews a section's digest after its stored tables
 * were edited in place. ParseVpk follows the chain of sections and stops at the first thing that
 * does not fit.
 */
#include "support/velm/VpkBuilder.h"

#include <cstring>
#include <map>

#include "support/bytes/StreamFixtures.h"
#include "support/common/DigestOf.h"

namespace {

// Low byte first. Bytes above the width are dropped: 0x12345 in width 2 becomes 45 23. The width
// may be 8 at most, as a wider shift of a 64-bit value is undefined.
void PutVpkLE(VpkBytes& out, uint64_t v, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One section, built relative to its own pieces before it is placed.
struct Piece {
    VpkBytes names;             // stored
    VpkBytes entries;           // stored
    VpkBytes area;              // "C.BS" and blocks
    std::vector<size_t> blocks; // within area (0: none)
    std::vector<size_t> data;
};

// Turns one section's description into its stored name table, entry table and data area. For an
// entry with data "ab", no codes, an end mark and W = 4, the block is 03 02 00 00 00 FF 61 62; as
// the first block it lies at 4, behind the area's mark, and its data at 10.
Piece BuildPiece(const VpkTestSection& section, int W, bool digestAllowed)
{
    Piece piece;
    piece.area = {'C', '.', 'B', 'S'};
    std::vector<uint64_t> offsets;
    for (const VpkTestEntry& e : section.entries) {
        const bool hasBlock = e.kind >= 1 && e.kind <= 3 && !e.noBlock;
        if (!hasBlock) {
            // The three lists stay parallel to the entries, so an entry without a block still adds
            // its zeros.
            offsets.push_back(e.blockOffset.value_or(0));
            piece.blocks.push_back(0);
            piece.data.push_back(0);
            continue;
        }
        // A requested offset past the end of the area is reached by filling with 0xFF; one inside
        // the area makes the block overwrite what is already there.
        if (e.blockOffset && *e.blockOffset > piece.area.size())
            piece.area.resize(static_cast<size_t>(*e.blockOffset), 0xFF);
        const size_t at = e.blockOffset ? static_cast<size_t>(*e.blockOffset) : piece.area.size();
        VpkBytes block;
        uint8_t sum = 0;
        for (uint8_t b : e.data)
            sum ^= b;
        block.push_back(e.checksum.value_or(sum));
        PutVpkLE(block, e.storedLength.value_or(e.data.size()), W);
        // The codes are only listed in the head. The data is stored as given, so a caller who
        // names a filter has to supply data already coded for it.
        block.insert(block.end(), e.codes.begin(), e.codes.end());
        if (e.endCodes)
            block.push_back(0xFF);
        const size_t dataAt = at + block.size();
        block.insert(block.end(), e.data.begin(), e.data.end());
        // The area grows only when the block reaches past its end, so a block laid over earlier
        // ones leaves the bytes behind it alone.
        if (at + block.size() > piece.area.size())
            piece.area.resize(at + block.size(), 0xFF);
        std::memcpy(piece.area.data() + at, block.data(), block.size());
        offsets.push_back(e.blockOffset.value_or(at));
        piece.blocks.push_back(at);
        piece.data.push_back(dataAt);
        piece.area.insert(piece.area.end(), section.gap, 0xFF);
    }

    VpkBytes names;
    if (section.plainNames) {
        names = *section.plainNames;
    } else {
        PutVpkLE(names, section.entries.size(), 4);
        for (size_t i = 0; i < section.entries.size(); ++i) {
            const VpkBytes id = VpkIdentifier(static_cast<uint32_t>(i + 1));
            names.insert(names.end(), id.begin(), id.end());
            names.insert(names.end(), section.entries[i].name.begin(), section.entries[i].name.end());
            names.push_back(0);
        }
    }
    VpkBytes table;
    if (section.plainEntries) {
        table = *section.plainEntries;
    } else {
        // Entries of the same name share the identifier of the first: names a, b, a give
        // identifiers 1, 2, 1. The name table above still lists a third record, which no entry
        // refers to unless its identifier is set by hand.
        std::map<std::string, uint32_t> first;
        uint64_t digestStart = 0;
        for (size_t i = 0; i < section.entries.size(); ++i) {
            const VpkTestEntry& e = section.entries[i];
            const uint32_t record = first.emplace(e.name, static_cast<uint32_t>(i + 1)).first->second;
            const VpkBytes id = e.identifier.value_or(VpkIdentifier(record));
            uint8_t head = static_cast<uint8_t>(e.kind & 0x0F);
            if (e.digest) {
                head |= 0x10;
                // Zero means none found yet, so a digest entry whose offset is 0 leaves the place
                // to the next one. Other versions than 1.1 keep 0 in the end record.
                if (digestStart == 0 && digestAllowed)
                    digestStart = offsets[i];
            }
            const VpkBytes rec = VpkEntryRecord(W, head, offsets[i], id);
            table.insert(table.end(), rec.begin(), rec.end());
        }
        if (section.endRecord) {
            const VpkBytes end = VpkEntryRecord(W, 15, digestStart, VpkBytes(16, 0));
            table.insert(table.end(), end.begin(), end.end());
        }
    }
    // Coding comes last, so the sizes and the digest that BuildVpk works out are those of the
    // stored bytes.
    piece.names = section.codedNames ? ZlibDeflate(names, false, 9) : names;
    piece.entries = section.codedEntries ? ZlibDeflate(table, false, 9) : table;
    return piece;
}

} // namespace

VpkBytes VpkIdentifier(uint32_t record)
{
    VpkBytes id;
    PutVpkLE(id, record, 4);
    id.resize(16, 0);
    return id;
}

VpkBytes VpkNameTable(const std::vector<std::string>& names)
{
    VpkBytes out;
    PutVpkLE(out, names.size(), 4);
    for (size_t i = 0; i < names.size(); ++i) {
        const VpkBytes id = VpkIdentifier(static_cast<uint32_t>(i + 1));
        out.insert(out.end(), id.begin(), id.end());
        out.insert(out.end(), names[i].begin(), names[i].end());
        out.push_back(0);
    }
    return out;
}

VpkBytes VpkEntryRecord(int width, uint8_t kindByte, uint64_t blockOffset, const VpkBytes& identifier)
{
    VpkBytes out{kindByte};
    PutVpkLE(out, blockOffset, width);
    out.insert(out.end(), identifier.begin(), identifier.end());
    return out;
}

VpkTestEntry VpkPart(const std::string& name, const std::string& data, int kind)
{
    VpkTestEntry e;
    e.kind = kind;
    e.name = name;
    e.data.assign(data.begin(), data.end());
    return e;
}

VpkTestLayout BuildVpk(const VpkTestPackage& package)
{
    // A width of 0 means 4-byte offsets, but the header's width byte still gets the 0.
    const int W = package.width == 0 ? 4 : package.width;
    const bool digestAllowed = package.major * 256 + package.minor == 0x0101;
    // Mark 4, tail 10, version 2, count 4, reserved 1 and width 1 make 22, followed by the first
    // section's offset.
    const size_t headerSize = 22 + static_cast<size_t>(W);
    // Mark 4, length 4, flags 1, digest 16 and name table size 4 make 29, plus the base and next
    // offsets of W bytes each; 37 for W = 4.
    const size_t sectionHeader = 29 + 2 * static_cast<size_t>(W);

    std::vector<Piece> pieces;
    for (const VpkTestSection& s : package.sections)
        pieces.push_back(BuildPiece(s, W, digestAllowed));

    // Place the sections one after another, each with its data area.
    VpkTestLayout layout;
    size_t position = headerSize;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        VpkTestLayout::Section s;
        const size_t tables = sectionHeader + p.names.size() + p.entries.size();
        // The area may lie before or after its tables. The section's offset is that of its header
        // in both cases, and the space taken is the same.
        if (package.sections[i].dataFirst) {
            s.base = position;
            s.offset = position + p.area.size();
        } else {
            s.offset = position;
            s.base = position + tables;
        }
        s.namesStart = s.offset + sectionHeader;
        s.entriesStart = s.namesStart + p.names.size();
        s.end = s.entriesStart + p.entries.size();
        // Zero still means no block here; other positions become offsets in the whole file.
        for (size_t b : p.blocks)
            s.blocks.push_back(b == 0 ? 0 : s.base + b);
        for (size_t d : p.data)
            s.data.push_back(d == 0 ? 0 : s.base + d);
        layout.sections.push_back(s);
        position += tables + p.area.size();
    }

    VpkBytes& out = layout.bytes;
    out = {'@', 'V', 'P', 'K'};
    VpkBytes tail = package.signatureTail;
    // Cut or padded to ten bytes, so the fields behind it keep their places.
    tail.resize(10, 0);
    out.insert(out.end(), tail.begin(), tail.end());
    out.push_back(static_cast<uint8_t>(package.major));
    out.push_back(static_cast<uint8_t>(package.minor));
    PutVpkLE(out, static_cast<uint32_t>(package.count.value_or(static_cast<int32_t>(pieces.size()))), 4);
    out.push_back(package.reserved);
    out.push_back(static_cast<uint8_t>(package.width));
    PutVpkLE(out, package.firstSection.value_or(pieces.empty() ? 0 : layout.sections[0].offset), W);
    // Makes room for all sections at once, as the loop below copies into place and does not
    // append.
    out.resize(position, 0);

    for (size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const VpkTestSection& asked = package.sections[i];
        const VpkTestLayout::Section& s = layout.sections[i];
        VpkBytes tables = p.names;
        tables.insert(tables.end(), p.entries.begin(), p.entries.end());
        VpkBytes header = {'C', '.', 'E', 'n'};
        // The length covers the section's header and tables but not its data area.
        PutVpkLE(header, asked.length.value_or(static_cast<uint32_t>(sectionHeader + tables.size())), 4);
        PutVpkLE(header, asked.base.value_or(s.base), W);
        const uint64_t next = i + 1 < pieces.size() ? layout.sections[i + 1].offset : 0;
        PutVpkLE(header, asked.next.value_or(next), W);
        // The two low bits tell which tables are coded. The mask keeps extraFlags from changing
        // them; only a full flags override can make them disagree with the tables.
        header.push_back(asked.flags.value_or(static_cast<uint8_t>(
            (asked.codedNames ? 1 : 0) | (asked.codedEntries ? 2 : 0) | (asked.extraFlags & 0xFC))));
        VpkBytes digest = DigestOf("MD5", tables);
        // A change by a nonzero XOR always makes the digest differ from that of the tables.
        if (asked.badDigest)
            digest[0] ^= 0x5A;
        header.insert(header.end(), digest.begin(), digest.end());
        PutVpkLE(header, asked.nameTableSize.value_or(static_cast<uint32_t>(p.names.size())), 4);
        std::memcpy(out.data() + s.offset, header.data(), header.size());
        std::memcpy(out.data() + s.namesStart, tables.data(), tables.size());
        std::memcpy(out.data() + s.base, p.area.data(), p.area.size());
    }
    out.insert(out.end(), package.trailer.begin(), package.trailer.end());
    return layout;
}

// For tables changed without changing their size, since the range comes from the layout and not
// from the length stored in the bytes. The width must be the one the package was built with: the
// digest lies 9 + 2 * W bytes into the section, at 17 for W = 4.
void VpkFixDigest(VpkTestLayout& layout, size_t section, int width)
{
    const VpkTestLayout::Section& s = layout.sections[section];
    const VpkBytes tables(layout.bytes.begin() + static_cast<std::ptrdiff_t>(s.namesStart),
                          layout.bytes.begin() + static_cast<std::ptrdiff_t>(s.end));
    const VpkBytes digest = DigestOf("MD5", tables);
    const int W = width == 0 ? 4 : width;
    std::memcpy(layout.bytes.data() + s.offset + 9 + 2 * static_cast<size_t>(W), digest.data(), 16);
}

namespace {

// Starts at the highest byte, so 34 12 reads as 0x1234. The caller has to make sure that the bytes
// are there.
uint64_t GetLE(const VpkBytes& b, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = width; i-- > 0;)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

} // namespace

// On failure the result keeps what was read so far, with the problem named and ok not set.
// Checksums and digest flags are reported as they stand, without comparing them with the data.
VpkParsed ParseVpk(const VpkBytes& bytes)
{
    VpkParsed out;
    auto fail = [&](const std::string& why) {
        out.problem = why;
        return out;
    };
    if (bytes.size() < 22 || std::memcmp(bytes.data(), "@VPK", 4) != 0)
        return fail("header");
    out.version = bytes[14] * 256 + bytes[15];
    out.count = static_cast<int32_t>(GetLE(bytes, 16, 4));
    out.widthByte = bytes[21];
    const int W = out.widthByte == 0 ? 4 : out.widthByte;
    if (bytes.size() < 22 + static_cast<size_t>(W))
        return fail("header");
    out.firstSection = GetLE(bytes, 22, W);
    uint64_t at = out.firstSection;
    // The count decides how many sections are read, not the end of the chain: a count of 3 over
    // two sections fails with "section 2", as the second one's next offset is 0.
    for (int32_t i = 0; i < out.count; ++i) {
        const size_t headerSize = 29 + 2 * static_cast<size_t>(W);
        if (at == 0 || at + headerSize > bytes.size() || std::memcmp(bytes.data() + at, "C.En", 4) != 0)
            return fail("section " + std::to_string(i));
        VpkParsedSection s;
        s.offset = at;
        s.length = static_cast<uint32_t>(GetLE(bytes, at + 4, 4));
        s.base = GetLE(bytes, at + 8, W);
        s.next = GetLE(bytes, at + 8 + W, W);
        s.flags = bytes[at + 8 + 2 * W];
        const uint32_t namesSize = static_cast<uint32_t>(GetLE(bytes, at + 25 + 2 * W, 4));
        const size_t namesStart = at + headerSize;
        const size_t end = at + s.length;
        if (end > bytes.size() || namesStart + namesSize > end)
            return fail("section bounds");
        VpkBytes names(bytes.begin() + static_cast<std::ptrdiff_t>(namesStart),
                       bytes.begin() + static_cast<std::ptrdiff_t>(namesStart + namesSize));
        VpkBytes table(bytes.begin() + static_cast<std::ptrdiff_t>(namesStart + namesSize),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end));
        // The input is a copy because the result goes into the same vector.
        if ((s.flags & 1) && !ZlibInflate(VpkBytes(names), false, &names))
            return fail("coded names");
        if ((s.flags & 2) && !ZlibInflate(VpkBytes(table), false, &table))
            return fail("coded entries");
        std::map<VpkBytes, std::string> byId;
        const uint32_t n = static_cast<uint32_t>(GetLE(names, 0, 4));
        size_t p = 4;
        for (uint32_t k = 0; k < n; ++k) {
            VpkBytes id(names.begin() + static_cast<std::ptrdiff_t>(p),
                        names.begin() + static_cast<std::ptrdiff_t>(p + 16));
            p += 16;
            std::string name;
            while (p < names.size() && names[p] != 0)
                name.push_back(static_cast<char>(names[p++]));
            ++p;
            // When an identifier occurs twice, the first name stays.
            byId.emplace(id, name);
        }
        // A rest shorter than a whole record is ignored, and so is everything behind an end
        // record.
        for (size_t q = 0; q + 17 + static_cast<size_t>(W) <= table.size(); q += 17 + static_cast<size_t>(W)) {
            const int kind = table[q] & 0x0F;
            if (kind == 15) {
                s.hasEndRecord = true;
                s.endRecordOffset = GetLE(table, q + 1, W);
                break;
            }
            VpkParsedEntry e;
            e.kind = kind;
            e.digest = (table[q] & 0x10) != 0;
            e.blockOffset = GetLE(table, q + 1, W);
            const VpkBytes id(table.begin() + static_cast<std::ptrdiff_t>(q + 1 + W),
                              table.begin() + static_cast<std::ptrdiff_t>(q + 17 + W));
            // An identifier missing from the name table gives an empty name, not a failure.
            e.name = byId[id];
            if (kind >= 1 && kind <= 3) {
                size_t b = static_cast<size_t>(s.base + e.blockOffset);
                if (b + 1 + static_cast<size_t>(W) > bytes.size())
                    return fail("block of " + e.name);
                e.checksum = bytes[b];
                const uint64_t length = GetLE(bytes, b + 1, W);
                b += 1 + static_cast<size_t>(W);
                // The head has no count of codes, so they run up to the first 0xFF.
                while (b < bytes.size() && bytes[b] != 0xFF)
                    e.codes.push_back(bytes[b++]);
                ++b;
                if (b + length > bytes.size())
                    return fail("data of " + e.name);
                e.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(b),
                              bytes.begin() + static_cast<std::ptrdiff_t>(b + length));
            }
            s.entries.push_back(e);
        }
        at = s.next;
        out.sections.push_back(s);
    }
    out.ok = true;
    return out;
}
