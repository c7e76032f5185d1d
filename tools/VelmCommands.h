// The VELM engine's answers to the front end's commands. info opens the
// package as the reading kit opens it (root part, the first document's
// metadata, its password, its security part, its page map) and prints the
// package's version and profile, the document count, document 1's metadata,
// its protection, access level and segments, its pages and page sections and
// the file size, page 1's size and, with --pages, each page's size and ID;
// toc prints the first document's outline; render draws each page's
// application box whole through the document's RenderPage; text writes each
// page's text in content order and search prints every hit of the words
// with its rectangles and context, in the forms of the PDF commands.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "tools/FrontEnd.h"

class IXEKDoc;
class IXEKPage;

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
