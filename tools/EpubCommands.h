// The EPUB engine's answers to the front end's commands: info (format, the
// book's metadata, chapters, NCX, cover, encrypted resources, file size) and
// toc (the outline: the NCX's navPoints, else the guide; the target is the
// spine chapter and the anchor) and text (the spine chapters' text, a
// paragraph a line, a form feed between chapters; --chapters A-B picks
// them). Render and search wait for the chapter layout.
#pragma once

#include "tools/FrontEnd.h"

int EpubInfo(const CommandRun& run);
int EpubToc(const CommandRun& run);
int EpubText(const CommandRun& run);
