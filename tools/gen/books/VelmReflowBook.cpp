/*
 * Turns chapters of paragraphs into a fixed-layout book and a story that refers back to it. The
 * chapters are first flattened into one list, and a paragraph's index in that list fixes its page,
 * its position and its IDs. The story pass then walks the chapters again with the same running
 * index, so both passes have to count paragraphs in the same order. Headings add a second font and
 * a style table; without them neither is written.
 */
#include "tools/gen/books/VelmReflowBook.h"

#include "Engine/Base/Charset.h"

namespace {

// Gives an empty string when the conversion yields nothing. The buffer belongs to this function,
// and delete[] accepts the null pointer that is left if none was allocated.
std::string Utf8(const std::wstring& text)
{
    std::string out;
    char* utf8 = nullptr;
    if (WideToUTF8Alloc(&utf8, text.c_str(), static_cast<int>(text.size())) > 0)
        out = utf8;
    delete[] utf8;
    return out;
}

// For a TextCode: XML's two characters, and the backslash, which text
// codes read as an escape.
std::string Escaped(const std::string& text)
{
    std::string out;
    // Going byte by byte is fine for UTF-8, since the bytes of a multi-byte character are all 0x80
    // or above and cannot match one of the three characters escaped here.
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

} // namespace

VelmBookContent VelmReflowBookContent(const VelmReflowBookSpec& spec)
{
    VelmBookContent content;
    content.width = 200;
    content.height = 280;
    std::vector<std::wstring> paragraphs;
    std::vector<size_t> chapterOf;
    for (size_t c = 0; c < spec.chapters.size(); ++c)
        for (const std::wstring& text : spec.chapters[c]) {
            // The two lists run in step: chapterOf[n] is the chapter of paragraph n. An empty
            // chapter adds to neither.
            paragraphs.push_back(text);
            chapterOf.push_back(c);
        }
    // Zero or a negative count would break the divisions below, so it becomes one paragraph a
    // page.
    const int perPage = spec.paragraphsPerPage > 0 ? spec.paragraphsPerPage : 1;
    // Rounds up: 9 paragraphs at 4 a page give (9 + 3) / 4 = 3 pages. A book without paragraphs
    // still gets one empty page.
    const size_t pageCount = paragraphs.empty() ? 1 : (paragraphs.size() + static_cast<size_t>(perPage) - 1) / perPage;
    content.pages.resize(pageCount);
    // IDs: the font 1 of each page, then per paragraph n its text unit
    // 100 + 3n, block 101 + 3n and page object 102 + 3n.
    // A heading's text unit is set in font 2, the bold face, at the
    // heading's size: the kit lets runs keep their page font and size.
    std::vector<bool> isHeading(paragraphs.size(), false);
    // A paragraph is a heading when its chapter differs from that of the one before. The test for
    // n == 0 comes first because there is no paragraph before it to look at.
    for (size_t n = 0; spec.headingSize > 0 && n < paragraphs.size(); ++n)
        isHeading[n] = n == 0 || chapterOf[n] != chapterOf[n - 1];
    for (size_t p = 0; p < pageCount; ++p) {
        std::string texts;
        std::string blocks;
        bool boldFace = false;
        for (size_t n = p * perPage; n < paragraphs.size() && n < (p + 1) * perPage; ++n) {
            const std::string id = std::to_string(100 + 3 * n);
            // Lines start at 10 and step by 20, counted afresh on each page: 10, 30, 50 and 70 for
            // four paragraphs.
            const double y = 10 + 20.0 * static_cast<double>(n - p * perPage);
            // Remembers whether the page has a heading, so font 2 is declared just on the pages
            // that use it.
            boldFace = boldFace || isHeading[n];
            texts += "<Text ID='" + id +
                     (isHeading[n] ? "' Font='2' Size='" + std::to_string(spec.headingSize)
                                   : "' Font='1' Size='" + std::to_string(spec.size)) +
                     "'><TextCode x='5' y='" + std::to_string(y) + "'>" + Escaped(Utf8(paragraphs[n])) +
                     "</TextCode></Text>";
            // The fragment begins with the quote that ends the ID value and leaves its own value
            // open. The quote before BaseRef then closes whichever of the two came last.
            const std::string anchor = spec.anchorNames ? "' AnchorName='p" + std::to_string(n) : "";
            blocks += "<PageBlock ID='" + std::to_string(101 + 3 * n) + "'><PageObject ID='" +
                      std::to_string(102 + 3 * n) + anchor + "' BaseRef='" + id + "'/></PageBlock>";
        }
        const std::string bold = boldFace ? "<Font ID='2' FontName='" + spec.fontName + "' Weight='-1'/>" : "";
        content.pages[p].res =
            "<Fonts><Font ID='1' FontName='" + spec.fontName + "'/>" + bold + "</Fonts><Texts>" + texts + "</Texts>";
        content.pages[p].content = "<Layer>" + blocks + "</Layer>";
    }
    std::string story = "<?xml version='1.0' encoding='UTF-8'?><StructureRoot>";
    const bool headings = spec.headingSize > 0;
    const std::string heading = std::to_string(kVelmReflowHeadingStyle);
    if (headings) {
        story += "<Styles>StyleTable.xml</Styles>";
        const std::string styles = "<?xml version='1.0' encoding='UTF-8'?><StyleTable><PieceStyle ID='" + heading +
                                   "' Name='heading'><Font><Name>" + spec.fontName + "</Name><Size>" +
                                   std::to_string(spec.headingSize) +
                                   "</Size><Encoding>UTF-8</Encoding><Weight>Bold</Weight></Font></PieceStyle>"
                                   "</StyleTable>";
        content.files.push_back({L"StyleTable.xml", std::vector<uint8_t>(styles.begin(), styles.end())});
    }
    // Counts on through all chapters, as the layout pass did, so that block 101 + 3n is the one
    // made for this paragraph.
    size_t n = 0;
    // The page IDs follow the highest ID of the parts, found once: a search
    // of every part per paragraph made a large book take minutes.
    const int firstPage = VelmBookPageID(content, 0);
    for (size_t c = 0; c < spec.chapters.size(); ++c) {
        story +=
            "<Story Name='chapter" + std::to_string(c + 1) + "'><Section Name='part" + std::to_string(c + 1) + "'>";
        for (size_t k = 0; k < spec.chapters[c].size(); ++k, ++n) {
            // The same division as in the layout pass; it relies on page IDs being consecutive
            // from the first page's.
            const int page = firstPage + static_cast<int>(n / perPage);
            const std::string styled = isHeading[n] ? " StyleID='" + heading + "'" : "";
            story += "<Paragraph Name='p" + std::to_string(n) + "'" + styled + "><Fragment PageID='" +
                     std::to_string(page) + "'><Piece" + styled + "><ReferenceBlockList>[" +
                     std::to_string(101 + 3 * n) + "]</ReferenceBlockList></Piece></Fragment></Paragraph>";
        }
        story += "</Section></Story>";
    }
    content.structureRoot = story + "</StructureRoot>";
    return content;
}

// Takes the paragraphs as given, before escaping, in the order in which the story names them.
std::wstring VelmReflowStoryText(const VelmReflowBookSpec& spec)
{
    std::wstring text;
    for (const auto& chapter : spec.chapters)
        for (const std::wstring& paragraph : chapter)
            text += paragraph + L"\n";
    return text;
}
