// The EPUB engine's answers to the front end's commands, over the kit's
// pages of the book (Classes/Kit/Engines/EPUB/EPubBookPages.h): render,
// search, toc (each outline entry's book page, then its spine chapter and
// anchor) and text with --pages run as every format's do; info prints the
// package's lines (format, metadata, chapters, NCX, cover, encrypted
// resources), the pages at the layout settings (with --chapters a line per
// chapter) and the file size. text without --pages writes the spine
// chapters' text from the package alone, a paragraph a line, a form feed
// between chapters; --chapters A-B picks them.
#pragma once

#include "tools/orvia/FrontEnd.h"

int EpubRender(const CommandRun& run);
int EpubInfo(const CommandRun& run);
int EpubToc(const CommandRun& run);
int EpubText(const CommandRun& run);
int EpubSearch(const CommandRun& run);
