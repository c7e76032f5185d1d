// The PDF engine's answers to the front end's commands: render, toc, text
// and search on the kit's pages of the book, and info with the document's
// own lines (with --links and --annots each page's links and annotations).
#pragma once

#include <string>

#include "tools/orvia/FrontEnd.h"

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", everything after the year
// optional) in ISO 8601 form, "2009-04-01T16:39:25-07:00": missing month
// and day read as 01, a missing time as midnight, a missing zone is left
// out and "Z" stays "Z". Text that is no such date comes back unchanged, so
// that whatever the file says is still shown.
std::string PdfDateText(const std::string& date);

int PdfRender(const CommandRun& run);
int PdfInfo(const CommandRun& run);
int PdfToc(const CommandRun& run);
int PdfText(const CommandRun& run);
int PdfSearch(const CommandRun& run);
