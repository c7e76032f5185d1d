// The library verbs that open books through the reading kit and draw
// covers, run by the program orvia_library_kit that `orvia library` starts
// for them (the kit's views draw text through Pango, which has no archive:
// the front end keeps its start by not linking it).
//   scan                 builds the library model as the library screen
//                        does (the template on a first start, the help book
//                        when the version is new) and rescans the folders:
//                        "Added: PATH" and "Removed: PATH" per book (stored
//                        paths), then "Books: N"
//   cover BOOK [-o FILE] the cover's path, the cover built when missing;
//                        -o copies the JPEG
// BOOK: a stored path (relative to Documents) or an absolute one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// args: what follows "library" ([--home DIR] SUB ...).
int RunLibraryKit(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
