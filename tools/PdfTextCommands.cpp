/*
 * Prints the text and the search matches of a paged book, whose pages are reached only through the
 * callback the caller passes. Both commands work out the page range the same way, refuse one that
 * starts past the end, and then go page by page. An unreadable page is reported and skipped, and
 * the exit status shows it at the end.
 */
#include "tools/PdfTextCommands.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/PDFEngine.h"
#include "tools/CommandText.h"
#include "tools/TextOutput.h"

namespace {

std::string PageCount(int pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); }

// Prints at most two decimals: 12.50 becomes "12.5", and 100.00 becomes "100", as the point stops
// the trimming before the whole part's zeros. A tiny negative such as -0.001 rounds to "-0.00", is
// trimmed to "-0" and ends as "0".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string out = text;
    while (!out.empty() && out.back() == '0')
        out.pop_back();
    if (!out.empty() && out.back() == '.')
        out.pop_back();
    return out == "-0" ? "0" : out;
}

// Line breaks and tabs inside the context would break the line of a match.
std::wstring OneLine(std::wstring text)
{
    for (wchar_t& c : text)
        if (c == L'\n' || c == L'\r' || c == L'\t' || c == L'\f')
            c = L' ';
    return text;
}

} // namespace

int WritePagesText(const CommandRun& run, int pages, const PageTextSource& pageText)
{
    const CommandArgs& args = run.args;
    const int first = args.allPages ? 1 : args.firstPage;
    const int last = args.allPages ? pages : std::min(args.lastPage, pages);
    // Checked before the output is opened. A book of no pages is not refused here.
    if (first > pages && pages > 0)
        return run.Fail(args.book + " has only " + PageCount(pages));
    CTextOutput output(run);
    int opened = kExitDone;
    if (!output.Open(&opened))
        return opened;
    std::FILE* out = output.Stream();
    bool failed = false;
    std::wstring text;
    for (int n = first; n <= last; ++n) {
        // Written before the page is read, so an unreadable page keeps its place: with page 2 of 3
        // failing, two form feeds stand between the texts of pages 1 and 3.
        if (n > first)
            std::fputc('\f', out);
        if (!pageText(n, text)) {
            std::fprintf(run.err, "orvia text: page %d cannot be read\n", n);
            failed = true;
            continue;
        }
        // Ends the last line if the source did not; an empty page stays empty.
        if (!text.empty() && text.back() != L'\n')
            text += L'\n';
        const std::string utf8 = ToUTF8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), out);
    }
    const int written = output.Finish();
    // A failure to finish the output outranks unreadable pages in the exit status.
    if (written != kExitDone)
        return written;
    return failed ? kExitFailed : kExitDone;
}

int SearchPages(const CommandRun& run, int pages, const PageSearcher& searchPage)
{
    const CommandArgs& args = run.args;
    wchar_t* decoded = nullptr;
    const int decodedLength = UTF8ToWideAlloc(&decoded, args.query.c_str(), -1);
    // Takes ownership before the check, so each return frees the array; the searcher is handed the
    // bare pointer during the loop.
    std::unique_ptr<wchar_t[]> owned(decoded);
    if (decodedLength <= 0 || decoded == nullptr)
        return run.Fail("the search text is not UTF-8"); // the command line was checked
    const int first = args.allPages ? 1 : args.firstPage;
    const int last = args.allPages ? pages : std::min(args.lastPage, pages);
    if (first > pages && pages > 0)
        return run.Fail(args.book + " has only " + PageCount(pages));
    long total = 0;
    bool failed = false;
    std::vector<TextMatch> matches;
    for (int n = first; n <= last; ++n) {
        // The searcher appends, so the previous page's matches must go first.
        matches.clear();
        if (!searchPage(n, decoded, matches)) {
            std::fprintf(run.err, "orvia search: page %d cannot be read\n", n);
            failed = true;
            continue;
        }
        for (const TextMatch& match : matches) {
            std::string rects;
            for (size_t r = 0; r < match.rects.size(); ++r) {
                const DPKRect& box = match.rects[r];
                rects += (r > 0 ? " " : "") + Number(box.left) + "," + Number(box.bottom) + "," + Number(box.right) +
                         "," + Number(box.top);
            }
            const std::wstring& text = match.text;
            // Offset and length are clamped to the context, since substr throws when its start
            // lies past the end. With 10 characters, offset 8 and length 5, the marked part is the
            // last 2.
            const size_t start = std::min(text.size(), static_cast<size_t>(std::max(0, match.matchOffset)));
            const size_t length = std::min(text.size() - start, static_cast<size_t>(std::max(0, match.matchLength)));
            const std::wstring marked =
                text.substr(0, start) + L"[[" + text.substr(start, length) + L"]]" + text.substr(start + length);
            // Tabs part the three fields, which is why OneLine blanks them in the context.
            std::fprintf(run.out, "%d\t%s\t%s\n", n, rects.c_str(), ToUTF8(OneLine(marked)).c_str());
            ++total;
        }
    }
    std::fprintf(run.out, "%ld %s\n", total, total == 1 ? "match" : "matches");
    // Flushing here brings out write errors that buffering has held back so far.
    if (std::fflush(run.out) != 0)
        return run.Fail(std::string("cannot write the standard output: ") + std::strerror(errno));
    return failed ? kExitFailed : kExitDone;
}
