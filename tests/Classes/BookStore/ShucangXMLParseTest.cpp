/*
 * Feeds small Atom pages to the parser and compares what its delegate was told with expected
 * texts. The helpers assemble a page from links and entries, Parse runs it through a fresh parser
 * with a recording delegate, and the tests read the recorder's items and its log of events. The
 * order of links and entries in a page matters throughout, since a link's meaning depends on what
 * was seen before it.
 */
#include "Classes/BookStore/Parsers/ShucangXMLParse.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/Alert.h"
#include "support/store/FeedRecorder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kPage = "http://shucang.test/s/index.php";

// The os prefix is declared on the root because the result count cases use it in their bodies.
std::string Feed(const std::string& body)
{
    return "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:os=\"http://a9.com/-/spec/opensearch/1.1/\">" + body +
           "</feed>";
}

// The id also makes the title, so entry "2" is expected back as "T2". The body goes in unescaped
// and must be well-formed XML itself.
std::string Entry(const std::string& id, const std::string& body)
{
    return "<entry><id>" + id + "</id><title>T" + id + "</title>" + body + "</entry>";
}

// An empty rel or title leaves the attribute out altogether instead of writing an empty one, so
// the cases can test links that lack it.
std::string Link(const std::string& href, const std::string& type, const std::string& rel = {},
                 const std::string& title = {})
{
    return "<link href=\"" + href + "\" type=\"" + type + "\"" + (rel.empty() ? "" : " rel=\"" + rel + "\"") +
           (title.empty() ? "" : " title=\"" + title + "\"") + "/>";
}

// Each bit of answered stands for one delegate callback; the default sets them all, and a test
// clears a bit to act as a delegate without that callback. The delegate has to be set before
// parseBookList, which reports everything before it returns, so the recorder can then be handed
// back by value.
ShucangRecorder Parse(const std::string& xml, const std::string& root = kPage, uint32_t answered = ~0u)
{
    ShucangRecorder recorder;
    recorder.answered = answered;
    ShucangXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseBookList(XMLAnswer(xml, root));
    return recorder;
}

constexpr const char* kEpub = "application/epub+zip";
constexpr const char* kPdf = "application/pdf";
constexpr const char* kVelm = "application/x-velm";
constexpr const char* kHtml = "text/html";
constexpr const char* kAtom = "application/atom+xml";
constexpr const char* kMobi = "application/x-mobipocket-ebook";

} // namespace

// A book link replaces the choice only when the current one ranks lower:
// of one rank the earlier stays. Thumbnails and covers are exactly the OPDS
// relations. Without a book on the page a feed link always makes a
// navigation entry.
TEST(ShucangXMLParseTest, TheRankOfAnEntrysLinks)
{
    const struct {
        const char* name;
        std::string links;
        // The item's type number, a space and its address. The numbers follow the ranking: velm 6,
        // epub 5, pdf 4, web page 3, feed 2, mobipocket 1, nothing usable 0. With a pdf and then
        // an epub, 5 beats 4 and the later link wins; with two epubs, 5 does not beat 5 and the
        // first stays.
        const char* expected;
    } cases[] = {
        {"two epubs keep the first", Link("1.epub", kEpub) + Link("2.epub", kEpub), "5 http://shucang.test/s/1.epub"},
        {"pdf then epub ends with the epub", Link("a.pdf", kPdf) + Link("a.epub", kEpub),
         "5 http://shucang.test/s/a.epub"},
        {"epub then pdf keeps the epub", Link("a.epub", kEpub) + Link("a.pdf", kPdf), "5 http://shucang.test/s/a.epub"},
        {"velm over epub", Link("a.epub", kEpub) + Link("a.velm", kVelm), "6 http://shucang.test/s/a.velm"},
        {"two velms keep the first", Link("1.velm", kVelm) + Link("2.velm", kVelm), "6 http://shucang.test/s/1.velm"},
        {"a web page then a feed is a navigation entry", Link("p.html", kHtml) + Link("n.xml", kAtom, "related"),
         "2 http://shucang.test/s/n.xml"},
        {"a feed then a web page stays a navigation entry", Link("n.xml", kAtom) + Link("p.html", kHtml, "alternate"),
         "2 http://shucang.test/s/n.xml"},
        {"a feed type with parameters is no feed", Link("n.xml", "application/atom+xml;profile=opds-catalog"), "0 "},
        {"a mobipocket book", Link("a.mobi", kMobi), "1 "},
        {"a second mobipocket book", Link("a.mobi", kMobi) + Link("b.mobi", kMobi), "1 "},
        {"a rel holding thumbnail is no image", Link("t.epub", kEpub, "x-thumbnail"), "5 http://shucang.test/s/t.epub"},
        {"a file: book is dropped", Link("file:///sdcard/a.epub", kEpub), "0 "},
    };
    for (const auto& c : cases) {
        const ShucangRecorder page = Parse(Feed(Entry("1", c.links)));
        // An entry is reported even when none of its links is usable, as the cases expecting type
        // 0 rely on.
        ASSERT_EQ(page.items.size(), 1u) << c.name;
        EXPECT_EQ(std::to_string(page.items[0]->itemtype) + " " + FeedEvents::Text(page.items[0]->strUrl), c.expected)
            << c.name;
    }
    // The third relation is neither of the two accepted ones. It stands last, so it would show up
    // here if it were allowed to overwrite the thumbnail.
    const ShucangRecorder images =
        Parse(Feed(Entry("1", Link("/t.png", "image/png", "http://opds-spec.org/thumbnail") +
                                  Link("c.png", "image/png", "http://opds-spec.org/cover") +
                                  Link("i.png", "image/png", "http://opds-spec.org/image/thumbnail"))));
    EXPECT_EQ(FeedEvents::Text(images.items[0]->strImageUrl), "http://shucang.test/t.png");
    EXPECT_EQ(FeedEvents::Text(images.items[0]->strCoverUrl), "http://shucang.test/s/c.png");
}

// Once a book link was seen on the page, a feed link of a later entry is
// one of its further links, with its title, and leaves its kind alone.
TEST(ShucangXMLParseTest, FeedLinksAfterABookAreFurtherLinks)
{
    // Entry 1 comes before any book and becomes a navigation entry. The pdf in entry 2 changes how
    // feed links are read from there on, so entry 3 keeps both of its feeds as further links and
    // takes its type 3 from the web page.
    const ShucangRecorder page = Parse(
        Feed(Entry("1", Link("n.xml", kAtom)) + Entry("2", Link("a.pdf", kPdf) + Link("more.xml", kAtom, "", "More")) +
             Entry("3", Link("by.xml", kAtom, "related", "By author") + Link("x.xml", kAtom) + Link("p.html", kHtml))));
    EXPECT_EQ(page.Of("entry"), (std::vector<std::string>{
                                    "2 1 T1 [] http://shucang.test/s/n.xml",
                                    "4 2 T2 [] http://shucang.test/s/a.pdf +More=http://shucang.test/s/more.xml",
                                    "3 3 T3 [] http://shucang.test/s/p.html +By author=http://shucang.test/s/by.xml "
                                    "+=http://shucang.test/s/x.xml",
                                }));
    // The page is declared a book list once, although two of its entries carry book links.
    EXPECT_EQ(page.Of("isBookList").size(), 1u);
}

// The page's "totalResults" as it reads; "itemsPerPage" and the feed's end
// report nothing; entries are not counted.
TEST(ShucangXMLParseTest, TheResultCount)
{
    // A text that is no valid count is still reported, as "nil", whereas a page without the
    // element reports no count at all. 2^63 is one more than a signed 64-bit integer holds and
    // comes back as a floating-point value.
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> counts;
    } cases[] = {
        {"120",
         Entry("1", "") + "<os:totalResults>120</os:totalResults><os:itemsPerPage>10</os:itemsPerPage>",
         {"120"}},
        {"no total", Entry("1", ""), {}},
        {"an empty page", "", {}},
        {"many", "<os:totalResults>many</os:totalResults>", {"nil"}},
        {"negative", "<os:totalResults>-5</os:totalResults>", {"nil"}},
        {"2^63", "<os:totalResults>9223372036854775808</os:totalResults>", {"9.2233720368547758e+18"}},
    };
    for (const auto& c : cases) {
        const ShucangRecorder page = Parse(Feed(c.body));
        EXPECT_EQ(page.Of("count"), c.counts) << c.name;
        // The end is the last event, and its 0 means that the page parsed without error.
        EXPECT_EQ(page.log.back(), "end 0") << c.name;
    }
}

// Without a self link the page's own folder is the base, as for OPDS; a
// self link moves it; the page's search, previous and next links.
TEST(ShucangXMLParseTest, LinksResolveAgainstThePage)
{
    // The self link stands between the entries on purpose. Entry 1 still resolves against /s/,
    // while entry 2 resolves against /s/books/. The epub in entry 2 also outranks the pdf after
    // it.
    const ShucangRecorder page =
        Parse(Feed("<link rel=\"search\" type=\"application/atom+xml\" href=\"/s/search.php?q={searchTerms}\"/>"
                   "<link rel=\"next\" href=\"index.php?p=2\"/>" +
                   Entry("1", Link("a.epub", kEpub)) + "<link rel=\"self\" href=\"/s/books/list.php\"/>" +
                   Entry("2", Link("b.epub", kEpub) + Link("../c.pdf", kPdf))));
    EXPECT_EQ(page.Of("search"), std::vector<std::string>{"http://shucang.test/s/search.php?q={searchTerms}"});
    EXPECT_EQ(page.Of("next"), std::vector<std::string>{"http://shucang.test/s/index.php?p=2"});
    EXPECT_EQ(FeedEvents::Text(page.items[0]->strUrl), "http://shucang.test/s/a.epub");
    EXPECT_EQ(FeedEvents::Text(page.items[1]->strUrl), "http://shucang.test/s/books/b.epub");
}

// A page that does not parse: the failure, then the end with the error
// flag; without the failure callback the alert.
TEST(ShucangXMLParseTest, PagesThatDoNotParse)
{
    // Visible alerts are shared by the whole process, so leftovers are dismissed first or the
    // count of exactly one below could fail.
    for (const auto& alert : pf::CAlertView::VisibleAlerts())
        alert->Dismiss(0);
    const std::string failure =
        "failed " + pf::ToUTF8(pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_XMLERROR"));
    EXPECT_EQ(Parse("<html><br></html>").log, (std::vector<std::string>{failure, "end 1"}));
    // Only the failure callback's bit is cleared, so the end event still arrives with its error
    // flag and the alert takes the place of the failure.
    const ShucangRecorder quiet =
        Parse("<feed><entry>", kPage, ~uint32_t(ShucangXMLParseDelegate::kParseBookListFailed));
    EXPECT_EQ(quiet.log, std::vector<std::string>{"end 1"});
    const auto alerts = pf::CAlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->Title(), pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_BOOKLISTERROR"));
    alerts[0]->Dismiss(0);
}

} // namespace ORVIA_UNITY_ID
