// The VELM engine's answers to the front end's commands. info opens the
// package as the reading kit opens it (root part, the first document's
// metadata, its password) and prints the package's version and profile, the
// document count, document 1's metadata, its protection and the file size;
// the commands that need a document's pages are refused with 3 (not built)
// until the document model reads them.
#pragma once

#include "tools/FrontEnd.h"

int RunVelmCommand(const CommandRun& run);
