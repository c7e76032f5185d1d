// Writes the sample VELM book of `make run`: one document of four pages
// with its metadata, made by the book builder of gen/books: a page of
// vector art with a picture of our own, a page of English text and a page
// of Chinese text, DejaVu Sans and WenQuanYi Zen Hei embedded, and a page
// of a composite unit under an alpha mask.
#include <cstdio>
#include <random>

#include "tools/gen/books/VelmTwinPages.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_sample_velm OUT.velm\n");
        return 2;
    }
    VelmBookDoc doc;
    doc.title = L"A Walk by the River";
    doc.author = L"Orvia Reader";
    doc.subject = L"The sample book of the VELM engine";
    doc.keywords = L"sample, river, evening";
    doc.creator = L"orvia_sample_velm";
    doc.creationDate = L"2026-01-01";
    doc.modDate = L"2026-01-02";
    doc.docType = L"VELM";

    std::mt19937 random(7);
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    int result = text.Embed({VelmEnglishText(), VelmChineseText()});
    if (result == 0) {
        // Variant 2 carries the PNG picture.
        AddVelmVectorPage(pages, random, 2);
        pages.BeginPage();
        text.AddParagraphs(random, {{false, VelmEnglishText()}});
        pages.EndPage();
        pages.BeginPage();
        text.AddParagraphs(random, {{true, VelmChineseText()}});
        pages.EndPage();
        AddVelmCompositePage(pages);
        result = pages.Finish(argv[1], doc);
    }
    if (result != 0) {
        std::fprintf(stderr, "orvia_sample_velm: the book was not written (code %d)\n", result);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
