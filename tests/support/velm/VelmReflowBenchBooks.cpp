/*
 * Gathers paragraphs from two sources into chapters and writes them out in two formats, so that
 * both outputs hold the same text in the same order. Each source is read once, on first use, into
 * a function-local static, so the references and pointers handed out stay valid until the program
 * ends. The writers take whichever book they are given and keep no state between calls.
 */
#include "support/velm/VelmReflowBenchBooks.h"

#include <cstdio>

#include "bench/BenchReflowStory.h"
#include "support/common/Corpus.h"
#include "support/common/WideText.h"
#include "support/epub/EpubParagraphs.h"
#include "tools/gen/books/VelmBook.h"

namespace {

// Works on UTF-8 bytes: those of a multi-byte character are all 0x80 or above, so none is mistaken
// for < or &. Quotes stay as they are, which suits element text but not attribute values.
std::string BenchEscaped(const std::wstring& text)
{
    std::string out;
    for (char c : Utf8Text(text))
        out += c == '<' ? std::string("&lt;") : c == '&' ? std::string("&amp;") : std::string(1, c);
    return out;
}

} // namespace

const VelmReflowBenchBook& VelmReflowStoryBook()
{
    static const VelmReflowBenchBook book = [] {
        VelmReflowBenchBook made;
        made.name = "story";
        // One empty paragraph to start with, so that back() is valid before the first item.
        std::vector<std::wstring> paragraphs(1);
        for (const BenchReflowItem& item : BenchReflowStory()) {
            if (item.kind == BenchReflowItem::Break) {
                // Breaks in a row, or one at the start, add no empty paragraph.
                if (!paragraphs.back().empty())
                    paragraphs.emplace_back();
            } else if (item.kind == BenchReflowItem::Text) {
                paragraphs.back() += item.text;
            }
        }
        // A story that ends in a break, or has no text, leaves an empty last paragraph.
        if (paragraphs.back().empty())
            paragraphs.pop_back();
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            // True at index 0 too, so a chapter exists before back() is used; 250 paragraphs give
            // chapters of 100, 100 and 50.
            if (i % 100 == 0)
                made.chapters.emplace_back();
            made.chapters.back().push_back(paragraphs[i]);
        }
        return made;
    }();
    return book;
}

const VelmReflowBenchBook* VelmLiveManualBook()
{
    static const VelmReflowBenchBook book = [] {
        VelmReflowBenchBook made;
        made.name = "live-manual";
        const std::string path = CorpusDocument("live-manual.en.epub");
        if (!path.empty())
            made.chapters = EpubChapterParagraphs(path);
        return made;
    }();
    // The outcome is kept either way: a file that appears after the first call is not picked up.
    return book.chapters.empty() ? nullptr : &book;
}

std::vector<const VelmReflowBenchBook*> VelmReflowBenchBooks()
{
    std::vector<const VelmReflowBenchBook*> books{&VelmReflowStoryBook()};
    if (const VelmReflowBenchBook* manual = VelmLiveManualBook())
        books.push_back(manual);
    return books;
}

VelmReflowBookSpec VelmReflowBenchSpec(const VelmReflowBenchBook& book)
{
    VelmReflowBookSpec spec;
    spec.fontName = "DejaVu Sans";
    spec.size = kVelmReflowBenchFontPoints;
    spec.paragraphsPerPage = 8;
    spec.chapters = book.chapters;
    return spec;
}

int WriteVelmReflowBenchBook(const VelmReflowBenchBook& book, const std::string& path)
{
    VelmBookSpec spec;
    spec.documents[0].content = VelmReflowBookContent(VelmReflowBenchSpec(book));
    return WriteVelmBook(spec, path);
}

bool WriteVelmReflowBenchXhtml(const VelmReflowBenchBook& book, const std::string& path)
{
    // mutool lays pages of -W by -H out in its own units, 72 to the inch,
    // while a reflow page of 600x800 is pixels at 96 dpi: the book's 12
    // points (16 pixels) are 16 of mutool's units on a page of the same
    // number of them.
    std::string html = "<?xml version='1.0' encoding='UTF-8'?><html xmlns='http://www.w3.org/1999/xhtml'><head>"
                       "<style>body{margin:0;font-family:'DejaVu Sans';font-size:16pt}p{margin:0}</style></head><body>";
    // Chapter bounds are dropped here; the paragraphs follow one another in a single body.
    for (const auto& chapter : book.chapters)
        for (const std::wstring& paragraph : chapter)
            html += "<p>" + BenchEscaped(paragraph) + "</p>";
    html += "</body></html>";
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(html.data(), 1, html.size(), out) == html.size();
    // fclose comes first so that the file is closed even after a short write; its own failure
    // counts, since buffered bytes may reach the disk only then.
    return std::fclose(out) == 0 && written;
}
