// Writes the sample VELM book of `make run`: one document of three pages
// with an outline, a page section and its metadata, made by the test
// support's book builder.
#include <cstdio>

#include "VelmBook.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvia_sample_velm OUT.velm\n");
        return 2;
    }
    VelmBookSpec spec;
    VelmBookDoc& doc = spec.documents[0];
    doc.title = L"A Walk by the River";
    doc.author = L"Orvia Reader";
    doc.subject = L"The sample book of the VELM engine";
    doc.keywords = L"sample, river, evening";
    doc.creator = L"orvia_sample_velm";
    doc.creationDate = L"2026-01-01";
    doc.modDate = L"2026-01-02";
    doc.docType = L"VELM";
    doc.pages = 3;
    const int result = WriteVelmBook(spec, argv[1]);
    if (result != 0) {
        std::fprintf(stderr, "orvia_sample_velm: the book was not written (code %d)\n", result);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
