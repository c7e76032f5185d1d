/*
 * These tests feed OPDS pages, built as strings, to OPDSXMLParse and compare what its delegate is
 * told. Small helpers put entries and links into an Atom feed; Parse runs one page through a new
 * parser and returns the recorder with its items and its log of events in order. Parsing is
 * synchronous, so the results are complete when the call returns. Most tests are tables of small
 * pages that settle one rule each: which link an entry leads to, how addresses resolve, how pages
 * are counted and how a broken page ends. The alerts some failures raise are shared between tests
 * and must be dismissed.
 */
#include "Classes/BookStore/Parsers/OPDSXMLParse.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/Alert.h"
#include "support/store/FeedRecorder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kRoot = "http://cat.test/opds/root.xml";

// Atom is the default namespace, so the elements in the body need no prefix. The opensearch prefix
// is declared for the count elements.
std::string Feed(const std::string& body)
{
    return "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\" "
           "xmlns:opensearch=\"http://a9.com/-/spec/opensearch/1.1/\">" +
           body + "</feed>";
}

std::string Entry(const std::string& id, const std::string& body)
{
    return "<entry><id>" + id + "</id><title>T" + id + "</title>" + body + "</entry>";
}

// The values go in unescaped, so an ampersand or a quote in one of them would break the page
// itself. An empty rel leaves the attribute out, which the parser treats differently from some
// given ones.
std::string Link(const std::string& href, const std::string& type, const std::string& rel = {})
{
    return "<link href=\"" + href + "\" type=\"" + type + "\"" + (rel.empty() ? "" : " rel=\"" + rel + "\"") + "/>";
}

// The parser holds only a pointer to the recorder and is gone before the recorder is returned. A
// test clears one bit of the mask to play a delegate that does not take that callback.
OPDSRecorder Parse(const std::string& xml, const std::string& root = kRoot, uint32_t answered = ~0u)
{
    OPDSRecorder recorder;
    recorder.answered = answered;
    OPDSXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseBookList(XMLAnswer(xml, root));
    return recorder;
}

// Expected messages are looked up in the bundle, so rewording or translating them does not break
// the tests.
std::string Localized(const char16_t* key) { return pf::ToUTF8(pf::CBundle::Main().LocalizedString(key)); }

// Visible alerts are global. Tests that count them clear the list first and leave it empty for the
// next one.
void DismissAlerts()
{
    for (const auto& alert : pf::CAlertView::VisibleAlerts())
        alert->Dismiss(0);
}

constexpr const char* kEpub = "application/epub+zip";
constexpr const char* kPdf = "application/pdf";
constexpr const char* kVelm = "application/x-velm";
constexpr const char* kHtml = "text/html";
constexpr const char* kAtom = "application/atom+xml";
constexpr const char* kNav = "application/atom+xml;profile=opds-catalog;kind=navigation";
constexpr const char* kMobi = "application/x-mobipocket-ebook";

} // namespace

// The links of one entry decide what it leads to: a link replaces the
// choice unless the current one ranks higher (so of one rank the later
// wins); thumbnails and covers are rels that contain the words.
TEST(OPDSXMLParseTest, TheRankOfAnEntrysLinks)
{
    // The number is the kind of target: 0 none, 1 a book of an unsupported type, 2 a feed, 3 a web
    // page, 4 PDF, 5 EPUB, 6 VELM. An EPUB followed by a PDF stays 5 because 4 ranks lower; a
    // second EPUB replaces the first. Feed and web page do not replace each other, so the first of
    // those two stays. A dropped link leaves whatever was chosen before it.
    const struct {
        const char* name;
        std::string links;
        const char* expected; // itemtype and link
    } cases[] = {
        {"epub then pdf keeps the epub", Link("a.epub", kEpub) + Link("a.pdf", kPdf), "5 http://cat.test/opds/a.epub"},
        {"two epubs keep the second", Link("1.epub", kEpub) + Link("2.epub", kEpub), "5 http://cat.test/opds/2.epub"},
        {"velm over epub", Link("a.epub", kEpub) + Link("a.velm", kVelm), "6 http://cat.test/opds/a.velm"},
        {"pdf after velm", Link("a.velm", kVelm) + Link("a.pdf", kPdf), "6 http://cat.test/opds/a.velm"},
        {"a feed with a profile", Link("sub.xml", kNav, "subsection"), "2 http://cat.test/opds/sub.xml"},
        {"a feed without rel", Link("sub.xml", kAtom), "2 http://cat.test/opds/sub.xml"},
        {"a related feed is not taken", Link("rel.xml", kAtom, "related"), "0 "},
        {"nor a contents feed", Link("rel.xml", kAtom, "contents"), "0 "},
        {"a mobipocket book keeps the empty link", Link("a.mobi", kMobi), "1 "},
        {"mobipocket after epub", Link("a.epub", kEpub) + Link("a.mobi", kMobi), "5 http://cat.test/opds/a.epub"},
        {"a web page", Link("p.html", kHtml), "3 http://cat.test/opds/p.html"},
        {"an alternate web page is not taken", Link("p.html", kHtml, "alternate"), "0 "},
        {"a feed does not replace a web page", Link("p.html", kHtml) + Link("sub.xml", kAtom),
         "3 http://cat.test/opds/p.html"},
        {"nor a web page a feed", Link("sub.xml", kAtom) + Link("p.html", kHtml), "2 http://cat.test/opds/sub.xml"},
        {"a book replaces a web page", Link("p.html", kHtml) + Link("a.pdf", kPdf), "4 http://cat.test/opds/a.pdf"},
        {"a type with parameters is no book", Link("a.epub", "application/epub+zip; charset=x"), "0 "},
        {"no type", "<link href=\"a.epub\"/>", "0 "},
        {"an acquisition rel with no type rule", Link("a.epub", kEpub, "http://opds-spec.org/acquisition"),
         "5 http://cat.test/opds/a.epub"},
        {"a link without href is the folder", "<link type=\"application/pdf\"/>", "4 http://cat.test/opds/"},
        {"a file: link is dropped", Link("file:///etc/passwd", kEpub), "0 "},
        {"a javascript: link is dropped", Link("javascript://%0Aalert(1)", kHtml), "0 "},
        {"a dropped link leaves the choice", Link("a.pdf", kPdf) + Link("file:///x.epub", kEpub),
         "4 http://cat.test/opds/a.pdf"},
        {"an ftp book is dropped", Link("ftp://cat.test/a.epub", kEpub), "0 "},
    };
    for (const auto& c : cases) {
        const OPDSRecorder page = Parse(Feed(Entry("1", c.links)));
        // An entry is reported even when none of its links is taken, so the rows expecting "0 "
        // still have an item to look at.
        ASSERT_EQ(page.items.size(), 1u) << c.name;
        EXPECT_EQ(std::to_string(page.items[0]->itemtype) + " " + FeedEvents::Text(page.items[0]->strUrl), c.expected)
            << c.name;
    }
}

TEST(OPDSXMLParseTest, ThumbnailsAndCovers)
{
    // The rel alone decides here, not the type: the EPUB link with "x-thumbnail" takes the place
    // of the earlier PNG. The rel ending in "/image" contains neither word, so its link counts
    // only as the book.
    const OPDSRecorder page = Parse(Feed(
        Entry("1", Link("/img/t.png", "image/png", "http://opds-spec.org/image/thumbnail") +
                       Link("c.jpg", "image/jpeg", "http://opds-spec.org/cover") +
                       Link("x-thumbnail.epub", kEpub, "x-thumbnail") + Link("file:///c.png", "image/png", "cover") +
                       Link("a.epub", kEpub, "http://opds-spec.org/image"))));
    ASSERT_EQ(page.items.size(), 1u);
    EXPECT_EQ(FeedEvents::Text(page.items[0]->strImageUrl), "http://cat.test/opds/x-thumbnail.epub");
    EXPECT_EQ(FeedEvents::Text(page.items[0]->strCoverUrl), "http://cat.test/opds/c.jpg")
        << "a cover elsewhere than the web is dropped";
    EXPECT_EQ(page.items[0]->itemtype, 5);
}

// Relative links resolve against the page's folder; "/" against its
// origin; "../" steps up from the folder, never past the origin, and does
// not move it for later links; only http and https results are kept.
TEST(OPDSXMLParseTest, LinkResolution)
{
    // The query holds a slash on purpose. The folder must be cut from the path alone, giving
    // /a/b/; taking the last slash of the whole address would cut inside the query. The port has
    // to survive in each resolved link.
    const std::string root = "https://cat.test:8443/a/b/page.xml?from=x/y";
    // From /a/b/ two steps up reach the origin, and all further ones are ignored. The scheme is
    // recognised in either case but kept as written. A bare query is added to the folder and not
    // to the page's own name.
    const struct {
        const char* href;
        const char* expected; // "" for dropped
    } cases[] = {
        {"/x.epub", "https://cat.test:8443/x.epub"},
        {"x.epub", "https://cat.test:8443/a/b/x.epub"},
        {"./x.epub", "https://cat.test:8443/a/b/x.epub"},
        {"../x.epub", "https://cat.test:8443/a/x.epub"},
        {"../../x.epub", "https://cat.test:8443/x.epub"},
        {"../../../../../../../../../../x.epub", "https://cat.test:8443/x.epub"},
        {"sub/x.epub", "https://cat.test:8443/a/b/sub/x.epub"},
        {"http://other.test/x.epub", "http://other.test/x.epub"},
        {"HTTPS://other.test/x.epub", "HTTPS://other.test/x.epub"},
        {"file:///etc/passwd", ""},
        {"javascript://x.test/%0Aalert(1)", ""},
        {"data://x", ""},
        {"?q=1", "https://cat.test:8443/a/b/?q=1"},
    };
    std::string entries;
    // All links go into one page, so a link that wrongly moved the folder would also spoil the
    // rows after it.
    for (size_t i = 0; i < std::size(cases); ++i)
        entries += Entry(std::to_string(i), Link(cases[i].href, kEpub));
    const OPDSRecorder page = Parse(Feed(entries), root);
    ASSERT_EQ(page.items.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FeedEvents::Text(page.items[i]->strUrl), cases[i].expected) << cases[i].href;
}

// A self link moves the folder for the links after it; one without href
// or elsewhere than the web leaves it; a page address without "://" has
// nothing to resolve against.
TEST(OPDSXMLParseTest, SelfLinksAndPagesWithoutAnAddress)
{
    const struct {
        const char* name;
        std::string root;
        std::string self;
        const char* expected;
    } cases[] = {
        {"no self link", kRoot, "", "http://cat.test/opds/x.epub"},
        {"a rooted self link", kRoot, "<link rel=\"self\" href=\"/new/feed.xml\"/>", "http://cat.test/new/x.epub"},
        {"a relative self link", kRoot, "<link rel=\"self\" href=\"new/feed.xml\"/>", "http://cat.test/new/x.epub"},
        {"an absolute self link", kRoot, "<link rel=\"self\" href=\"https://mirror.test/m/f.xml?p=a/b\"/>",
         "https://mirror.test/m/x.epub"},
        {"a self link without href", kRoot, "<link rel=\"self\"/>", "http://cat.test/opds/x.epub"},
        {"a file: self link", kRoot, "<link rel=\"self\" href=\"file:///etc/f.xml\"/>", "http://cat.test/opds/x.epub"},
        {"a root with a trailing slash", "http://cat.test/opds/", "", "http://cat.test/opds/x.epub"},
        {"a root without a path", "http://cat.test", "", "http://cat.test/x.epub"},
        {"a root without an address", "root.xml", "", ""},
    };
    for (const auto& c : cases) {
        // The second entry carries a full address as a control. It must come through for every
        // root, even "root.xml", where the relative link before it is dropped.
        const OPDSRecorder page = Parse(
            Feed(c.self + Entry("1", Link("x.epub", kEpub)) + Entry("2", Link("http://abs.test/y.pdf", kPdf))), c.root);
        ASSERT_EQ(page.items.size(), 2u) << c.name;
        EXPECT_EQ(FeedEvents::Text(page.items[0]->strUrl), c.expected) << c.name;
        EXPECT_EQ(FeedEvents::Text(page.items[1]->strUrl), "http://abs.test/y.pdf") << c.name;
    }
    // The first entry steps up to /a/, yet the second must still resolve below /a/b/.
    const OPDSRecorder later = Parse(Feed(Entry("1", Link("../up.epub", kEpub)) + Entry("2", Link("x.epub", kEpub))),
                                     "http://cat.test/a/b/f.xml");
    EXPECT_EQ(FeedEvents::Text(later.items[0]->strUrl), "http://cat.test/a/up.epub");
    EXPECT_EQ(FeedEvents::Text(later.items[1]->strUrl), "http://cat.test/a/b/x.epub") << "the folder did not move";
}

// Title, content, authors and identifier of an entry; every entry is
// reported in page order, also one that leads nowhere.
TEST(OPDSXMLParseTest, EntryFields)
{
    // The identifier is what follows the last slash, with colons turned into dots:
    // "tag:cat.test,2026:a/b:c" leaves "b:c" and so "b.c". The result can be empty or "..", as the
    // table shows; refusing such names is left to SafeFileName when a file path is made.
    const struct {
        const char* id;
        const char* identifier;
    } ids[] = {
        {"urn:uuid:6409a00b-7bf2", "urn.uuid.6409a00b-7bf2"},
        {"http://cat.test/books/77", "77"},
        {"http://cat.test/books/", ""},
        {"tag:cat.test,2026:a/b:c", "b.c"},
        {"a/../..", ".."},
        {":::", "..."},
        {"/", ""},
        {"plain", "plain"},
    };
    std::string entries;
    for (const auto& id : ids)
        entries += "<entry><id>" + std::string(id.id) + "</id></entry>";
    // The last entry has no id. Its CDATA title keeps the ampersand and the angle brackets, and
    // the escaped content is decoded once. Authors are joined with "; ", using only a name inside
    // an author element, so "u" and "Nobody" stay out.
    entries += "<entry><title><![CDATA[Tom & <Jerry>]]></title><content type=\"html\">&lt;p&gt;x</content>"
               "<author><name>Ann</name><uri>u</uri></author><author><name>Bob</name></author><name>Nobody</name>"
               "</entry>";
    const OPDSRecorder page = Parse(Feed(entries));
    ASSERT_EQ(page.items.size(), std::size(ids) + 1);
    for (size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(FeedEvents::Text(page.items[i]->strIdentifier), ids[i].identifier) << ids[i].id;
        EXPECT_EQ(page.items[i]->itemtype, 0);
        EXPECT_EQ(FeedEvents::Text(page.items[i]->strUrl), "");
    }
    const CustomStoreItemInformation& last = *page.items.back();
    EXPECT_EQ(FeedEvents::Text(last.strTitle), "Tom & <Jerry>");
    EXPECT_EQ(FeedEvents::Text(last.strContent), "<p>x");
    EXPECT_EQ(FeedEvents::Text(last.strAuthor), "Ann; Bob");
    EXPECT_EQ(page.log.back(), "end 0");
}

// The page count from the OpenSearch elements in either order; entries are
// not counted into the total; a page with neither entries nor a total has
// 0 pages; a count that is no number or is negative is unknown.
TEST(OPDSXMLParseTest, PageCounts)
{
    const std::string entry = Entry("1", Link("a.epub", kEpub));
    auto total = [](const std::string& n) { return "<opensearch:totalResults>" + n + "</opensearch:totalResults>"; };
    auto perPage = [](const std::string& n) { return "<opensearch:itemsPerPage>" + n + "</opensearch:itemsPerPage>"; };
    // Pages are total / per page, rounded up: 45 / 20 = 2.25 gives 3 and 40 / 20 gives exactly 2.
    // When the per-page count comes first, 0 is sent before the total is known and the right
    // number follows, so a receiver must take the latest value.
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> pages;
    } cases[] = {
        {"total then per page", total("45") + perPage("20"), {"3"}},
        {"per page then total", perPage("20") + total("45"), {"0", "3"}},
        {"both after the entries", entry + entry + total("45") + perPage("20"), {"3"}},
        {"entries between the counts", total("40") + entry + perPage("20"), {"2"}},
        {"an exact multiple", total("40") + perPage("20"), {"2"}},
        {"a fraction of a total", total("45.5") + perPage("20"), {"3"}},
        {"nothing at all", "", {"0"}},
        {"entries without a total", entry + entry, {}},
        {"a total of 0", total("0"), {"0"}},
        {"a total of 0 and entries", entry + total("0") + perPage("10"), {"0", "0"}},
        {"2^63 results", total("9223372036854775808") + perPage("20"), {"461168601842738816"}},
        {"2^63 results one per page", total("9223372036854775808") + perPage("1"), {"9223372036854775807"}},
        {"a negative total", total("-5") + perPage("20"), {"0"}},
        {"a total of many", total("many") + perPage("20"), {"0"}},
        {"a total of many with entries", entry + total("many") + perPage("20"), {}},
        {"0 per page", total("45") + perPage("0"), {}},
        {"many per page", perPage("many") + total("45"), {}},
        {"a negative per page", total("45") + perPage("-20"), {}},
        {"half a book per page", total("45") + perPage("0.5"), {}},
    };
    for (const auto& c : cases) {
        const OPDSRecorder page = Parse(Feed(c.body));
        EXPECT_EQ(page.Of("pages"), c.pages) << c.name;
        EXPECT_EQ(page.log.back(), "end 0") << c.name;
    }
    // Clears just the one bit. The cast comes before the complement so that the mask stays an
    // unsigned 32-bit value.
    OPDSRecorder silent = Parse(Feed(total("45") + perPage("20")), kRoot, ~uint32_t(OPDSXMLParseDelegate::kTotalPages));
    EXPECT_TRUE(silent.Of("pages").empty());
}

// The page's own search, previous and next links, resolved; a search link
// of another type (an OpenSearch description) is not reported; a link
// without href is reported as none, one elsewhere than the web not at all.
TEST(OPDSXMLParseTest, PageLinks)
{
    const OPDSRecorder page =
        Parse(Feed("<link rel=\"search\" type=\"application/opensearchdescription+xml\" href=\"/osd.xml\"/>"
                   "<link rel=\"search\" type=\"application/atom+xml\" href=\"search?q={searchTerms}\"/>"
                   "<link rel=\"next\" href=\"/opds/root.xml?page=2\"/><link rel=\"previous\" href=\"../first.xml\"/>"
                   "<link rel=\"next\"/><link rel=\"previous\" href=\"file:///etc/passwd\"/><link href=\"x\"/>" +
                   Entry("1", "<link rel=\"next\" type=\"application/atom+xml\" href=\"inner.xml\"/>")));
    // The placeholder must arrive with its braces unescaped, because the caller still has to find
    // it and put the search words in.
    EXPECT_EQ(page.Of("search"), std::vector<std::string>{"http://cat.test/opds/search?q={searchTerms}"});
    // The entry's own next link is not among these. Inside an entry it is an ordinary feed link
    // and makes the entry lead to inner.xml, as the last check shows.
    EXPECT_EQ(page.Of("next"), (std::vector<std::string>{"http://cat.test/opds/root.xml?page=2", "nil"}));
    EXPECT_EQ(page.Of("previous"), std::vector<std::string>{"http://cat.test/first.xml"});
    EXPECT_EQ(page.Of("entry"), std::vector<std::string>{"2 1 T1 [] http://cat.test/opds/inner.xml"});
}

// isBookList once per page, before the first entry reported after a book
// link was seen; the flag holds for the whole page.
TEST(OPDSXMLParseTest, IsBookListOncePerPage)
{
    // The first entry leads to a feed and is reported before the flag. The second has a book of an
    // unsupported type, which is enough to raise it. The third has a real book and must not raise
    // it again.
    const std::string xml =
        Feed(Entry("1", Link("n.xml", kAtom)) + Entry("2", Link("a.mobi", kMobi)) + Entry("3", Link("b.epub", kEpub)) +
             Entry("4", Link("x.xml", kAtom) + Link("p.html", kHtml)));
    const OPDSRecorder page = Parse(xml);
    std::vector<std::string> kinds;
    // Only the first word of each log line is kept, the kind of event, since the order is what
    // matters here.
    for (const std::string& line : page.log)
        kinds.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"entry", "isBookList", "entry", "entry", "entry", "end"}))
        << "an empty page's 0 pages are not sent: it has entries";
    // The same two links on a page without books keep the feed, as the rank table shows. The entry
    // has no book of its own, so the difference comes from the flag set by the entries before it.
    EXPECT_EQ(page.items[3]->itemtype, 3) << "on a book page a web page replaces a feed link";
    const OPDSRecorder quiet = Parse(xml, kRoot, ~uint32_t(OPDSXMLParseDelegate::kIsBookList));
    EXPECT_TRUE(quiet.Of("isBookList").empty());
    EXPECT_EQ(quiet.items.size(), 4u);
}

// A page that does not parse: the failure with the XML error text, and the
// end of the page with the error flag, after what was reported before it.
// A delegate that does not take the failure gets the alert instead.
TEST(OPDSXMLParseTest, PagesThatDoNotParse)
{
    DismissAlerts();
    const std::string failure = "failed " + Localized(u"STRING_BOOKSTORE_XMLERROR");
    // The page cut short loses four characters and ends in "</f". Its entry was complete by then,
    // so it stays reported and the failure follows. A well-formed page without a feed is no
    // failure: it ends normally, with no page count.
    const struct {
        const char* name;
        std::string xml;
        std::vector<std::string> log;
    } cases[] = {
        {"cut short",
         Feed(Entry("1", "")).substr(0, Feed(Entry("1", "")).size() - 4),
         {"entry 0 1 T1 [] ", failure, "end 1"}},
        {"an HTML error page", "<html><body><p>Oops<br></body></html>", {failure, "end 1"}},
        {"empty", "", {failure, "end 1"}},
        {"not XML", "\x89PNG\r\n", {failure, "end 1"}},
        {"no feed element", "<rss><channel/></rss>", {"end 0"}},
    };
    // The whole log is compared, so an entry, a count or a second failure too many would show.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.xml).log, c.log) << c.name;
    // The recorder took each failure itself, so no alert may have come up besides.
    EXPECT_TRUE(pf::CAlertView::VisibleAlerts().empty());

    const OPDSRecorder unanswered = Parse("<feed>", kRoot, ~uint32_t(OPDSXMLParseDelegate::kParseBookListFailed));
    // The end with its error flag still arrives, so a delegate that ignores failures can
    // nonetheless stop waiting for the page.
    EXPECT_EQ(unanswered.log, std::vector<std::string>{"end 1"});
    const auto alerts = pf::CAlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(pf::ToUTF8(alerts[0]->Title()), Localized(u"STRING_BOOKSTORE_BOOKLISTERROR"));
    EXPECT_EQ(pf::ToUTF8(alerts[0]->Message()), Localized(u"STRING_BOOKSTORE_XMLERROR"));
    EXPECT_EQ(alerts[0]->NumberOfButtons(), 1);
    DismissAlerts();
}

// The catalogue's description: the feed's id, title, content and
// thumbnail, reported once (at the first entry, or at the end of a feed
// without entries); an answer with no feed, or one that does not parse, is
// no OPDS catalogue.
TEST(OPDSXMLParseTest, CatalogueDescription)
{
    const std::string notOpds = "shopFailed " + Localized(u"STRING_BOOKSTORE_NOTOPDSSITE");
    const std::string head = "<id>urn:cat:1</id><title>Free Books</title><content>Classics</content>"
                             "<link rel=\"thumbnail\" href=\"logo.png\"/><link rel=\"icon\" href=\"i.png\"/>";
    // The address is the one handed to parseShopEntry. The thumbnail stays "logo.png" as written
    // in the feed, unlike the links of book entries, which are resolved; the icon link is not
    // used.
    const std::string shop = "shop http://cat.test/opds 2 urn:cat:1 Free Books Classics logo.png";
    // A document without a feed fails here and ends with 1, although parseBookList ends normally
    // on such a page: at this point the question is whether the address is a catalogue at all.
    const struct {
        const char* name;
        std::string xml;
        std::vector<std::string> log;
    } cases[] = {
        {"two entries", Feed(head + Entry("1", "") + Entry("2", "")), {shop, "end 0"}},
        {"no entry", Feed(head), {shop, "end 0"}},
        {"entries' fields are not the shop's",
         Feed("<title>Cat</title>" + Entry("9", "<content>c</content>")),
         {"shop http://cat.test/opds 2 nil Cat nil nil", "end 0"}},
        {"no feed element", "<html><title>Welcome</title></html>", {notOpds, "end 1"}},
        {"not XML", "Welcome", {notOpds, "end 1"}},
        {"cut short", Feed(head + Entry("1", "")).substr(0, 300), {shop, notOpds, "end 1"}},
    };
    for (const auto& c : cases) {
        OPDSRecorder recorder;
        OPDSXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseShopEntry(XMLAnswer(c.xml, "http://cat.test/opds"), u"http://cat.test/opds");
        EXPECT_EQ(recorder.log, c.log) << c.name;
    }
}

// A login answer is only checked for being well-formed. Success is silent, and a broken answer
// raises an alert without any call to the delegate, not even an end of page.
TEST(OPDSXMLParseTest, LoginAnswersReportNothing)
{
    DismissAlerts();
    OPDSRecorder recorder;
    OPDSXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseLogin(Feed(""));
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_TRUE(pf::CAlertView::VisibleAlerts().empty());
    parse.parseLogin("<feed>");
    EXPECT_TRUE(recorder.log.empty());
    const auto alerts = pf::CAlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->Title(), u"Error loading content");
    DismissAlerts();
}

// Hostile pages read to their end with bounded results.
TEST(OPDSXMLParseTest, HostilePages)
{
    // All 10000 links have the same rank, so each replaces the one before it and the entry ends
    // with the last, b9999. The outcome is still one item with one address.
    std::string manyLinks;
    for (int i = 0; i < 10000; ++i)
        manyLinks += Link("b" + std::to_string(i) + ".epub", kEpub);
    const OPDSRecorder many = Parse(Feed(Entry("1", manyLinks)));
    ASSERT_EQ(many.items.size(), 1u);
    EXPECT_EQ(FeedEvents::Text(many.items[0]->strUrl), "http://cat.test/opds/b9999.epub");

    // A link of 1 MiB must come through uncut: 21 characters of folder plus 1048576 of href make
    // 1048597.
    const std::string longHref(1 << 20, 'h');
    const OPDSRecorder longLink = Parse(Feed(Entry("1", Link(longHref, kPdf))));
    ASSERT_EQ(longLink.items.size(), 1u);
    EXPECT_EQ(longLink.items[0]->strUrl->size(), std::string("http://cat.test/opds/").size() + longHref.size());

    // One step already reaches the origin from /opds/. The other 99999 must be used up there
    // without going past the host or failing the page.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "../";
    const OPDSRecorder up = Parse(Feed(Entry("1", Link(deep + "x.epub", kEpub))));
    EXPECT_EQ(FeedEvents::Text(up.items[0]->strUrl), "http://cat.test/x.epub");
    EXPECT_EQ(up.log.back(), "end 0");
}

} // namespace ORVIA_UNITY_ID
