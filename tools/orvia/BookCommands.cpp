/*
 * Runs one command on one book and turns what comes of it into an exit code. RunBookPages copies
 * the command line into a layout, opens the book for the use the command makes of it, and hands
 * the pages to the function for that command. Render and text pass a callback to the pages' walk,
 * and search passes one for hits and one for failure sentences. A page that fails is reported on
 * the error stream and remembered while the run goes on; a failure of the whole walk or search
 * ends the command. The format's PagesForm fills in what differs from one format to another.
 */
#include "tools/orvia/BookCommands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Engine/Base/Charset.h"
#include "Platform/Foundation/Text.h"
#include "tools/orvia/CommandText.h"
#include "tools/orvia/PageImageFile.h"
#include "tools/orvia/TextOutput.h"

namespace {

// "3 pages", "1 reflow page".
std::string CountOfPages(const CMKBookPages& pages, int count)
{
    // The noun comes from the pages themselves and gets an "s" for any count but 1, so 0 gives "0
    // pages".
    return std::to_string(count) + " " + pages.pageNoun() + (count == 1 ? "" : "s");
}

// The sentence for a first page past the end. It serves both books counted beforehand and those
// whose length is known after the walk.
std::string HasOnly(const CommandRun& run, const CMKBookPages& pages, int count)
{
    return run.args.book + " has only " + CountOfPages(pages, count);
}

// A code of 0 means that the failure brought no exit code of its own, so the one run.Fail uses by
// default applies.
int FailWith(const CommandRun& run, const std::string& failure, int code)
{
    return code != 0 ? run.Fail(failure, code) : run.Fail(failure);
}

// Where a drawn page lies, after its file's name.
std::string PagePlace(const CMKWalkedPage& page)
{
    // A negative chapter means that the page has none; the test of firstByte works the same way.
    // The order matters, as a page with a chapter is named by it whatever else is set.
    if (page.chapter >= 0)
        return "chapter " + std::to_string(page.chapter) + " page " + std::to_string(page.chapterPage);
    // Without a chapter the page is placed by its span of bytes, and failing that by its size in
    // pixels.
    if (page.firstByte >= 0)
        return "bytes " + std::to_string(page.firstByte) + " to " + std::to_string(page.lastByte);
    return std::to_string(page.pixels.nWidth) + " x " + std::to_string(page.pixels.nHeight);
}

// Draws the wanted pages in one walk and writes an image file for each page that could be drawn.
// The callback returns true to go on and false to stop, so a bad page is skipped while a file that
// cannot be written ends the walk.
int RenderPages(const CommandRun& run, const PagesForm& form, CMKBookPages& pages)
{
    const CommandArgs& args = run.args;
    const int counted = pages.countedPages();
    // A negative count means that the length is not known yet. Such a book passes here and is
    // checked after the walk against the pages it found.
    if (counted >= 0 && args.firstPage > counted)
        return run.Fail(HasOnly(run, pages, counted));
    // Comes after the range check, so a refused range prints no preface.
    if (form.renderPreface != nullptr)
        form.renderPreface(run, pages);
    bool failed = false;
    std::string writeFailure;
    const CMKWalk walk = pages.walk(args.firstPage, args.lastPage, kMKWalkDraw, [&](CMKWalkedPage& page) {
        if (!page.failure.empty()) {
            std::fprintf(run.err, "orvia render: %s\n", page.failure.c_str());
            failed = true;
            return true;
        }
        const std::string name = PageFileName(args.output, page.number);
        if (!WritePageImage(page.pixels, name, &writeFailure, &page.whitened))
            return false;
        std::fprintf(run.out, "page %d: %s (%s)\n", page.number, name.c_str(), PagePlace(page).c_str());
        return true;
    });
    // Looked at before the walk's own result, because the callback stopped the walk and the write
    // error is the reason to give.
    if (!writeFailure.empty())
        return run.Fail(writeFailure);
    if (!walk.failure.empty())
        return FailWith(run, walk.failure, walk.code);
    if (walk.pages == 0 && form.noPages != nullptr)
        return run.Fail(args.book + " " + form.noPages);
    if (walk.pages < args.firstPage)
        return run.Fail(HasOnly(run, pages, walk.pages));
    // A range that runs past the end is no failure once its first page exists: for pages 8 to 20
    // of a 10 page book, the pages from 8 on are written and this line names page 10 as the end.
    if (walk.pages < args.lastPage)
        std::fprintf(run.out, "the book ends with %s %d\n", pages.pageNoun(), walk.pages);
    return failed ? kExitFailed : kExitDone;
}

// Writes the text of a range, or of the whole book, to the chosen output. The output is opened
// after the range check and discarded when the walk fails, so such a run ends without Finish.
int WriteBookText(const CommandRun& run, CMKBookPages& pages)
{
    const CommandArgs& args = run.args;
    const int first = args.allPages ? 1 : args.firstPage;
    // For the walk a last page of 0 stands for no upper limit, which is how a book of unknown
    // length is read to its end.
    int last = args.allPages ? 0 : args.lastPage;
    const int counted = pages.countedPages();
    if (counted >= 0) {
        // A counted book with no pages at all is let through and gives an empty text instead of a
        // failure.
        if (first > counted && counted > 0)
            return run.Fail(HasOnly(run, pages, counted));
        // With 10 pages, a range of 8 to 20 is cut to 8 to 10.
        last = args.allPages ? counted : std::min(last, counted);
        // An empty book leaves last at 0, which the walk would take for no limit. The -1 marks the
        // range as empty, and the walk below is skipped.
        if (last < first)
            last = -1; // nothing to write
    }
    CTextOutput output(run);
    int status = kExitDone;
    if (!output.Open(&status))
        return status;
    std::FILE* out = output.Stream();
    bool visited = false;
    bool failed = false;
    CMKWalk walk;
    if (last >= 0) {
        walk = pages.walk(first, last, kMKWalkText, [&](CMKWalkedPage& page) {
            // The separator goes out before the page's failure is looked at, so a failed page
            // still keeps its place: if page 2 of 3 fails, two form feeds stand between the texts
            // of pages 1 and 3.
            if (visited)
                std::fputc('\f', out);
            visited = true;
            if (!page.failure.empty()) {
                std::fprintf(run.err, "orvia text: %s\n", page.failure.c_str());
                failed = true;
                return true;
            }
            const std::string utf8 = ToUTF8(page.text);
            std::fwrite(utf8.data(), 1, utf8.size(), out);
            return true;
        });
    }
    if (!walk.failure.empty()) {
        output.Discard();
        return FailWith(run, walk.failure, walk.code);
    }
    // An uncounted book shows its length only now. If the range began past the end nothing was
    // written, and the output is dropped before the failure is told.
    if (counted < 0 && !args.allPages && walk.pages < first) {
        output.Discard();
        return run.Fail(HasOnly(run, pages, walk.pages));
    }
    // An error in finishing the output takes precedence over failed pages, which were already
    // reported one by one.
    const int written = output.Finish();
    if (written != kExitDone)
        return written;
    return failed ? kExitFailed : kExitDone;
}

// A number of a hit's rectangle: two decimals at most, no trailing zeros.
std::string HitNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    // The two decimals printed above guarantee a point, and it stops this loop: 100.00 becomes
    // "100." and then "100", never "1", while 12.50 becomes "12.5".
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    // A tiny negative such as -0.001 is printed as "-0.00" and trimmed to "-0"; it is given as
    // plain 0.
    return out == "-0" ? "0" : out;
}

// Line breaks and tabs inside the context would break the line of a match.
std::wstring HitLine(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L'\n' || c == L'\r' || c == L'\t' || c == L'\f')
            c = L' ';
    return text;
}

// Prints the page, the rectangles and the marked context as three TAB-separated fields. Rectangles
// are parted by blanks and their numbers by commas.
void PrintMarkedHit(const CommandRun& run, const CMKPageHit& hit)
{
    std::string rects;
    for (size_t r = 0; r < hit.rects.size(); ++r) {
        const CMKPageHit::Rect& box = hit.rects[r];
        rects += (r > 0 ? " " : "") + HitNumber(box.left) + "," + HitNumber(box.bottom) + "," + HitNumber(box.right) +
                 "," + HitNumber(box.top);
    }
    const std::wstring& text = hit.context;
    // The offset is held inside the context, since substr throws when it starts past the end. The
    // length is then measured from that start: in a context of 10 characters, offset 8 and length
    // 5 mark the last 2.
    const size_t start = std::min(text.size(), static_cast<size_t>(std::max(0, hit.matchOffset)));
    const size_t length = std::min(text.size() - start, static_cast<size_t>(std::max(0, hit.matchLength)));
    const std::wstring marked =
        text.substr(0, start) + L"[[" + text.substr(start, length) + L"]]" + text.substr(start + length);
    std::fprintf(run.out, "%d\t%s\t%s\n", hit.page, rects.c_str(), ToUTF8(HitLine(marked)).c_str());
}

// Builds the search request from the command line and prints hits as they are reported, so lines
// already printed stay when the search fails later.
int SearchBook(const CommandRun& run, const PagesForm& form, CMKBookPages& pages)
{
    const CommandArgs& args = run.args;
    wchar_t* decoded = nullptr;
    const int decodedLength = UTF8ToWideAlloc(&decoded, args.query.c_str(), -1);
    // Takes over the decoded buffer before the check, so that it is freed on each way out.
    std::unique_ptr<wchar_t[]> owned(decoded);
    if (decodedLength <= 0 || decoded == nullptr)
        return run.Fail("the search text is not UTF-8"); // the command line was checked
    CMKSearchRequest request;
    request.query.assign(decoded, static_cast<size_t>(decodedLength));
    request.caseSensitive = args.caseSensitive;
    request.wholeWord = args.wholeWord;
    // Counts arguments, not blanks: red fox gives two words that are split, while a quoted "red
    // fox" is one argument and is looked for as it stands.
    request.splitWords = args.queryWords > 1;
    request.context = args.context;
    request.first = args.allPages ? 1 : args.firstPage;
    request.last = args.allPages ? 0 : args.lastPage;
    // A book with 0 pages is not refused here, so the search runs on it.
    if (const int counted = pages.countedPages(); counted > 0 && request.first > counted)
        return run.Fail(HasOnly(run, pages, counted));
    long total = 0;
    bool failed = false;
    const CMKWalk walk = pages.search(
        request,
        [&](const CMKPageHit& hit) {
            if (form.markedHits)
                PrintMarkedHit(run, hit);
            else
                std::fprintf(run.out, "%d\t%s\n", hit.page, ToUTF8(hit.context).c_str());
            ++total;
        },
        [&](const std::string& sentence) {
            std::fprintf(run.err, "orvia search: %s\n", sentence.c_str());
            failed = true;
        });
    if (!walk.failure.empty())
        return FailWith(run, walk.failure, walk.code);
    if (form.markedHits) {
        std::fprintf(run.out, "%ld %s\n", total, total == 1 ? "match" : "matches");
        // Output is buffered, so a full disk or a closed pipe may show only at the flush; without
        // it the command could report success for lines that never arrived.
        if (std::fflush(run.out) != 0)
            return run.Fail(std::string("cannot write the standard output: ") + std::strerror(errno));
    }
    return failed ? kExitFailed : kExitDone;
}

// The table is collected in full before the first line is printed, so a failure leaves no partial
// listing. The target is printed as the pages give it.
int PrintToc(const CommandRun& run, CMKBookPages& pages)
{
    std::vector<CMKTocLine> lines;
    std::string failure;
    if (!pages.tableOfContents(lines, &failure))
        return run.Fail(failure);
    for (const CMKTocLine& line : lines)
        std::fprintf(run.out, "%s%s\t%s\n", std::string(static_cast<size_t>(line.level) * 2, ' ').c_str(),
                     ToUTF8(line.title).c_str(), line.target.c_str());
    return kExitDone;
}

// Tells the opening code what the pages are needed for. Info falls out of the switch to the
// description below it.
EMKPagesUse PagesUseOf(OrviaCommand command)
{
    switch (command) {
    case OrviaCommand::kRender:
        return EMKPagesUse::kDraw;
    case OrviaCommand::kText:
    case OrviaCommand::kSearch:
        return EMKPagesUse::kRead;
    case OrviaCommand::kToc:
        return EMKPagesUse::kContents;
    case OrviaCommand::kInfo:
        break;
    }
    return EMKPagesUse::kDescription;
}

} // namespace

// The order of the steps counts: resources are checked before prepare runs, prepare runs before
// the book opens, and the notice is set before the command makes its first request of the pages.
int RunBookPages(const CommandRun& run, const PagesForm& form)
{
    const CommandArgs& args = run.args;
    if (form.needsResources && run.setup.resourceRoot.empty())
        return run.Fail(run.setup.resourceError);
    if (form.prepare != nullptr)
        form.prepare(run);
    CMKPagesLayout layout;
    layout.bookName = args.book;
    layout.width = args.width;
    layout.height = args.height;
    layout.fontSize = args.fontSize;
    layout.dpi = args.dpi;
    layout.dpiGiven = args.dpiGiven;
    layout.reflow = args.reflow;
    const std::string_view output = args.output;
    // Grey pixels are asked for when render's output pattern ends in ".pgm"; the test is on the
    // exact lower-case ending.
    layout.grey = args.command == OrviaCommand::kRender && output.ends_with(".pgm");
    layout.fontFile = WidenArgument(args.font);
    layout.resourceRoot = run.setup.resourceRoot;
    layout.use = PagesUseOf(args.command);
    // Stays empty when no password was given, which keeps that apart from a password given as an
    // empty text.
    std::optional<std::u16string> password;
    if (args.hasPassword)
        password = pf::FromUTF8(args.password);
    CMKPagesOpen open;
    // The form's docType must belong to a known format, as the format looked up for it is used at
    // once.
    const std::unique_ptr<CMKBookPages> pages =
        CMKOpenBookPages(*CMKBookFormatOfType(form.docType), pf::FromUTF8(args.book), password, layout, &open);
    if (pages == nullptr) {
        // A refused password has its own answer and is handled first, so explainOpen does not see
        // that case.
        if (open.result == kMKOpenNeedsPassword)
            return run.PasswordRefused();
        if (form.explainOpen != nullptr)
            form.explainOpen(run, open);
        return FailWith(run, open.failure, open.code);
    }
    // The callback holds references to run and args, both of which outlive the pages here.
    pages->setNotice([&](const std::string& sentence) {
        std::fprintf(run.err, "orvia %s: %s\n", CommandName(args.command), sentence.c_str());
    });
    switch (args.command) {
    case OrviaCommand::kRender:
        return RenderPages(run, form, *pages);
    case OrviaCommand::kInfo:
        return form.info(run, *pages);
    case OrviaCommand::kToc:
        return PrintToc(run, *pages);
    case OrviaCommand::kText:
        return WriteBookText(run, *pages);
    case OrviaCommand::kSearch:
        return SearchBook(run, form, *pages);
    }
    return kExitUsage;
}
