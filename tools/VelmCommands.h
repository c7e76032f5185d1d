// The VELM engine's answers to the front end's commands. info opens the
// package as the reading kit opens it (root part, the first document with
// its password) and prints the package's version and profile, the document
// count, document 1's metadata, its protection, page count and page
// sections, and the file size; toc prints document 1's outline. The
// commands that need drawn pages are refused with 3 (not built).
#pragma once

#include "tools/FrontEnd.h"

int RunVelmCommand(const CommandRun& run);
