/*
 * Feeds XML answers to the store parsers and checks what reaches the delegate and which alerts
 * appear. A recording delegate turns each callback into a line of text, so one comparison covers
 * the values, their number and their order. The alerts on screen are state shared by the tests,
 * which is why they are collected and dismissed before and between parses. Tables cover the answer
 * kinds and the alert rules; separate tests cover a malformed detail, the shop entry's language
 * and addresses, and very large or oddly nested input.
 */
#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Classes/BookStore/Parsers/CloudXMLParseElements.h"
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"

#include <gtest/gtest.h>

#include <functional>

namespace ORVIA_UNITY_ID {

namespace {

// Keeps a missing text apart from an empty one: the first prints as nil, the second as nothing. A
// failure without text is expected as "listFailed " and not as "listFailed nil".
std::string Text(const StoreText& text) { return text ? pf::ToUTF8(*text) : std::string("nil"); }
// %g keeps six significant digits, so 100000 prints in full while 2^70 prints as 1.18059e+21.
// Expected totals have to be written in that form.
std::string Number(const StoreNumber& n)
{
    if (!n)
        return "nil";
    char text[40];
    std::snprintf(text, sizeof text, "%g", *n);
    return text;
}

// Joins six fields in a fixed order. A book's unset texts are expected to be empty, but an unset
// price prints as nil, so a record with nothing usable gives "||||nil|-".
std::string Book(const CloudBookInformation& b)
{
    return Text(b.strIdentifier) + "|" + Text(b.strTitle) + "|" + Text(b.strCreator) + "|" + Text(b.strBookId) + "|" +
           Number(b.price) + "|" + (b.hasPurchase ? "bought" : "-");
}

// The text is built inside the callback, so a line shows the object as it was at that moment, even
// if the parser goes on filling it.
class Recorder final : public CloudXMLParseDelegate {
public:
    // One bit for each callback, with all set by default. Clearing a bit tells the parser that
    // this delegate does not take that callback, which can change whether an alert is shown.
    uint32_t answered = ~0u;
    std::vector<std::string> log;
    uint32_t answeredCallbacks() const override { return answered; }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        log.push_back("book " + Book(*b));
    }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        log.push_back("detail " + Book(*b));
    }
    // Failures of a book detail arrive here too, so a failing detail is logged as listFailed.
    void parseBookListFailed(XMLParseElement&, const StoreText& m) override { log.push_back("listFailed " + Text(m)); }
    void totalCount(XMLParseElement&, const StoreNumber& n) override { log.push_back("total " + Number(n)); }
    void parseXmlEnd(XMLParseElement&, bool error) override
    {
        log.push_back(std::string("end ") + (error ? "1" : "0"));
    }
    void didLogin(XMLParseElement&, const StoreText& t) override { log.push_back("login " + Text(t)); }
    void longinFailed(XMLParseElement&, const StoreText& m) override { log.push_back("loginFailed " + Text(m)); }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        log.push_back("shop " + Text(s->serverid) + "|" + Text(s->title) + "|" + Text(s->image) + "|" + Text(s->url) +
                      "|" + Number(s->type));
    }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& m) override { log.push_back("shopFailed " + Text(m)); }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override
    {
        // The order is name, code, count, unlike the XML, where Identifier supplies the code and
        // DocNumber the count: a, A and 7 print as "A|a|7".
        log.push_back("class " + Text(c->strName) + "|" + Text(c->strCode) + "|" + Text(c->strCount));
    }
    void parseClassesFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("classesFailed " + Text(m));
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        log.push_back("found " + Book(*b));
    }
    void parseSearchBookFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("searchFailed " + Text(m));
    }
    void didParseOrderBook(XMLParseElement&, const StoreText& u) override { log.push_back("order " + Text(u)); }
    void parseOrderBookFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("orderFailed " + Text(m));
    }
    void parseDownloadBookFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("downloadFailed " + Text(m));
    }
    void didParseDownloadBook(XMLParseElement&, const StoreText& url, const StoreText& type) override
    {
        log.push_back("download " + Text(url) + " " + Text(type));
    }
    void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>& s) override
    {
        log.push_back("site " + Text(s->siteid) + "|" + Text(s->title) + "|" + Text(s->type) + "|" + Text(s->version) +
                      "|" + Text(s->url));
    }
    void parseSiteListFailed(XMLParseElement&, const StoreText& m) override { log.push_back("sitesFailed " + Text(m)); }
};

// Looks the text up in the same bundle as the application, so expectations do not depend on the
// language the tests run in.
std::string S(const char16_t* key) { return pf::ToUTF8(pf::CBundle::Main().LocalizedString(key)); }

// Dismisses what it reads, so a second call reports only alerts raised since. Callers that ignore
// the result use it to start from an empty screen.
std::vector<std::string> Alerts()
{
    std::vector<std::string> shown;
    for (const auto& alert : pf::CAlertView::VisibleAlerts()) {
        shown.push_back(pf::ToUTF8(alert->Title()) + ": " + pf::ToUTF8(alert->Message()));
        alert->Dismiss(0);
    }
    return shown;
}

// Fills each field that Book prints, giving "c1|One|Ann|u9|12.5|bought". A parser that skips a
// field therefore shows up as a gap.
const std::string kRecord = "<Record><Identifier>c1</Identifier><Title>One</Title><Creator>Ann</Creator>"
                            "<UserBookId>u9</UserBookId><Price>12.5</Price><HasPurchase>1</HasPurchase></Record>";

using Parse = std::function<void(CloudXMLParse&, const std::string&)>;

} // namespace

// Each answer kind: records, totals, a "Return" judged at its end (a
// missing Code succeeds; the message is the element's text) and malformed
// XML.
TEST(CloudXMLParseTest, AnswersAndTheirFailures)
{
    Alerts();
    const std::string xmlError = S(u"STRING_BOOKSTORE_XMLERROR");
    const Parse list = [](CloudXMLParse& p, const std::string& x) { p.parseBookList(x); };
    const Parse search = [](CloudXMLParse& p, const std::string& x) { p.parseSearchBook(x); };
    const Parse detail = [](CloudXMLParse& p, const std::string& x) { p.parseBookInformation(x); };
    const Parse classes = [](CloudXMLParse& p, const std::string& x) { p.parseBookClasses(x); };
    const Parse login = [](CloudXMLParse& p, const std::string& x) { p.parseLogin(x); };
    const Parse order = [](CloudXMLParse& p, const std::string& x) { p.parseOrderBook(x); };
    const Parse sites = [](CloudXMLParse& p, const std::string& x) { p.parseSiteList(x); };
    // Passes the address of the request along with the answer, because a relative DownloadUrl can
    // only be resolved against it.
    const Parse download = [](CloudXMLParse& p, const std::string& x) {
        p.parseDownloadBook(XMLAnswer(x, "http://cloud.test/site/bookstore/api.do?api=download&userBookId=u9"));
    };
    // A failing Return gives the failure and then "end 1", while malformed XML gives the failure
    // with no end line; sign-in reports no end in either case. Records completed before the XML
    // breaks are still delivered, as the malformed list shows. An order without a PayUrl is no
    // failure and logs just "end 0".
    const struct {
        const char* name;
        Parse parse;
        // Message text restarts when a child element opens: in "no <b>such</b> list" the "no " is
        // dropped, then "such" and " list" are joined, giving "such list". A total of 2^70 does
        // not fit a 64-bit integer, so totals must be held in a type with a wider range.
        std::string xml;
        std::vector<std::string> log;
    } cases[] = {
        {"a list",
         list,
         "<List><Return/><TotalCount>1</TotalCount>" + kRecord + "</List>",
         {"total 1", "book c1|One|Ann|u9|12.5|bought", "end 0"}},
        {"purchase only for 1, price only a number",
         list,
         "<List><Record><HasPurchase>true</HasPurchase><Price>NaN</Price></Record></List>",
         {"book ||||nil|-", "end 0"}},
        {"a failing list",
         list,
         "<List><Return Code=\"3\">no <b>such</b> list</Return></List>",
         {"listFailed such list", "end 1"}},
        {"a failure without text", list, "<List><Return Code=\"3\"/></List>", {"listFailed ", "end 1"}},
        {"a total of 2^70",
         list,
         "<List><TotalCount>1180591620717411303424</TotalCount></List>",
         {"total 1.18059e+21", "end 0"}},
        {"a malformed list",
         list,
         "<List>" + kRecord + "<Record>",
         {"book c1|One|Ann|u9|12.5|bought", "listFailed " + xmlError}},
        {"a search", search, "<List>" + kRecord + "</List>", {"found c1|One|Ann|u9|12.5|bought", "end 0"}},
        {"a failing search", search, "<List><Return Code=\"1\">m</Return></List>", {"searchFailed m", "end 1"}},
        {"a malformed search", search, "<", {"searchFailed " + xmlError}},
        {"a detail reads no purchase", detail, "<D>" + kRecord + "</D>", {"detail c1|One|Ann||12.5|-", "end 0"}},
        {"a failing detail", detail, "<D><Return Code=\"4\">gone</Return></D>", {"listFailed gone", "end 1"}},
        {"categories",
         classes,
         "<C><Record><Identifier>a</Identifier><Name>A</Name><DocNumber>7</DocNumber></Record></C>",
         {"class A|a|7", "end 0"}},
        {"failing categories", classes, "<C><Return Code=\"2\">m</Return></C>", {"classesFailed m", "end 1"}},
        {"malformed categories", classes, "<C>", {"classesFailed " + xmlError}},
        {"a sign-in in another root", login, "<R><X/><token>T9</token></R>", {"login T9"}},
        {"a failed sign-in", login, "<Return Code=\"5\">bad</Return>", {"loginFailed bad"}},
        {"a malformed sign-in", login, "<R>", {"loginFailed " + S(u"STRING_BOOKSTORE_INVALIDORG")}},
        {"an order",
         order,
         "<O><Return Code=\"0\"/><PayUrl>http://pay.test/1</PayUrl></O>",
         {"order http://pay.test/1", "end 0"}},
        {"an order without a pay page", order, "<O><Return Code=\"0\"/></O>", {"end 0"}},
        {"a failing order", order, "<O><Return Code=\"9\">sold out</Return></O>", {"orderFailed sold out", "end 1"}},
        {"three sites",
         sites,
         "<S><Record><ID>1</ID><Title>A</Title><Type>t</Type><Version>2</Version><WebAPIURI>http://a.test/"
         "</WebAPIURI></Record><Record><ID>2</ID></Record><Record><ID>3</ID></Record></S>",
         {"site 1|A|t|2|http://a.test/", "site 2|nil|nil|nil|nil", "site 3|nil|nil|nil|nil", "end 0"}},
        {"failing sites", sites, "<S><Return Code=\"1\">m</Return></S>", {"sitesFailed m", "end 1"}},
        {"a relative download",
         download,
         "<D><DownloadUrl>files/9.epub?k=1</DownloadUrl></D>",
         {"download http://cloud.test/site/files/9.epub?k=1 EPUB", "end 0"}},
        {"a rooted download with a type",
         download,
         "<D><DownloadUrl>/get?id=9</DownloadUrl><FileType>pdf</FileType></D>",
         {"download http://cloud.test/get?id=9 PDF", "end 0"}},
        {"an absolute download of no known type",
         download,
         "<D><DownloadUrl>https://cdn.test/9.bin</DownloadUrl></D>",
         {"download https://cdn.test/9.bin ", "end 0"}},
        {"a download of the device's files",
         download,
         "<D><DownloadUrl>file:///etc/passwd</DownloadUrl></D>",
         {"downloadFailed " + xmlError, "end 1"}},
        {"a failing download",
         download,
         "<D><Return Code=\"7\">not bought</Return><DownloadUrl>x</DownloadUrl></D>",
         {"downloadFailed not bought", "end 1"}},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        CloudXMLParse parse;
        parse.setDelegate(&recorder);
        c.parse(parse, c.xml);
        EXPECT_EQ(recorder.log, c.log) << c.name;
        // Some failures raise an alert even when the delegate takes them, so the screen is emptied
        // before the next case.
        Alerts();
    }
}

TEST(CloudXMLParseTest, AMalformedDetailTakesTheDefaultAlert)
{
    Alerts();
    Recorder recorder;
    CloudXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseBookInformation("<D>");
    // The recorder takes every callback, yet a malformed detail reaches none of them, not even the
    // end; the alert is the only sign of it.
    EXPECT_TRUE(recorder.log.empty());
    const std::vector<std::string> shown = Alerts();
    ASSERT_EQ(shown.size(), 1u);
    // Only the title is compared, since the rest of the line is the message.
    EXPECT_EQ(shown[0].rfind("Error loading content: ", 0), 0u);
}

// The alert policy, with a delegate that takes each failure and one that
// does not.
TEST(CloudXMLParseTest, AlertPolicy)
{
    Alerts();
    // One answer serves all the parsers, as each of them judges a Return with a non-zero Code in
    // the same way. Its text, m, becomes the alert's message.
    const std::string failing = "<A><Return Code=\"1\">m</Return></A>";
    const struct {
        const char* name;
        Parse parse;
        uint32_t callback;
        // The key of the expected alert title, or null for no alert. Categories, orders and
        // downloads alert either way; lists, searches and sites only when the delegate does not
        // take the failure; sign-in and the shop entry never.
        const char16_t* whenAnswered;
        const char16_t* whenNot;
    } cases[] = {
        {"list", [](CloudXMLParse& p, const std::string& x) { p.parseBookList(x); },
         CloudXMLParseDelegate::kParseBookListFailed, nullptr, u"STRING_BOOKSTORE_BOOKLISTERROR"},
        {"categories", [](CloudXMLParse& p, const std::string& x) { p.parseBookClasses(x); },
         CloudXMLParseDelegate::kParseClassesFailed, u"STRING_BOOKSTORE_CLASSERROR", u"STRING_BOOKSTORE_CLASSERROR"},
        {"sign-in", [](CloudXMLParse& p, const std::string& x) { p.parseLogin(x); },
         CloudXMLParseDelegate::kLonginFailed, nullptr, nullptr},
        {"search", [](CloudXMLParse& p, const std::string& x) { p.parseSearchBook(x); },
         CloudXMLParseDelegate::kParseSearchBookFailed, nullptr, u"STRING_BOOKSTORE_SEARCHBOOKERROR"},
        {"shop", [](CloudXMLParse& p, const std::string& x) { p.parseShopEntry(x, u"http://c/"); },
         CloudXMLParseDelegate::kParseShopEntryFailed, nullptr, nullptr},
        {"order", [](CloudXMLParse& p, const std::string& x) { p.parseOrderBook(x); },
         CloudXMLParseDelegate::kParseOrderBookFailed, u"STRING_BOOKSTORE_BUYFAILED", u"STRING_BOOKSTORE_BUYFAILED"},
        {"download", [](CloudXMLParse& p, const std::string& x) { p.parseDownloadBook(x); },
         CloudXMLParseDelegate::kParseDownloadBookFailed, u"STRING_BOOKSTORE_DOWNLOADERROR",
         u"STRING_BOOKSTORE_DOWNLOADERROR"},
        {"sites", [](CloudXMLParse& p, const std::string& x) { p.parseSiteList(x); },
         CloudXMLParseDelegate::kParseSiteListFailed, nullptr, u"STRING_BOOKSTORE_LISTSITEERROR"},
    };
    for (const auto& c : cases) {
        for (const bool answered : {true, false}) {
            Recorder recorder;
            // Clears just the failure bit under test, so the delegate still takes the other
            // callbacks and the alert depends on that one bit.
            recorder.answered = answered ? ~0u : ~c.callback;
            CloudXMLParse parse;
            parse.setDelegate(&recorder);
            c.parse(parse, failing);
            const char16_t* key = answered ? c.whenAnswered : c.whenNot;
            // Comparing the whole list also catches a second alert, or one where none is due.
            EXPECT_EQ(Alerts(), key ? std::vector<std::string>{S(key) + ": m"} : std::vector<std::string>{})
                << c.name << (answered ? " answered" : " not answered");
        }
    }
}

// The shop entry of the current localisation; a logo address starting with
// "/" is joined to the base with one "/"; one elsewhere than the web is
// dropped.
TEST(CloudXMLParseTest, ShopEntry)
{
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    pf::CDeviceFacts facts = saved;
    // With ja as the language the parser has to pass over the CN entry, although it comes first,
    // and take the one named JAP.
    facts.languages = {"ja"};
    pf::SetCurrentDevice(facts);
    const struct {
        std::string img;
        std::string base;
        std::string image;
    } cases[] = {
        {"/logo.png", "http://c.test/", "http://c.test/logo.png"},
        {"/logo.png", "http://c.test", "http://c.test/logo.png"},
        {"http://cdn.test/l.png", "http://c.test/", "http://cdn.test/l.png"},
        {"file:///etc/passwd", "http://c.test/", "nil"},
    };
    for (const auto& c : cases) {
        Recorder recorder;
        CloudXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseShopEntry("<E><ShopId>7</ShopId><Language Name=\"CN\"><Title>Zh</Title></Language>"
                             "<Language Name=\"JAP\"><Title>Ja</Title><ImgUrl>" +
                                 c.img + "</ImgUrl></Language></E>",
                             pf::FromUTF8(c.base));
        // The base is reported exactly as passed in, without an added slash, even where the image
        // address needed one. A refused image leaves only that field nil and the entry is still
        // delivered, unlike a refused download, which fails.
        EXPECT_EQ(recorder.log, (std::vector<std::string>{"shop 7|Ja|" + c.image + "|" + c.base + "|1", "end 0"}))
            << c.img;
    }
    // Restored before the failing entry is parsed, as that part does not depend on the language.
    pf::SetCurrentDevice(saved);
    Recorder recorder;
    CloudXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseShopEntry("<E><Return Code=\"2\">closed</Return></E>", u"http://c/");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"shopFailed closed", "end 1"}));
    // Cuts the address at bookstore/ and keeps the slash before it. Relative downloads are joined
    // to this base.
    EXPECT_EQ(CloudXMLParseElementDownloadBook::siteBase("http://h/a/bookstore/api.do?api=x"), "http://h/a/");
}

// Hostile answers read to their end: a huge list, a record nested in
// itself, a failure message of 32 MiB.
TEST(CloudXMLParseTest, HostileAnswers)
{
    Alerts();
    std::string many = "<List><TotalCount>100000</TotalCount>";
    for (int i = 0; i < 100000; ++i)
        many += "<Record><Identifier>" + std::to_string(i) + "</Identifier><Title>t</Title></Record>";
    many += "</List>";
    Recorder recorder;
    // Takes only the total and the end, so the log stays at two lines instead of growing by one
    // for each of the 100000 records.
    recorder.answered = CloudXMLParseDelegate::kTotalCount | CloudXMLParseDelegate::kParseXmlEnd;
    CloudXMLParse parse;
    parse.setDelegate(&recorder);
    parse.parseBookList(many);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"total 100000", "end 0"}));

    Recorder nested;
    parse.setDelegate(&nested);
    parse.parseBookList("<List><Record><Title>outer</Title><Record><Title>inner</Title></Record>"
                        "<Creator>late</Creator></Record></List>");
    // The outer title has been replaced by the time the inner record ends, so the first line shows
    // inner. The creator that follows joins the same data, and the end of the outer record reports
    // it again, now with late.
    EXPECT_EQ(nested.log, (std::vector<std::string>{"book |inner|||nil|-", "book |inner|late||nil|-", "end 0"}));

    // 32 shifted left by 20 is 33554432 characters.
    const std::string huge(size_t(32) << 20, 'm');
    Recorder failing;
    parse.setDelegate(&failing);
    parse.parseOrderBook("<O><Return Code=\"1\">" + huge + "</Return></O>");
    // Fatal, because the next line indexes the log.
    ASSERT_EQ(failing.log.size(), 2u);
    // Compares lengths rather than texts, so a mismatch does not print 32 MiB.
    EXPECT_EQ(failing.log[0].size(), std::string("orderFailed ").size() + huge.size());
    // An order alerts even when its failure is taken. Reading the alert here also clears it, so
    // the count at the end of the test covers the categories alone.
    EXPECT_EQ(Alerts().size(), 1u);

    std::vector<std::string> categories;
    // The other parser has its own delegate type, so a small recorder is defined on the spot. It
    // holds a reference to the vector, which is declared first and so outlives it.
    class Categories final : public OrviaXMLParseDelegate {
    public:
        std::vector<std::string>& out;
        explicit Categories(std::vector<std::string>& o) : out(o) {}
        uint32_t answeredCallbacks() const override { return kParseClassesFailed | kParseXmlEnd; }
        void parseClassesFailed(XMLParseElement&, const StoreText& m) override
        {
            // Keeps only the length, with 0 for a missing message. The text is plain ASCII, so its
            // length equals the byte count of the input.
            out.push_back(std::to_string(m ? m->size() : 0));
        }
        void parseXmlEnd(XMLParseElement&, bool error) override { out.push_back(error ? "end 1" : "end 0"); }
    } orviaDelegate(categories);
    OrviaXMLParse orvia;
    orvia.setDelegate(&orviaDelegate);
    // This parser takes the message from the Message attribute, not from the element's text, so
    // the long value is placed there.
    orvia.parseBookClasses("<C><Return Code=\"1\" Message=\"" + huge + "\"/></C>");
    EXPECT_EQ(categories, (std::vector<std::string>{std::to_string(huge.size()), "end 1"}));
    EXPECT_EQ(Alerts().size(), 1u);
}

} // namespace ORVIA_UNITY_ID
