/*
 * Assembles binary XML files in memory from a spec. Containers are compressed into a data section
 * while a directory of their sizes is built beside it; then the header, a zeroed section table and
 * the sections are written, and the table is patched once each offset is known. Overrides in the
 * spec replace single pieces, so the rest of the file stays consistent around a damaged one.
 */
#include "support/velm/SxcFileBuilder.h"

#include <zlib.h>

#include <cstring>

#include "tools/gen/books/ByteBuilder.h"

SxcBytes SxcDeflate(const SxcBytes& bytes)
{
    // compressBound gives the worst case; compress2 then lowers size to the bytes really written,
    // and the resize cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    SxcBytes out(size);
    compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    out.resize(size);
    return out;
}

SxcBytes SxcText(const std::string& utf8)
{
    SxcBytes b(utf8.begin(), utf8.end());
    b.push_back(0);
    return b;
}

SxcBytes SxcInt(int32_t value)
{
    ByteBuilder b;
    b.I32(value);
    return b.Bytes();
}

SxcBytes SxcDouble(double value)
{
    uint64_t raw;
    std::memcpy(&raw, &value, 8);
    ByteBuilder b;
    // The low half goes first: 1.0 is stored as the words 0 and 0x3FF00000.
    b.U32(static_cast<uint32_t>(raw)).U32(static_cast<uint32_t>(raw >> 32));
    return b.Bytes();
}

SxcBytes SxcBool(bool value) { return SxcBytes{static_cast<uint8_t>(value ? 1 : 0)}; }

SxcBytes SxcJoin(std::initializer_list<SxcBytes> parts)
{
    SxcBytes out;
    for (const SxcBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

SxcBytes BuildSxcFile(const SxcFileSpec& spec)
{
    const bool hasValues = spec.values && (!spec.singles.empty() || !spec.groups.empty());
    const bool hasStructure = spec.structure.has_value() || spec.compressedStructure.has_value();
    SxcBytes structure;
    if (hasStructure)
        structure = spec.compressedStructure ? *spec.compressedStructure : SxcDeflate(*spec.structure);

    SxcBytes data;
    ByteBuilder directory;
    // Sizes are listed without offsets, so directory entries must keep the order in which the data
    // is appended: singles first, then groups.
    directory.I32(static_cast<int32_t>(spec.singles.size())).I32(static_cast<int32_t>(spec.groups.size()));
    for (const SxcContainer& c : spec.singles) {
        const SxcBytes z = SxcDeflate(c.raw);
        data.insert(data.end(), z.begin(), z.end());
        directory.I32(c.declIndex).I32(static_cast<int32_t>(z.size()));
    }
    for (const auto& group : spec.groups) {
        SxcBytes joined;
        for (const SxcContainer& c : group)
            joined.insert(joined.end(), c.raw.begin(), c.raw.end());
        // A group is compressed as one stream, so the compressed size is recorded once and each
        // member needs its uncompressed size to be cut out again. A declaredSize changes only that
        // record, not the bytes.
        const SxcBytes z = SxcDeflate(joined);
        data.insert(data.end(), z.begin(), z.end());
        directory.I32(static_cast<int32_t>(group.size())).I32(static_cast<int32_t>(z.size()));
        for (const SxcContainer& c : group)
            directory.I32(c.declIndex).I32(c.declaredSize ? *c.declaredSize : static_cast<int32_t>(c.raw.size()));
    }
    SxcBytes dirBytes = spec.directory ? *spec.directory : directory.Bytes();
    SxcBytes dirSection{0x00, static_cast<uint8_t>(spec.compressDirectory ? 1 : 0)};
    const SxcBytes stored = spec.compressDirectory ? SxcDeflate(dirBytes) : dirBytes;
    dirSection.insert(dirSection.end(), stored.begin(), stored.end());

    ByteBuilder b;
    b.Text(spec.magic).I32(spec.version).Raw(spec.id.data(), spec.id.size()).U8(0);
    b.U8(spec.reservedFlags | (hasStructure ? 2 : 0) | (hasValues ? 1 : 0));
    if (spec.reservedFlags & 8)
        b.I32(0).I32(0);
    if (spec.reservedFlags & 4)
        b.I32(0).I32(0);
    const size_t table = b.Size();
    // Each section takes an offset and a length of four bytes. With structure and values there are
    // 6 entries, or 24 bytes: structure at 0, data at 8 and directory at 16 from the table start.
    const int entries = (hasStructure ? 2 : 0) + (hasValues ? 4 : 0);
    b.Zeros(4 * static_cast<size_t>(entries));
    size_t at = table;
    if (hasStructure) {
        b.Patch(at, static_cast<uint32_t>(b.Size()), 4);
        b.Patch(at + 4, static_cast<uint32_t>(structure.size()), 4);
        b.Raw(structure);
        at += 8;
    }
    if (hasValues) {
        b.Patch(at, static_cast<uint32_t>(b.Size()), 4);
        b.Patch(at + 4, static_cast<uint32_t>(data.size()), 4);
        b.Raw(data);
        b.Patch(at + 8, static_cast<uint32_t>(b.Size()), 4);
        // An overriding length changes only this entry; the whole directory section is still
        // written.
        b.Patch(at + 12,
                static_cast<uint32_t>(spec.directoryLength ? *spec.directoryLength
                                                           : static_cast<int32_t>(dirSection.size())),
                4);
        b.Raw(dirSection);
    }
    return b.Bytes();
}
