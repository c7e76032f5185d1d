/*
 * Answers the five TXT commands by passing each to RunBookPages with one shared form, kTxtForm,
 * whose callbacks print the info lines and the preface. The callbacks receive the general page
 * type and reach the TXT engine through TxtPages. Only the text command checks an argument of its
 * own first, so --chapters is refused before RunBookPages is called.
 */
#include "tools/orvia/TxtCommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/TXT/TXTBookPages.h"
#include "tools/orvia/BookCommands.h"
#include "tools/orvia/CommandText.h"

namespace {

// The cast is unchecked, so pages must be a CMKTXTBookPages; kTxtForm, which carries the callbacks
// that use it, is the form for kMKDocTXT.
CMKTXTBookPages& TxtPages(CMKBookPages& pages) { return static_cast<CMKTXTBookPages&>(pages); }

int TxtInfoLines(const CommandRun& run, CMKBookPages& pages)
{
    CMKTXTBookPages& book = TxtPages(pages);
    // One entry per page, so the size of the list is the page count.
    const std::vector<int64_t> starts = book.pageStarts();
    const size_t chapters = book.outline().Count();
    char fontSize[32];
    // %g drops trailing zeros: 18.0 prints as "18 pixels", 18.5 as "18.5 pixels".
    std::snprintf(fontSize, sizeof fontSize, "%g pixels", run.args.fontSize);
    PrintInfoLine(run.out, "Format", "TXT");
    PrintInfoLine(run.out, "Encoding", CMKTXTEngine::codingName(book.txtEngine().textCoding()));
    PrintInfoLine(run.out, "Pages", std::to_string(starts.size()));
    PrintInfoLine(run.out, "Chapters", std::to_string(chapters));
    PrintInfoLine(run.out, "Page size",
                  std::to_string(run.args.width) + " x " + std::to_string(run.args.height) + " pixels");
    PrintInfoLine(run.out, "Font size", fontSize);
    PrintInfoLine(run.out, "File size", std::to_string(book.txtEngine().totalFileLength()) + " bytes");
    return kExitDone;
}

// The book's coding and length before its pages.
void RenderPreface(const CommandRun& run, CMKBookPages& pages)
{
    const CMKTXTEngine& engine = TxtPages(pages).txtEngine();
    std::fprintf(run.out, "%s: %s, %d bytes\n", run.args.book.c_str(), CMKTXTEngine::codingName(engine.textCoding()),
                 engine.totalFileLength());
}

const PagesForm kTxtForm{kMKDocTXT, nullptr, TxtInfoLines, RenderPreface, "holds no text", false, true};

} // namespace

int TxtRender(const CommandRun& run) { return RunBookPages(run, kTxtForm); }

int TxtInfo(const CommandRun& run) { return RunBookPages(run, kTxtForm); }

int TxtToc(const CommandRun& run) { return RunBookPages(run, kTxtForm); }

int TxtText(const CommandRun& run)
{
    if (run.args.chaptersGiven) {
        std::fprintf(run.err, "orvia %s: --chapters applies to EPUB books; %s is plain text\n",
                     CommandName(run.args.command), run.args.book.c_str());
        return kExitUsage;
    }
    return RunBookPages(run, kTxtForm);
}

int TxtSearch(const CommandRun& run) { return RunBookPages(run, kTxtForm); }
