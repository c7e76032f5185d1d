/*
 * Appends PDF syntax to one growing string, so the string's size before an append is the file
 * offset of what follows. ObjectStream goes through Stream, Stream through Object and Object
 * through Raw, leaving a placement for each object number. Rows and Entries turn the placements
 * into cross-reference data, so objects must be written before the rows that describe them are
 * taken. StartXref then needs the offset that the table or stream call returned.
 */
#include "support/pdf/PdfFileBuilder.h"

#include <cstdio>

#include "support/bytes/StreamFixtures.h"

PdfFileBuilder::PdfFileBuilder(const std::string& header) : m_bytes(header) {}

int64_t PdfFileBuilder::Raw(const std::string& bytes)
{
    const int64_t at = Size();
    m_bytes += bytes;
    return at;
}

int64_t PdfFileBuilder::Object(int number, const std::string& body, int generation)
{
    const int64_t at = Raw(std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n");
    // Writing a number again replaces its placement while the earlier bytes stay in the text, as
    // in an incremental update. Stream -1 marks an object that lies directly in the file.
    m_objects[number] = Placement{at, generation, -1, 0};
    return at;
}

int64_t PdfFileBuilder::Stream(int number, const std::string& dictEntries, const std::string& data, bool compress,
                               int generation)
{
    // Length is taken from the body after compression and leaves out the newline put before
    // "endstream".
    const std::string body = compress ? Deflate(data) : data;
    const std::string dict = "<<" + dictEntries + (compress ? "/Filter/FlateDecode" : "") + "/Length " +
                             std::to_string(body.size()) + ">>stream\n";
    return Object(number, dict + body + "\nendstream", generation);
}

int64_t PdfFileBuilder::ObjectStream(int number, const std::vector<std::pair<int, std::string>>& objects, bool compress,
                                     const std::string& extra)
{
    // Body offsets count from the first body, which is where First points. Objects 5 "12" and 6
    // "null" give the offsets text "5 0 6 3 ", so First is 8.
    std::string offsets, bodies;
    for (const auto& [n, text] : objects) {
        offsets += std::to_string(n) + " " + std::to_string(bodies.size()) + " ";
        bodies += text + "\n";
    }
    const std::string dict =
        "/Type/ObjStm/N " + std::to_string(objects.size()) + "/First " + std::to_string(offsets.size()) + extra;
    const int64_t at = Stream(number, dict, offsets + bodies, compress);
    int index = 0;
    for (const auto& entry : objects)
        m_objects[entry.first] = Placement{-1, 0, number, index++};
    return at;
}

int64_t PdfFileBuilder::Offset(int number) const
{
    const auto it = m_objects.find(number);
    // An object inside an object stream also gives -1, as its placement has no file offset.
    return it == m_objects.end() ? -1 : it->second.offset;
}

std::vector<PdfFileBuilder::Row> PdfFileBuilder::Rows(int size) const
{
    std::vector<Row> rows;
    for (int i = 0; i < size; ++i) {
        const auto it = m_objects.find(i);
        if (it == m_objects.end())
            rows.push_back({0, 0, i == 0 ? 65535 : 0});
        else if (it->second.stream >= 0)
            rows.push_back({2, it->second.stream, it->second.index});
        else
            rows.push_back({1, it->second.offset, it->second.generation});
    }
    return rows;
}

std::vector<PdfFileBuilder::TableEntry> PdfFileBuilder::Entries(int size) const
{
    std::vector<TableEntry> entries;
    // A classic table has no form for an object inside an object stream, so type 2 rows come out
    // as free entries.
    for (const Row& row : Rows(size))
        entries.push_back(row.type == 1 ? TableEntry{row.field2, int(row.field3), 'n'}
                                        : TableEntry{0, int(row.field3), 'f'});
    return entries;
}

int64_t PdfFileBuilder::XrefTable(const std::vector<TableEntry>& entries,
                                  const std::vector<std::pair<int, int>>& sections, const std::string& lineEnd)
{
    const int64_t at = Raw("xref\n");
    char line[64];
    for (const auto& [first, count] : sections) {
        Raw(std::to_string(first) + " " + std::to_string(count) + "\n");
        for (int i = first; i < first + count; ++i) {
            // Entries are indexed by object number, not by place in the section: section (3, 2)
            // reads entries 3 and 4, so the vector must reach past the last number of each
            // section.
            const TableEntry& e = entries[size_t(i)];
            std::snprintf(line, sizeof line, "%010lld %05d %c", (long long)e.offset, e.generation, e.type);
            Raw(line + lineEnd);
        }
    }
    return at;
}

int64_t PdfFileBuilder::XrefTable(int size, const std::string& lineEnd)
{
    return XrefTable(Entries(size), {{0, size}}, lineEnd);
}

int64_t PdfFileBuilder::Trailer(const std::string& entries, const std::string& separator)
{
    return Raw("trailer" + separator + "<<" + entries + ">>\n");
}

int64_t PdfFileBuilder::XrefStream(int number, const std::vector<Row>& rows, const int (&w)[3],
                                   const std::string& extra, bool compress)
{
    std::string data;
    for (const Row& row : rows) {
        const int64_t fields[3] = {row.type, row.field2, row.field3};
        for (int f = 0; f < 3; ++f) {
            // High byte first: 300 in width 2 becomes 01 2C. Width 0 writes nothing, and a value
            // too large for its width loses its high bytes.
            for (int b = w[f] - 1; b >= 0; --b)
                data += char(uint8_t(uint64_t(fields[f]) >> (8 * b)));
        }
    }
    const std::string dict =
        "/Type/XRef/W[" + std::to_string(w[0]) + " " + std::to_string(w[1]) + " " + std::to_string(w[2]) + "]" + extra;
    // The stream's own placement is recorded only here, after the rows were made. A row for itself
    // has to come from the caller, with Size() before this call as its offset.
    return Stream(number, dict, data, compress);
}

void PdfFileBuilder::StartXref(int64_t offset) { Raw("startxref\n" + std::to_string(offset) + "\n%%EOF\n"); }

std::string PdfFileBuilder::Bits(const std::vector<std::pair<uint32_t, int>>& fields)
{
    std::string out;
    uint32_t pending = 0;
    int count = 0;
    for (const auto& [value, width] : fields) {
        // Widths go up to 32, the size of a value. (5, 3) and (1, 2) leave the bits 10101 pending,
        // which the padding below turns into A8.
        for (int b = width - 1; b >= 0; --b) {
            pending = (pending << 1) | ((value >> b) & 1);
            if (++count == 8) {
                out += char(uint8_t(pending));
                pending = 0;
                count = 0;
            }
        }
    }
    if (count > 0)
        out += char(uint8_t(pending << (8 - count)));
    return out;
}

std::string PdfFileBuilder::Deflate(const std::string& bytes)
{
    const ::Bytes packed = ZlibDeflate(::Bytes(bytes.begin(), bytes.end()), false);
    return std::string(packed.begin(), packed.end());
}
