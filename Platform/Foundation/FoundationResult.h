// Status codes of the platform foundation: 0 for success, the engine's shared
// codes where they fit, and the foundation's own below.
#pragma once

#include "Engine/Base/EngineResult.h"

namespace pf {

constexpr int kOk = EngineResult::kOk;
constexpr int kInvalidArgument = EngineResult::kInvalidArgument;
constexpr int kNotSupported = EngineResult::kNotSupported;
constexpr int kOutOfMemory = EngineResult::kOutOfMemory;

constexpr int kFormatError = 6301;     // the bytes are not a document of the kind asked for
constexpr int kTooLarge = 6302;        // the input passes the size bound
constexpr int kTooDeep = 6303;         // nesting passes the depth bound
constexpr int kNotRepresentable = 6304; // a value the format cannot hold
constexpr int kIOError = 6305;         // reading or writing a file failed
constexpr int kNotFound = 6306;

} // namespace pf
