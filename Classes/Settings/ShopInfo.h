// The display fields of one stored shop, read in one call by the store list.
#pragma once

#include "Platform/Foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

struct ShopInfo {
    std::optional<pf::CData> image; // the logo's bytes
    std::optional<std::u16string> title;
    std::optional<std::u16string> description;
    std::optional<std::u16string> server;
    std::optional<int64_t> type; // the store kind (0 library, 1 Cloud, 2 OPDS)
};
