// Status codes of the platform foundation: 0 for success, the engine's shared
// codes where they fit, and the foundation's own below.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace pf {

constexpr int kOk = EngineResult::kOk;
constexpr int kInvalidArgument = EngineResult::kInvalidArgument;
constexpr int kNotSupported = EngineResult::kNotSupported;
constexpr int kOutOfMemory = EngineResult::kOutOfMemory;

constexpr int kFoundationBase = EngineResult::Range::kFoundation.first;
constexpr int kFormatError = kFoundationBase + 1;      // the bytes are not a document of the kind asked for
constexpr int kTooLarge = kFoundationBase + 2;         // the input passes the size bound
constexpr int kTooDeep = kFoundationBase + 3;          // nesting passes the depth bound
constexpr int kNotRepresentable = kFoundationBase + 4; // a value the format cannot hold
constexpr int kIOError = kFoundationBase + 5;          // reading or writing a file failed
constexpr int kNotFound = kFoundationBase + 6;
static_assert(EngineResult::Range::Contains(EngineResult::Range::kFoundation, kNotFound));

} // namespace pf
