// The search list's trailing row while a step runs.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"

#include <memory>

class SearchingCell : public PublicSettingsCell {
public:
    static constexpr const char* kIdentifier = "SearchingCell";

    // The constructor takes no arguments and passes the fixed identifier and the default style to
    // the base, so no instance can carry another reuse identifier.
    SearchingCell() : PublicSettingsCell(pf::ETableViewCellStyle::kDefault, kIdentifier) {}
    static std::shared_ptr<SearchingCell> initWithStyle() { return std::make_shared<SearchingCell>(); }

    const char* ClassName() const override { return "SearchingCell"; }
};
