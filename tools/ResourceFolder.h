// Where the front end finds the engine's resource folder ("Resource/", with
// the fonts, hyphenation patterns and language data): named by the
// environment variable ORVIA_RESOURCE_DIR when it is set, else next to the
// binary, in the binary's parent folder (the build tree keeps the binary in
// tools/ and the folder beside tools/), else at the build's own path.
#pragma once

#include <string>
#include <vector>

// A folder counts as the resource folder when it holds the fonts and the
// language data.
bool IsResourceFolder(const std::string& folder);

// The engine's resource root (the folder that holds "Resource/", ending in
// '/') in root; false with a message saying where it was looked for. The
// variable's value, when given (null: not set), is the only place tried, and
// it must name a folder called Resource.
bool FindResourceRoot(const char* variable, const std::string& binaryFolder, const std::string& builtIn,
                      std::string& root, std::string& error);

// The temporary folder the engines are handed for their work files: the
// value of TMPDIR when it is set and not empty (null: not set), else "/tmp".
std::string TemporaryFolder(const char* variable);

// The folder of the running binary, from the kernel's link or else from
// argv[0]; empty when neither tells.
std::string BinaryFolder(const char* argv0);
