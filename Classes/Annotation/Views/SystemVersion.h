// System versions compared the way the platform's release numbers run: part
// by part as numbers ("10.3" is above "6.1.4", "3.2" equals "3.2.0").
#pragma once

#include <string_view>

// Negative, zero or positive as a is below, equal to or above b. A part
// that is not a number counts as 0.
int CompareSystemVersions(std::string_view a, std::string_view b);
// The device's system version against a given one.
bool SystemVersionIsBelow(std::string_view version);
bool SystemVersionIsAbove(std::string_view version);
