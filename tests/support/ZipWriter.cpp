/*
 * Builds ZIP archives in memory byte by byte, so a test can choose header fields that disagree
 * with the data. Each added member appends its local header and payload to one growing buffer and
 * leaves an entry with its offset. Finishing copies that buffer and writes the central directory
 * from the entries, so it lists just the members added by then. Sizes and offsets are plain 32-bit
 * fields, with no ZIP64 records.
 */
#include "ZipWriter.h" // the support library does not see its own include path

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>

namespace {

void Put16(std::vector<unsigned char>& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutBytes(std::vector<unsigned char>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const unsigned char*>(data);
    out.insert(out.end(), p, p + n);
}

} // namespace

// Window bits of -15 give bare deflate data without the zlib header and trailer, which is the form
// ZIP method 8 stores. A single Z_FINISH call is enough because deflateBound sizes the buffer for
// the worst case.
std::vector<unsigned char> RawDeflate(const std::vector<unsigned char>& data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::vector<unsigned char> out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<unsigned char*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void CZipWriter::Add(const ZipTestMember& member)
{
    // Just method 8 compresses; another method number goes into the headers while the data is
    // written unchanged.
    const std::vector<unsigned char> payload = member.method == 8 ? RawDeflate(member.data) : member.data;
    // ZIP takes the CRC over the uncompressed data. A damaged one is carried into the directory
    // entry too, so both records agree on the wrong value.
    uint32_t crc = static_cast<uint32_t>(crc32(0, member.data.data(), static_cast<uInt>(member.data.size())));
    if (member.wrongCrc)
        crc ^= 0xDEADBEEF;
    // Bit 3 announces a data descriptor after the payload and bit 11 a UTF-8 name; both together
    // give 0x808.
    const uint16_t flags = (member.descriptor ? 8 : 0) | (member.utf8Name ? 0x800 : 0);
    const auto compressed = static_cast<uint32_t>(payload.size());
    const auto uncompressed = static_cast<uint32_t>(member.data.size());
    // Must come before the header is written, since the buffer size is the member's offset only
    // now. The entry keeps the real sizes, so the header overrides below never reach the central
    // directory.
    m_entries.push_back({member.name, flags, static_cast<uint16_t>(member.method), crc, compressed, uncompressed,
                         static_cast<uint32_t>(m_bytes.size())});

    Put32(m_bytes, 0x04034B50);
    Put16(m_bytes, 20);
    Put16(m_bytes, flags);
    Put16(m_bytes, static_cast<uint16_t>(member.method));
    Put16(m_bytes, 0);       // time
    Put16(m_bytes, 0x5821);  // date
    // With a descriptor the CRC and sizes are zero here and follow the payload; an explicit size
    // override still wins.
    Put32(m_bytes, member.descriptor ? 0 : crc);
    Put32(m_bytes, member.headerCompressedSize.value_or(member.descriptor ? 0 : compressed));
    Put32(m_bytes, member.headerUncompressedSize.value_or(member.descriptor ? 0 : uncompressed));
    Put16(m_bytes, static_cast<uint32_t>(member.name.size()));
    Put16(m_bytes, static_cast<uint32_t>(member.extra.size()));
    PutBytes(m_bytes, member.name.data(), member.name.size());
    PutBytes(m_bytes, member.extra.data(), member.extra.size());
    PutBytes(m_bytes, payload.data(), payload.size());
    // The signature is optional in the format, so a reader has to cope with both 12 and 16 byte
    // descriptors.
    if (member.descriptor) {
        if (member.descriptorSignature)
            Put32(m_bytes, 0x08074B50);
        Put32(m_bytes, crc);
        Put32(m_bytes, member.descriptorCompressedSize.value_or(compressed));
        Put32(m_bytes, uncompressed);
    }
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

// These bytes get no entry, so the directory does not list them, but they do move the offsets of
// members added later.
void CZipWriter::AddRaw(const std::vector<unsigned char>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

std::vector<unsigned char> CZipWriter::Finish(bool centralDirectory) const
{
    std::vector<unsigned char> out = m_bytes;
    if (!centralDirectory)
        return out;
    const auto directoryOffset = static_cast<uint32_t>(out.size());
    for (const Entry& e : m_entries) {
        Put32(out, 0x02014B50);
        Put16(out, 0x031E);  // made by: Unix, 3.0
        Put16(out, 20);
        Put16(out, e.flags);
        Put16(out, e.method);
        Put16(out, 0);
        Put16(out, 0x5821);
        Put32(out, e.crc);
        Put32(out, e.compressedSize);
        Put32(out, e.uncompressedSize);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);  // extra
        Put16(out, 0);  // comment
        Put16(out, 0);  // disk
        Put16(out, 0);  // internal attributes
        // The high 16 bits hold the Unix mode, here a regular file with rw-r--r--.
        Put32(out, 0100644u << 16);
        Put32(out, e.offset);
        PutBytes(out, e.name.data(), e.name.size());
    }
    // Measured before the end record is appended, so it covers the directory entries alone.
    const auto directorySize = static_cast<uint32_t>(out.size()) - directoryOffset;
    Put32(out, 0x06054B50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<uint32_t>(m_entries.size()));
    Put16(out, static_cast<uint32_t>(m_entries.size()));
    Put32(out, directorySize);
    Put32(out, directoryOffset);
    Put16(out, 0);
    return out;
}

void WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from the function, so the null handle reaches neither fwrite nor
    // fclose.
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}
