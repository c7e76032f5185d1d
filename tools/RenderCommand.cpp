/*
 * Turns a command line into PNG files in two stages: the arguments are checked completely, then
 * the book is read, laid out and drawn. ParseRenderArgs refuses a bad page range or output pattern
 * before the book is opened, so the drawing loop can rely on both. That loop carries one text
 * position from page to page, since a page's start is known only once the page before it has been
 * laid out. One pixel buffer serves all the drawn pages, and the first failure ends the run,
 * leaving the files already written.
 */
#include "tools/RenderCommand.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/Charset.h"
#include "tools/PngFile.h"
#include "tools/TxtFile.h"
#include "tools/TxtRender.h"

#ifndef ORVIA_RESOURCE_DIR
#define ORVIA_RESOURCE_DIR ""
#endif

// The defaults quoted here repeat the initial values in RenderArgs, so both must change together.
const char kRenderUsage[] =
    "usage: orvia render BOOK.txt [--size WxH] [--font-size PX] [--pages N[-M]] [-o PATTERN] [--font FILE]\n"
    "  --size WxH      page size in pixels (default 600x800)\n"
    "  --font-size PX  text size in pixels (default 16)\n"
    "  --pages N[-M]   pages to write, from 1 (default 1)\n"
    "  -o PATTERN      output file, %d becomes the page number (default page-%d.png)\n"
    "  --font FILE     one font file for all text instead of the default Latin and CJK fonts\n";

namespace {

constexpr const char* kDefaultNarrowFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDefaultWideFont = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
// Caps the pixel buffer at 8192 x 8192 x 4 = 268435456 bytes and keeps the row length, width * 4,
// well inside an int.
constexpr int kMaxPageSide = 8192;
constexpr double kMaxFontSize = 512;
constexpr int kMaxPage = 1000000;

// from_chars stops at the first character it cannot use, so comparing its end pointer is what
// refuses trailing text: "16px" stops at the "p". Leading spaces and a plus sign are refused as
// well. A minus sign passes, so callers must check the range themselves.
template <typename T>
bool ParseNumber(const std::string& text, T& value)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The split is at the first "x", so in "3x4x5" the height part is "4x5" and fails. The outputs may
// already be overwritten when this returns false.
bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    return x != std::string::npos && ParseNumber(text.substr(0, x), width) && ParseNumber(text.substr(x + 1), height) &&
           width >= 1 && height >= 1 && width <= kMaxPageSide && height <= kMaxPageSide;
}

// A single number sets both ends: "3" means 3 to 3. A leading dash leaves the first part empty,
// which fails, and "3--5" reads the last page as -5, which the order check refuses.
bool ParsePages(const std::string& text, int& first, int& last)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!ParseNumber(text, first)) {
            return false;
        }
        last = first;
    } else if (!ParseNumber(text.substr(0, dash), first) || !ParseNumber(text.substr(dash + 1), last)) {
        return false;
    }
    return first >= 1 && last >= first && last <= kMaxPage;
}

std::wstring Widen(const std::string& path)
{
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(path.c_str(), kCodePageLocale));
    return wide ? std::wstring(wide.get()) : std::wstring();
}

} // namespace

std::string PageFileName(const std::string& pattern, int page)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == 'd') {
            out += std::to_string(page);
            ++i;
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            // A '%' at the very end of the pattern lands here too; ParseRenderArgs takes the empty
            // result as its sign of a bad pattern.
            return std::string();
        }
    }
    return out;
}

bool ParseRenderArgs(const std::vector<std::string>& args, RenderArgs& parsed, std::string& error)
{
    parsed = RenderArgs{};
    bool haveBook = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Only long options are split, and at the first '=', so the value may hold further ones.
        // "-o=x" stays whole and is refused as unknown.
        if (name.size() > 2 && name.compare(0, 2, "--") == 0 && name.find('=') != std::string::npos) {
            value = name.substr(name.find('=') + 1);
            name = name.substr(0, name.find('='));
            inlineValue = true;
        }
        const bool takesValue = name == "--size" || name == "--font-size" || name == "--pages" || name == "-o" ||
                                name == "--output" || name == "--font";
        if (!takesValue) {
            // A lone "-" is not an option and is taken as the book's name.
            if (name.size() > 1 && name[0] == '-') {
                error = "unknown option " + name;
                return false;
            }
            if (haveBook) {
                error = "more than one book given (" + parsed.book + ", " + name + ")";
                return false;
            }
            parsed.book = name;
            haveBook = true;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it begins with: "-o --size" makes "--size" the
            // output pattern.
            value = args[++i];
        }
        if (name == "--size") {
            if (!ParseSize(value, parsed.width, parsed.height)) {
                error = "bad --size '" + value + "': expected WIDTHxHEIGHT, each 1 to " + std::to_string(kMaxPageSide);
                return false;
            }
        } else if (name == "--font-size") {
            // The range test is negated so that NaN, which from_chars can parse and which fails
            // both comparisons, is refused.
            if (!ParseNumber(value, parsed.fontSize) || !(parsed.fontSize >= 1 && parsed.fontSize <= kMaxFontSize)) {
                error = "bad --font-size '" + value + "': expected a number of pixels from 1 to 512";
                return false;
            }
        } else if (name == "--pages") {
            if (!ParsePages(value, parsed.firstPage, parsed.lastPage)) {
                error = "bad --pages '" + value + "': expected N or N-M with 1 <= N <= M";
                return false;
            }
        } else if (name == "--font") {
            if (value.empty()) {
                error = "--font needs a file";
                return false;
            }
            parsed.font = value;
        } else {
            parsed.output = value;
        }
    }
    if (!haveBook) {
        error = "no book given";
        return false;
    }
    if (parsed.output.empty() || PageFileName(parsed.output, 1).empty()) {
        error = "bad -o '" + parsed.output + "': only %d and %% may follow '%'";
        return false;
    }
    // Waits for the end of the loop because --pages may come after -o. Pages 1 and 2 stand for the
    // whole range: their names are equal when the pattern has no %d, as in "out.png", and each
    // page would then overwrite the last.
    if (parsed.lastPage > parsed.firstPage && PageFileName(parsed.output, 1) == PageFileName(parsed.output, 2)) {
        error = "-o '" + parsed.output + "' needs %d to name more than one page";
        return false;
    }
    return true;
}

int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    RenderArgs parsed;
    std::string error;
    if (!ParseRenderArgs(args, parsed, error)) {
        std::fprintf(err, "orvia render: %s\n%s", error.c_str(), kRenderUsage);
        return 2;
    }
    auto failed = [&](const std::string& message) {
        std::fprintf(err, "orvia render: %s\n", message.c_str());
        return 1;
    };
    try {
        CWideString text;
        TxtEncoding encoding = TxtEncoding::kUTF8;
        if (!ReadTxtFile(parsed.book, text, &encoding, &error)) {
            return failed(error);
        }
        if (text.IsEmpty()) {
            return failed(parsed.book + " holds no text");
        }
        std::fprintf(out, "%s: %s, %d characters\n", parsed.book.c_str(), TxtEncodingName(encoding),
                     text.GetLength());

        TxtRenderOptions options;
        options.pageWidth = parsed.width;
        options.pageHeight = parsed.height;
        options.fontSize = parsed.fontSize;
        options.narrowFont = Widen(parsed.font.empty() ? kDefaultNarrowFont : parsed.font);
        options.wideFont = Widen(parsed.font.empty() ? kDefaultWideFont : parsed.font);
        options.resourceRoot = Widen(ORVIA_RESOURCE_DIR);
        CTxtRender render;
        if (!render.Open(options, &error)) {
            if (parsed.font.empty()) {
                error += " (install the fonts with scripts/install-deps.sh, or give --font FILE)";
            }
            return failed(error);
        }
        render.SetText(text);

        std::vector<unsigned char> pixels(static_cast<size_t>(parsed.width) * static_cast<size_t>(parsed.height) * 4);
        __EK_BITMAPBUFFER_DEV buffer{parsed.width, parsed.height, kBitmapFormatOpaque, parsed.width * 4, 96,
                                     pixels.data()};
        size_t start = 0;
        TxtPage page;
        // Counts from 1 even for "--pages 5-6": pages 1 to 4 are laid out, but not drawn, to find
        // where page 5 starts.
        for (int number = 1; number <= parsed.lastPage; ++number) {
            if (start >= render.TextLength()) {
                // In a book of 3 pages the text runs out at number 4. "--pages 5" then fails,
                // while "--pages 2-5" has written pages 2 and 3 and ends normally.
                if (number <= parsed.firstPage) {
                    return failed(parsed.book + " has only " + std::to_string(number - 1) + " page" +
                                  (number == 2 ? "" : "s"));
                }
                std::fprintf(out, "the book ends with page %d\n", number - 1);
                break;
            }
            if (!render.LayoutPage(start, page, &error)) {
                return failed("page " + std::to_string(number) + ": " + error);
            }
            start += page.count;
            if (number < parsed.firstPage) {
                continue;
            }
            // The buffer still holds the page drawn before, so it is cleared to white first.
            std::fill(pixels.begin(), pixels.end(), 0xFF);
            const std::string file = PageFileName(parsed.output, number);
            if (!render.DrawPage(page, buffer, &error) || !WritePngFile(buffer, file, &error)) {
                return failed(error);
            }
            // The range printed is inclusive: start 0 with count 500 gives 0 to 499.
            std::fprintf(out, "page %d: %s (characters %zu to %zu)\n", number, file.c_str(), page.start,
                         page.start + page.count - 1);
        }
    } catch (const std::bad_alloc&) {
        return failed("out of memory");
    }
    return 0;
}
