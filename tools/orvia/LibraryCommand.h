// `orvia library [--home DIR] SUB`: the library database of the
// application's container, read and changed as the application does.
//   init                         folders, the template copied when there is
//                                no database, the open sequence
//   list [--group ID] [--sort N] a book a line (group 0: the recent books)
//   search KEY [--sort N] [--group ID]
//   groups                       a group a line
//   info BOOK                    the book's record and reading position
//   move BOOK GROUP
//   group add NAME | group delete ID
//   clear-history                history records and page-break caches removed
//   scan, cover BOOK [-o FILE]   run by orvia_library_kit (LibraryKitCommand.h)
// Exit status as every command's: 0 done, 1 the database cannot be opened,
// is damaged, or the book or group is not there, 2 usage error.
#pragma once

#include "tools/orvia/FrontEnd.h"

#include <cstdio>
#include <string>
#include <vector>

// args: what follows "library".
int RunLibrary(const std::vector<std::string>& args, const FrontEndSetup& setup, std::FILE* out, std::FILE* err);

std::string LibraryUsage();
