/*
 * Appends RAR 4 blocks to one buffer: the signature and main header ahead of the first entry, then
 * a file header and its data per entry. Finishing adds the end block to a copy, so the writer can
 * take more entries afterwards.
 */
#include "support/bytes/RarWriter.h"

#include <zlib.h>

#include "tools/gen/books/ByteBuilder.h"

namespace {

// A block's CRC: the low half of the CRC-32 of the header after the field.
uint16_t RarHeaderCrc(const std::vector<unsigned char>& header)
{
    return static_cast<uint16_t>(crc32(0, header.data(), static_cast<uInt>(header.size())) & 0xFFFF);
}

// The CRC covers the header without the data and goes in front of it, so the header passed in
// starts at its type byte, yet its size field must count the two CRC bytes.
void AppendRarBlock(std::vector<unsigned char>& out, const std::vector<unsigned char>& header,
                 const std::vector<unsigned char>& data = {})
{
    ByteBuilder block;
    block.U16(RarHeaderCrc(header)).Raw(header).Raw(data);
    const std::vector<unsigned char>& bytes = block.Bytes();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

} // namespace

void CRarWriter::Add(const RarTestEntry& entry)
{
    // An empty buffer means the archive has no start yet. The main header's 13 bytes are 2 of CRC
    // and 11 written here.
    if (m_bytes.empty()) {
        m_bytes = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
        ByteBuilder main;
        main.U8(0x73).U16(0).U16(13).U16(0).U32(0);
        AppendRarBlock(m_bytes, main.Bytes());
    }
    // Long block (data follows), Unicode name, and a folder's dictionary bits.
    uint16_t flags = 0x8000;
    if (entry.unicodeName)
        flags |= 0x0200;
    if (entry.folder)
        flags |= 0x00E0;
    const std::vector<unsigned char>& data = entry.data;
    uint32_t crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
    if (entry.wrongCrc)
        crc ^= 0xDEADBEEF;
    // Folder wins when both folder and link are set.
    const uint32_t mode = entry.folder ? 0040755u : entry.link ? 0120777u : 0100644u;
    ByteBuilder header;
    // The fixed fields take 32 bytes including the CRC, so the name "a.txt" gives 37.
    header.U8(0x74).U16(flags).U16(static_cast<uint32_t>(32 + entry.name.size()));
    header.U32(static_cast<uint32_t>(data.size())).U32(static_cast<uint32_t>(data.size()));
    header.U8(3); // Unix: the attributes are a mode
    header.U32(crc).U32(0x5A210000u); // CRC, DOS time
    header.U8(20).U8(0x30);           // version 2.0, stored
    header.U16(static_cast<uint32_t>(entry.name.size())).U32(mode).Text(entry.name);
    AppendRarBlock(m_bytes, header.Bytes(), data);
}

void CRarWriter::AddStored(const std::string& name, const std::string& text)
{
    RarTestEntry entry;
    entry.name = name;
    entry.data.assign(text.begin(), text.end());
    Add(entry);
}

std::vector<unsigned char> CRarWriter::Finish() const
{
    std::vector<unsigned char> out = m_bytes;
    // Without entries the start is still missing, so it is written here and the result is a valid
    // empty archive.
    if (out.empty()) {
        out = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
        ByteBuilder main;
        main.U8(0x73).U16(0).U16(13).U16(0).U32(0);
        AppendRarBlock(out, main.Bytes());
    }
    ByteBuilder end;
    end.U8(0x7B).U16(0x4000).U16(7);
    AppendRarBlock(out, end.Bytes());
    return out;
}
