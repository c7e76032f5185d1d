// Whole-file reads and atomic whole-file writes for the codecs and defaults.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// Writes bytes to a new file beside path, then puts it in path's place: a
// reader sees the old content or the new, never a mix, and a failed write
// leaves the old file whole and no temporary file behind. 0 or kIOError.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// The whole file, refused (kTooLarge) above maxSize bytes. 0, kIOError,
// kNotFound or kTooLarge.
int ReadWholeFile(const std::string& path, size_t maxSize, std::string& out);

} // namespace pf
