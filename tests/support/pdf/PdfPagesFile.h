// Whole PDF files of a few pages with their own content streams, for the
// page rendering tests: object 1 is the catalog, 2 the Pages node, page i
// (from 0) is object 3 + 2i with its content in object 4 + 2i; further
// objects start at PdfPagesFirstFree(pages).
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/pdf/PdfFileBuilder.h"

struct PdfTestPage {
    PdfTestPage(std::string text = "") : content(std::move(text)) {}
    PdfTestPage(const char* text) : content(text) {}

    std::string content;
    std::string mediaBox = "0 0 200 100";
    // More entries of the page dictionary ("/Rotate 90/UserUnit 2").
    std::string entries;
    // The page's own Resources; none when empty.
    std::string resources = "<<>>";
};

inline int PdfPagesFirstFree(size_t pages) { return 3 + 2 * static_cast<int>(pages); }

inline std::string PdfPagesFile(const std::vector<PdfTestPage>& pages, const std::string& catalogEntries = "",
                                const std::vector<std::pair<int, std::string>>& objects = {},
                                const std::string& pagesEntries = "")
{
    PdfFileBuilder b("%PDF-1.7\n");
    b.Object(1, "<</Type/Catalog/Pages 2 0 R" + catalogEntries + ">>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    b.Object(2, "<</Type/Pages/Count " + std::to_string(pages.size()) + "/Kids[" + kids + "]" + pagesEntries + ">>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const int page = 3 + 2 * static_cast<int>(i);
        b.Object(page, "<</Type/Page/Parent 2 0 R/MediaBox[" + pages[i].mediaBox + "]/Contents " +
                           std::to_string(page + 1) + " 0 R" +
                           (pages[i].resources.empty() ? std::string() : "/Resources " + pages[i].resources) +
                           pages[i].entries + ">>");
        b.Stream(page + 1, "", pages[i].content);
    }
    int size = PdfPagesFirstFree(pages.size());
    for (const auto& [number, body] : objects) {
        b.Object(number, body);
        size = std::max(size, number + 1);
    }
    const int64_t xref = b.XrefTable(size);
    b.Trailer("/Size " + std::to_string(size) + "/Root 1 0 R");
    b.StartXref(xref);
    return b.Text();
}
