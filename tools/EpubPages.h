// The EPUB book as the reading kit pages it, for the front end's commands:
// the VELM and EPUB engines started, the book opened through CreateEPKBook
// with the settings the kit fills (the page and font size of the command
// line, --font as the font of every character set), and its pages numbered
// through the book, chapter 1's first. render draws pages to image files,
// text writes the pages' text (what the layout placed), search finds words
// in it, info counts the pages and toc finds each entry's book page.
#pragma once

#include <string>
#include <vector>

#include "tools/FrontEnd.h"

int EpubRender(const CommandRun& run);
int EpubSearch(const CommandRun& run);
// text with --pages; without, the chapters' text of EpubCommands.
int EpubPagesText(const CommandRun& run);
// The "Pages:" line of info (and with --chapters a line per chapter);
// 0, or the exit status of a failure.
int EpubPageCountLines(const CommandRun& run);
// The book page of every outline entry in the order the outline is walked
// ("-" for an entry outside the spine or whose page is not found): the
// pages of the chapters before its chapter plus its page there. 0, or the
// exit status of a failure already reported.
int EpubOutlinePages(const CommandRun& run, std::vector<std::string>& pages);
