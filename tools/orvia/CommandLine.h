// The command line of the orvia front end: its commands, their options and
// the usage texts. Options and usage come from one table, so the usage names
// every option the parser takes.
#pragma once

#include <string>
#include <vector>

enum class OrviaCommand { kRender, kInfo, kToc, kText, kSearch };

struct CommandArgs {
    OrviaCommand command = OrviaCommand::kRender;
    std::string book;
    std::string query;  // search: the text to find, UTF-8 (several words joined by spaces)
    int queryWords = 1; // search: how many words were given
    // search: letters compared as they are (else ASCII letters fold), whole
    // words only, characters of context around a match (PDF).
    bool caseSensitive = false;
    bool wholeWord = false;
    int context = 20;
    int width = 600;
    int height = 800;
    double fontSize = 16;
    // render of a PDF book: pixels per inch.
    int dpi = 150;
    // Whether --dpi was given: reflowed VELM pages default to 96 instead.
    bool dpiGiven = false;
    // Pages to work on; without --pages render takes page 1, text every page.
    int firstPage = 1;
    int lastPage = 1;
    bool allPages = false;
    // info of a PDF book with --pages: each page's links as well.
    bool links = false;
    // info of a PDF book with --pages: each page's annotations as well.
    bool annots = false;
    // toc of a VELM book: the story's section tree instead of the outline;
    // render, info, text and search: the reflow pages of the story.
    bool reflow = false;
    // text of an EPUB book: the spine chapters to write, from 1; without
    // --chapters every chapter.
    int firstChapter = 1;
    int lastChapter = 1;
    bool chaptersGiven = false;
    // render: the pattern of the PNG files; text: the output file, "-" for
    // standard output.
    std::string output;
    std::string font; // one font file for all text; empty: the default fonts
    // --password: the book's password, as given (bytes of the locale).
    std::string password;
    bool hasPassword = false;
    bool help = false; // --help or -h somewhere on the line
};

// The command of a name; false for a name that is none.
bool FindCommand(const std::string& name, OrviaCommand& command);
const char* CommandName(OrviaCommand command);

// The words after the command's name. --help or -h anywhere before "--" sets
// help and nothing else is checked. False with a message on a usage error.
bool ParseCommandArgs(OrviaCommand command, const std::vector<std::string>& args, CommandArgs& parsed,
                      std::string& error);

// The help of one command, and the list of commands with a line on each.
std::string CommandUsage(OrviaCommand command);
std::string CommandList();

// Every option word the parser takes for the command ("--size", "-o", ...).
std::vector<std::string> CommandOptionWords(OrviaCommand command);

// The output file of a page: each "%d" of the pattern becomes the page
// number and "%%" a percent sign. Empty for a pattern with any other '%'.
std::string PageFileName(const std::string& pattern, int page);
