// Status codes shared by the whole engine. Every engine operation returns an
// int: 0 for success, one of the shared codes below, or a location code that
// names the place in the engine where a called operation failed.
#pragma once

#include <cstdint>

namespace EngineResult {

constexpr int kOk = 0;
constexpr int kFailed = 1;           // a called operation failed; the caller turns it into its location code
constexpr int kNotSupported = 3;
constexpr int kEmptyHandle = 4;
constexpr int kInvalidArgument = 5;
constexpr int kUnsupportedAlgorithm = 7;
constexpr int kOutOfMemory = 8;
constexpr int kNotInitialised = 10;

// Stream library.
constexpr int kStreamNotOpen = 6001;
constexpr int kStreamNotReadable = 6002;
constexpr int kStreamNotWritable = 6003;
constexpr int kStreamCopyFailed = 6004;
constexpr int kStreamTypeNotSupported = 6005;
constexpr int kStreamOpenFailed = 6006;
constexpr int kStreamEncodeFailed = 6007;
constexpr int kStreamDecodeFailed = 6008;
constexpr int kStreamBadOpenMode = 6009;

// A location code: the source file's number times 10000 plus a location
// number unique within that file (12060242 is file 1206, location 242).
constexpr int Location(int file, int place) { return file * 10000 + place; }

// When a called operation answers 1 the caller reports its own location;
// every other code passes through unchanged.
constexpr int Propagate(int result, int location) { return result == kFailed ? location : result; }

} // namespace EngineResult
