// Small whole PDF files for the document and front-end tests, written by
// the PDF file builder.
#pragma once

#include <string>

#include "support/pdf/PdfFileBuilder.h"

// A document of pages pages under one Pages node with a 500 x 700 MediaBox;
// page i (object 3 + i) has Rotate 90 i. The Info dictionary (the last
// object) holds Title "Plain" and Producer "Builder"; with layers the
// catalog lists two optional-content groups, "Notes" (off) and "Grid".
inline std::string PdfSampleFile(int pages, const std::string& header = "%PDF-1.6\n", bool layers = false)
{
    PdfFileBuilder b(header);
    const int info = 3 + pages;
    const int notes = info + 1;
    const int grid = info + 2;
    const std::string properties = layers ? "/OCProperties<</OCGs[" + std::to_string(notes) + " 0 R " +
                                                std::to_string(grid) + " 0 R]/D<</OFF[" + std::to_string(notes) +
                                                " 0 R]>>>>"
                                          : "";
    b.Object(1, "<</Type/Catalog/Pages 2 0 R" + properties + ">>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(3 + i) + " 0 R ";
    b.Object(2, "<</Type/Pages/Count " + std::to_string(pages) + "/Kids[" + kids + "]/MediaBox[0 0 500 700]>>");
    for (int i = 0; i < pages; ++i)
        b.Object(3 + i, "<</Type/Page/Parent 2 0 R/Rotate " + std::to_string(90 * i) + ">>");
    b.Object(info, "<</Title(Plain)/Producer(Builder)>>");
    int size = info + 1;
    if (layers) {
        b.Object(notes, "<</Type/OCG/Name(Notes)>>");
        b.Object(grid, "<</Type/OCG/Name(Grid)>>");
        size = grid + 1;
    }
    const int64_t xref = b.XrefTable(size);
    b.Trailer("/Size " + std::to_string(size) + "/Root 1 0 R/Info " + std::to_string(info) + " 0 R");
    b.StartXref(xref);
    return b.Text();
}
