// The TXT engine's answers to the front end's commands: render, info
// (format, encoding, pages at the layout settings, chapters, file size), toc
// (the chapter headings found in the text, each with the page that holds it;
// nothing for a book without any), text and search, all over the pages the
// reading kit's TXT engine makes at the command's page and font size.
#pragma once

#include "tools/orvia/FrontEnd.h"

int TxtRender(const CommandRun& run);
int TxtInfo(const CommandRun& run);
int TxtToc(const CommandRun& run);
int TxtText(const CommandRun& run);
int TxtSearch(const CommandRun& run);
