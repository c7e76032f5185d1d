/*
 * Exercises the XML base class through two readers: one that notes the text visible at each
 * element's end, and the store's record reader, which passes records, totals, failures and the end
 * of the document to a recording delegate. Both parse while they are being constructed, so the
 * delegate and any log capture must exist beforehand and the results can be read straight
 * afterwards. The cases cover text gathering, record boundaries, number reading, broken answers
 * and what reaches the log.
 */
#include "Classes/BookStore/Parsers/XMLParseElement.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "support/store/StoreRecordReader.h"

#include <gtest/gtest.h>

#include <map>

namespace ORVIA_UNITY_ID {

namespace {

using pf::FromUTF8;

// Records the text each element's end sees, by qualified name, and the
// local names in order.
class TextReader final : public XMLParseElement {
public:
    // Parsing here reaches this class's own overrides, because the constructor's body runs with
    // the object already of this type and with the members below initialised.
    explicit TextReader(const XMLAnswer& answer) { initWithXMLData(answer); }
    std::map<std::string, std::string> texts;
    std::vector<std::string> locals;
    bool ended = false;
    int errors = 0;

protected:
    void didStartElement(const std::string&, const std::string&, const std::string&, const pf::XmlAttributes&) override
    {
        // The gathered text is already cleared when a start is reported, which is why a parent
        // loses whatever preceded its last child.
        EXPECT_TRUE(strContent().empty());
    }
    void didEndElement(const std::string& local, const std::string&, const std::string& qualified) override
    {
        // Entries are made at the end tag, so children come before their parents in locals, and a
        // repeated qualified name keeps only its last text.
        texts[qualified] = strContent();
        locals.push_back(local);
    }
    void parseErrorOccurred(int) override { ++errors; }
    void parserDidEndDocument() override { ended = true; }
};

struct GatherCase {
    const char* name;
    const char* xml;
    const char* element;
    const char* text;
};

TEST(XMLParseElementTest, TextIsGatheredSinceTheLatestElementStart)
{
    // In "<a>lost<b>x</b>tail</a>" the start of b discards "lost", b's end sees "x" without
    // clearing it, and "tail" is appended, so a's end sees "xtail".
    const GatherCase cases[] = {
        {"a leaf keeps its text", "<a><b>leaf</b>tail</a>", "b", "leaf"},
        {"a parent sees what follows its last child's start", "<a>lost<b>x</b>tail</a>", "a", "xtail"},
        {"white space is kept", "<a><b>  two words \n</b></a>", "b", "  two words \n"},
        {"entities are resolved", "<a>x &amp; y &lt;&#x4E2D;&#26159;</a>", "a", "x & y <\xE4\xB8\xAD\xE6\x98\xAF"},
        {"CDATA is gathered like text", "<a>one <![CDATA[<b>two</b>]]> three</a>", "a", "one <b>two</b> three"},
        {"CDATA alone", "<title><![CDATA[Title & more]]></title>", "title", "Title & more"},
        {"an empty element", "<a><b/></a>", "b", ""},
        {"a prefixed element", "<f:feed xmlns:f=\"urn:f\"><f:Title>t</f:Title></f:feed>", "f:Title", "t"},
        {"an internal entity", "<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>", "a", "expanded"},
    };
    for (const GatherCase& c : cases) {
        TextReader reader(c.xml);
        EXPECT_EQ(reader.errors, 0) << c.name;
        EXPECT_TRUE(reader.ended) << c.name;
        EXPECT_EQ(reader.texts[c.element], c.text) << c.name;
    }
    // The local name comes without its prefix, and the inner Record ends before the feed around
    // it.
    TextReader prefixed("<f:feed xmlns:f=\"urn:f\"><f:Record/></f:feed>");
    EXPECT_EQ(prefixed.locals, (std::vector<std::string>{"Record", "feed"}));
}

// Fields are placed before, inside and after records on purpose, along with a lower-case and a
// prefixed record, so that one document shows where each stray field ends up.
const char kList[] = "<List>"
                     "<Identifier>before any record</Identifier>"
                     "<TotalCount>42</TotalCount>"
                     "<Record><Title>First</Title><Identifier>1</Identifier><Price>9.5</Price>"
                     "<HasPurchase>1</HasPurchase><UserBookId>u1</UserBookId></Record>"
                     "<Creator>after the end</Creator>"
                     "<record><Title>lower case is no record</Title></record>"
                     "<r:Record xmlns:r=\"urn:r\"><r:Title>Prefixed</r:Title><Price>free</Price></r:Record>"
                     "</List>";

TEST(XMLParseElementTest, RecordsFollowTheirStartAndEndElements)
{
    RecordingStoreDelegate delegate;
    StoreRecordReader reader(kList, delegate);
    ASSERT_EQ(delegate.records.size(), 2u);
    const CloudBookInformation& first = *delegate.records[0];
    EXPECT_EQ(first.strIdentifier, u"1") << "the identifier before any record changed nothing";
    EXPECT_EQ(first.price, 9.5);
    EXPECT_TRUE(first.hasPurchase);
    EXPECT_EQ(first.strBookId, u"u1");
    // A field after the record's end changes the record already handed over;
    // the lower-case "record" starts no record, so its title lands there too.
    EXPECT_EQ(first.strCreator, u"after the end");
    EXPECT_EQ(first.strTitle, u"lower case is no record");
    const CloudBookInformation& second = *delegate.records[1];
    // The prefixed element counts as a record, so records are matched by local name and with
    // regard to case.
    EXPECT_EQ(second.strTitle, u"Prefixed");
    EXPECT_FALSE(second.price) << "no number";
    EXPECT_EQ(second.strISBN, u"") << "a new book holds empty texts";
    EXPECT_EQ(delegate.totals, (std::vector<StoreNumber>{42.0}));
    // One end of the document, reported with its error flag off.
    EXPECT_EQ(delegate.ends, (std::vector<bool>{false}));
    EXPECT_TRUE(delegate.failures.empty());
}

TEST(XMLParseElementTest, NumbersAreWholeDecimalTexts)
{
    // The whole text must be a decimal number. A sign, a fraction and an exponent are accepted,
    // but surrounding spaces, trailing letters, hexadecimal and the words nan and inf are not,
    // although C's strtod would take several of these.
    const std::pair<const char*, StoreNumber> cases[] = {
        {"42", 42.0},          {"-3.25", -3.25},       {"+7", 7.0},
        {"1e3", 1000.0},       {"", std::nullopt},     {" 42", std::nullopt},
        {"42 ", std::nullopt}, {"4x", std::nullopt},   {"nan", std::nullopt},
        {"inf", std::nullopt}, {"0x10", std::nullopt}, {"twelve", std::nullopt},
    };
    for (const auto& [text, number] : cases) {
        RecordingStoreDelegate delegate;
        StoreRecordReader reader(std::string("<L><TotalCount>") + text + "</TotalCount></L>", delegate);
        // The total is reported even when its text is no number; the delegate then receives an
        // empty value instead of no call.
        ASSERT_EQ(delegate.totals.size(), 1u) << text;
        EXPECT_EQ(delegate.totals[0], number) << text;
    }
}

TEST(XMLParseElementTest, MalformedAnswersEndInTheFailurePath)
{
    // In the expansion case each level from b to g repeats the one below it sixteen times, so g
    // stands for 16^6, about 16.8 million, copies of a. The parser has to give up with an error
    // instead of expanding it.
    const std::pair<const char*, std::string> cases[] = {
        {"an HTML error page", "<html><body><p>Not found<br></body></html>"},
        {"cut mid-element", "<List><Record><Title>Fir"},
        {"not XML at all", "Service Unavailable"},
        {"an unknown encoding", "<?xml version=\"1.0\" encoding=\"x-orvia-unknown\"?><List/>"},
        {"an entity expansion bomb",
         "<!DOCTYPE b [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
         "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
         "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
         "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
         "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]><b><Title>&g;</Title></b>"},
        {"an empty answer", ""},
    };
    for (const auto& [name, xml] : cases) {
        RecordingStoreDelegate delegate;
        StoreRecordReader reader(xml, delegate);
        // However the input is broken, the delegate hears of exactly one failure. The message is
        // compared only up to the error code, which differs with the cause.
        ASSERT_EQ(delegate.failures.size(), 1u) << name;
        EXPECT_TRUE(reader.error()) << name;
        EXPECT_NE(
            pf::ToUTF8(delegate.failures[0].value_or(u"")).find("Unable to download data from web site(Error code "),
            std::string::npos)
            << name;
        EXPECT_TRUE(delegate.ends.empty()) << name << ": no end of the document after a fatal error";
    }
}

TEST(XMLParseElementTest, TheDefaultHandlingLogsAndAlertsAndTellsNoDelegate)
{
    // The pointers are collected first, so the list of visible alerts is not being walked while
    // Dismiss takes entries out of it.
    for (pf::CAlertView* alert : [] {
             std::vector<pf::CAlertView*> shown;
             for (const auto& a : pf::CAlertView::VisibleAlerts())
                 shown.push_back(a.get());
             return shown;
         }())
        alert->Dismiss(0);
    // The capture has to start before the reader is made, since the error is logged during
    // construction.
    pf::CLogCapture log;
    RecordingStoreDelegate delegate;
    StoreRecordReader reader("<List><Record>", delegate, StoreRecordReader::EErrors::kDefaultHandling);
    EXPECT_TRUE(delegate.failures.empty());
    EXPECT_TRUE(delegate.ends.empty());
    // With the default handling the reader's own error flag stays unset too; the alert and the log
    // line are the only traces.
    EXPECT_FALSE(reader.error());
    const auto alerts = pf::CAlertView::VisibleAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // Expat's "no element found" for an answer that stops inside an element.
    const std::u16string message = u"Unable to download data from web site(Error code 3)";
    EXPECT_EQ(alerts[0]->Title(), u"Error loading content");
    EXPECT_EQ(alerts[0]->Message(), message);
    EXPECT_EQ(alerts[0]->NumberOfButtons(), 1);
    EXPECT_EQ(alerts[0]->CancelButtonIndex(), 0);
    alerts[0]->Dismiss(0);
    // Other lines may be logged as well, so one matching line among them is enough.
    bool logged = false;
    for (const std::string& line : log.Lines())
        logged |=
            line.find("error parsing XML:Unable to download data from web site(Error code 3)") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST(XMLParseElementTest, TheAnswerLogNamesTheAddressWithoutValuesAndTheSize)
{
    pf::CLogCapture log;
    RecordingStoreDelegate delegate;
    const std::string body = "<List><Title>secret-token-in-body</Title></List>";
    StoreRecordReader reader(XMLAnswer(body, "http://h/mobile.mvc?api=login&pwd=c2VjcmV0"), delegate);
    std::string all;
    for (const std::string& line : log.Lines())
        all += line + "\n";
    // Parameter names stay readable while each value is replaced by an asterisk. The body is
    // represented by its length alone, and the two checks that follow make sure that neither a
    // value nor the content appears.
    EXPECT_NE(all.find("http://h/mobile.mvc?api=*&pwd=*"), std::string::npos) << all;
    EXPECT_NE(all.find(std::to_string(body.size()) + " bytes"), std::string::npos) << all;
    EXPECT_EQ(all.find("c2VjcmV0"), std::string::npos) << all;
    EXPECT_EQ(all.find("secret-token-in-body"), std::string::npos) << all;
}

TEST(XMLParseElementTest, ADelegateAnsweringNothingIsToldNothing)
{
    RecordingStoreDelegate delegate;
    // With no bit set the delegate answers no callback. The first document would otherwise give
    // records, a total and an end, and the second a failure, so all four lists are put to the
    // test.
    delegate.answered = 0;
    StoreRecordReader list(kList, delegate);
    StoreRecordReader broken("<List><Record>", delegate);
    EXPECT_TRUE(delegate.records.empty());
    EXPECT_TRUE(delegate.totals.empty());
    EXPECT_TRUE(delegate.failures.empty());
    EXPECT_TRUE(delegate.ends.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
