// Small PDF books for the reading kit's PDF engine: pages with their own
// content (PdfTestPage), one font whose characters are all 500 units wide
// (5 page units at size 10) named /F1 on every page, an optional Info
// dictionary and an optional outline whose items go to pages by number.
#pragma once

#include <string>
#include <vector>

#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfPagesFile.h"

struct KitPdfOutlineItem {
    std::string title;
    int page = 0; // 1-based; 0: no destination
    std::vector<KitPdfOutlineItem> children;
};

namespace kit_pdf_books {

// Writes the items under parent from object number next on; answers the
// first and last item's numbers.
inline void WriteItems(PdfFileBuilder& b, const std::vector<KitPdfOutlineItem>& items, int parent, int& next,
                       int& first, int& last)
{
    std::vector<int> numbers;
    for (size_t i = 0; i < items.size(); ++i)
        numbers.push_back(next++);
    first = numbers.empty() ? 0 : numbers.front();
    last = numbers.empty() ? 0 : numbers.back();
    for (size_t i = 0; i < items.size(); ++i) {
        const KitPdfOutlineItem& item = items[i];
        std::string body = "<</Title(" + item.title + ")/Parent " + std::to_string(parent) + " 0 R";
        if (item.page > 0)
            body += "/Dest[" + std::to_string(3 + 2 * (item.page - 1)) + " 0 R/XYZ 0 0 0]";
        if (i > 0)
            body += "/Prev " + std::to_string(numbers[i - 1]) + " 0 R";
        if (i + 1 < items.size())
            body += "/Next " + std::to_string(numbers[i + 1]) + " 0 R";
        int childFirst = 0, childLast = 0;
        WriteItems(b, item.children, numbers[i], next, childFirst, childLast);
        if (childFirst != 0)
            body += "/First " + std::to_string(childFirst) + " 0 R/Last " + std::to_string(childLast) +
                    " 0 R/Count " + std::to_string(item.children.size());
        b.Object(numbers[i], body + ">>");
    }
}

} // namespace kit_pdf_books

// info: the entries of an Info dictionary ("/Title(T)/Author(A)"), none
// when empty.
inline std::string KitPdfBook(const std::vector<PdfTestPage>& pages, const std::vector<KitPdfOutlineItem>& outline = {},
                              const std::string& info = "")
{
    PdfFileBuilder b("%PDF-1.7\n");
    const int font = PdfPagesFirstFree(pages.size());
    const int infoObject = font + 1;
    const int outlines = font + 2;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R" +
                    (outline.empty() ? std::string() : "/Outlines " + std::to_string(outlines) + " 0 R") + ">>");
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    b.Object(2, "<</Type/Pages/Count " + std::to_string(pages.size()) + "/Kids[" + kids + "]>>");
    for (size_t i = 0; i < pages.size(); ++i) {
        const int page = 3 + 2 * static_cast<int>(i);
        b.Object(page, "<</Type/Page/Parent 2 0 R/MediaBox[" + pages[i].mediaBox + "]/Contents " +
                           std::to_string(page + 1) + " 0 R/Resources<</Font<</F1 " + std::to_string(font) +
                           " 0 R>>>>" + pages[i].entries + ">>");
        b.Stream(page + 1, "", pages[i].content);
    }
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += "500 ";
    b.Object(font, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" + widths +
                       "]/Encoding/WinAnsiEncoding>>");
    b.Object(infoObject, "<<" + info + ">>");
    int size = outlines;
    if (!outline.empty()) {
        int next = outlines + 1, first = 0, last = 0;
        kit_pdf_books::WriteItems(b, outline, outlines, next, first, last);
        b.Object(outlines, "<</Type/Outlines/First " + std::to_string(first) + " 0 R/Last " + std::to_string(last) +
                               " 0 R/Count " + std::to_string(outline.size()) + ">>");
        size = next;
    }
    const int64_t xref = b.XrefTable(size);
    b.Trailer("/Size " + std::to_string(size) + "/Root 1 0 R" +
              (info.empty() ? std::string() : "/Info " + std::to_string(infoObject) + " 0 R"));
    b.StartXref(xref);
    return b.Text();
}

// Two pages, a blue box on each, whose page tree names for one of them an
// object the file does not have (a generation its cross-reference table
// does not list): page 1 is the sound page, page 2 cannot be read.
inline std::string KitPdfBookWithAPageMissing()
{
    std::vector<PdfTestPage> pages;
    for (int n = 1; n <= 2; ++n) {
        PdfTestPage page("0 0 1 rg 20 200 160 80 re f");
        page.mediaBox = "0 0 200 300";
        pages.push_back(page);
    }
    std::string pdf = KitPdfBook(pages);
    const std::string sound = "/Kids[3 0 R ";
    const size_t kids = pdf.find(sound);
    if (kids != std::string::npos)
        pdf.replace(kids, sound.size(), "/Kids[3 1 R ");
    return pdf;
}
