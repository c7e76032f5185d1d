/*
 * Feeds small XML answers to OrviaXMLParse and compares what its delegate hears with expected
 * lines of text. A Recorder, set as the delegate before any parsing, turns each callback it
 * overrides into one line, so a table row can state both the content and the order of the
 * callbacks. Failures have a second outlet, the alert views, which Alerts() turns into text and
 * dismisses. Alerts, the topic and library lists and the device facts outlive a single parser, so
 * the tests that depend on them clear or restore them around their own use.
 */
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"
#include "Classes/BookStore/Records/OrviaSourceLibrary.h"
#include "Classes/BookStore/Records/OrviaTopicInformation.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"

#include <gtest/gtest.h>

#include <functional>

namespace ORVIA_UNITY_ID {

namespace {

// An absent text becomes "nil" and an empty one stays empty, so the expected lines tell the two
// apart: in "class B|b|nil" the count was never given, while in "book |t||||||" the other fields
// are present but empty.
std::string Text(const StoreText& text) { return text ? pf::ToUTF8(*text) : std::string("nil"); }

// Joins eight fields in a fixed order that kBook repeats. A field added here has to be added to
// kBook and to the literal "book |t||||||" as well.
std::string Book(const BookInformation& b)
{
    return Text(b.strIdentifier) + "|" + Text(b.strTitle) + "|" + Text(b.strCreator) + "|" + Text(b.strPublisher) +
           "|" + Text(b.strISBN) + "|" + Text(b.strPublishDate) + "|" + Text(b.strAbstract) + "|" + Text(b.strCoverUrl);
}

// Every callback as a line, in the order it came.
class Recorder final : public OrviaXMLParseDelegate {
public:
    // A mask of the callbacks this delegate claims to take. With all bits set it claims every one;
    // AlertPolicy clears the bits of one callback to see what the parser does instead.
    uint32_t answered = ~0u;
    std::vector<std::string> log;
    uint32_t answeredCallbacks() const override { return answered; }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        log.push_back("book " + Book(*b));
    }
    // This line is not limited to book lists: the tables below also expect it for a failing or
    // malformed detail, a search whose "Return" fails, and malformed categories.
    void parseBookListFailed(XMLParseElement&, const StoreText& m) override { log.push_back("listFailed " + Text(m)); }
    void totalCount(XMLParseElement&, const StoreNumber& n) override
    {
        // std::to_string writes a floating-point number with six decimals, hence "total 2.000000"
        // for a TotalCount of 2. Text that is no number arrives as an absent value and reads
        // "total nil".
        log.push_back("total " + (n ? std::to_string(*n) : std::string("nil")));
    }
    void parseXmlEnd(XMLParseElement&, bool error) override
    {
        // The flag is kept because it differs by answer kind: after a failing "Return" a book list
        // ends with "end 1", a search with "end 0".
        log.push_back(std::string("end ") + (error ? "1" : "0"));
    }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override
    {
        log.push_back("class " + Text(c->strName) + "|" + Text(c->strCode) + "|" + Text(c->strCount));
    }
    void parseClassesFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("classesFailed " + Text(m));
    }
    void didLogin(XMLParseElement&, const StoreText& token) override { log.push_back("login " + Text(token)); }
    void longinFailed(XMLParseElement&, const StoreText& m) override { log.push_back("loginFailed " + Text(m)); }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        log.push_back("detail " + Book(*b));
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        log.push_back("found " + Book(*b));
    }
    void parseSearchBookFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("searchFailed " + Text(m));
    }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        // The type is optional, so an absent one prints "nil" and cannot be mistaken for the type
        // whose integer value is 0, which the shop test expects.
        log.push_back("shop " + Text(s->serverid) + "|" + Text(s->title) + "|" + Text(s->description) + "|" +
                      Text(s->image) + "|" + Text(s->url) + "|" + (s->type ? std::to_string(int(*s->type)) : "nil"));
    }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& m) override { log.push_back("shopFailed " + Text(m)); }
    // For topics and resource libraries only the failures are recorded; their parsed records are
    // read from the shared lists in the SharedLists test.
    void parseTopicListFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("topicsFailed " + Text(m));
    }
    void didParseTopicBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        log.push_back("topicBook " + Book(*b));
    }
    void parseTopicBookListFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("topicBooksFailed " + Text(m));
    }
    void parseSrcLibListFailed(XMLParseElement&, const StoreText& m) override
    {
        log.push_back("libsFailed " + Text(m));
    }
};

// Looks the text up at run time, so expectations follow the strings of the main bundle and hold no
// wording of their own.
std::string S(const char16_t* key) { return pf::ToUTF8(pf::CBundle::Main().LocalizedString(key)); }

// Reading also dismisses, so each call returns just the alerts raised since the previous one. The
// tests call it for its result and, with the result dropped, as a plain reset.
std::vector<std::string> Alerts()
{
    std::vector<std::string> titles;
    for (const auto& alert : pf::CAlertView::VisibleAlerts()) {
        titles.push_back(pf::ToUTF8(alert->Title()) + ": " + pf::ToUTF8(alert->Message()));
        alert->Dismiss(0);
    }
    return titles;
}

// The elements stand in another order than Book() prints them, ISBN being second here and fifth in
// kBook, so a field is seen to be matched by its element name and not by position. Price has no
// place in the printed line.
const std::string kRecord = "<Record><Identifier>b1</Identifier><ISBN>978</ISBN><Title>One</Title>"
                            "<Creator>Ann</Creator><Publisher>Pub</Publisher><PublishDate>2026</PublishDate>"
                            "<Abstract>Abs</Abstract><CoverUrl>http://h/c.jpg</CoverUrl><Price>9</Price></Record>";
// What Book() makes of kRecord; the two must change together.
const std::string kBook = "b1|One|Ann|Pub|978|2026|Abs|http://h/c.jpg";

using Parse = std::function<void(OrviaXMLParse&, const std::string&)>;

} // namespace

// Each answer kind: the records and totals it reports, its failures by a
// "Return" (by its "Code" attribute, "0" alone succeeding; the message is
// the "Message" attribute) and by malformed XML, and the end.
TEST(OrviaXMLParseTest, AnswersAndTheirFailures)
{
    // Drops alerts left over from earlier tests.
    Alerts();
    const std::string xmlError = S(u"STRING_BOOKSTORE_XMLERROR");
    // Each lambda gives one parser method the common Parse signature, so a table row can carry the
    // method to call next to its input.
    const Parse list = [](OrviaXMLParse& p, const std::string& x) { p.parseBookList(x); };
    const Parse search = [](OrviaXMLParse& p, const std::string& x) { p.parseSearchBook(x); };
    const Parse topicBooks = [](OrviaXMLParse& p, const std::string& x) { p.parseTopicBookList(x); };
    const Parse detail = [](OrviaXMLParse& p, const std::string& x) { p.parseBookInformation(x); };
    const Parse classes = [](OrviaXMLParse& p, const std::string& x) { p.parseBookClasses(x); };
    const Parse login = [](OrviaXMLParse& p, const std::string& x) { p.parseLogin(x); };
    // Rows are grouped by answer kind. A failing "Return" does not stop a list: the record after
    // Code 7 is still reported, and the end then carries 1. Malformed XML gives the failure as the
    // last line with no end line, though records completed before the fault have already been
    // reported. A nested CatItem comes after its parent, as A before B. A detail leaves out its
    // TotalCount. Sign-ins have no end line, so Code 0 without a token leaves the log empty, and a
    // malformed one has a message of its own.
    const struct {
        const char* name;
        Parse parse;
        std::string xml;
        std::vector<std::string> log;
    } cases[] = {
        {"a list",
         list,
         "<List><Return Code=\"0\"/><TotalCount>2</TotalCount>" + kRecord + kRecord + "</List>",
         {"total 2.000000", "book " + kBook, "book " + kBook, "end 0"}},
        {"a failing list",
         list,
         "<List><Return Code=\"7\" Message=\"no books\"/>" + kRecord + "</List>",
         {"listFailed no books", "book " + kBook, "end 1"}},
        {"a Return without Code", list, "<List><Return Message=\"m\"/></List>", {"listFailed m", "end 1"}},
        {"nor Message", list, "<List><Return/></List>", {"listFailed nil", "end 1"}},
        {"a total that is no number", list, "<List><TotalCount>many</TotalCount></List>", {"total nil", "end 0"}},
        {"fields before a record",
         list,
         "<List><Title>x</Title><Record><Title>t</Title></Record></List>",
         {"book |t||||||", "end 0"}},
        {"record in lower case", list, "<List><record><Title>t</Title></record></List>", {"end 0"}},
        {"a malformed list", list, "<List>" + kRecord + "<Record>", {"book " + kBook, "listFailed " + xmlError}},
        {"a search",
         search,
         "<List>" + kRecord + "<TotalCount>1</TotalCount></List>",
         {"found " + kBook, "total 1.000000", "end 0"}},
        {"a failing search", search, "<List><Return Code=\"1\" Message=\"m\"/></List>", {"listFailed m", "end 0"}},
        {"a malformed search", search, "<List", {"searchFailed " + xmlError}},
        {"a topic's books", topicBooks, "<List>" + kRecord + "</List>", {"topicBook " + kBook, "end 0"}},
        {"a failing topic's books",
         topicBooks,
         "<List><Return Code=\"2\" Message=\"m\"/></List>",
         {"topicBooksFailed m", "end 0"}},
        {"a malformed topic's books", topicBooks, "x", {"topicBooksFailed " + xmlError}},
        {"a detail",
         detail,
         "<Detail><TotalCount>5</TotalCount>" + kRecord + "</Detail>",
         {"detail " + kBook, "end 0"}},
        {"a failing detail",
         detail,
         "<Detail><Return Code=\"3\" Message=\"gone\"/></Detail>",
         {"listFailed gone", "end 1"}},
        {"a malformed detail", detail, "<Detail>", {"listFailed " + xmlError}},
        {"categories",
         classes,
         "<Cats><CatItem Name=\"A\" Code=\"a\" ResourceNumber=\"12\"><CatItem Name=\"B\" Code=\"b\"/></CatItem>"
         "<Return Code=\"0\"/></Cats>",
         {"class A|a|12", "class B|b|nil", "end 0"}},
        {"failing categories",
         classes,
         "<Cats><Return Code=\"9\" Message=\"m\"/></Cats>",
         {"classesFailed m", "end 1"}},
        {"malformed categories", classes, "<Cats>", {"listFailed " + xmlError}},
        {"a sign-in", login, "<token>T-1</token>", {"login T-1"}},
        {"a sign-in in another root", login, "<Answer><Extra/><token>T-2</token></Answer>", {"login T-2"}},
        {"a failed sign-in", login, "<Return Code=\"5\" Message=\"bad password\"/>", {"loginFailed bad password"}},
        {"a sign-in of code 0 only", login, "<Return Code=\"0\"/>", {}},
        {"a malformed sign-in", login, "<html><body>", {"loginFailed " + S(u"STRING_BOOKSTORE_INVALIDORG")}},
    };
    for (const auto& c : cases) {
        // A new recorder and parser for each row keep one answer from influencing the next. The
        // recorder is declared first and so is destroyed last, which keeps the delegate pointer
        // valid for the parser's whole life.
        Recorder recorder;
        OrviaXMLParse parse;
        parse.setDelegate(&recorder);
        c.parse(parse, c.xml);
        EXPECT_EQ(recorder.log, c.log) << c.name;
        // Some failures raise an alert even when the delegate answers them. They are not checked
        // here, only dismissed so that they do not pile up.
        Alerts();
    }
}

// The alert policy: a delegate that takes the callback and one that does
// not, for each failure.
TEST(OrviaXMLParseTest, AlertPolicy)
{
    // Needed for the first row: the comparison below expects the exact list of alerts, so a
    // leftover one would fail it.
    Alerts();
    const std::string failing = "<A><Return Code=\"1\" Message=\"m\"/></A>";
    // Three policies show in the two key columns. Categories and sign-in alert whether or not the
    // delegate answers, a shop entry never does, and the rest alert only when the callback is not
    // taken. Search uses malformed XML because a failing "Return" in a search goes to
    // parseBookListFailed, as the first test shows, and would not reach parseSearchBookFailed.
    const struct {
        const char* name;
        Parse parse;
        std::string xml;
        uint32_t callback;
        const char16_t* alertWhenAnswered; // nullptr: none
        const char16_t* alertWhenNot;
    } cases[] = {
        {"book list", [](OrviaXMLParse& p, const std::string& x) { p.parseBookList(x); }, failing,
         OrviaXMLParseDelegate::kParseBookListFailed, nullptr, u"STRING_BOOKSTORE_BOOKLISTERROR"},
        {"categories", [](OrviaXMLParse& p, const std::string& x) { p.parseBookClasses(x); }, failing,
         OrviaXMLParseDelegate::kParseClassesFailed, u"STRING_BOOKSTORE_CLASSERROR", u"STRING_BOOKSTORE_CLASSERROR"},
        {"sign-in", [](OrviaXMLParse& p, const std::string& x) { p.parseLogin(x); }, failing,
         OrviaXMLParseDelegate::kLonginFailed, u"STRING_BOOKSTORE_LOGINFAILED", u"STRING_BOOKSTORE_LOGINFAILED"},
        {"search", [](OrviaXMLParse& p, const std::string& x) { p.parseSearchBook(x); }, "<A",
         OrviaXMLParseDelegate::kParseSearchBookFailed, nullptr, u"STRING_BOOKSTORE_SEARCHBOOKERROR"},
        {"shop entry", [](OrviaXMLParse& p, const std::string& x) { p.parseShopEntry(x, u"http://h/"); }, failing,
         OrviaXMLParseDelegate::kParseShopEntryFailed, nullptr, nullptr},
        {"topics", [](OrviaXMLParse& p, const std::string& x) { p.parseTopicList(x); }, failing,
         OrviaXMLParseDelegate::kParseTopicListFailed, nullptr, u"STRING_BOOKSTORE_CLASSERROR"},
        {"topic's books", [](OrviaXMLParse& p, const std::string& x) { p.parseTopicBookList(x); }, failing,
         OrviaXMLParseDelegate::kParseTopicBookListFailed, nullptr, u"STRING_BOOKSTORE_BOOKLISTERROR"},
        {"resource libraries", [](OrviaXMLParse& p, const std::string& x) { p.parseSrcLibList(x); }, failing,
         OrviaXMLParseDelegate::kParseSrcLibListFailed, nullptr, u"STRING_BOOKSTORE_CLASSERROR"},
    };
    for (const auto& c : cases) {
        for (const bool answered : {true, false}) {
            Recorder recorder;
            // The inverted constant withdraws this one callback and leaves the others claimed, so
            // a change in behaviour can come only from it.
            recorder.answered = answered ? ~0u : ~c.callback;
            OrviaXMLParse parse;
            parse.setDelegate(&recorder);
            c.parse(parse, c.xml);
            const char16_t* key = answered ? c.alertWhenAnswered : c.alertWhenNot;
            // "<A" is the one malformed input in the table and brings the parser's own XML
            // message; the other rows carry "m" from their "Message" attribute.
            const std::string message = c.xml == "<A" ? S(u"STRING_BOOKSTORE_XMLERROR") : "m";
            // Compares the whole list, so a second alert fails as surely as a missing one, and a
            // null key demands none. Reading the alerts also empties them for the next pass.
            EXPECT_EQ(Alerts(), key ? std::vector<std::string>{S(key) + ": " + message} : std::vector<std::string>{})
                << c.name << (answered ? " answered" : " not answered");
            // rfind with position 0 is a prefix test. An answered book list logs "listFailed m"
            // first, so the left side is false, as !answered is. Unanswered, the failure must not
            // be delivered: the log then starts with an end line, or is empty for a sign-in or
            // malformed search, which have no end. The empty check comes first because log[0]
            // needs an element.
            EXPECT_EQ(recorder.log.empty() || recorder.log[0].rfind("end", 0) == 0, !answered) << c.name;
        }
    }
}

// Topics and resource libraries go into the shared lists; a failing answer
// is told as a failure, not as an empty list.
TEST(OrviaXMLParseTest, SharedLists)
{
    Alerts();
    // Both lists are reached through static functions and live beyond any parser, so records from
    // earlier parsing would upset the size and index checks below.
    OrviaTopicInformation::destroyOrviaTopicList();
    OrviaSourceLibrary::destroyOrviaSrcLibList();
    Recorder recorder;
    OrviaXMLParse parse;
    parse.setDelegate(&recorder);
    // The second record has only an Identifier, which shows that a sparse record still takes its
    // place in the list.
    parse.parseTopicList("<List><Record><Identifier>t1</Identifier><Name>Poems</Name><Notes>n</Notes></Record>"
                         "<Record><Identifier>t2</Identifier></Record></List>");
    parse.parseSrcLibList("<List><Record><DigitResGroupID>g1</DigitResGroupID><ResGroupName>Main</ResGroupName>"
                          "</Record></List>");
    // The failing answers come after the good ones on purpose of the checks below: the topics and
    // libraries read there must still be those of the first two calls. The library answer has a
    // "Return" without a Code, which counts as a failure too.
    parse.parseTopicList("<List><Return Code=\"4\" Message=\"closed\"/></List>");
    parse.parseSrcLibList("<List><Return Message=\"no code\"/></List>");
    // Successful parses leave only their end line, since the records go to the lists. Each failure
    // is followed by "end 1".
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"end 0", "end 0", "topicsFailed closed", "end 1",
                                                      "libsFailed no code", "end 1"}));
    // ASSERT stops the test here, because the lines below dereference the list and index its first
    // two entries.
    ASSERT_NE(OrviaTopicInformation::getOrviaTopicList(), nullptr);
    ASSERT_EQ(OrviaTopicInformation::getOrviaTopicList()->size(), 2u);
    EXPECT_EQ(Text((*OrviaTopicInformation::getOrviaTopicList())[0]->name), "Poems");
    EXPECT_EQ(Text((*OrviaTopicInformation::getOrviaTopicList())[1]->identifier), "t2");
    ASSERT_NE(OrviaSourceLibrary::getOrviaSrcLibList(), nullptr);
    EXPECT_EQ(Text((*OrviaSourceLibrary::getOrviaSrcLibList())[0]->digitResGroupID), "g1");
    // Leaves nothing behind for other tests. A failed ASSERT returns before this point, which the
    // clearing at the start makes up for.
    OrviaTopicInformation::destroyOrviaTopicList();
    OrviaSourceLibrary::destroyOrviaSrcLibList();
}

// The shop entry of the current localisation, one record for the matching
// "Language"; none before a "ServerId"; a logo elsewhere than the web is
// dropped.
TEST(OrviaXMLParseTest, ShopEntryByLocalisation)
{
    // ServerId comes ahead of both Language elements, as a record needs it. The two logos differ
    // on purpose: the path "/logo.png" is kept as written, while the file address must come out as
    // "nil".
    const std::string xml = "<Shop><ServerId>S1</ServerId>"
                            "<Language Name=\"CN\"><Title>Zh</Title><Note>zh note</Note><ImgUrl>/logo.png</ImgUrl>"
                            "</Language><Language Name=\"US\"><Title>En</Title><Note>en note</Note>"
                            "<ImgUrl>file:///etc/passwd</ImgUrl></Language></Shop>";
    // The device facts are global, so they are kept here and put back after the loop.
    const pf::CDeviceFacts saved = pf::CurrentDevice();
    // The first language decides: "English" before "zh-Hans" picks the US entry. A language with
    // no entry, such as "fr", and an empty language list both fall back to the CN entry. The
    // address in each line is the one passed to parseShopEntry, not something read from the XML.
    const struct {
        std::vector<std::string> languages;
        std::string shop;
    } cases[] = {
        {{"zh-Hans"}, "shop S1|Zh|zh note|/logo.png|http://lib.test/|0"},
        {{"en"}, "shop S1|En|en note|nil|http://lib.test/|0"},
        {{"English", "zh-Hans"}, "shop S1|En|en note|nil|http://lib.test/|0"},
        {{"fr"}, "shop S1|Zh|zh note|/logo.png|http://lib.test/|0"},
        {{}, "shop S1|Zh|zh note|/logo.png|http://lib.test/|0"},
    };
    for (const auto& c : cases) {
        // Starts from the saved facts and replaces only the languages, so the other device facts
        // stay as they were.
        pf::CDeviceFacts facts = saved;
        facts.languages = c.languages;
        pf::SetCurrentDevice(facts);
        Recorder recorder;
        OrviaXMLParse parse;
        parse.setDelegate(&recorder);
        parse.parseShopEntry(xml, u"http://lib.test/");
        EXPECT_EQ(recorder.log, (std::vector<std::string>{c.shop, "end 0"}));
    }
    // The loop uses EXPECT, which does not leave the test on a mismatch, so the facts are restored
    // even after a failed case.
    pf::SetCurrentDevice(saved);
    Recorder recorder;
    OrviaXMLParse parse;
    parse.setDelegate(&recorder);
    // The ServerId is present but follows the Language, too late for a record, so only the end is
    // reported.
    parse.parseShopEntry("<Shop><Language Name=\"CN\"><Title>Zh</Title></Language><ServerId>S</ServerId></Shop>",
                         u"http://lib.test/");
    // Here the order is right but no Language matches, which gives no record and no failure
    // either.
    parse.parseShopEntry("<Shop><ServerId>S</ServerId><Language Name=\"JAP\"/></Shop>", u"http://lib.test/");
    // A failing shop entry is told through its own callback, yet its end carries 0, unlike topics
    // and libraries, which end with 1.
    parse.parseShopEntry("<Shop><Return Code=\"8\" Message=\"m\"/></Shop>", u"http://lib.test/");
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"end 0", "end 0", "shopFailed m", "end 0"}));
}

} // namespace ORVIA_UNITY_ID
