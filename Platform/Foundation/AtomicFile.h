// Whole-file reads and atomic whole-file writes for the codecs and defaults.
#pragma once

#include <string>
#include <string_view>

namespace pf {

// Writes bytes to a new file beside path, then puts it in path's place: a
// reader sees the old content or the new, never a mix, and a failed write
// leaves the old file whole and no temporary file behind. 0 or kIOError.
// The new file stands under ".NAME.PID.SECONDS-COUNTER" (NAME perhaps cut,
// PID the writing process) for the moment before it takes path's place.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// The process that wrote a temporary file of WriteFileAtomically, read from
// the file's name; 0 when name is no such file's.
long AtomicWriteWriter(std::string_view name);

// Removes from folder the temporary files of WriteFileAtomically whose
// writer ended before its write did (killed, crashed): their process is
// gone, or the process now holding its id began after the file was written.
// The file of a write still running is left alone. The count removed.
int RemoveAbandonedWrites(const std::string& folder);

// The whole file, refused (kTooLarge) above maxSize bytes. 0, kIOError,
// kNotFound or kTooLarge.
int ReadWholeFile(const std::string& path, size_t maxSize, std::string& out);

} // namespace pf
