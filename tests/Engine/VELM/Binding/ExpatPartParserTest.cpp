#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "support/velm/SaxRecorder.h"

namespace ORVIA_UNITY_ID {

namespace {

struct Parsed {
    int result;
    std::wstring events;
    int textEvents;
};

Parsed ParseBytes(const std::string& xml)
{
    CSaxRecorder recorder;
    CXEKExpatPartParser parser;
    EXPECT_EQ(parser.SetHandler(&recorder), &parser);
    int dummy = 0;
    parser.SetUserData(&dummy);
    EXPECT_EQ(parser.GetUserData(), &dummy);
    EXPECT_EQ(parser.GetHandler(), &recorder);
    const int result = parser.ParseBuffer(xml.data(), static_cast<int64_t>(xml.size()));
    return {result, recorder.events, recorder.textEvents};
}

TEST(CXEKExpatPartParserTest, EventsOfAPart)
{
    const struct {
        const char* name;
        std::string xml;
        bool fails;
        const wchar_t* events;
    } cases[] = {
        {"attributes in order, text runs around a child",
         "<?xml version='1.0'?><!--c--><a x='1' y='&lt;2'>one<b/>two<?pi x?></a>", false,
         L"[doc <a @x=1 @y=<2 'one' <b /b 'two' /a doc]"},
        {"a run split by references and CDATA is one event", "<a>x&amp;y&#x41;<![CDATA[<z>]]>\r\nw</a>", false,
         L"[doc <a 'x&yA<z>\nw' /a doc]"},
        {"a refused element is skipped with its attributes, content and end",
         "<a><Skip k='v'><c>t</c><Skip/>u</Skip>after<d/></a>", false, L"[doc <a <Skip 'after' <d /d /a doc]"},
        {"the answer to an attribute does not stop the others", "<a bad='1' good='2'/>", false,
         L"[doc <a @bad=1 @good=2 /a doc]"},
        {"characters beyond the basic plane arrive as one unit", "<a t='\xF0\x9F\x98\x80'>\xF4\x8F\xBF\xBF</a>", false,
         L"[doc <a @t=\U0001F600 '\U0010FFFF' /a doc]"},
        {"UTF-16 with a byte-order mark", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), false,
         L"[doc <a '\u00e9' /a doc]"},
        {"malformed XML ends the document and fails", "<a><b></a>", true, L"[doc <a <b doc]"},
        {"a part without elements fails", "<?xml version='1.0'?>", true, L"[doc doc]"},
        {"an undeclared entity fails", "<a>&nope;</a>", true, L"[doc <a doc]"},
        {"an external entity is never loaded", "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>x&e;y</a>",
         false, L"[doc <a 'xy' /a doc]"},
        {"a handler that throws ends the parse without the end of the document", "<a><Throw/><b/></a>", true,
         L"[doc <a "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed parsed = ParseBytes(c.xml);
        EXPECT_EQ(parsed.result != 0, c.fails) << parsed.result;
        EXPECT_EQ(parsed.events, c.events);
    }
    EXPECT_EQ(ParseBytes("<a><NoMemory/></a>").result, 8);
}

TEST(CXEKExpatPartParserTest, EntityExpansionIsRefused)
{
    std::string xml = "<!DOCTYPE a [<!ENTITY e0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
    for (int i = 1; i < 12; ++i)
        xml += "<!ENTITY e" + std::to_string(i) + " '" + [&] {
            std::string refs;
            for (int k = 0; k < 10; ++k)
                refs += "&e" + std::to_string(i - 1) + ";";
            return refs;
        }() + "'>";
    xml += "]><a>&e11;</a>";
    const Parsed parsed = ParseBytes(xml);
    EXPECT_NE(parsed.result, 0);
    EXPECT_EQ(parsed.textEvents, 0);
}

// Parts are read in 64 KiB chunks; a part of exactly one chunk ends with an
// empty final chunk. Text across a chunk's end is still one event.
TEST(CXEKExpatPartParserTest, ChunkBoundaries)
{
    const size_t chunk = CXEKExpatPartParser::kChunkSize;
    for (size_t size : {chunk - 1, chunk, chunk + 1, 2 * chunk, 3 * chunk + 7}) {
        SCOPED_TRACE(size);
        const std::string head = "<a k='v'>";
        const std::string tail = "</a>";
        const std::string text(size - head.size() - tail.size(), 't');
        const Parsed parsed = ParseBytes(head + text + tail);
        EXPECT_EQ(parsed.result, 0);
        EXPECT_EQ(parsed.textEvents, 1);
        EXPECT_EQ(parsed.events, L"[doc <a @k=v '" + std::wstring(text.begin(), text.end()) + L"' /a doc]");
    }
}

TEST(CXEKExpatPartParserTest, ArgumentsTextAndReuse)
{
    CSaxRecorder recorder;
    CXEKExpatPartParser parser;
    parser.SetHandler(&recorder);
    EXPECT_EQ(parser.ParseBuffer(nullptr, 4), 5);
    EXPECT_EQ(parser.ParseBuffer("<a/>", 0), 5);
    EXPECT_EQ(parser.ParseStream(nullptr), 5);
    EXPECT_EQ(parser.ParseWrappedStream(nullptr), 3);
    EXPECT_EQ(parser.ParseText(nullptr), 5);
    EXPECT_EQ(recorder.events, L"");

    EXPECT_EQ(parser.ParseText(L"<r n='\u4e2d'>\U0001F600</r>"), 0);
    EXPECT_EQ(recorder.events, L"[doc <r @n=\u4e2d '\U0001F600' /r doc]");
    recorder.events.clear();
    EXPECT_EQ(parser.ParseText(L""), 1);
    EXPECT_EQ(recorder.events, L"[doc doc]");
    // The parser serves another part after a failed one.
    recorder.events.clear();
    EXPECT_EQ(parser.ParseBuffer("<z>1</z>", 8), 0);
    EXPECT_EQ(recorder.events, L"[doc <z '1' /z doc]");
}

// A stream that cannot be read ends the parse with its code, without the
// end of the document.
TEST(CXEKExpatPartParserTest, AStreamThatIsNotOpen)
{
    char bytes[] = "<a/>";
    EosMemoryStreamParam param{bytes, 4, 4};
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, kEosStreamMemory, &param, kEosOpenNone), 0);
    CSaxRecorder recorder;
    CXEKExpatPartParser parser;
    parser.SetHandler(&recorder);
    EXPECT_EQ(parser.ParseStream(stream), EngineResult::kStreamNotOpen);
    EXPECT_EQ(recorder.events, L"[doc ");
    ReleaseStream(&stream);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
