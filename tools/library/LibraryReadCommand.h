// `orvia library read`: a library book read headless through the
// application: the library model's record and pre-open, the reading screen
// opening and restoring it (and, for TXT and EPUB books, paginating or
// taking the cache), a jump by page or percent, the reading view as PNG,
// then the reader leaving the book with its position saved.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// True when the library arguments name the read verb.
bool IsLibraryReadVerb(const std::vector<std::string>& args);
int RunLibraryRead(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
