// The TXT engine's answers to the front end's commands: render, info
// (format, encoding, pages at the layout settings, chapters, file size), toc
// (the chapter headings found in the text, each with the page that holds it;
// nothing for a book without any), text and search, all over the pages the
// reading kit's TXT engine makes at the command's page and font size.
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

// The commands on the reading kit (tools/TxtKitCommands.cpp, linked into the
// read program and the tests), registered there; without them orvia runs
// the commands in the read program.
struct TxtKitCommands {
    EngineCommand render = nullptr;
    EngineCommand info = nullptr;
    EngineCommand toc = nullptr;
    EngineCommand text = nullptr;
    EngineCommand search = nullptr;
};
void SetTxtKitCommands(const TxtKitCommands& commands);
// The read program's side: runs an orvia command line with the kit's TXT
// commands registered.
int RunTxtKitProcess(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// A line per hit: the page it lies on (the number of page starts at or
// before it), a TAB and its context. Paged EPUB text is searched the same
// way.
void PrintTextHits(std::FILE* out, const std::vector<TxtHit>& hits, const std::vector<size_t>& pageStarts);
