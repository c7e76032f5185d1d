/*
 * Reads the text of an EPUB straight from its markup, as one list of paragraphs per chapter. The
 * path runs from META-INF/container.xml to the package document it names, then through manifest
 * and spine to the chapter files, each extracted to a working folder and parsed with libxml2. A
 * walk over the body gathers text into one open paragraph, which block elements close. An archive
 * that does not open, or has no readable package document, gives an empty result.
 */
#include "support/epub/EpubParagraphs.h"

#include <filesystem>
#include <map>

#include <unistd.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Engine/Base/Zip/ZipArchive.h"
#include "support/common/WideText.h"

namespace {

bool Named(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST name) == 0;
}

// xmlGetProp gives a copy that the caller must free; a missing attribute comes out as an empty
// string.
std::string ParagraphAttribute(const xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, BAD_CAST name);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Depth first, the first element so named.
const xmlNode* Find(const xmlNode* node, const char* name)
{
    // Covers the given node and its later siblings as well as what is below them; null gives null.
    for (; node != nullptr; node = node->next) {
        if (Named(node, name))
            return node;
        if (const xmlNode* found = Find(node->children, name))
            return found;
    }
    return nullptr;
}

bool IsBlock(const xmlNode* node)
{
    // br is in the list so that a line break ends the paragraph, though it holds no text itself.
    static const char* const blocks[] = {"p",  "h1", "h2", "h3", "h4", "h5",  "h6",    "li",     "dt",  "dd",
                                         "td", "th", "div", "blockquote", "pre", "table", "tr", "ul", "ol", "dl",
                                         "section", "article", "body", "caption", "figcaption", "br"};
    for (const char* name : blocks)
        if (Named(node, name))
            return true;
    return false;
}

void AppendCollapsed(std::wstring& out, const std::wstring& text)
{
    for (wchar_t c : text) {
        // A run of white space, no-break spaces included, becomes one space even across calls,
        // since the last character of out is looked at: "a " then " b" gives "a b". An empty out
        // takes no space.
        const bool space = c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == 0xA0;
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != L' ')
            out += L' ';
    }
}

// The paragraphs of the subtree: the inline text between block elements is
// one paragraph, a block element's own text another; preformatted text
// keeps its lines apart.
class CParagraphWalk {
public:
    std::vector<std::wstring> paragraphs;

    // Text gathers in m_open across inline elements, so a bold word stays in its sentence. A block
    // closes the paragraph before and after its content: a div holding "a", a p with "b" and then
    // "c" gives three paragraphs.
    void Walk(const xmlNode* node, bool pre)
    {
        for (; node != nullptr; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                const std::wstring text = WideText(reinterpret_cast<const char*>(node->content));
                if (!pre) {
                    AppendCollapsed(m_open, text);
                    continue;
                }
                // A newline ends the paragraph, so each preformatted line is its own; runs of
                // blanks within a line still collapse.
                for (wchar_t c : text) {
                    if (c == L'\n')
                        Close();
                    else
                        AppendCollapsed(m_open, std::wstring(1, c));
                }
                continue;
            }
            if (node->type != XML_ELEMENT_NODE || Named(node, "script") || Named(node, "style") ||
                Named(node, "head"))
                continue;
            const bool block = IsBlock(node);
            if (block)
                Close();
            Walk(node->children, pre || Named(node, "pre"));
            if (block)
                Close();
        }
    }
    // Blank text adds no paragraph, so the repeated calls at nested block ends leave no empty
    // entries.
    void Close()
    {
        while (!m_open.empty() && m_open.back() == L' ')
            m_open.pop_back();
        const size_t first = m_open.find_first_not_of(L' ');
        if (first != std::wstring::npos)
            paragraphs.push_back(m_open.substr(first));
        m_open.clear();
    }

private:
    std::wstring m_open;
};

std::string Folder(const std::string& path)
{
    // The slash is kept, so an href can simply be appended: "OEBPS/content.opf" gives "OEBPS/",
    // and a name without a slash gives an empty string.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

std::vector<std::vector<std::wstring>> EpubChapterParagraphs(const std::string& path)
{
    std::vector<std::vector<std::wstring>> chapters;
    const std::filesystem::path work = std::filesystem::temp_directory_path() /
                                       ("orvia-epub-paragraphs-" + std::to_string(getpid()));
    std::error_code error;
    std::filesystem::create_directories(work, error);
    const std::wstring workWide = work.wstring() + L"/";
    {
        // The enclosing scope ends the archive before its working folder is removed.
        CZipArchive archive(ZipArchiveParam{workWide.c_str(), 0});
        if (archive.Open(WideText(path).c_str()) != 0)
            return chapters;
        // The member as a parsed document (HTML parser for chapters), or null.
        auto read = [&archive](const std::string& name, bool html) -> xmlDoc* {
            const wchar_t* extracted = nullptr;
            if (archive.ExtractEntry(WideText(name).c_str(), &extracted, 0) != 0 || extracted == nullptr)
                return nullptr;
            const std::string file = Utf8Text(extracted);
            const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
            return html ? htmlReadFile(file.c_str(), "UTF-8", options | HTML_PARSE_RECOVER)
                        : xmlReadFile(file.c_str(), nullptr, options);
        };
        xmlDoc* container = read("META-INF/container.xml", false);
        const xmlNode* rootfile = container != nullptr ? Find(xmlDocGetRootElement(container), "rootfile") : nullptr;
        const std::string opfPath = rootfile != nullptr ? ParagraphAttribute(rootfile, "full-path") : "";
        // opfPath is a copy, so the tree that rootfile points into can go; xmlFreeDoc accepts
        // null.
        xmlFreeDoc(container);
        xmlDoc* opf = opfPath.empty() ? nullptr : read(opfPath, false);
        if (opf == nullptr)
            return chapters;
        std::map<std::string, std::string> hrefs;
        std::vector<std::string> spine;
        const xmlNode* root = xmlDocGetRootElement(opf);
        if (const xmlNode* manifest = Find(root, "manifest"))
            for (const xmlNode* item = manifest->children; item != nullptr; item = item->next)
                if (Named(item, "item"))
                    hrefs[ParagraphAttribute(item, "id")] = ParagraphAttribute(item, "href");
        // The itemref order sets the chapter order; an itemref whose idref the manifest does not
        // list is skipped.
        if (const xmlNode* order = Find(root, "spine"))
            for (const xmlNode* ref = order->children; ref != nullptr; ref = ref->next)
                if (Named(ref, "itemref") && hrefs.count(ParagraphAttribute(ref, "idref")) != 0)
                    spine.push_back(Folder(opfPath) + hrefs[ParagraphAttribute(ref, "idref")]);
        xmlFreeDoc(opf);
        for (const std::string& member : spine) {
            xmlDoc* chapter = read(member, true);
            if (chapter == nullptr)
                continue;
            CParagraphWalk walk;
            // Without a body Find gives null and Walk does nothing.
            walk.Walk(Find(xmlDocGetRootElement(chapter), "body"), false);
            walk.Close();
            xmlFreeDoc(chapter);
            // A chapter without text, like one that cannot be read, leaves no entry, so positions
            // in the result can differ from those in the spine.
            if (!walk.paragraphs.empty())
                chapters.push_back(std::move(walk.paragraphs));
        }
    }
    std::filesystem::remove_all(work, error);
    return chapters;
}
