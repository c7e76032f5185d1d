// Builds binary XML (SXC) files from the format's tables: the header, the
// section table, the zlib-compressed structure stream, the data section of
// single containers and container groups, and the directory. Values are coded
// with the helpers below; every field can be set to a damaged value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/velm/SxcSchemaBuilder.h"

struct SxcContainer {
    SxcContainer(int32_t index, SxcBytes bytes) : declIndex(index), raw(std::move(bytes)) {}

    int32_t declIndex = 0;
    SxcBytes raw;                        // uncompressed content
    std::optional<int32_t> declaredSize; // group members: default raw.size()
};

struct SxcFileSpec {
    SxcId id = SxcTestId(1);
    std::string magic = "??SXC";
    int32_t version = 1;
    std::optional<SxcBytes> structure; // uncompressed; none: flag 2 clear
    std::vector<SxcContainer> singles;
    std::vector<std::vector<SxcContainer>> groups;
    bool values = true; // flag 1 when there are containers
    bool compressDirectory = true;
    uint8_t reservedFlags = 0; // 8 and 4: their two entries each are zeros
    // Replacements of what the builder would store.
    std::optional<SxcBytes> compressedStructure;
    std::optional<SxcBytes> directory; // the directory bytes before compression
    std::optional<int32_t> directoryLength;
};

SxcBytes BuildSxcFile(const SxcFileSpec& spec);

// A zlib stream of the bytes at the default level.
SxcBytes SxcDeflate(const SxcBytes& bytes);

// Value codings of the containers.
SxcBytes SxcText(const std::string& utf8); // the bytes and a 0
SxcBytes SxcInt(int32_t value);
SxcBytes SxcDouble(double value);
SxcBytes SxcBool(bool value);
SxcBytes SxcJoin(std::initializer_list<SxcBytes> parts);
