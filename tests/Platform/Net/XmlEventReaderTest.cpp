/*
 * Drives the event parser with small and large XML documents and compares the callbacks it makes
 * with an expected log. A recording delegate turns element, CDATA, error and end events into
 * strings, gathers plain text separately, and can stop the parse or throw from inside a callback.
 * Together the tests fix the order of events, the error code and line, the behaviour across input
 * pieces, and the reuse of a parser after a failure.
 */
#include "Platform/Net/XmlEventReader.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Records callbacks as strings so that a whole parse compares as one vector. A start reads
// "<local|uri|qualified" followed by its attributes, an end reads "/local".
class Events final : public IXmlEventDelegate {
public:
    void DidStartElement(const std::string& local, const std::string& uri, const std::string& qualified,
                         const XmlAttributes& attributes) override
    {
        std::string line = "<" + local + "|" + uri + "|" + qualified;
        for (const auto& [k, v] : attributes)
            line += " " + k + "=" + v;
        log.push_back(line);
        // The start is logged before the stop or the throw, so the element that triggers either
        // one is still the last start in the log.
        if (local == stopAt)
            parser->Abort();
        if (local == throwAt)
            throw std::runtime_error("refused");
    }
    void DidEndElement(const std::string& local, const std::string&, const std::string&) override
    {
        log.push_back("/" + local);
    }
    // Text is joined rather than logged, because a parser may deliver one run of characters in
    // several calls, and the number of calls should not matter to a test.
    void FoundCharacters(std::string_view text) override { text_ += text; }
    void FoundCDATA(std::string_view text) override { log.push_back("cdata:" + std::string(text)); }
    void ParseErrorOccurred(int code, int line) override
    {
        log.push_back("error " + std::to_string(code) + " line " + std::to_string(line));
    }
    void DidEndDocument() override { log.push_back("end"); }

    // Must be set before a parse that uses stopAt, since DidStartElement calls Abort through it.
    CXmlEventParser* parser = nullptr;
    std::string stopAt;
    std::string throwAt;
    std::vector<std::string> log;
    std::string text_;
};

TEST(XmlEventReaderTest, ElementsArriveByLocalNameWithTheirNamespace)
{
    Events events;
    CXmlEventParser parser(events);
    events.parser = &parser;
    ASSERT_TRUE(parser.Parse("<feed xmlns=\"urn:atom\" xmlns:os=\"urn:os\"><os:totalResults>7</os:totalResults>"
                             "<link os:rel=\"next\" href=\"p2\"/><plain/></feed>"));
    // Elements without a prefix take the default namespace, while attributes arrive under their
    // local name, "os:rel" as "rel". The namespace declarations themselves are not among the
    // attributes, and href comes before rel although the document has them the other way round.
    const std::vector<std::string> expected = {"<feed|urn:atom|feed",
                                               "<totalResults|urn:os|os:totalResults",
                                               "/totalResults",
                                               "<link|urn:atom|link href=p2 rel=next",
                                               "/link",
                                               "<plain|urn:atom|plain",
                                               "/plain",
                                               "/feed",
                                               "end"};
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(events.text_, "7");
    EXPECT_EQ(parser.ErrorCode(), 0);
}

TEST(XmlEventReaderTest, CDataHasACallbackOfItsOwnAndEntitiesAreText)
{
    Events events;
    CXmlEventParser parser(events);
    ASSERT_TRUE(parser.Parse("<a>x &amp; y<![CDATA[<b>raw</b>]]>z</a>"));
    EXPECT_EQ(events.text_, "x & yz");
    EXPECT_EQ(events.log.at(1), "cdata:<b>raw</b>");
}

TEST(XmlEventReaderTest, ErrorsGiveExpatsCodeAndLine)
{
    Events events;
    CXmlEventParser parser(events);
    EXPECT_FALSE(parser.Parse("<a>\n<b>\n</a>"));
    EXPECT_EQ(parser.ErrorCode(), 7); // mismatched tag
    // The mismatch is found at "</a>" on the third line, where "</b>" was due.
    EXPECT_EQ(parser.ErrorLine(), 3);
    EXPECT_EQ(events.log.back(), "error 7 line 3");
    Events notXml;
    CXmlEventParser second(notXml);
    EXPECT_FALSE(second.Parse("{\"json\": true}"));
    EXPECT_NE(second.ErrorCode(), 0);
}

TEST(XmlEventReaderTest, ExternalEntitiesAreNeverRead)
{
    ScratchFolder folder;
    const std::string secret = folder.WriteFile("secret.txt", "SECRET");
    Events events;
    CXmlEventParser parser(events);
    // The result is not checked: what counts is that the content of the referenced file never
    // reaches the text.
    parser.Parse("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>[&e;]</a>");
    EXPECT_EQ(events.text_.find("SECRET"), std::string::npos);
}

TEST(XmlEventReaderTest, AStopFromACallbackEndsTheEvents)
{
    Events events;
    CXmlEventParser parser(events);
    events.parser = &parser;
    events.stopAt = "b";
    EXPECT_FALSE(parser.Parse("<a><b>t</b><c/></a>"));
    // After the stop there is no end of "b", no "c", no error event and no end of document; the
    // stop shows in the return value and in ErrorCode.
    const std::vector<std::string> expected = {"<a||a", "<b||b"};
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(parser.ErrorCode(), CXmlEventParser::kAborted);
}

// A long answer reaches Expat a piece at a time: a character, a name or a
// CDATA section cut by a piece's end reads as a whole one, a cut document
// fails as a short one does, and a stop in the first piece is the last event.
TEST(XmlEventReaderTest, ALongAnswerReadsAsAWhole)
{
    // All offsets below are worked out from this size, so that chosen bytes fall on either side of
    // a cut.
    const size_t piece = 64 * 1024;
    // Filler of one-line elements up to a little before the offset.
    const auto fillTo = [](std::string& doc, size_t offset) {
        // One filler line is 15 bytes, so the loop ends 2 to 16 bytes short of the offset.
        while (doc.size() + 16 < offset)
            doc += "<f>0123456</f>\n";
    };
    std::string doc = "<list>\n";
    fillTo(doc, piece);
    // Pads to 4 bytes before the cut. The subtraction is unsigned, so the filler must not pass
    // that point: here it ends at 65527 and 5 spaces bring it to 65532. "<t>" then takes three
    // bytes, and the first byte of the character is the last one of the piece.
    doc.append(piece - 4 - doc.size(), ' ');
    doc += "<t>\xE4\xB8\xAD</t>"; // the character spans the first cut
    fillTo(doc, 2 * piece);
    // Again 4 bytes before the cut, so "<Lon" ends one piece and "gName" begins the next.
    doc.append(2 * piece - 4 - doc.size(), ' ');
    doc += "<LongName/><![CDATA[cut here]]>"; // the name spans the second cut
    const std::string whole = doc + "</list>";

    Events events;
    CXmlEventParser parser(events);
    events.parser = &parser;
    ASSERT_TRUE(parser.Parse(whole));
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "<LongName||LongName"), events.log.end());
    EXPECT_NE(std::find(events.log.begin(), events.log.end(), "cdata:cut here"), events.log.end());
    EXPECT_NE(events.text_.find("\xE4\xB8\xAD"), std::string::npos);
    EXPECT_EQ(events.log.back(), "end");

    // Cut inside a start tag after three pieces: the code of a short cut
    // document, on the last line.
    Events shortCut;
    CXmlEventParser shortParser(shortCut);
    EXPECT_FALSE(shortParser.Parse("<list>\n<f>x</f>\n<Reco"));
    Events longCut;
    CXmlEventParser longParser(longCut);
    // Drops the 7 characters of "</list>" so that the list is still open when more filler follows.
    std::string cut = whole.substr(0, whole.size() - 7) + "\n";
    // The extra 100 bytes put the unfinished tag safely past the third cut, into a fourth piece.
    fillTo(cut, 3 * piece + 100);
    cut += "<Reco";
    EXPECT_FALSE(longParser.Parse(cut));
    EXPECT_EQ(longParser.ErrorCode(), shortParser.ErrorCode());
    EXPECT_EQ(longParser.ErrorLine(), 1 + int(std::count(cut.begin(), cut.end(), '\n')));

    // A stop in the first piece: nothing of the later pieces arrives.
    Events stopped;
    CXmlEventParser stoppedParser(stopped);
    stopped.parser = &stoppedParser;
    stopped.stopAt = "f";
    EXPECT_FALSE(stoppedParser.Parse(whole));
    // The document holds thousands of "f" elements, yet one start is logged and not even its end
    // follows.
    const std::vector<std::string> expected = {"<list||list", "<f||f"};
    EXPECT_EQ(stopped.log, expected);
    EXPECT_EQ(stoppedParser.ErrorCode(), CXmlEventParser::kAborted);
}

TEST(XmlEventReaderTest, AThrowingCallbackIsAnErrorAndTheParserServesAgain)
{
    Events events;
    CXmlEventParser parser(events);
    events.parser = &parser;
    events.throwAt = "b";
    EXPECT_FALSE(parser.Parse("<a>\n<b>t</b><c/></a>"));
    // The exception does not leave Parse. Unlike a stop through Abort, it is reported to the
    // delegate as an error, with the line of the element whose callback threw.
    const std::vector<std::string> expected = {"<a||a", "<b||b", "error 35 line 2"};
    EXPECT_EQ(events.log, expected);
    EXPECT_NE(parser.ErrorCode(), 0);
    // The next document starts afresh: no namespace, CDATA or stop left over.
    events.log.clear();
    // The log and the trigger are reset but text_ is not, so the last check sees the text of all
    // three parses.
    events.throwAt.clear();
    ASSERT_TRUE(parser.Parse("<x:r xmlns:x=\"urn:x\"><![CDATA[c]]></x:r>"));
    ASSERT_TRUE(parser.Parse("<r>&lt;<![CDATA[d]]></r>"));
    const std::vector<std::string> again = {"<r|urn:x|x:r", "cdata:c", "/r", "end", "<r||r", "cdata:d", "/r", "end"};
    EXPECT_EQ(events.log, again);
    // Nothing after the throw: the text inside <b> never came.
    EXPECT_EQ(events.text_, "\n<");
}

} // namespace

} // namespace ORVIA_UNITY_ID
