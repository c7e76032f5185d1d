// The EPUB engine's answers to the front end's commands: info (format, the
// book's metadata, chapters, NCX, cover, encrypted resources, pages at the
// layout settings, file size) and toc (the outline: the NCX's navPoints,
// else the guide; each entry's book page, then the spine chapter and the
// anchor) and text (the spine chapters' text, a paragraph a line, a form
// feed between chapters; --chapters A-B picks them; with --pages the pages'
// text, EpubPages.h). Render and search are paged: EpubPages.h.
#pragma once

#include "tools/FrontEnd.h"

int EpubInfo(const CommandRun& run);
int EpubToc(const CommandRun& run);
int EpubText(const CommandRun& run);
