// Lays out "!IFC" block files from groups of items: header, then per group
// its data area followed by its item list, then the group table and its
// offset. Items and whole group areas are deflated when the compression kind
// and flag ask for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace IfcFileBuilder {

struct Item {
    std::string data;
    uint16_t a;
    uint16_t b;
};

struct Group {
    std::vector<Item> items;
    uint8_t x = 7;
    uint8_t y = 9;
};

struct IfcFile {
    int version = 1;
    int kind = 0;
    int flag = 0;
    uint16_t itemsPerGroup = 4;
    std::vector<Group> groups;

    // Offsets of interesting places, filled by Build() for corruption tests.
    std::vector<size_t> listOffsets;
    size_t tableOffset = 0;

    std::vector<uint8_t> Build();
};

} // namespace IfcFileBuilder
