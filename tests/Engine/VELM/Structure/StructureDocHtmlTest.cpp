#include <gtest/gtest.h>

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Structure/IXEKHtmlHost.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "support/velm/VelmOpenedBook.h"
#include "support/velm/VelmStoryBuilder.h"
#include "support/velm/VelmStoryDoubles.h"
#include "support/velm/VelmTextPage.h"

namespace ORVIA_UNITY_ID {

namespace {

std::string Utf8(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        AppendUTF8(out, static_cast<uint32_t>(c));
    return out;
}

// What libxml2's HTML parser makes of a piece of HTML: its complaints and
// the text of the body, line feeds between paragraphs left out.
struct Parsed {
    std::vector<std::string> errors;
    std::string text;
};

void CollectError(void* user, const xmlError* error)
{
    std::string message = error->message != nullptr ? error->message : "?";
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    static_cast<Parsed*>(user)->errors.push_back(message);
}

Parsed ParseHtml(const std::wstring& html)
{
    Parsed parsed;
    const std::string document = "<html><head><meta charset=\"utf-8\"></head><body>" + Utf8(html) + "</body></html>";
    xmlSetStructuredErrorFunc(&parsed, reinterpret_cast<xmlStructuredErrorFunc>(&CollectError));
    htmlDocPtr doc = htmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                                    HTML_PARSE_NONET);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (doc == nullptr) {
        parsed.errors.push_back("no document");
        return parsed;
    }
    // Spaces are written as no-break spaces; they read as spaces here.
    xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc));
    for (const xmlChar* c = content; c != nullptr && *c != 0; ++c) {
        if (c[0] == 0xC2 && c[1] == 0xA0) {
            parsed.text += ' ';
            ++c;
        } else if (*c != '\n') {
            parsed.text += static_cast<char>(*c);
        }
    }
    xmlFree(content);
    xmlFreeDoc(doc);
    return parsed;
}

// A book of generated paragraphs: kPages pages, kParagraphs paragraphs
// starting on each, a section per page with one group of that page's
// paragraphs. The story part gives each paragraph its page and its end;
// the text is handed to the loaded paragraph by an item double (a story
// object of the test's making), so the HTML is read against known text
// with markup characters and letters beyond ASCII.
constexpr int kPages = 3;
constexpr int kParagraphs = 3;
constexpr int kParagraphStyle = 40;
constexpr int kPieceStyle = 41;

std::wstring Sentence(int page, int paragraph)
{
    return L"Page " + std::to_wstring(page + 1) + L", line " + std::to_wstring(paragraph + 1) +
           L": a < b & c > d, caf\u00e9 \u4e2d\u6587";
}

// A picture of the page object with the ID, as an image item.
class ImageDouble final : public CXEKStoryObjectBase {
public:
    ImageDouble(int32_t pageID, int32_t objectID) : pageID(pageID), objectID(objectID) {}
    int GetKind() const override { return kXEKStoryPiece; }
    void CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder*, int, XEKStoryPositions*) override
    {
        auto* item = new CXEKHtmlImage(pageID, page != nullptr ? page->GetObjectById(objectID) : nullptr);
        item->style = style;
        item->placement = 2;
        list.push_back(item);
    }
    int32_t pageID;
    int32_t objectID;
    CXEKPieceStyle* style = nullptr;
};

// A paragraph of markers: "L" a line break, "P" a paragraph end, "-" a
// marker that makes no item.
std::string ParagraphXml(int pageID, const std::string& markers)
{
    std::string xml = "<Paragraph StyleID='" + std::to_string(kParagraphStyle) + "'><Fragment PageID='" +
                      std::to_string(pageID) + "'>";
    for (char marker : markers)
        xml += marker == 'L'   ? "<Marker Type='NewLine' Value='1'/>"
               : marker == 'P' ? "<Marker Type='NewParagraph' Value='1'/>"
                               : "<Marker Type='Space' Value='0'/>";
    return xml + "</Fragment></Paragraph>";
}

std::vector<VelmBookFile> StyleFiles()
{
    std::string xml = VelmStyleTableXml(2, kParagraphStyle);
    // Style 7 for the cases that spell out the HTML.
    const std::string seven = VelmStyleTableXml(1, 7);
    const size_t from = seven.find("<PieceStyle");
    xml.insert(xml.find("</StyleTable>"), seven.substr(from, seven.find("</StyleTable>") - from));
    return {{L"StyleTable.xml", std::vector<uint8_t>(xml.begin(), xml.end())}};
}

// The generated book, its page IDs found before the story is written.
class HtmlBook {
public:
    // extra: paragraphs after the generated ones, in a section of their own
    // (made from the page IDs).
    explicit HtmlBook(const std::function<std::string(const std::vector<int>&)>& extra = {},
                      std::vector<VelmBookPage> pages = {})
    {
        VelmBookContent content;
        content.pages = pages.empty() ? std::vector<VelmBookPage>(kPages) : pages;
        // A last page on which no paragraph starts.
        content.pages.push_back(VelmBookPage());
        for (size_t p = 0; p < content.pages.size(); ++p)
            pageIDs.push_back(VelmBookPageID(content, static_cast<int>(p)));
        std::string story = "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Styles>StyleTable.xml</Styles>";
        for (int p = 0; p < kPages; ++p) {
            story += "<Story Name='page" + std::to_string(p) + "'><Section Name='page" + std::to_string(p) + ".g'>";
            for (int q = 0; q < kParagraphs; ++q)
                story += ParagraphXml(pageIDs[static_cast<size_t>(p)], "P");
            story += "</Section></Story>";
        }
        if (extra)
            story += "<Story Name='extra'><Section Name='extra.g'>" + extra(pageIDs) + "</Section></Story>";
        story += "</StructureRoot>";
        book = std::make_unique<VelmOpenedBook>(content.pages, StyleFiles(), 200, 200, story);
        doc = std::make_unique<CXEKStructureDoc>(Doc(), 0, Doc()->structureRoot.GetString());
        EXPECT_EQ(doc->Load(), 0);
        EXPECT_EQ(doc->EnsureLoaded(), 0);
        for (int p = 0; p < kPages; ++p)
            for (int q = 0; q < kParagraphs; ++q)
                AddText(static_cast<uint32_t>(p * kParagraphs + q), 0, Sentence(p, q), kPieceStyle);
    }

    CXEKDoc* Doc() const { return dynamic_cast<CXEKDoc*>(book->Doc()); }
    CXEKPieceStyle* Style(int id) const { return id != 0 ? doc->GetStyleTableObject()->FindStyle(id) : nullptr; }

    // A child of the paragraph's fragment at the index.
    void AddChild(uint32_t paragraph, int index, CXEKNode* child)
    {
        CXEKStructItem* item = doc->GetContent()->GetStoryItem(paragraph);
        ASSERT_NE(item, nullptr);
        CXEKFragment* fragment = item->GetFragment(0);
        ASSERT_NE(fragment, nullptr);
        ASSERT_EQ(fragment->EnsureElement()->InsertChild(index, child), 0);
        child->SetParent(fragment);
    }
    void AddText(uint32_t paragraph, int index, const std::wstring& text, int style)
    {
        auto* run = new StoryTextDouble({text}, {10, 10, 20, 20});
        run->style = Style(style);
        AddChild(paragraph, index, run);
    }

    std::vector<int> pageIDs;
    std::unique_ptr<VelmOpenedBook> book;
    std::unique_ptr<CXEKStructureDoc> doc;
};

std::string PageText(int page)
{
    std::string text;
    for (int q = 0; q < kParagraphs; ++q)
        text += Utf8(Sentence(page, q));
    return text;
}

// Every paragraph, section entry and page of the generated book, and the
// whole book at once, parse without complaint and read as the story's text.
TEST(StructureDocHtmlTest, EveryPartOfABookParsesAndKeepsItsText)
{
    HtmlBook book;
    CXEKStructureDoc& doc = *book.doc;
    ASSERT_EQ(doc.GetParagraphCount(), uint32_t(kPages * kParagraphs));
    std::string whole;
    for (int p = 0; p < kPages; ++p) {
        for (int q = 0; q < kParagraphs; ++q) {
            const uint32_t index = static_cast<uint32_t>(p * kParagraphs + q);
            CWideString html;
            ASSERT_EQ(doc.GetParagraphsHTML(index, index + 1, html, nullptr), 0) << index;
            const std::wstring text = html.GetString();
            EXPECT_EQ(text.rfind(L"<p class=\"style41\">", 0), 0u) << Utf8(text);
            EXPECT_EQ(text.substr(text.size() - 5), L"</p>\n");
            const Parsed parsed = ParseHtml(text);
            EXPECT_TRUE(parsed.errors.empty()) << Utf8(text) << "\n" << parsed.errors.front();
            EXPECT_EQ(parsed.text, Utf8(Sentence(p, q))) << index;
            whole += parsed.text;
        }
        // Section entries: the section of page p, then its group.
        for (int entry : {2 * p, 2 * p + 1}) {
            CWideString html;
            ASSERT_EQ(doc.GetSectionHTML(entry, html, nullptr), 0) << entry;
            const Parsed parsed = ParseHtml(html.GetString());
            EXPECT_TRUE(parsed.errors.empty()) << entry;
            EXPECT_EQ(parsed.text, PageText(p)) << entry;
        }
        CWideString html;
        ASSERT_EQ(doc.GetPageHTML(p + 1, html), 0) << p;
        const Parsed parsed = ParseHtml(html.GetString());
        EXPECT_TRUE(parsed.errors.empty()) << p;
        EXPECT_EQ(parsed.text, PageText(p)) << p;
    }
    CWideString html;
    ASSERT_EQ(doc.GetParagraphsHTML(0, kPages * kParagraphs, html, nullptr), 0);
    const Parsed parsed = ParseHtml(html.GetString());
    EXPECT_TRUE(parsed.errors.empty());
    EXPECT_EQ(parsed.text, whole);
}

// The complaints other than about the end tag a picture written without a
// host carries ("<img ...></img>" is the writer's fixed form).
size_t OtherThanPictureEnds(const std::vector<std::string>& errors)
{
    return static_cast<size_t>(std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
        return e != "Unexpected end tag : img";
    }));
}

// A book without a story part reflows the paragraphs derived from its page
// text (pictures among them): its pages and paragraphs read as HTML too,
// and say the page text.
TEST(StructureDocHtmlTest, DerivedParagraphsAreWrittenToo)
{
    std::vector<VelmBookPage> pages;
    for (int n = 0; n < 3; ++n)
        pages.push_back(VelmTextPage(n));
    VelmOpenedBook book(pages);
    auto* owner = dynamic_cast<CXEKDoc*>(book.Doc());
    ASSERT_NE(owner, nullptr);
    CXEKStructureDoc* doc = owner->GetStructureDocObject();
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetMode(), 1);
    std::wstring expected;
    for (uint32_t n = 1; n <= 3; ++n) {
        std::wstring text;
        ASSERT_EQ(book.Page(n)->CollectLines(text, 0, nullptr), 0);
        expected += text;
    }
    std::erase(expected, L'\n');
    ASSERT_FALSE(expected.empty());
    for (int n = 1; n <= 3; ++n) {
        CWideString html;
        ASSERT_EQ(doc->GetPageHTML(n, html), 0) << n;
        const Parsed parsed = ParseHtml(html.GetString());
        EXPECT_EQ(OtherThanPictureEnds(parsed.errors), 0u) << n << "\n" << Utf8(html.GetString());
        EXPECT_FALSE(parsed.text.empty()) << n;
        EXPECT_NE(Utf8(expected).find(parsed.text), std::string::npos) << n << ": " << parsed.text;
    }
    const uint32_t count = doc->GetParagraphCount();
    ASSERT_GT(count, 0u);
    CWideString html;
    ASSERT_EQ(doc->GetParagraphsHTML(0, count, html, nullptr), 0);
    const Parsed parsed = ParseHtml(html.GetString());
    EXPECT_EQ(OtherThanPictureEnds(parsed.errors), 0u);
    EXPECT_EQ(parsed.text, Utf8(expected));
    // Sections are the story part's: none here.
    EXPECT_EQ(doc->GetSectionHTML(0, html, nullptr), 1);
}

// The interface hands out new[] copies with their terminating 0; the
// failures of the writers below come back as the document's own codes.
TEST(StructureDocHtmlTest, TheInterfaceCopiesAndReportsFailures)
{
    HtmlBook book;
    IXEKStructureDoc& api = *book.doc;
    wchar_t* html = nullptr;
    ASSERT_EQ(api.GetPageHTML(2, &html), 0);
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(ParseHtml(html).text, PageText(1));
    api.FreeHTML(html);
    ASSERT_EQ(api.GetSectionHTML(4, &html), 0);
    EXPECT_EQ(ParseHtml(html).text, PageText(2));
    api.FreeSectionHTML(html);
    const unsigned from = 1;
    const unsigned to = 3;
    ASSERT_EQ(api.GetParagraphsHTML(&from, &to, &html), 0);
    EXPECT_EQ(ParseHtml(html).text, Utf8(Sentence(0, 1) + Sentence(0, 2)));
    api.FreeParagraphsHTML(html);

    struct Case {
        const char* name;
        int page;
        int expected;
    };
    const Case pages[] = {
        {"page 0", 0, 5},
        {"past the last page", kPages + 2, 5},
        // No paragraph starts on the last page: the scan runs off the story.
        {"page without paragraphs", kPages + 1, CXEKStructureDoc::kHtmlPastStory},
    };
    for (const Case& c : pages) {
        html = reinterpret_cast<wchar_t*>(&html);
        EXPECT_EQ(api.GetPageHTML(c.page, &html), c.expected) << c.name;
        EXPECT_EQ(html, nullptr) << c.name;
    }
    EXPECT_EQ(api.GetSectionHTML(99, &html), CXEKStructureDoc::kHtmlSection);
    EXPECT_EQ(api.GetSectionHTML(-1, &html), CXEKStructureDoc::kHtmlSection);
    EXPECT_EQ(api.GetParagraphsHTML(nullptr, &to, &html), 5);
    // A range past the story has no paragraph with items: empty, and 0.
    const unsigned past = 100;
    const unsigned pastEnd = 105;
    ASSERT_EQ(api.GetParagraphsHTML(&past, &pastEnd, &html), 0);
    EXPECT_STREQ(html, L"");
    api.FreeParagraphsHTML(html);
    // A derived structure document has no sections to write.
    CXEKStructureDoc derived(book.Doc(), 1, nullptr);
    CWideString text;
    EXPECT_EQ(derived.GetSectionHTML(0, text, nullptr), 1);
    EXPECT_EQ(static_cast<IXEKStructureDoc&>(derived).GetSectionHTML(0, &html), CXEKStructureDoc::kHtmlSection);
}

// The HTML of small paragraphs spelt out: the first item's run record has
// no paragraph style yet, later ones carry it; a paragraph end in the middle
// splits the paragraph; a paragraph without any style opens with "<p>".
TEST(StructureDocHtmlTest, ParagraphsAreWrittenAsSpeltOut)
{
    HtmlBook book([](const std::vector<int>& ids) {
        return ParagraphXml(ids[0], "L") + ParagraphXml(ids[0], "P") + ParagraphXml(ids[0], "-");
    });
    const uint32_t base = kPages * kParagraphs;
    book.AddText(base, 0, Sentence(0, 0), 7);
    book.AddText(base + 1, 0, Sentence(0, 0), 7);
    book.AddText(base + 1, 2, Sentence(0, 1), 7);
    book.AddText(base + 2, 0, Sentence(0, 0), 0);
    const std::wstring a = Sentence(0, 0);
    const std::wstring b = Sentence(0, 1);
    const auto escaped = [](const std::wstring& text) {
        std::wstring out;
        for (wchar_t c : text)
            out += c == L'<'   ? L"&lt;"
                   : c == L'>' ? L"&gt;"
                   : c == L'&' ? L"&amp;"
                   : c == L' ' ? L"&#160;"
                               : std::wstring(1, c);
        return out;
    };
    const std::wstring expected[] = {
        L"<p class=\"style7\"><span class=\"style7\">" + escaped(a) + L"</span><span><br/></span></p>\n",
        L"<p class=\"style7\"><span class=\"style7\">" + escaped(a) + L"</span></p><p class=\"style7\"><span>" +
            escaped(b) + L"</span></p>\n",
        L"<p><span>" + escaped(a) + L"</span></p>\n",
    };
    for (uint32_t i = 0; i < std::size(expected); ++i) {
        CWideString html;
        ASSERT_EQ(book.doc->GetParagraphsHTML(base + i, base + i + 1, html, nullptr), 0) << i;
        EXPECT_EQ(std::wstring(html.GetString()), expected[i]) << i;
        EXPECT_TRUE(ParseHtml(html.GetString()).errors.empty()) << i;
    }
}

// A host of anchors and images: it hands out anchor lists, takes each back
// and keeps the pictures it is given.
class RecordingHost final : public IXEKHtmlHost {
public:
    int GetRunFlags() override { return 0; }
    double GetImageScale() override { return 2.0; }
    wchar_t* SaveImage(int32_t number, int32_t, int32_t, const XEKFileData* data) override
    {
        saved.emplace_back(data->data, data->data + data->size);
        types.push_back(data->fileType);
        const std::wstring path = L"img/" + std::to_wstring(number) + L".jpg";
        auto* copy = new wchar_t[path.size() + 1];
        std::wcscpy(copy, path.c_str());
        return copy;
    }
    wchar_t* GetRunClassName(const XEKRunDescription*) override { return nullptr; }
    void FreeString(wchar_t* text) override { delete[] text; }
    int GetAnchors(int32_t paragraph, XEKHtmlAnchor** anchors, int32_t* count) override
    {
        asked.push_back(paragraph);
        auto found = lists.find(paragraph);
        if (found == lists.end()) {
            *anchors = nullptr;
            *count = 0;
            return 0;
        }
        *anchors = found->second.data();
        *count = static_cast<int32_t>(found->second.size());
        ++outstanding;
        return 0;
    }
    void FreeAnchors(XEKHtmlAnchor*, int32_t) override { --outstanding; }

    std::map<int32_t, std::vector<XEKHtmlAnchor>> lists;
    std::vector<int32_t> asked;
    int outstanding = 0;
    std::vector<std::vector<uint8_t>> saved;
    std::vector<std::wstring> types;
};

// Anchors go before the item that holds their offset (an offset at or past
// the end before the first item; a null ID is skipped), each list is handed
// back, and a drawn picture reaches the host as a JPEG.
TEST(StructureDocHtmlTest, AHostGetsAnchorsAndPictures)
{
    // A path object beside the paragraphs' page, drawn for the picture.
    VelmBookPage page;
    page.res = "<Paths><Path ID='8001' Fill='true'><AbbreviatedData>R 0 0 20 10</AbbreviatedData></Path></Paths>";
    page.content = "<Layer><PageBlock ID='8002'><PageObject ID='9001' BaseRef='8001'/></PageBlock></Layer>";
    HtmlBook book({}, {page, VelmBookPage(), VelmBookPage()});
    CXEKStructureDoc& structure = *book.doc;
    // Paragraph 1: the picture, then its text.
    auto* picture = new ImageDouble(book.pageIDs[0], 9001);
    picture->style = book.Style(7);
    book.AddChild(1, 0, picture);
    RecordingHost host;
    host.lists[0] = {{L"start", 0}, {nullptr, 0}, {L"past", 10000}, {L"second", 1}};
    host.lists[1] = {{L"text", 1}};
    CWideString html;
    ASSERT_EQ(structure.GetParagraphsHTML(0, 2, html, &host), 0);
    const std::wstring text = html.GetString();
    EXPECT_EQ(host.asked, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(host.outstanding, 0);
    // Paragraph 0 is one text item (and its end): every anchor but the null
    // one lands before it, in the host's order.
    EXPECT_EQ(text.rfind(L"<p class=\"style41\"><a id = \"start\"/><a id = \"past\"/><a id = \"second\"/><span", 0),
              0u)
        << Utf8(text);
    // Paragraph 1: the image is item 0, the text item 1.
    const size_t image = text.find(L"<img id=\"image9001\"");
    const size_t anchor = text.find(L"<a id = \"text\"/>");
    ASSERT_NE(image, std::wstring::npos) << Utf8(text);
    ASSERT_NE(anchor, std::wstring::npos);
    EXPECT_LT(image, anchor);
    EXPECT_NE(text.find(L" src=\"img/9001.jpg\""), std::wstring::npos) << Utf8(text);
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.types[0], L"jpg");
    ASSERT_GT(host.saved[0].size(), 4u);
    EXPECT_EQ(host.saved[0][0], 0xFF);
    EXPECT_EQ(host.saved[0][1], 0xD8);
    const Parsed parsed = ParseHtml(text);
    EXPECT_EQ(parsed.text, Utf8(Sentence(0, 0) + Sentence(0, 1)));
}

// The visitors add the pages the loaded paragraphs lie on and load nothing.
TEST(StructureDocHtmlTest, VisitorsCollectThePagesOfParagraphs)
{
    HtmlBook book;
    CXEKStructureDoc& doc = *book.doc;
    ASSERT_EQ(doc.EnsureLoaded(), 0);
    std::set<int32_t> ids;
    EXPECT_EQ(doc.VisitSectionParagraphs(2, ids), 0);
    EXPECT_EQ(ids, (std::set<int32_t>{book.pageIDs[1]}));
    ids.clear();
    EXPECT_EQ(doc.VisitParagraphRange(2, 7, ids), 0);
    EXPECT_EQ(ids, (std::set<int32_t>{book.pageIDs[0], book.pageIDs[1], book.pageIDs[2]}));
    EXPECT_EQ(doc.VisitSectionParagraphs(99, ids), CXEKStructureDoc::kVisitNoSection);
    CXEKStructureDoc derived(book.Doc(), 1, nullptr);
    EXPECT_EQ(derived.VisitSectionParagraphs(0, ids), CXEKStructureDoc::kVisitNotStory);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
