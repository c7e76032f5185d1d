// The orvia front end's one contract, which every format's commands follow:
//   exit status 0 done; 1 the book cannot be read, is damaged or is of a
//   format this build has no engine for (the message names the engine's
//   code), or an output cannot be written; 2 usage error; 3 the book needs a
//   password or refused the one given.
//   info   "Name: value" lines, with pdfinfo's field names where they share
//          one ("Title:", "Author:", "Pages:", "Page size:", "File size:")
//   toc    an item a line: two spaces of indent per level, the title, a TAB
//          and the target (a page number, or "-")
//   text   UTF-8, a form feed between pages
//   search a line per hit: the page number, a TAB and the text around it
// The dispatch picks the engine from the book's format in one table: a
// format engine plugs in with a row of five functions, one per command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/common/ExitStatus.h"
#include "tools/orvia/CommandLine.h"

struct CMKBookFormat;

// What the front end found about its surroundings before the command line.
struct FrontEndSetup {
    std::string resourceRoot;  // the folder that holds "Resource/"; empty: none found
    std::string resourceError; // why none was found
    // Where the engines put their work files (members a package extracts):
    // TMPDIR, else "/tmp".
    std::string tempFolder = "/tmp";
};

// What an engine's command function gets.
struct CommandRun {
    const CommandArgs& args;
    const FrontEndSetup& setup;
    std::FILE* out;
    std::FILE* err;

    // Reports a failure as "orvia COMMAND: message" and answers kExitFailed.
    int Fail(const std::string& message) const;
    // The same with the engine's code: "... (code N)".
    int Fail(const std::string& message, int code) const;
    // Reports that the book needs a password, or refused the one given, and
    // answers kExitPassword.
    int PasswordRefused() const;
};

// One command of a format engine.
using EngineCommand = int (*)(const CommandRun& run);

// A format engine's row of the table: a function per command, null for a
// command the engine does not answer yet (a format whose row is all null is
// recognised but not built).
struct FormatEngine {
    int32_t docType; // the format's in the kit's table (CMKBookFormat)
    EngineCommand render;
    EngineCommand info;
    EngineCommand toc;
    EngineCommand text;
    EngineCommand search;

    EngineCommand Of(OrviaCommand command) const;
};

// The table: a row for each format of the kit's table.
const std::vector<FormatEngine>& FormatEngines();

// Runs the command on a book of a known format through the format's row:
// its function, else the refusal that names what is built (exit 1, code 3).
int RunFormatCommand(const CMKBookFormat& format, const CommandRun& run);

// Runs one command line, the words after the program's name. Results and
// progress go to out, messages to err; the answer is the exit status.
int RunOrvia(const std::vector<std::string>& args, const FrontEndSetup& setup, std::FILE* out, std::FILE* err);

// The front end's help.
std::string OrviaUsage();
