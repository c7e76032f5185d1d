// The commands of PDF books: info and toc.
#pragma once

#include "tools/FrontEnd.h"

int RunPdfCommand(const CommandRun& run);
