// The PDF engine's answers to the front end's commands: render, info (with
// --links each page's links), toc, text and search, each on the book opened
// as the reading kit opens it.
#pragma once

#include "tools/FrontEnd.h"

int PdfRender(const CommandRun& run);
int PdfInfo(const CommandRun& run);
int PdfToc(const CommandRun& run);
int PdfText(const CommandRun& run);
int PdfSearch(const CommandRun& run);
