#include "tools/TxtCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/TXT/TXTEngine.h"
#include "tools/CommandText.h"
#include "tools/PageImageFile.h"
#include "tools/ReadCommand.h"
#include "tools/ResourceFolder.h"
#include "tools/TextOutput.h"

namespace {

std::wstring_view TextOf(const CTxtRender& render)
{
    return std::wstring_view(render.GetText().GetString(), render.TextLength());
}

// Lays out the pages from the first on, up to the last (every page for 0),
// and hands each to visit, which answers false to stop. 0 or the renderer's
// code.
template <class Visit>
int ForEachPage(CTxtRender& render, int last, Visit visit, std::string* error)
{
    size_t start = 0;
    TxtPage page;
    for (int number = 1; (last == 0 || number <= last) && start < render.TextLength(); ++number) {
        const int status = render.LayoutPage(start, page, error);
        if (status != EngineResult::kOk) {
            return status;
        }
        start += page.count;
        if (!visit(number, page)) {
            break;
        }
    }
    return EngineResult::kOk;
}

std::string TxtPageCount(int count) { return std::to_string(count) + (count == 1 ? " page" : " pages"); }

int RenderTxtPages(const CommandRun& run, const CTxtFile& file, CTxtRender& render)
{
    const CommandArgs& args = run.args;
    if (file.GetText().IsEmpty()) {
        return run.Fail(args.book + " holds no text");
    }
    std::fprintf(run.out, "%s: %s, %d characters\n", args.book.c_str(), TxtEncodingName(file.GetEncoding()),
                 file.GetText().GetLength());
    std::vector<unsigned char> pixels(static_cast<size_t>(args.width) * static_cast<size_t>(args.height) * 4);
    __EK_BITMAPBUFFER_DEV buffer{args.width, args.height, kBitmapFormatOpaque, args.width * 4, 96, pixels.data()};
    int pages = 0;
    std::string error;
    int failure = EngineResult::kOk;
    bool written = true;
    const int status = ForEachPage(
        render, args.lastPage,
        [&](int number, const TxtPage& page) {
            pages = number;
            if (number < args.firstPage) {
                return true;
            }
            std::fill(pixels.begin(), pixels.end(), 0xFF);
            const std::string name = PageFileName(args.output, number);
            failure = render.DrawPage(page, buffer, &error);
            if (failure != EngineResult::kOk) {
                return false;
            }
            if (!WritePageImage(buffer, name, &error)) {
                written = false;
                return false;
            }
            std::fprintf(run.out, "page %d: %s (characters %zu to %zu)\n", number, name.c_str(), page.start,
                         page.start + page.count - 1);
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(pages + 1) + ": " + error, status);
    }
    if (failure != EngineResult::kOk) {
        return run.Fail(error, failure);
    }
    if (!written) {
        return run.Fail(error);
    }
    if (pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    if (pages < args.lastPage) {
        std::fprintf(run.out, "the book ends with page %d\n", pages);
    }
    return kExitDone;
}

int TxtFileText(const CommandRun& run, CTxtRender& render)
{
    const CommandArgs& args = run.args;
    CTextOutput output(run);
    int opened = kExitDone;
    if (!output.Open(&opened)) {
        return opened;
    }
    std::FILE* out = output.Stream();
    const std::wstring_view text = TextOf(render);
    int pages = 0;
    bool first = true;
    std::string error;
    const int status = ForEachPage(
        render, args.allPages ? 0 : args.lastPage,
        [&](int number, const TxtPage& page) {
            pages = number;
            if (number >= args.firstPage || args.allPages) {
                if (!first) {
                    std::fputc('\f', out);
                }
                first = false;
                const std::string utf8 = ToUTF8(text.substr(page.start, page.count));
                std::fwrite(utf8.data(), 1, utf8.size(), out);
            }
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(pages + 1) + ": " + error, status);
    }
    if (!args.allPages && pages < args.firstPage) {
        return run.Fail(args.book + " has only " + TxtPageCount(pages));
    }
    return output.Finish();
}

int SearchTxtFile(const CommandRun& run, CTxtRender& render)
{
    wchar_t* decoded = nullptr;
    const int length = UTF8ToWideAlloc(&decoded, run.args.query.c_str(), -1);
    std::unique_ptr<wchar_t[]> owned(decoded);
    if (length <= 0 || decoded == nullptr) {
        return run.Fail("the search text is not UTF-8"); // the command line was checked
    }
    std::vector<size_t> starts;
    std::string error;
    const int status = ForEachPage(
        render, 0,
        [&](int, const TxtPage& page) {
            starts.push_back(page.start);
            return true;
        },
        &error);
    if (status != EngineResult::kOk) {
        return run.Fail("page " + std::to_string(starts.size() + 1) + ": " + error, status);
    }
    std::vector<TxtHit> hits;
    const int found = FindTxtHits(TextOf(render), std::wstring_view(decoded, static_cast<size_t>(length)), hits);
    if (found != EngineResult::kOk) {
        return run.Fail("out of memory", found);
    }
    PrintTextHits(run.out, hits, starts);
    return kExitDone;
}

// The kit's TXT info and toc where this program links the kit, else null.
EngineCommand g_kitInfo = nullptr;
EngineCommand g_kitToc = nullptr;

// The command run by the read program, which links the reading kit (its
// views load Pango, which orvia's start-up does without).
int RunTxtKitProgram(const CommandRun& run)
{
    const CommandArgs& args = run.args;
    char fontSize[32];
    std::snprintf(fontSize, sizeof fontSize, "%g", args.fontSize);
    std::vector<std::string> line{"--txt", CommandName(args.command), args.book, "--size",
                                  std::to_string(args.width) + "x" + std::to_string(args.height), "--font-size",
                                  fontSize};
    if (!args.font.empty()) {
        line.push_back("--font");
        line.push_back(args.font);
    }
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

// Opens the book; false with the exit status in *status when it cannot be
// read.
bool OpenBook(const CommandRun& run, CTxtFile& file, int* status)
{
    std::string error;
    const int opened = file.Open(run.args.book, &error);
    if (opened != EngineResult::kOk) {
        *status = run.Fail(error, opened);
        return false;
    }
    return true;
}

// Opens the book and lays it out at the command's settings, then runs the
// command on it.
template <class Command>
int WithLaidOutBook(const CommandRun& run, Command command)
{
    const CommandArgs& args = run.args;
    CTxtFile file;
    int status = kExitDone;
    if (!OpenBook(run, file, &status)) {
        return status;
    }
    if (run.setup.resourceRoot.empty()) {
        return run.Fail(run.setup.resourceError);
    }
    TxtRenderOptions options;
    options.pageWidth = args.width;
    options.pageHeight = args.height;
    options.fontSize = args.fontSize;
    if (!args.font.empty()) {
        // The file's own path names it.
        const std::wstring path = WidenArgument(args.font);
        options.fontFiles.push_back({path, path});
        options.wideFont = path;
        options.narrowFont = path;
    }
    CTxtRender render;
    std::string error;
    status = render.Open(options, &error);
    if (status != EngineResult::kOk) {
        if (args.font.empty() && error.find("font") != std::string::npos) {
            error += " (install the fonts with scripts/install-deps.sh, or give --font FILE)";
        }
        return run.Fail(error, status);
    }
    render.SetText(file.GetText());
    return command(file, render);
}

} // namespace

void PrintTextHits(std::FILE* out, const std::vector<TxtHit>& hits, const std::vector<size_t>& pageStarts)
{
    for (const TxtHit& hit : hits) {
        const size_t page = static_cast<size_t>(std::upper_bound(pageStarts.begin(), pageStarts.end(), hit.index) -
                                                pageStarts.begin());
        std::fprintf(out, "%zu\t%s\n", page, ToUTF8(hit.context).c_str());
    }
}

int TxtRender(const CommandRun& run)
{
    return WithLaidOutBook(run, [&](const CTxtFile& file, CTxtRender& render) { return RenderTxtPages(run, file, render); });
}

int TxtInfo(const CommandRun& run) { return g_kitInfo != nullptr ? g_kitInfo(run) : RunTxtKitProgram(run); }

int TxtToc(const CommandRun& run) { return g_kitToc != nullptr ? g_kitToc(run) : RunTxtKitProgram(run); }

void SetTxtKitCommands(EngineCommand info, EngineCommand toc)
{
    g_kitInfo = info;
    g_kitToc = toc;
}

int TxtText(const CommandRun& run)
{
    if (run.args.chaptersGiven) {
        std::fprintf(run.err, "orvia %s: --chapters applies to EPUB books; %s is plain text\n",
                     CommandName(run.args.command), run.args.book.c_str());
        return kExitUsage;
    }
    return WithLaidOutBook(run, [&](const CTxtFile&, CTxtRender& render) { return TxtFileText(run, render); });
}

int TxtSearch(const CommandRun& run)
{
    return WithLaidOutBook(run, [&](const CTxtFile&, CTxtRender& render) { return SearchTxtFile(run, render); });
}
