// Builds whole PDF files for the file parser's tests, fuzz seeds and
// benchmarks, recording where each object lands: indirect objects and
// streams (plain or Flate-compressed), object streams, classic
// cross-reference tables (20-byte entries or the damaged 19-byte form),
// cross-reference streams with any field widths and Index, trailers,
// "startxref" (or none), and the bit-packed rows of linearization hint
// tables. Nothing is checked: a test builds exactly the damage it wants.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class PdfFileBuilder {
public:
    // One row of a cross-reference stream: type, then fields 2 and 3.
    struct Row {
        int64_t type;
        int64_t field2;
        int64_t field3;
    };
    // One entry of a classic table.
    struct TableEntry {
        int64_t offset; // or the next free object number
        int generation;
        char type; // 'n' or 'f' (any other byte for a damaged entry)
    };

    explicit PdfFileBuilder(const std::string& header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");

    // Appends bytes as they are; returns where they start.
    int64_t Raw(const std::string& bytes);
    // "n g obj\n" body "\nendobj\n"; returns (and records) the header's offset.
    int64_t Object(int number, const std::string& body, int generation = 0);
    // A stream object: "<<" dictEntries "/Length n>>stream\n" data
    // "\nendstream"; compressed with Flate (and /Filter/FlateDecode added)
    // when compress is set.
    int64_t Stream(int number, const std::string& dictEntries, const std::string& data, bool compress = false,
                   int generation = 0);
    // An object stream holding objects (number, text) in this order, with
    // their type-2 rows recorded; extra entries go into its dictionary.
    int64_t ObjectStream(int number, const std::vector<std::pair<int, std::string>>& objects, bool compress = false,
                         const std::string& extra = "");

    // Where object number's header was written (its last definition); -1
    // when it was not.
    int64_t Offset(int number) const;
    // The cross-reference row of every object written so far: type 1 at its
    // offset, type 2 in its object stream at its index; object 0 free with
    // generation 65535; numbers never written free.
    std::vector<Row> Rows(int size) const;
    // The same as table entries.
    std::vector<TableEntry> Entries(int size) const;

    // "xref\n" and one subsection per (first, count) of sections, the entries
    // taken from entries[first ...]; lineEnd "\r\n" or " \n" make 20-byte
    // entries, "\n" the 19-byte form. Returns the offset of "xref".
    int64_t XrefTable(const std::vector<TableEntry>& entries, const std::vector<std::pair<int, int>>& sections,
                      const std::string& lineEnd = "\r\n");
    // The whole table 0 .. size - 1 in one subsection.
    int64_t XrefTable(int size, const std::string& lineEnd = "\r\n");
    // "trailer\n<<" entries ">>\n" (separator instead of "\n" after the
    // keyword when given, e.g. "" for "trailer<<").
    int64_t Trailer(const std::string& entries, const std::string& separator = "\n");
    // A cross-reference stream object of rows with widths w, "/Type/XRef/W
    // [...]" and extra entries in its dictionary (Size, Root, Index, Prev
    // ...). Fields are written big-endian in their widths.
    int64_t XrefStream(int number, const std::vector<Row>& rows, const int (&w)[3], const std::string& extra,
                       bool compress = false);
    // "startxref\n" offset "\n%%EOF\n".
    void StartXref(int64_t offset);

    // Bits packed most significant first into bytes (the last one padded
    // with zero bits): (value, width) pairs.
    static std::string Bits(const std::vector<std::pair<uint32_t, int>>& fields);
    // Zlib's deflate of bytes.
    static std::string Deflate(const std::string& bytes);

    const std::string& Text() const { return m_bytes; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_bytes.begin(), m_bytes.end()); }
    int64_t Size() const { return int64_t(m_bytes.size()); }

private:
    struct Placement {
        int64_t offset = -1;
        int generation = 0;
        int stream = -1; // the object stream that holds it
        int index = 0;
    };

    std::string m_bytes;
    std::map<int, Placement> m_objects;
};
