/*
 * Builds a ZIP archive in memory. Each member added appends its local header, name, extra field
 * and payload to one byte buffer and leaves an entry with its offset; finishing copies the buffer
 * and writes the central directory from those entries. The size overrides touch only the local
 * header and the descriptor, so the directory keeps the real sizes, while a wrong CRC goes into
 * both.
 */
#include "tools/gen/books/ZipWriter.h"

#include <zlib.h>

#include <cstdio>

#include "tools/gen/books/ByteBuilder.h"

std::vector<unsigned char> RawDeflate(const std::vector<unsigned char>& data)
{
    z_stream z{};
    // Negative window bits ask zlib for a bare deflate stream, which is what ZIP method 8 holds;
    // 15 would add a zlib header and trailer.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound covers the worst case for a single pass, so one Z_FINISH call can reach
    // Z_STREAM_END. Any other result gives an empty vector.
    std::vector<unsigned char> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const bool whole = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(whole ? z.total_out : 0);
    deflateEnd(&z);
    return out;
}

void CZipWriter::Add(const ZipTestMember& member)
{
    const std::vector<unsigned char> payload = member.method == 8 ? RawDeflate(member.data) : member.data;
    // ZIP defines the CRC over the uncompressed bytes, whatever the method.
    uint32_t crc = static_cast<uint32_t>(crc32(0, member.data.data(), static_cast<uInt>(member.data.size())));
    if (member.wrongCrc)
        crc ^= 0xDEADBEEF;
    // A member with a descriptor and a UTF-8 name gets 8 | 0x800 = 0x808.
    const uint16_t flags = (member.descriptor ? 8 : 0) | (member.utf8Name ? 0x800 : 0);
    const auto compressed = static_cast<uint32_t>(payload.size());
    const auto uncompressed = static_cast<uint32_t>(member.data.size());
    // The offset is read before the header is appended, so it is where this member starts. A first
    // member "a" with 5 stored bytes takes 30 + 1 + 5 = 36 bytes, and the next one gets offset 36.
    m_entries.push_back({member.name, flags, static_cast<uint16_t>(member.method), crc, compressed, uncompressed,
                         static_cast<uint32_t>(m_bytes.size()), member.externalAttributes.value_or(0100644u << 16)});

    ByteBuilder b;
    b.U32(0x04034B50).U16(20).U16(flags).U16(static_cast<uint32_t>(member.method));
    b.U16(0).U16(0x5821); // time, date
    b.U32(member.descriptor ? 0 : crc);
    b.U32(member.headerCompressedSize.value_or(member.descriptor ? 0 : compressed));
    b.U32(member.headerUncompressedSize.value_or(member.descriptor ? 0 : uncompressed));
    b.U16(static_cast<uint32_t>(member.name.size())).U16(static_cast<uint32_t>(member.extra.size()));
    b.Text(member.name).Raw(member.extra).Raw(payload);
    if (member.descriptor) {
        if (member.descriptorSignature)
            b.U32(0x08074B50);
        b.U32(crc).U32(member.descriptorCompressedSize.value_or(compressed)).U32(uncompressed);
    }
    AddRaw(b.Bytes());
}

void CZipWriter::AddStored(const std::string& name, const std::string& text)
{
    ZipTestMember m;
    m.name = name;
    m.data.assign(text.begin(), text.end());
    Add(m);
}

void CZipWriter::AddDeflated(const std::string& name, const std::vector<unsigned char>& data, bool descriptor)
{
    ZipTestMember m;
    m.name = name;
    m.data = data;
    m.method = 8;
    m.descriptor = descriptor;
    Add(m);
}

void CZipWriter::AddRaw(const std::vector<unsigned char>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

// Works on a copy and changes no member, so more can be added and the archive finished again.
std::vector<unsigned char> CZipWriter::Finish(bool centralDirectory) const
{
    ByteBuilder out;
    out.Raw(m_bytes);
    if (!centralDirectory)
        return out.Bytes();
    const auto directoryOffset = static_cast<uint32_t>(out.Size());
    for (const Entry& e : m_entries) {
        out.U32(0x02014B50).U16(0x031E).U16(20); // made by Unix 3.0, needs 2.0
        out.U16(e.flags).U16(e.method).U16(0).U16(0x5821);
        out.U32(e.crc).U32(e.compressedSize).U32(e.uncompressedSize);
        out.U16(static_cast<uint32_t>(e.name.size())).U16(0).U16(0); // extra, comment
        out.U16(0).U16(0).U32(e.externalAttributes);                 // disk, internal and external attributes
        out.U32(e.offset).Text(e.name);
    }
    // Taken before the end record is written, which must not count towards the directory's size.
    const auto directorySize = static_cast<uint32_t>(out.Size()) - directoryOffset;
    out.U32(0x06054B50).U16(0).U16(0);
    out.U16(static_cast<uint32_t>(m_entries.size())).U16(static_cast<uint32_t>(m_entries.size()));
    out.U32(directorySize).U32(directoryOffset).U16(0);
    return out.Bytes();
}

bool SaveFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // An empty vector may have a null data(), so fwrite is skipped; the empty file is still made.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed after a short write too, and because buffered
    // bytes may fail only then.
    return std::fclose(f) == 0 && written;
}
