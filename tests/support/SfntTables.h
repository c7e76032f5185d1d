// Table-level edits of fonts made by CTinyFontBuilder: replace or add tables
// (a 'name' table with family and style, a 'cmap' with several subtables) and
// join fonts into a TrueType collection.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tinyfont {

// The font with the given tables replaced or added; empty when the input is
// not a font.
std::vector<uint8_t> WithTables(const std::vector<uint8_t>& font,
                                const std::map<std::string, std::vector<uint8_t>>& tables);

// Family (name 1), style (name 2), full name (4) and PostScript name (6) as
// Windows Unicode records.
std::vector<uint8_t> NameTable(const std::string& family, const std::string& style);

struct CmapSubtable {
    int platform = 3;
    int encoding = 1;
    std::vector<std::pair<uint16_t, uint16_t>> map; // code -> glyph
};
// Every subtable in format 4.
std::vector<uint8_t> CmapTable(const std::vector<CmapSubtable>& subtables);

// A 'ttcf' collection of the fonts, in order.
std::vector<uint8_t> Collection(const std::vector<std::vector<uint8_t>>& fonts);

} // namespace tinyfont
