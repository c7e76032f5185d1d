// XML property lists: read into a CValue tree and written from one. Integers
// run from -2^63 to 2^64-1, reals are written in their shortest round-trip
// form, dates in UTC to the second, data as Base64, dictionary keys sorted.
// A damaged file reads as no value, never as part of one; binary lists are
// refused; the reader bounds size and depth and expands no entities beyond
// XML's own.
#pragma once

#include "Platform/Foundation/Value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

struct CPlistLimits {
    size_t maxBytes = size_t(256) << 20;
    int maxDepth = 512;
};

// 0 with the value in out, or kFormatError, kNotSupported (a binary list),
// kTooLarge, kTooDeep; out is null on any failure.
int ReadPlist(std::string_view bytes, CValue& out, const CPlistLimits& limits = {});
// Reads a file; also kNotFound or kIOError.
int ReadPlistFile(const std::string& path, CValue& out, const CPlistLimits& limits = {});
// The file's value, or null for a missing, empty or damaged file.
CValue ReadPlistFile(const std::string& path);

// 0, or kNotRepresentable for a null, rectangle, point or object value, text
// with characters XML cannot carry, or a date out of the calendar's range;
// out is empty on failure.
int WritePlist(const CValue& value, std::string& out);
// Writes atomically: on failure the old file is left whole.
int WritePlistFile(const CValue& value, const std::string& path);

} // namespace pf
