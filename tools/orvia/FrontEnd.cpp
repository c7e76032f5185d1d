/*
 * Turns one command line into an exit status. RunOrvia answers help and version itself, passes
 * library, read and ui on to their own programs, and parses the rest into a CommandRun. RunCommand
 * then identifies the book from its first bytes and its path, and RunFormatCommand looks up the
 * format's row in kEngines and calls the command's function while the engines are started. The
 * same table supplies the refusal messages and the format lists of the usage text, so a new row
 * changes all of them.
 */
#include "tools/orvia/FrontEnd.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Engine/Base/EngineResult.h"
#include "tools/orvia/EpubCommands.h"
#include "tools/orvia/LibraryCommand.h"
#include "tools/orvia/PdfCommands.h"
#include "tools/orvia/ResourceFolder.h"
#include "tools/orvia/TxtCommands.h"
#include "tools/orvia/VelmCommands.h"
#include "tools/read/ReadCommand.h"
#include "tools/ui/UiCommand.h"

#ifndef ORVIA_VERSION
// Used when the build does not define a version of its own.
#define ORVIA_VERSION "0.0.0"
#endif

namespace {

// The functions are given by position: render, info, toc, text, search. They share one type, so
// two in the wrong order would still compile.
const std::vector<FormatEngine> kEngines = {
    {kMKDocTXT, TxtRender, TxtInfo, TxtToc, TxtText, TxtSearch},
    {kMKDocPDF, PdfRender, PdfInfo, PdfToc, PdfText, PdfSearch},
    {kMKDocEPUB, EpubRender, EpubInfo, EpubToc, EpubText, EpubSearch},
    {kMKDocVELM, VelmRender, VelmInfo, VelmToc, VelmText, VelmSearch},
};

// The columns of the table in the order of OrviaCommand, and what each
// command reads of a book (for the refusal of a command not built).
constexpr EngineCommand FormatEngine::*kColumns[] = {&FormatEngine::render, &FormatEngine::info, &FormatEngine::toc,
                                                     &FormatEngine::text, &FormatEngine::search};
constexpr const char* kColumnNouns[] = {"pages", "info", "table of contents", "text", "search"};
constexpr OrviaCommand kCommandsInOrder[] = {OrviaCommand::kRender, OrviaCommand::kInfo, OrviaCommand::kToc,
                                             OrviaCommand::kText, OrviaCommand::kSearch};
// Of and BuiltNouns index these arrays by the command's value, so their length must be kSearch,
// which is 4, plus 1. Only lengths are compared here; the order of the entries has to be kept by
// hand.
static_assert(std::size(kColumns) == std::size(kCommandsInOrder) && std::size(kColumnNouns) == std::size(kColumns) &&
                  static_cast<size_t>(OrviaCommand::kSearch) + 1 == std::size(kColumns),
              "a column and a noun for every command, in the order of OrviaCommand");

// Null when the table has no row for the format, which RunFormatCommand treats like a row without
// functions.
const FormatEngine* EngineOf(const CMKBookFormat& format)
{
    for (const FormatEngine& engine : kEngines) {
        if (engine.docType == format.docType) {
            return &engine;
        }
    }
    return nullptr;
}

// One function is enough for a row to count as built; the commands it lacks are refused one by one
// in RunFormatCommand.
bool IsBuilt(const FormatEngine& engine)
{
    for (const OrviaCommand command : kCommandsInOrder) {
        if (engine.Of(command) != nullptr) {
            return true;
        }
    }
    return false;
}

// "the info, table of contents and text": what the row answers.
std::string BuiltNouns(const FormatEngine& engine)
{
    std::vector<std::string> nouns;
    for (const OrviaCommand command : kCommandsInOrder) {
        if (engine.Of(command) != nullptr) {
            nouns.push_back(kColumnNouns[static_cast<size_t>(command)]);
        }
    }
    std::string text = "the ";
    for (size_t i = 0; i < nouns.size(); ++i) {
        // The first noun gets no separator, the last " and ", those between a comma. Info and text
        // alone give "the info and text", and a single noun stands by itself.
        text += (i == 0 ? "" : i + 1 == nouns.size() ? " and " : ", ") + nouns[i];
    }
    return text;
}

std::string WithArticle(const std::string& name)
{
    // The test for an empty name is needed because strchr also finds the terminating zero, which
    // would make an empty name count as a vowel. "EPUB" gives "an EPUB" and "PDF" gives "a PDF";
    // only capitals are looked for.
    const bool vowel = !name.empty() && std::strchr("AEIOU", name[0]) != nullptr;
    return (vowel ? "an " : "a ") + name;
}

// The first bytes of the book; false with the reason when it cannot be read.
bool ReadHead(const std::string& path, std::vector<uint8_t>& head, std::string& why)
{
    // The pointer closes the file on every return below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fileno(file.get()), &info) != 0) {
        why = std::strerror(errno);
        return false;
    }
    // Opening a directory for reading can succeed, so the kind of file is checked too. fstat asks
    // about the file already open, so the check and the read concern the same one.
    if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
        return false;
    }
    head.resize(kMKBookHeadBytes);
    // The buffer is first made full size, then cut to what was read: a book of 10 bytes leaves 10,
    // an empty one leaves 0. Neither is a failure here; ferror below tells a short file from a
    // read error.
    head.resize(std::fread(head.data(), 1, head.size(), file.get()));
    if (std::ferror(file.get())) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

int RunCommand(const CommandRun& run)
{
    const std::string& book = run.args.book;
    std::vector<uint8_t> head;
    std::string why;
    if (!ReadHead(book, head, why)) {
        return run.Fail("cannot read " + book + ": " + why);
    }
    std::string kind;
    // When no format fits, kind holds the words for what the file is instead, which the refusal
    // quotes.
    const CMKBookFormat* format = CMKIdentifyBook(head.data(), head.size(), book, &kind);
    if (format == nullptr) {
        return run.Fail(book + " is " + kind + ", not a book", EngineResult::kNotSupported);
    }
    return RunFormatCommand(*format, run);
}

} // namespace

// The command's value picks a pointer to a member, which is then read from this row: kInfo is 1
// and gives the info function, null if the row has none.
EngineCommand FormatEngine::Of(OrviaCommand command) const { return this->*kColumns[static_cast<size_t>(command)]; }

const std::vector<FormatEngine>& FormatEngines() { return kEngines; }

int RunFormatCommand(const CMKBookFormat& format, const CommandRun& run)
{
    const FormatEngine* engine = EngineOf(format);
    const std::string name = format.name;
    // Two refusals differ in wording: here the format has no engine at all, below it lacks only
    // this command and the message lists what it does answer. Both come before the engines are
    // started.
    if (engine == nullptr || !IsBuilt(*engine)) {
        return run.Fail(run.args.book + " is " + WithArticle(name) + " book; this build has no " + name + " engine yet",
                        EngineResult::kNotSupported);
    }
    const EngineCommand command = engine->Of(run.args.command);
    if (command == nullptr) {
        return run.Fail(run.args.book + " is " + WithArticle(name) + " book; this build reads " + BuiltNouns(*engine) +
                            " of " + name + " books only",
                        EngineResult::kNotSupported);
    }
    // The engines' one start, undone when the command ends.
    const CEngineSetStart engines(run.setup.resourceRoot, run.setup.tempFolder);
    if (engines.Status() != EngineResult::kOk)
        return run.Fail("the engines do not start", engines.Status());
    // The command runs while engines is in scope, so the engines are stopped only after it has
    // returned or thrown.
    return command(run);
}

int CommandRun::Fail(const std::string& message) const
{
    std::fprintf(err, "orvia %s: %s\n", CommandName(args.command), message.c_str());
    return kExitFailed;
}

int CommandRun::Fail(const std::string& message, int code) const
{
    // The code appears only in the text, as in "orvia info: cannot read a.epub (code 3)"; the exit
    // status is kExitFailed whatever the code.
    return Fail(message + " (code " + std::to_string(code) + ")");
}

int CommandRun::PasswordRefused() const
{
    // The wording follows hasPassword and not the password's text, so an empty password that was
    // given counts as refused rather than missing.
    std::fprintf(err, "orvia %s: %s\n", CommandName(args.command),
                 (args.book +
                  (args.hasPassword ? ": the password given is refused" : ": the book needs a password (--password)"))
                     .c_str());
    return kExitPassword;
}

std::string OrviaUsage()
{
    std::string built;
    std::string recognised;
    for (const FormatEngine& engine : kEngines) {
        // The reference selects the list that the next line extends, so each format lands in
        // exactly one of the two.
        std::string& list = IsBuilt(engine) ? built : recognised;
        // The lookup's result is used without a null test, so the docType of every row must be
        // known to the kit's format table.
        list += (list.empty() ? "" : ", ") + std::string(CMKBookFormatOfType(engine.docType)->name);
    }
    std::string usage = "usage: orvia COMMAND BOOK [options]\n"
                        "       orvia help | -h | --help | --version\n\n";
    usage += "The Orvia Reader engine's front end. Formats read: " + built + ".";
    if (!recognised.empty())
        usage += " Recognised and refused\nuntil their engines are built: " + recognised + ".";
    usage += "\n\n";
    usage += "commands:\n" + CommandList();
    usage += "  library    the application's library database (orvia library --help)\n";
    usage += "  ui         the application headless under a script (orvia ui --help)\n";
    usage += "  read       open a book through the reading kit, run a script, snapshot (orvia read --help)\n";
    usage += "orvia COMMAND --help shows the command's options.\n"
             "\n"
             "exit status: 0 done; 1 the book cannot be read, is damaged or of a format not built\n"
             "(the message names the engine's code), or an output cannot be written; 2 usage error;\n"
             "3 the book needs a password or refused the one given.\n";
    return usage;
}

int RunOrvia(const std::vector<std::string>& args, const FrontEndSetup& setup, std::FILE* out, std::FILE* err)
{
    // A line without words is a usage error, so the usage goes to err. Help that was asked for
    // goes to out with kExitDone.
    if (args.empty()) {
        std::fputs(OrviaUsage().c_str(), err);
        return kExitUsage;
    }
    const std::string& name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        std::fputs(OrviaUsage().c_str(), out);
        return kExitDone;
    }
    if (name == "--version") {
        std::fprintf(out, "orvia %s\n", ORVIA_VERSION);
        return kExitDone;
    }
    // The library database is no book: its subcommands stand beside the
    // format table, with the same exit status.
    if (name == "library")
        return RunLibrary(std::vector<std::string>(args.begin() + 1, args.end()), setup, out, err);
    // Reading through the kit is a program of its own (ReadCommand.h).
    if (name == "read")
        return RunReadProgram(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    // The application headless is a program of its own (UiCommand.h).
    if (name == "ui")
        return RunUiProgram(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    // Has no value until FindCommand succeeds; the failing branch returns without reading it.
    OrviaCommand command;
    if (!FindCommand(name, command)) {
        std::fprintf(err, "orvia: unknown command '%s' (try orvia --help)\n", name.c_str());
        return kExitUsage;
    }
    CommandArgs parsed;
    std::string error;
    if (!ParseCommandArgs(command, std::vector<std::string>(args.begin() + 1, args.end()), parsed, error)) {
        std::fprintf(err, "orvia %s: %s\n%s", name.c_str(), error.c_str(), CommandUsage(command).c_str());
        return kExitUsage;
    }
    // Must come before the run: once the parser meets --help it checks nothing else, so the other
    // fields cannot be relied on.
    if (parsed.help) {
        std::fputs(CommandUsage(command).c_str(), out);
        return kExitDone;
    }
    // The run holds references to parsed and setup, not copies, so both must outlive it. It stands
    // outside the try so that the handler can still report through it.
    const CommandRun run{parsed, setup, out, err};
    try {
        return RunCommand(run);
    } catch (const std::bad_alloc&) {
        // By now unwinding has already stopped the engines RunFormatCommand started. Only running
        // out of memory is turned into an exit status; other exceptions pass to the caller.
        return run.Fail("out of memory", EngineResult::kOutOfMemory);
    }
}
