// The text commands of PDF books: text (each page's text in content order, a
// line feed between lines, a form feed between pages) and search (every
// match of the words on each page with its rectangles and context).
#pragma once

#include "tools/FrontEnd.h"

class CDPKDoc;

int WritePdfText(const CommandRun& run, CDPKDoc& document);
int SearchPdfText(const CommandRun& run, CDPKDoc& document);
