// The commands every format answers the same way, over the kit's pages of
// the book (Classes/Kit/Engines/Base/BookPages.h): render writes each page as
// an image file, text the pages' text, search the hits and toc the table of
// contents. What a format prints its own way is its form: its info lines, a
// line before render's pages, the form of its hits.
#pragma once

#include <cstdint>

#include "tools/orvia/FrontEnd.h"

class CMKBookPages;
struct CMKPagesOpen;

struct PagesForm {
    int32_t docType;
    // Run before the book opens: what the command's pages need of the
    // engines (the fonts of pages that draw text), null for nothing.
    void (*prepare)(const CommandRun& run) = nullptr;
    // The info command's lines.
    int (*info)(const CommandRun& run, CMKBookPages& pages) = nullptr;
    // Printed before render's pages (null: nothing).
    void (*renderPreface)(const CommandRun& run, CMKBookPages& pages) = nullptr;
    // What render says after the book's name of a book without a page
    // (null: that it has only 0 pages).
    const char* noPages = nullptr;
    // Hits printed with their rectangles and the match marked, and a count
    // line after them; else the page and the context alone.
    bool markedHits = false;
    // The pages draw text in the resource folder's fonts.
    bool needsResources = false;
    // Says better why the book did not open, changing the open's sentence
    // and code (null: they stand).
    void (*explainOpen)(const CommandRun& run, CMKPagesOpen& open) = nullptr;
};

// Opens the book at the command line's layout as the form's format pages it
// and runs the command on it.
int RunBookPages(const CommandRun& run, const PagesForm& form);
