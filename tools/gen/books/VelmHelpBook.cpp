// The application's help book, written by the book builder from our own
// text.
#include <random>
#include <string>
#include <vector>

#include "tools/gen/books/VelmTwinPages.h"

namespace {

// One page per entry, each a list of paragraphs.
const std::vector<std::vector<std::wstring>>& HelpPages()
{
    // Built on the first call and kept, so both passes of WriteVelmHelpBook walk the same
    // paragraphs and the text embedded is the text set.
    static const std::vector<std::vector<std::wstring>> pages = {
        {L"How to make your library",
         L"Orvia Reader keeps every book of this device on one shelf. Books in the VELM, PDF, EPUB and plain text "
         L"formats are found by their file name's ending, in any case.",
         L"Copy books into the Documents folder of the application, by file sharing or from another application. "
         L"The next look at the shelf records them with their title, author, page count and cover."},
        {L"Groups and covers",
         L"New books go to the group on display, or to the local books when the recent or downloaded books are "
         L"shown. Make groups of your own and move books between them; a group that goes gives its books back "
         L"to their first groups.",
         L"A book without a cover of its own gets one in the colour of its format, with its title. A book that "
         L"needs a password shows a lock until it has been opened once."},
        {L"Reading",
         L"Tap a cover to read. Your place, page crops and reading mode are kept for every book and restored when "
         L"you come back. Clearing the reading history forgets them all, with the page counts of reflowed books."},
    };
    return pages;
}

} // namespace

// Walks the help text twice: once to join it for Embed, once to lay out one book page per entry.
// Returns 0 on success, otherwise the code of the step that failed.
int WriteVelmHelpBook(const std::string& velmPath)
{
    VelmBookDoc doc;
    doc.title = L"How to make your library";
    doc.author = L"Orvia Reader";
    doc.subject = L"The help book of the application";
    doc.creator = L"orvia_help_book";
    doc.creationDate = L"2026-12-15";
    doc.modDate = L"2026-12-15";
    doc.docType = L"VELM";

    // Embed gets the words of all pages in one string before the first page begins. A paragraph
    // added to HelpPages reaches both passes without further changes.
    std::wstring all;
    for (const auto& page : HelpPages()) {
        for (const std::wstring& paragraph : page)
            all += paragraph + L" ";
    }
    // A fixed seed makes the generator's sequence the same on every run.
    std::mt19937 random(11);
    // The empty PDF path leaves the pages without a Cairo context, so only the book is written.
    // The page measures 148 by 210 mm.
    CVelmTwinPages pages("", 148, 210);
    CVelmTwinText text(pages);
    text.SetVaried(false);
    int result = text.Embed({all});
    // When Embed fails, no page is made and Finish is not reached, so nothing is written to
    // velmPath.
    if (result == 0) {
        for (const auto& page : HelpPages()) {
            std::vector<std::pair<bool, std::wstring>> paragraphs;
            for (const std::wstring& paragraph : page)
                paragraphs.emplace_back(false, paragraph);
            pages.BeginPage();
            text.AddParagraphs(random, paragraphs);
            pages.EndPage();
        }
        result = pages.Finish(velmPath, doc);
    }
    return result;
}
