// JSON text read into a CValue tree and written from one. Objects become
// dictionaries, numbers keep their integer, unsigned or real kind.
#pragma once

#include "Platform/Foundation/Value.h"

#include <string>
#include <string_view>

namespace pf {

// 0 with the value in out; kFormatError for text that is not JSON (out null),
// kTooDeep past maxDepth levels of nesting.
int ReadJson(std::string_view text, CValue& out, int maxDepth = 512);
// 0, or kNotRepresentable for data, dates, memory-only values, reals that are
// not finite and text with an unpaired surrogate (out empty).
int WriteJson(const CValue& value, std::string& out);

} // namespace pf
