// The TXT engine's answers to the front end's commands: render, info
// (format, encoding, pages at the layout settings, chapters, file size), toc
// (the chapter headings found in the text, each with the page that holds it;
// nothing for a book without any), text and search, all over the pages the
// layout makes at the command's page and font size. info and toc run through
// the reading kit's TXT engine.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/TXT/TXTEngine.h"
#include "tools/FrontEnd.h"

int TxtRender(const CommandRun& run);
int TxtInfo(const CommandRun& run);
int TxtToc(const CommandRun& run);
int TxtText(const CommandRun& run);
int TxtSearch(const CommandRun& run);

// A line per hit: the page it lies on (the number of page starts at or
// before it), a TAB and its context. Paged EPUB text is searched the same
// way.
// Registers the kit's info and toc for TXT books (tools/TxtKitCommands.cpp,
// linked into the read program and the tests); without them orvia runs the
// two commands in the read program.
void SetTxtKitCommands(EngineCommand info, EngineCommand toc);
// The read program's side: runs an orvia command line with the kit's TXT
// commands registered.
int RunTxtKitProcess(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

void PrintTextHits(std::FILE* out, const std::vector<TxtHit>& hits, const std::vector<size_t>& pageStarts);
