// Writes the reflowable sample VELM book of `make run`: the paragraphs of
// the sample text, each a text unit of its page, and a StructureRoot story
// that names them in order, so the book reads as reflow pages.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Engine/Base/Charset.h"
#include "tools/gen/books/VelmReflowBook.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvia_sample_reflow_velm SAMPLE.txt OUT.velm\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    VelmReflowBookSpec spec;
    spec.fontName = "DejaVu Sans";
    spec.size = 12;
    // The title opens the chapter as a heading, larger and bold.
    spec.headingSize = 18;
    spec.chapters.emplace_back();
    // One paragraph per block of lines; the title opens the chapter.
    std::string paragraph;
    std::istringstream lines(text);
    std::string line;
    auto flush = [&] {
        if (paragraph.empty())
            return;
        wchar_t* wide = nullptr;
        const int length = UTF8ToWideAlloc(&wide, paragraph.c_str(), static_cast<int>(paragraph.size()));
        if (length > 0)
            spec.chapters.back().push_back(std::wstring(wide, static_cast<size_t>(length)));
        delete[] wide;
        paragraph.clear();
    };
    while (std::getline(lines, line)) {
        if (line.empty()) {
            flush();
            continue;
        }
        paragraph += (paragraph.empty() ? "" : " ") + line;
    }
    flush();
    VelmBookSpec book;
    book.documents[0].title = L"The Keeper of Harrow Point";
    book.documents[0].content = VelmReflowBookContent(spec);
    const int written = WriteVelmBook(book, argv[2]);
    if (written != 0) {
        std::fprintf(stderr, "orvia_sample_reflow_velm: the book is not written (code %d)\n", written);
        return 1;
    }
    return 0;
}
