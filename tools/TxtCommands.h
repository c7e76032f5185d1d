// The TXT engine's answers to the front end's commands: render, info
// (format, encoding, pages at the layout settings, file size), toc (a plain
// text has no chapter titles yet: nothing), text and search, all over the
// pages the layout makes at the command's page and font size.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/FrontEnd.h"

int RunTxtCommand(const CommandRun& run);

// One place a search text occurs at, with the text around it: up to 20
// characters on each side that stay within the line, and "..." on a side
// that was cut there at 20. Tabs and line ends inside become spaces, so the
// context fits on a line of its own.
struct TxtHit {
    size_t index = 0; // in the text
    std::wstring context;
};

// Every occurrence, left to right, each search going on after the last
// match; letters are compared as they are.
std::vector<TxtHit> FindTxtHits(std::wstring_view text, std::wstring_view query);
