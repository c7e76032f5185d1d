// The commands of PDF books: info (with --links each page's links), toc and
// render.
#pragma once

#include "tools/FrontEnd.h"

int RunPdfCommand(const CommandRun& run);
