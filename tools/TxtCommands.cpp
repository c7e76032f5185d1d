#include "tools/TxtCommands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/CommandText.h"
#include "tools/ReadCommand.h"

namespace {

// The kit's TXT commands where this program links the kit, else empty.
TxtKitCommands g_kit;

// The command run by the read program, which links the reading kit (its
// views load Pango, which orvia's start-up does without).
int RunTxtKitProgram(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    char fontSize[32];
    std::snprintf(fontSize, sizeof fontSize, "%g", args.fontSize);
    std::vector<std::string> line{"--txt",       CommandName(args.command),
                                  "--size",      std::to_string(args.width) + "x" + std::to_string(args.height),
                                  "--font-size", fontSize};
    if (!args.font.empty()) {
        line.push_back("--font");
        line.push_back(args.font);
    }
    const bool pages = args.command == OrviaCommand::kRender || (args.command == OrviaCommand::kText && !args.allPages);
    if (pages) {
        line.push_back("--pages");
        line.push_back(std::to_string(args.firstPage) + "-" + std::to_string(args.lastPage));
    }
    if ((args.command == OrviaCommand::kRender || args.command == OrviaCommand::kText) && !args.output.empty()) {
        line.push_back("-o");
        line.push_back(args.output);
    }
    // The book (and the search text) after the options' end: names that
    // start with a dash stay operands.
    line.push_back("--");
    line.push_back(args.book);
    if (args.command == OrviaCommand::kSearch)
        line.push_back(args.query);
    if (!run.setup.resourceRoot.empty()) {
        // The folder found here (the variable names the resource folder
        // itself, the root holds it).
        std::string root = run.setup.resourceRoot;
        if (root.back() != '/') {
            root += '/';
        }
        setenv("ORVIA_RESOURCE_DIR", (root + "Resource").c_str(), 1);
    }
    return RunReadProgram(line, run.out, run.err);
}

} // namespace

void PrintTextHits(std::FILE* out, const std::vector<TxtHit>& hits, const std::vector<size_t>& pageStarts)
{
    for (const TxtHit& hit : hits) {
        const size_t page =
            static_cast<size_t>(std::upper_bound(pageStarts.begin(), pageStarts.end(), hit.index) - pageStarts.begin());
        std::fprintf(out, "%zu\t%s\n", page, ToUTF8(hit.context).c_str());
    }
}

int TxtRender(const CommandRun& run) { return g_kit.render != nullptr ? g_kit.render(run) : RunTxtKitProgram(run); }

int TxtInfo(const CommandRun& run) { return g_kit.info != nullptr ? g_kit.info(run) : RunTxtKitProgram(run); }

int TxtToc(const CommandRun& run) { return g_kit.toc != nullptr ? g_kit.toc(run) : RunTxtKitProgram(run); }

void SetTxtKitCommands(const TxtKitCommands& commands) { g_kit = commands; }

int TxtText(const CommandRun& run)
{
    if (run.args.chaptersGiven) {
        std::fprintf(run.err, "orvia %s: --chapters applies to EPUB books; %s is plain text\n",
                     CommandName(run.args.command), run.args.book.c_str());
        return kExitUsage;
    }
    return g_kit.text != nullptr ? g_kit.text(run) : RunTxtKitProgram(run);
}

int TxtSearch(const CommandRun& run) { return g_kit.search != nullptr ? g_kit.search(run) : RunTxtKitProgram(run); }
