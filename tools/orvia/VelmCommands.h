// The VELM row of the front end's commands. render, text, search and toc run
// on the kit's pages of the book (Classes/Kit/Engines/VELM/VELMBookPages.h):
// each fixed page's application box drawn whole, each page's text in content
// order, every hit of the words with its rectangles and context in the forms
// of the PDF commands, the first document's outline. info opens the package
// as the reading kit opens it and prints the package's version and profile,
// the document count, document 1's metadata, its protection, access level
// and segments, its pages and page sections and the file size, page 1's size
// and, with --pages, each page's size and ID.
#pragma once

#include "tools/orvia/FrontEnd.h"

// The VELM engine started as the reading kit starts it (the resource folder,
// the temporary folder, no third folder) and stopped when the object goes.
// For a verb that draws text, on the started engines: the kit's default
// fonts and every font fontconfig lists are registered through
// XEKRegisterFont, as the PDF commands register theirs, the first time the
// VELM engine asks for its font registry. Reading fontconfig's configuration
// is most of a short command's time, so a verb that draws no text does
// without them, and a book whose fonts are embedded never reads it. The
// engines' last stop drops the registration when it has not run.
void DeferVelmStartFonts();

// The VELM row of the front end's table. With --reflow, render, info, toc,
// text and search work on the reflow pages of the book's story.
int VelmRender(const CommandRun& run);
int VelmInfo(const CommandRun& run);
int VelmToc(const CommandRun& run);
int VelmText(const CommandRun& run);
int VelmSearch(const CommandRun& run);
