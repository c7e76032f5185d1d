// Compares two XML texts by their meaning: the same elements in the same
// order, the same attributes in any order, the same character data with
// surrounding white space ignored; the declaration and comments do not
// count. Gives the first difference found as text, empty when equal.
#pragma once

#include <string>

std::string XmlTextDifference(const std::string& expected, const std::string& actual);
