// The commands of PDF books: info.
#pragma once

#include "tools/FrontEnd.h"

int RunPdfCommand(const CommandRun& run);
