// `orvia library import` and `orvia library watch`, run by orvia_library_kit:
//   import FILE...        each file as if another application handed it in:
//                         a book copied into Documents (a free " n" name when
//                         taken), the books of a ZIP or RAR archive unpacked
//                         there; all recorded. "Imported: NAME" per file that
//                         came in, "Open: PATH" when exactly one did (the
//                         last-book record names it). The files given stay.
//   watch [--for SECONDS] the library screen headless with its watcher on
//                         Documents, its file-sharing sync and rescans:
//                         "Added: PATH" and "Removed: PATH" as the library
//                         changes, until SIGINT, SIGTERM or the time is over.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool IsLibraryImportVerb(const std::vector<std::string>& args);
int RunLibraryImport(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
