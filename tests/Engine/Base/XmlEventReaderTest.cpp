/*
 * Drives an XML event reader through a recording subclass and compares the text it logs, and the
 * status it answers, with expected values. Each document starts with Begin, which takes the
 * settings; Feed, ReadStream or ReadDocument then pushes the bytes through the parser, whose
 * events come back into the recorder's overrides. A log with the right prefix beside a failure
 * status shows what was delivered before the failure. The log belongs to the recorder, so a test
 * that reads several documents with one reader clears it before the next Begin.
 */
#include "Engine/Base/XmlEventReader.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Base/Stream/IEosStream.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

namespace {

// Logs the events: "<name a=v>", "</name>" and the character data as it
// came; an element named Throw or NoMemory makes its start event throw,
// one named Stop suspends the parse.
class CRecorder : public CXmlEventReader {
public:
    std::string log;
    std::wstring wide; // the wide forms of everything, in the same layout
    int textEvents = 0;

    using CXmlEventReader::Depth;

protected:
    // The order of the checks decides what a special element leaves behind. Throw and NoMemory
    // leave before anything is appended, so "<a><Throw/>" logs "<a>". Stop asks for the suspension
    // and then runs on, so its own start tag is still logged.
    void OnStartElement(const char* name, const char** attributes) override
    {
        const std::string element = name;
        if (element == "Throw")
            throw std::runtime_error("refused");
        if (element == "NoMemory")
            throw std::bad_alloc();
        // Suspend returns here like a normal call. The start event finishes, and the end event of
        // the same empty element no longer comes: "<a><Stop/>" logs "<a><Stop>" without "</Stop>".
        if (element == "Stop")
            Suspend();
        log += "<" + element;
        wide += L"<";
        wide += WidenName(name);
        // The wide name has been copied into the log by now, so nothing below depends on how long
        // that result stays valid. The wide array runs parallel to the narrow one, index for
        // index.
        const wchar_t** wideAttributes = WidenAttributes(attributes);
        // Names and values alternate and a null pointer ends the list, hence the step of two.
        // {"k", "v", null} makes one pass and logs " k=v"; an element without attributes makes
        // none.
        for (size_t i = 0; attributes[i] != nullptr; i += 2) {
            log += std::string(" ") + attributes[i] + "=" + attributes[i + 1];
            wide += std::wstring(L" ") + wideAttributes[i] + L"=" + wideAttributes[i + 1];
        }
        log += ">";
        wide += L">";
    }
    void OnEndElement(const char* name) override
    {
        log += std::string("</") + name + ">";
        wide += std::wstring(L"</") + WidenName(name) + L">";
    }
    // The text has no terminator to rely on; length alone bounds it. Expat may split one run of
    // text over several calls, so the pieces are appended and the log does not show where the
    // splits fell.
    void OnCharacters(const char* text, size_t length) override
    {
        ++textEvents;
        log.append(text, length);
        // The wide length is returned separately because it can differ from the byte count: the
        // three bytes E4 B9 A6 become the single character U+4E66.
        size_t wideLength = 0;
        const wchar_t* converted = WidenText(text, length, &wideLength);
        wide.append(converted, wideLength);
    }
    // The marks go into the narrow log alone. The section's text still arrives through
    // OnCharacters between them, so "<![CDATA[<b>]]>" reads "[[<b>]]", and an empty section
    // "[[]]".
    void OnCDataSection(bool start) override { log += start ? "[[" : "]]"; }
};

// Builds a small document that expands enormously: every level refers ten times to the one below,
// so l1 holds 10 copies of l0, l2 holds 100 and, with levels = 9, l9 holds 1,000,000,000. The
// source grows by one short declaration per level.
std::string Laughs(int levels)
{
    std::string xml = "<!DOCTYPE t [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= levels; ++i) {
        xml += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&l" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    // Closes the internal subset and makes the top entity the whole content of the root, so that
    // one reference sets off the entire expansion.
    return xml + "]><t>&l" + std::to_string(levels) + ";</t>";
}

// Nested(2) is "<d><d>x</d></d>". The x lies in the innermost element, so its presence in a log
// proves that the deepest level was really entered. A depth of 0 would give a bare "x", which is
// no document.
std::string Nested(int depth)
{
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    xml += "x";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    return xml;
}

TEST(XmlEventReader, DocumentsFedWhole)
{
    const struct Case {
        const char* name;
        std::string xml;
        // 0 sets no limit, as the 5,000 levels show. With 4, the fourth open element is still
        // accepted and the fifth start tag fails before its event is delivered.
        int maxDepth;
        // Decides about references such as &nbsp; that no declaration covers: false ends the parse
        // after "x", true drops the reference without an event, so the text around it joins to
        // "xy".
        bool skipUndeclared;
        XmlReadStatus status;
        const char* log; // the events delivered, also on failure; null: not looked at
    } cases[] = {
        {"predefined and character references", "<a t='&lt;&amp;&quot;&#x4E66;'>R&amp;D &#65;&apos;</a>", 0, false,
         XmlReadStatus::kOk, "<a t=<&\"\xE4\xB9\xA6>R&D A'</a>"},
        {"a declared internal entity", "<!DOCTYPE a [<!ENTITY co 'Orvia'>]><a>&co; Reader</a>", 0, false,
         XmlReadStatus::kOk, "<a>Orvia Reader</a>"},
        {"an undeclared entity fails", "<a>x&nbsp;y</a>", 0, false, XmlReadStatus::kMalformed, "<a>x"},
        {"an undeclared entity is skipped on request", "<a>x&nbsp;y</a>", 0, true, XmlReadStatus::kOk,
         "<a>xy</a>"},
        {"an external entity is never loaded", "<!DOCTYPE a [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><a>x&e;y</a>",
         0, false, XmlReadStatus::kOk, "<a>xy</a>"},
        {"entity amplification is refused", Laughs(9), 0, false, XmlReadStatus::kMalformed, nullptr},
        {"white space is kept as written", "<a>  two  spaces\t<b> </b>\n</a>", 0, false, XmlReadStatus::kOk,
         "<a>  two  spaces\t<b> </b>\n</a>"},
        {"line ends are normalised", "<a>x\r\ny\rz</a>", 0, false, XmlReadStatus::kOk, "<a>x\ny\nz</a>"},
        {"CDATA is text as written", "<a>1<![CDATA[<b>&amp;</b>]]>2</a>", 0, false, XmlReadStatus::kOk,
         "<a>1<b>&amp;</b>2</a>"},
        {"comments and processing instructions give no event", "<?xml version='1.0'?><!--c--><a><?pi x?></a>", 0,
         false, XmlReadStatus::kOk, "<a></a>"},
        {"depth at the limit", Nested(4), 4, false, XmlReadStatus::kOk, "<d><d><d><d>x</d></d></d></d>"},
        {"depth beyond the limit", Nested(5), 4, false, XmlReadStatus::kTooDeep, "<d><d><d><d>"},
        {"no limit", Nested(5000), 0, false, XmlReadStatus::kOk, nullptr},
        {"mismatched tags", "<a><b></a>", 0, false, XmlReadStatus::kMalformed, "<a><b>"},
        {"an unfinished document", "<a>open", 0, false, XmlReadStatus::kMalformed, "<a>open"},
        {"no element", "<?xml version='1.0'?>", 0, false, XmlReadStatus::kMalformed, ""},
        {"a second root", "<a/><b/>", 0, false, XmlReadStatus::kMalformed, "<a></a>"},
        {"bad UTF-8", "<a>ok\xC3(</a>", 0, false, XmlReadStatus::kMalformed, "<a>ok"},
        {"a cut UTF-8 sequence", "<a>\xE4\xB9</a>", 0, false, XmlReadStatus::kMalformed, "<a>"},
        {"a control character", "<a>x\x01y</a>", 0, false, XmlReadStatus::kMalformed, "<a>x"},
        {"a handler that throws stops the events", "<a><Throw/><b/></a>", 0, false, XmlReadStatus::kHandlerFailed,
         "<a>"},
        {"bad_alloc out of a handler", "<a><NoMemory>t</NoMemory></a>", 0, false, XmlReadStatus::kOutOfMemory,
         "<a>"},
        {"a suspension delivers nothing more", "<a><Stop/><b/></a>", 0, false, XmlReadStatus::kOk, "<a><Stop>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A reader for each case keeps a failure, a suspension or a logged event from reaching the
        // next one.
        CRecorder reader;
        CXmlEventReader::Settings settings;
        settings.maxDepth = c.maxDepth;
        settings.skipUndeclaredEntities = c.skipUndeclared;
        ASSERT_TRUE(reader.Begin(settings));
        // The whole document goes in as one final chunk, which is why an unclosed element is an
        // error here. Exceptions from the handlers do not leave Feed: std::bad_alloc is answered
        // as kOutOfMemory and the runtime_error as kHandlerFailed.
        EXPECT_EQ(reader.Feed(c.xml.data(), c.xml.size(), true), c.status);
        if (c.log != nullptr) {
            EXPECT_EQ(reader.log, c.log);
        }
        // 64 MiB, or 67,108,864 bytes. The billion copies of Laughs(9) could not fit, so this
        // holds only if the expansion is cut off early and not merely reported after it was
        // delivered.
        EXPECT_LT(reader.log.size(), size_t(64) << 20);
    }
}

TEST(XmlEventReader, NamespacesAndCDataMarksOnRequest)
{
    const struct Case {
        const char* name;
        std::string xml;
        // 0 leaves names as written, with the xmlns attributes among the others. Any other value
        // used here turns on namespace processing and joins the parts: "os:a" becomes "urn:os|a",
        // and the xmlns attributes disappear from the events.
        char separator;
        // Appends the prefix as a third part, "urn:os|a|os". A name from a default namespace has
        // no prefix and stays at two parts, "urn:d|a".
        bool prefixes;
        bool cdata;
        XmlReadStatus status;
        const char* log;
    } cases[] = {
        {"names as written by default", "<os:a xmlns:os='urn:os' os:k='v'/>", 0, false, false, XmlReadStatus::kOk,
         "<os:a xmlns:os=urn:os os:k=v></os:a>"},
        {"URI and local name", "<os:a xmlns:os='urn:os' os:k='v'/>", '|', false, false, XmlReadStatus::kOk,
         "<urn:os|a urn:os|k=v></urn:os|a>"},
        {"with the prefix", "<os:a xmlns:os='urn:os' os:k='v'/>", '|', true, false, XmlReadStatus::kOk,
         "<urn:os|a|os urn:os|k|os=v></urn:os|a|os>"},
        {"a default namespace leaves attributes in none", "<a xmlns='urn:d' k='v'><b/></a>", '|', true, false,
         XmlReadStatus::kOk, "<urn:d|a k=v><urn:d|b></urn:d|b></urn:d|a>"},
        // Read after a document with prefixes: a reused parser forgets them.
        {"the prefix only on request", "<os:a xmlns:os='urn:os'/>", '|', false, false, XmlReadStatus::kOk,
         "<urn:os|a></urn:os|a>"},
        {"an unbound prefix is malformed", "<x:a/>", '|', false, false, XmlReadStatus::kMalformed, ""},
        {"but only to a namespace reader", "<x:a/>", 0, false, false, XmlReadStatus::kOk, "<x:a></x:a>"},
        {"CDATA marked on request", "<a>1<![CDATA[<b>]]>2</a>", 0, false, true, XmlReadStatus::kOk, "<a>1[[<b>]]2</a>"},
        {"an empty CDATA section", "<a><![CDATA[]]></a>", '|', false, true, XmlReadStatus::kOk, "<a>[[]]</a>"},
    };
    // One reader for all: its parser is made anew where the separator changes.
    CRecorder reader;
    // The order of the cases is part of the test, since each one meets the parser its predecessor
    // left. The separator changes before the second, seventh and last case; between the others it
    // stays the same, also after the malformed document's predecessor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reader.log.clear();
        // Built afresh in each pass, so an option set for one case is off again in the next unless
        // that case asks for it.
        CXmlEventReader::Settings settings;
        settings.namespaceSeparator = c.separator;
        settings.namespacePrefixes = c.prefixes;
        settings.reportCDataSections = c.cdata;
        ASSERT_TRUE(reader.Begin(settings));
        EXPECT_EQ(reader.Feed(c.xml.data(), c.xml.size(), true), c.status);
        EXPECT_EQ(reader.log, c.log);
    }
}

TEST(XmlEventReader, ExpatsErrorCodeAndLine)
{
    CRecorder reader;
    ASSERT_TRUE(reader.Begin());
    EXPECT_EQ(reader.ParserErrorCode(), XML_ERROR_NONE);
    const std::string xml = "<a>\n<b>\n</a>";
    EXPECT_EQ(reader.Feed(xml.data(), xml.size(), true), XmlReadStatus::kMalformed);
    EXPECT_EQ(reader.ParserErrorCode(), XML_ERROR_TAG_MISMATCH);
    EXPECT_EQ(reader.CurrentLine(), 3);
    // A failed event stops Expat, which tells only that.
    ASSERT_TRUE(reader.Begin());
    EXPECT_EQ(reader.Feed("<a><Throw/></a>", 15, true), XmlReadStatus::kHandlerFailed);
    // The parser's code and the reader's status answer different questions: Expat knows just that
    // it was stopped, while kHandlerFailed above carries the cause.
    EXPECT_EQ(reader.ParserErrorCode(), XML_ERROR_ABORTED);
}

TEST(XmlEventReader, WideFormsAreOneCharacterPerCodePoint)
{
    CRecorder reader;
    ASSERT_TRUE(reader.Begin());
    // Name, attribute value and text go through a widening function each, with sequences of two,
    // three and four bytes. F4 8F BF BF is U+10FFFF, the last code point. The letter l can follow
    // \xA9 directly because it is no hex digit and so ends the escape.
    const std::string xml = "<\xC3\xA9l k='\xF0\x9F\x98\x80'>\xE4\xB9\xA6\xF4\x8F\xBF\xBF</\xC3\xA9l>";
    ASSERT_EQ(reader.Feed(xml.data(), xml.size(), true), XmlReadStatus::kOk);
    // One wchar_t per code point presumes a 32-bit wchar_t, as on Linux; with 16 bits U+1F600
    // would take a surrogate pair.
    EXPECT_EQ(reader.wide, L"<\u00E9l k=\U0001F600>\u4E66\U0010FFFF</\u00E9l>");
}

TEST(XmlEventReader, TheDocumentsEncodingOrTheOverride)
{
    // UTF-16 found by its byte-order mark.
    CRecorder utf16;
    ASSERT_TRUE(utf16.Begin());
    // The explicit length is needed because the literal holds zero bytes and would otherwise end
    // at the first. It is 2 bytes of byte-order mark plus 8 units of 2 bytes, 18 in all.
    const std::string bytes("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18);
    ASSERT_EQ(utf16.Feed(bytes.data(), bytes.size(), true), XmlReadStatus::kOk);
    EXPECT_EQ(utf16.wide, L"<a>\u00E9</a>");

    // Latin-1 declared, or overridden by the caller.
    const std::string latin = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>";
    CRecorder declared;
    ASSERT_TRUE(declared.Begin());
    ASSERT_EQ(declared.Feed(latin.data(), latin.size(), true), XmlReadStatus::kOk);
    EXPECT_EQ(declared.wide, L"<a>\u00E9</a>");
    CRecorder overridden;
    CXmlEventReader::Settings settings;
    // The override must win over the declaration inside the document. Read as UTF-8, E9 opens a
    // three-byte sequence that the following "<" breaks, so the failure below proves which
    // encoding was used.
    settings.encoding = "utf-8";
    ASSERT_TRUE(overridden.Begin(settings));
    EXPECT_EQ(overridden.Feed(latin.data(), latin.size(), true), XmlReadStatus::kMalformed);
}

TEST(XmlEventReader, TheParserServesDocumentAfterDocument)
{
    CRecorder reader;
    CXmlEventReader::Settings limited;
    // The root takes up the one level allowed, so the start of b is already too deep and the parse
    // ends with a still open.
    limited.maxDepth = 1;
    ASSERT_TRUE(reader.Begin(limited));
    EXPECT_EQ(reader.Feed("<a><b/></a>", 11, true), XmlReadStatus::kTooDeep);
    // A new document forgets the failure, the depth and the settings.
    reader.log.clear();
    ASSERT_TRUE(reader.Begin());
    EXPECT_EQ(reader.Depth(), 0);
    EXPECT_EQ(reader.Feed("<a><b/></a>", 11, true), XmlReadStatus::kOk);
    EXPECT_EQ(reader.log, "<a><b></b></a>");
}

TEST(XmlEventReader, StreamsAreReadInChunks)
{
    const std::string head = "<a k='v'>";
    const std::string tail = "</a>";
    // Sizes around the chunk of 64: one byte short, exactly one chunk, one byte into a second, and
    // three chunks plus 8 bytes. At 64 the data ends together with the chunk, and the final mark
    // must still reach the parser.
    for (size_t size : {size_t(63), size_t(64), size_t(65), size_t(200)}) {
        SCOPED_TRACE(size);
        // Head and tail take 13 bytes, so a document of 63 bytes carries 50 characters of text.
        const std::string text(size - head.size() - tail.size(), 't');
        const std::string xml = head + text + tail;
        IEosStream* stream = MakeGrowable(Bytes(xml.begin(), xml.end()), kEosOpenRead);
        CRecorder reader;
        ASSERT_TRUE(reader.Begin());
        EXPECT_EQ(reader.ReadStream(stream, 64, true, nullptr), XmlReadStatus::kOk);
        EXPECT_EQ(reader.log, "<a k=v>" + text + "</a>");
        ReleaseStream(&stream);
    }

    // Read to the end without the final mark, an unfinished document is no
    // error, and Flush delivers what Expat held back.
    const std::string open = "<a><b x='" + std::string(300, 'v') + "'/>";
    IEosStream* stream = MakeGrowable(Bytes(open.begin(), open.end()), kEosOpenRead);
    CRecorder reader;
    ASSERT_TRUE(reader.Begin());
    // The 312 bytes make 20 chunks of 16, and the start tag of b spans nearly all of them, so the
    // parser has to keep the unfinished tag from chunk to chunk.
    EXPECT_EQ(reader.ReadStream(stream, 16, false, nullptr), XmlReadStatus::kOk);
    EXPECT_EQ(reader.Flush(), XmlReadStatus::kOk);
    EXPECT_EQ(reader.log, "<a><b x=" + std::string(300, 'v') + "></b>");
    ReleaseStream(&stream);
}

TEST(XmlEventReader, StreamFailuresAndDataAfterASuspension)
{
    // A stream that is not open answers its own code.
    IEosStream* closed = MakeGrowable(Bytes{'<', 'a', '/', '>'}, kEosOpenNone);
    CRecorder reader;
    ASSERT_TRUE(reader.Begin());
    int streamResult = 0;
    // Two results come back: the status says that the stream failed, and the out parameter says
    // why, in the stream's own code.
    EXPECT_EQ(reader.ReadStream(closed, 64, true, &streamResult), XmlReadStatus::kStreamRead);
    EXPECT_EQ(streamResult, EngineResult::kStreamNotOpen);
    ReleaseStream(&closed);

    // A suspension with nothing after it ends the read; with more chunks to
    // come it is reported.
    for (const bool more : {false, true}) {
        std::string xml = "<a><Stop/>";
        if (more)
            xml += std::string(200, ' ') + "<b/>";
        IEosStream* stream = MakeGrowable(Bytes(xml.begin(), xml.end()), kEosOpenRead);
        CRecorder stopped;
        ASSERT_TRUE(stopped.Begin());
        // Without the extra text the 10 bytes fit in one chunk and nothing is left to refuse. With
        // it there are 214 bytes in four chunks, and the second meets a parser already suspended
        // by the first.
        EXPECT_EQ(stopped.ReadStream(stream, 64, false, nullptr),
                  more ? XmlReadStatus::kSuspended : XmlReadStatus::kOk);
        EXPECT_EQ(stopped.log, "<a><Stop>");
        ReleaseStream(&stream);
    }
}

TEST(XmlEventReader, ADocumentInMemoryReadsAsOneUnfinishedChunk)
{
    // A whole document read at once gives the events and status of the
    // stream read (one chunk, not final, then Flush), save for a stop.
    std::string utf16 = "\xFF\xFE";
    // Low byte first makes this little-endian, matching the FF FE mark. U+0101 becomes 01 01 and
    // U+0001 becomes 01 00, so a replacement that looked at single bytes would damage the first.
    for (char16_t unit : std::u16string(u"<t>\u0101\u0001x</t>")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    struct Case {
        std::string xml;
        XmlReadStatus status;
        const char* log; // null: what the stream read logs
    };
    const Case cases[] = {
        {"<a x='1'>t<b/>u</a>", XmlReadStatus::kOk, nullptr},
        {"", XmlReadStatus::kOk, nullptr},
        {"<?xml version='1.0'?>", XmlReadStatus::kOk, nullptr},
        {"<a><b>open", XmlReadStatus::kOk, nullptr},
        {"<a><b x=\"ope", XmlReadStatus::kOk, nullptr},
        {"<a>caf\xC3", XmlReadStatus::kOk, nullptr},
        {"<a><![CDATA[abc", XmlReadStatus::kOk, nullptr},
        {"<a>\x01x\x1F</a>", XmlReadStatus::kOk, nullptr},
        // Control bytes on both sides of a 16-byte block's edge and in the
        // tail after the last whole block.
        {"<a>" + std::string(12, 'x') + "\x02\x03" + std::string(14, 'y') + "\x0B\x1F</a>\x0C",
         XmlReadStatus::kOk, nullptr},
        {"\x01", XmlReadStatus::kOk, nullptr},
        {utf16, XmlReadStatus::kOk, nullptr},
        {"<a><b></a>", XmlReadStatus::kMalformed, nullptr},
        {"<a>&nope;</a>", XmlReadStatus::kMalformed, nullptr},
        {"<a/><b/>", XmlReadStatus::kMalformed, nullptr},
        {"<a><NoMemory/></a>", XmlReadStatus::kOutOfMemory, nullptr},
        // Stopped: whatever follows is left unread.
        {"<a><Stop/>" + std::string(2000, ' ') + "<b/>", XmlReadStatus::kOk, "<a><Stop>"},
        {"<a>x\r", XmlReadStatus::kOk, nullptr},
        {"<a>x]", XmlReadStatus::kOk, nullptr},
        // An unfinished prolog that could never be well-formed.
        {"\xFF\x00/tt", XmlReadStatus::kOk, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlEventReader::Settings settings;
        // With this on, control characters in the cases turn into spaces, which is why those
        // documents expect kOk.
        settings.replaceControlCharacters = true;
        CRecorder whole;
        ASSERT_TRUE(whole.Begin(settings));
        EXPECT_EQ(whole.ReadDocument(c.xml.data(), c.xml.size()), c.status);
        // The case with a log of its own is the one that stops. It is checked against that log and
        // not against the stream read, which answers differently after a stop.
        if (c.log != nullptr) {
            EXPECT_EQ(whole.log, c.log);
            continue;
        }
        IEosStream* stream = MakeGrowable(Bytes(c.xml.begin(), c.xml.end()), kEosOpenRead);
        CRecorder streamed;
        ASSERT_TRUE(streamed.Begin(settings));
        // Every document that gets here is shorter than 4,096 bytes, so it arrives as one chunk.
        XmlReadStatus status = streamed.ReadStream(stream, 4096, false, nullptr);
        // Flushing only after success keeps the first failure from being replaced by whatever
        // Flush would answer.
        if (status == XmlReadStatus::kOk)
            status = streamed.Flush();
        ReleaseStream(&stream);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(whole.log, streamed.log);
        EXPECT_EQ(whole.wide, streamed.wide);
    }
}

TEST(XmlEventReader, ControlCharactersBecomeSpacesOnRequest)
{
    // UTF-16 little-endian read in chunks of odd size: U+0101 holds a 0x01
    // byte that is no control character, U+0001 is one.
    const std::u16string text = u"<t>\u0101\u0001x\u001F</t>";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    for (const bool replace : {false, true}) {
        IEosStream* stream = MakeGrowable(Bytes(bytes.begin(), bytes.end()), kEosOpenRead);
        CRecorder reader;
        CXmlEventReader::Settings settings;
        settings.replaceControlCharacters = replace;
        ASSERT_TRUE(reader.Begin(settings));
        // Chunks of 3 cut through the 2-byte units. U+0101 occupies bytes 8 and 9, so the fourth
        // chunk is 01 01 00: the second half of that character, then the whole of U+0001. The
        // replacement has to remember the alignment from chunk to chunk.
        const XmlReadStatus status = reader.ReadStream(stream, 3, true, nullptr);
        // Released before the checks because the pass without replacement leaves through continue.
        ReleaseStream(&stream);
        if (!replace) {
            EXPECT_EQ(status, XmlReadStatus::kMalformed);
            continue;
        }
        EXPECT_EQ(status, XmlReadStatus::kOk);
        EXPECT_EQ(reader.wide, L"<t>\u0101 x </t>");
    }

    uint8_t line[] = {'a', 0x01, '\t', 0x0B, '\n', '\r', 0x1F, 0x7F};
    CXmlEventReader::ReplaceControlBytes(line, sizeof line);
    // Tab, line feed and carriage return are legal in XML and stay; 0x7F lies above the range and
    // stays too. The length of 8 is kept, one space for each replaced byte.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(line), sizeof line), "a \t \n\r \x7F");

    // Every byte value, at every offset against the blocks the bytes may be
    // scanned in, and with lengths that leave a tail.
    for (size_t shift = 0; shift < 17; ++shift) {
        // shift letters come first, then the 256 values, then shift more bytes that move the end
        // as well.
        std::vector<uint8_t> all(shift + 256 + shift);
        std::vector<uint8_t> expected(all.size());
        for (size_t i = 0; i < all.size(); ++i) {
            // Past the 256 values the cast wraps round to 0: with shift 5, index 260 holds 255 and
            // indexes 261 to 265 hold 0 to 4, so the tail contains control bytes too.
            all[i] = static_cast<uint8_t>(i < shift ? 'a' : i - shift);
            const uint8_t c = all[i];
            // States the rule independently of the code under test: 1 to 31 except tab, line feed
            // and carriage return. Zero is left alone.
            const bool control = c >= 1 && c < 32 && c != '\t' && c != '\n' && c != '\r';
            expected[i] = control ? ' ' : c;
        }
        // The copying form leaves its source as it is and writes every
        // byte of its target, the tail included.
        const std::vector<uint8_t> source = all;
        // The extra last byte is a guard. It must still be 0xEE after the copy, which shows that
        // nothing was written past the given length.
        std::vector<uint8_t> copy(all.size() + 1, 0xEE);
        CXmlEventReader::CopyReplacingControlBytes(copy.data(), source.data(), source.size());
        EXPECT_EQ(std::vector<uint8_t>(copy.begin(), copy.end() - 1), expected) << "shift " << shift;
        EXPECT_EQ(copy.back(), 0xEE);
        EXPECT_EQ(source, all);
        // The form that works in place comes last, since it overwrites the bytes the source was
        // compared with.
        CXmlEventReader::ReplaceControlBytes(all.data(), all.size());
        EXPECT_EQ(all, expected) << "shift " << shift;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
