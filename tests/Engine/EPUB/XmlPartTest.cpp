#include "Engine/EPUB/XmlPart.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/PackagePart.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/ScratchFolder.h"
#include "support/common/WideText.h"

namespace ORVIA_UNITY_ID {

namespace {

// Writes every event as text: "<name a=v>", "</name>", and the character
// data as it came, pieces joined.
class CEventLog : public CEPKXmlPart {
public:
    std::wstring log;
    std::wstring text;      // all character data
    std::wstring stopAfter; // an end tag after which the reader stops
    bool ignoreCase = false;

    using CEPKXmlPart::FindAttribute;

protected:
    int OnStartElement(const wchar_t* name, const wchar_t** attributes) override
    {
        log += L"<";
        log += name;
        for (size_t i = 0; attributes[i] != nullptr; i += 2) {
            log += L" ";
            log += attributes[i];
            log += L"=";
            log += attributes[i + 1];
        }
        log += L">";
        return 0;
    }
    int OnEndElement(const wchar_t* name) override
    {
        log += L"</";
        log += name;
        log += L">";
        if (stopAfter == name)
            Stop();
        return 0;
    }
    int OnCharacterData(const wchar_t* text, int length) override
    {
        log.append(text, static_cast<size_t>(length));
        this->text.append(text, static_cast<size_t>(length));
        return 0;
    }
    bool IgnoresCase() const override { return ignoreCase; }
};

// A memory stream that hands out at most a few bytes per read, and may fail
// once a number of bytes was read.
class CTrickleStream : public CEosDynamicMemoryStream {
public:
    int64_t piece = 7;
    int64_t failAfter = -1;

    int Read(void* buffer, int64_t count, int64_t* read) override
    {
        if (failAfter >= 0 && m_delivered >= failAfter)
            return EngineResult::kStreamNotReadable;
        const int result = CEosDynamicMemoryStream::Read(buffer, std::min(count, piece), read);
        m_delivered += *read;
        return result;
    }

private:
    int64_t m_delivered = 0;
};

std::unique_ptr<IEosStream> StreamOf(const std::string& bytes)
{
    return std::unique_ptr<IEosStream>(MakeGrowable(Bytes(bytes.begin(), bytes.end()), kEosOpenRead));
}

std::unique_ptr<CTrickleStream> TrickleOf(const std::string& bytes)
{
    auto stream = std::make_unique<CTrickleStream>();
    stream->Open(kEosOpenWrite);
    stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream->Close();
    return stream;
}

// UTF-16 of ASCII markup with characters of our own choosing spliced in.
std::string Utf16(const std::u16string& text, bool bigEndian, bool mark = true)
{
    std::string out;
    if (mark)
        out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

TEST(XmlPart, EventsArriveAsWideTextWithAttributes)
{
    CEventLog reader;
    auto stream = StreamOf("<?xml version=\"1.0\"?><a x=\"1\" y=\"\xC3\xA9\"><b>text</b>tail"
                           "<!-- c --><c/>\xF0\x9D\x84\x9E</a>");
    ASSERT_EQ(reader.Parse(stream.get()), 0);
    EXPECT_EQ(reader.log, L"<a x=1 y=\u00E9><b>text</b>tail<c></c>\U0001D11E</a>");
    // A character beyond U+FFFF is one character.
    EXPECT_EQ(reader.text.back(), L'\U0001D11E');
}

TEST(XmlPart, StatusOfTheRead)
{
    CEventLog reader;
    EXPECT_EQ(reader.Parse(nullptr), EngineResult::kInvalidArgument);

    ScratchFolder folder;
    const std::wstring missing = folder.WideJoin("missing.xml");
    const EosFileStreamParam param{missing.c_str(), 0};
    IEosStream* file = nullptr;
    ASSERT_EQ(CreateStream(&file, kEosStreamFile, &param, kEosOpenNone), 0);
    std::unique_ptr<IEosStream> owned(file);
    EXPECT_EQ(reader.Parse(file), EPKResult::kXmlStreamOpen);

    auto failing = TrickleOf("<a>" + std::string(100, 'x') + "</a>");
    failing->failAfter = 20;
    EXPECT_EQ(reader.Parse(failing.get()), EPKResult::kXmlStreamRead);

    auto broken = StreamOf("<a><b></a>");
    EXPECT_EQ(reader.Parse(broken.get()), EPKResult::kXmlError);
    // An unfinished document is not an error: the last chunk is never
    // marked final.
    auto open = StreamOf("<a><b>open");
    EXPECT_EQ(reader.Parse(open.get()), 0);
    // The reader is reused afresh after every read.
    reader.log.clear();
    auto good = StreamOf("<z/>");
    EXPECT_EQ(reader.Parse(good.get()), 0);
    EXPECT_EQ(reader.log, L"<z></z>");
}

TEST(XmlPart, StopEndsTheReadAndOnlyDataAfterItIsAnError)
{
    // Stopped at the root's end with nothing after it: done.
    CEventLog reader;
    reader.stopAfter = L"a";
    auto whole = StreamOf("<a><b/></a>");
    EXPECT_EQ(reader.Parse(whole.get()), 0);

    // Stopped inside: events of the same chunk are not dispatched.
    reader.stopAfter = L"b";
    reader.log.clear();
    auto small = StreamOf("<a><b/><c/></a>");
    EXPECT_EQ(reader.Parse(small.get()), 0);
    EXPECT_EQ(reader.log, L"<a><b></b>");

    // Stopped inside while further chunks follow.
    std::string big = "<a><b/>";
    while (big.size() < 3000)
        big += "<c/>";
    big += "</a>";
    auto large = StreamOf(big);
    EXPECT_EQ(reader.Parse(large.get()), EPKResult::kXmlError);

    // With the bytes at hand a stop ends the read, whatever follows it.
    reader.log.clear();
    auto again = StreamOf(big);
    const auto bytes = std::span(reinterpret_cast<const unsigned char*>(big.data()), big.size());
    EXPECT_EQ(reader.Parse(again.get(), bytes, false), 0);
    EXPECT_EQ(reader.log, L"<a><b></b>");
}

// Reads the text outside <skip> elements: a wide reader by CharactersWanted,
// a UTF-8 reader by its own test, as it is handed all the text.
class CSkippingLog : public CEventLog {
public:
    bool utf8 = false;
    std::string utf8Text;
    int skipping = 0;

protected:
    int OnStartElement(const wchar_t* name, const wchar_t** attributes) override
    {
        skipping += std::wstring(name) == L"skip";
        return CEventLog::OnStartElement(name, attributes);
    }
    int OnEndElement(const wchar_t* name) override
    {
        skipping -= std::wstring(name) == L"skip";
        return CEventLog::OnEndElement(name);
    }
    bool CharactersWanted() const override { return skipping == 0; }
    bool ReadsUtf8() const override { return utf8; }
    void OnStartElementUtf8(const char* name, const char**) override { skipping += std::string(name) == "skip"; }
    void OnEndElementUtf8() override {}
    void OnCharactersUtf8(const char* text, size_t length) override
    {
        if (CharactersWanted())
            utf8Text.append(text, length);
        else
            utf8Text += '#';
    }
};

TEST(XmlPart, UnwantedTextIsSkippedForWideReadersOnly)
{
    const std::string xml = "<a>one<skip>two<b>three</b></skip>four</a>";
    CSkippingLog wide;
    auto stream = StreamOf(xml);
    ASSERT_EQ(wide.Parse(stream.get()), 0);
    EXPECT_EQ(wide.text, L"onefour");

    // The UTF-8 reader never closes its skip here: from there on it is
    // handed every piece and drops each one itself.
    CSkippingLog utf8;
    utf8.utf8 = true;
    auto again = StreamOf(xml);
    ASSERT_EQ(utf8.Parse(again.get()), 0);
    EXPECT_EQ(utf8.utf8Text, "one###");
    EXPECT_EQ(utf8.text, L"");
}

TEST(XmlPart, ALongTokenNearTheEndIsStillRead)
{
    // Expat holds a token back until enough data follows it; the end of the
    // file must not leave it unread.
    CEventLog reader;
    auto stream = StreamOf("<a><b x=\"" + std::string(3000, 'v') + "\"/><c/>tail</a>");
    ASSERT_EQ(reader.Parse(stream.get()), 0);
    EXPECT_EQ(reader.log, L"<a><b x=" + std::wstring(3000, L'v') + L"></b><c></c>tail</a>");
}

TEST(XmlPart, ChineseCodePagesAreReadAgainAfterConversion)
{
    // "中文" in GBK and in Big5, and enough of it to need several chunks.
    const std::string gbkWords = std::string(200, ' ') + "\xD6\xD0\xCE\xC4";
    const std::string big5Words = std::string(200, ' ') + "\xA4\xA4\xA4\xE5";
    const struct Case {
        const char* encoding;
        std::string words;
        int status;
    } cases[] = {
        {"GBK", gbkWords, 0},
        {"gbk", gbkWords, 0},
        {"gb2312", gbkWords, 0},
        {"GB-18030", gbkWords, 0},
        {"Big5", big5Words, 0},
        {"Shift_JIS", gbkWords, EPKResult::kXmlError},
        {"windows-1252", gbkWords, EPKResult::kXmlError},
    };
    for (const Case& c : cases) {
        std::string xml = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n<t>";
        for (int i = 0; i < 8; ++i)
            xml += "<p>" + c.words + "</p>";
        xml += "</t>";
        // Read as a stream, and from bytes at hand (the stream then serves
        // the read in the code page).
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.encoding << (whole ? " whole" : " streamed"));
            CEventLog reader;
            auto stream = StreamOf(xml);
            const auto bytes = std::span(reinterpret_cast<const unsigned char*>(xml.data()), xml.size());
            EXPECT_EQ(whole ? reader.Parse(stream.get(), bytes, false) : reader.Parse(stream.get()), c.status);
            if (c.status == 0) {
                std::wstring expected;
                for (int i = 0; i < 8; ++i)
                    expected += std::wstring(200, L' ') + L"\u4E2D\u6587";
                EXPECT_EQ(reader.text, expected);
                EXPECT_FALSE(reader.HasCodePage());
            }
        }
    }
}

TEST(XmlPart, ControlCharactersBecomeSpacesWithoutTouchingOtherCharacters)
{
    // UTF-8: a control byte would make Expat refuse the file.
    CEventLog reader;
    auto utf8 = StreamOf("<t>a\x01"
                         "b\x1F"
                         "c\td\x0B</t>");
    ASSERT_EQ(reader.Parse(utf8.get()), 0);
    EXPECT_EQ(reader.text, L"a b c\td ");

    // UTF-16 in both byte orders, with and without a byte-order mark, read in
    // pieces of odd sizes: U+4E01 holds a 0x01 byte that is no control
    // character, and a real control character (U+0001) becomes a space.
    const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><t>\u4E01\u0001\u1F00x\u0014</t>";
    for (bool bigEndian : {false, true}) {
        for (bool mark : {true, false}) {
            CEventLog wide;
            auto stream = TrickleOf(Utf16(text, bigEndian, mark));
            ASSERT_EQ(wide.Parse(stream.get()), 0) << bigEndian << mark;
            EXPECT_EQ(wide.text, L"\u4E01 \u1F00x ") << bigEndian << mark;
        }
    }
    // A character beyond U+FFFF written as a surrogate pair is one character.
    CEventLog pair;
    auto surrogates = StreamOf(Utf16(u"<t>\U0001D11E</t>", false));
    ASSERT_EQ(pair.Parse(surrogates.get()), 0);
    EXPECT_EQ(pair.text, L"\U0001D11E");
}

TEST(XmlPart, EntitiesAreNeverLoadedNorAmplified)
{
    ScratchFolder folder;
    const std::string secret = folder.WriteFile("secret.txt", "SECRET-CONTENT");
    CEventLog reader;
    auto external = StreamOf("<!DOCTYPE t [<!ENTITY x SYSTEM \"file://" + secret + "\">]><t>[&x;]</t>");
    reader.Parse(external.get());
    EXPECT_EQ(reader.text.find(L"SECRET"), std::wstring::npos);

    std::string laughs = "<!DOCTYPE t [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><t>&l9;</t>";
    CEventLog amplified;
    auto bomb = StreamOf(laughs);
    EXPECT_EQ(amplified.Parse(bomb.get()), EPKResult::kXmlError);
    EXPECT_LT(amplified.text.size(), size_t(64) << 20);
}

TEST(XmlPart, ForeignDtdModeSkipsUndeclaredEntities)
{
    CEventLog reader;
    auto strict = StreamOf("<p>a&nbsp;b</p>");
    EXPECT_EQ(reader.Parse(strict.get()), EPKResult::kXmlError);
    reader.text.clear();
    auto lenient = StreamOf("<p>a&nbsp;b</p>");
    EXPECT_EQ(reader.Parse(lenient.get(), true), 0);
    EXPECT_EQ(reader.text, L"ab");
}

TEST(XmlPart, NamesCompareByTheReadersCaseRule)
{
    CEventLog exact;
    CEventLog folded;
    folded.ignoreCase = true;
    EXPECT_TRUE(exact.NamesEqual(L"spine", L"spine"));
    EXPECT_FALSE(exact.NamesEqual(L"Spine", L"spine"));
    EXPECT_TRUE(folded.NamesEqual(L"SPINE", L"spine"));
    EXPECT_FALSE(exact.NamesEqual(nullptr, L"spine"));
    EXPECT_TRUE(exact.NamesEqual(nullptr, nullptr));
    EXPECT_FALSE(exact.NamesEqual(L"spin", L"spine"));

    // The package files compare their UTF-8 names exactly.
    EXPECT_TRUE(CEPKPackagePart::Utf8EndsWithName("package", L"package"));
    EXPECT_TRUE(CEPKPackagePart::Utf8EndsWithName("opf:package", L"package"));
    EXPECT_FALSE(CEPKPackagePart::Utf8EndsWithName("xpackage", L"package"));
    EXPECT_FALSE(CEPKPackagePart::Utf8EndsWithName("opf:Package", L"package"));
    EXPECT_FALSE(CEPKPackagePart::Utf8EndsWithName("age", L"package"));
    EXPECT_TRUE(CEPKPackagePart::Utf8IsNoCase("SPINE", L"spine"));
    EXPECT_FALSE(CEPKPackagePart::Utf8Is("spin", L"spine"));
    EXPECT_FALSE(CEPKPackagePart::Utf8Is("spine\xC3\xA9", L"spine"));
    const char* utf8Local = nullptr;
    EXPECT_TRUE(CEPKPackagePart::Utf8StripPrefix("dc:title", "dc", &utf8Local));
    EXPECT_STREQ(utf8Local, "title");
    EXPECT_FALSE(CEPKPackagePart::Utf8StripPrefix("dcx:title", "dc", &utf8Local));
    EXPECT_FALSE(CEPKPackagePart::Utf8StripPrefix("dc", "dc", &utf8Local));
    EXPECT_STREQ(utf8Local, "dc");

    const wchar_t* local = nullptr;
    EXPECT_TRUE(exact.StripPrefix(L"dc:title", L"dc", &local));
    EXPECT_STREQ(local, L"title");
    EXPECT_FALSE(exact.StripPrefix(L"dcx:title", L"dc", &local));
    EXPECT_STREQ(local, L"dcx:title");
    EXPECT_FALSE(exact.StripPrefix(L"DC:title", L"dc", &local));
    EXPECT_TRUE(folded.StripPrefix(L"DC:title", L"dc", &local));
    EXPECT_FALSE(exact.StripPrefix(L"title", L"", &local));
    EXPECT_STREQ(local, L"title");

    const wchar_t* attributes[] = {L"id", L"x", L"HREF", L"a.html", nullptr};
    EXPECT_STREQ(exact.FindAttribute(attributes, L"id"), L"x");
    EXPECT_EQ(exact.FindAttribute(attributes, L"href"), nullptr);
    EXPECT_STREQ(folded.FindAttribute(attributes, L"href"), L"a.html");
}

TEST(XmlPart, CollapseWhiteSpace)
{
    const struct Case {
        const wchar_t* text;
        int mode;
        int flag; // -1: no flag, else its value before
        const wchar_t* result;
        int flagAfter;
    } cases[] = {
        {L"  a \t b ", 0, 0, L"a b ", 0},
        {L"  a \t b ", 0, 1, L" a b ", 0},
        {L"  a \t b", 0, -1, L"a b", -1},
        {L"a\n  b", 5, -1, L"a\n b", -1},
        {L"a \n b", 5, -1, L"a \n b", -1},
        {L"a\n  b", 0, 0, L"a b", 1},
        {L"soft\u00ADhyphen", 0, 0, L"softhyphen", 1},
        {L"a \u00AD b", 0, 0, L"a b", 1},
        {L"   ", 0, 0, L"", 0},
        {L"   ", 0, 1, L" ", 0},
        {L"", 0, 1, L"", 1},
        {L"\u4E2D\u3000x", 0, 0, L"\u4E2D\u3000x", 1},
        // Characters whose UTF-8 shares a byte with the soft hyphen's (C2 AD):
        // a lead byte C2, a last byte AD.
        {L" \u00A7 \u04AD\u00AD\u00C2 ", 0, 0, L"\u00A7 \u04AD\u00C2 ", 0},
        {L"end\u00AD", 0, 0, L"end", 1},
        {L"\u00AD\u00AD  \u00ADx", 0, 0, L"x", 1},
    };
    // The UTF-8 form gives the same text, as UTF-8, and the same flag.
    for (const bool utf8 : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(utf8 ? "utf-8" : "wide");
            bool flag = c.flag == 1;
            bool* flagArgument = c.flag < 0 ? nullptr : &flag;
            std::wstring text = c.text;
            if (utf8) {
                std::string bytes = Utf8Text(text);
                const int length = CollapseWhiteSpaceUtf8(bytes.data(), bytes.size(), c.mode, flagArgument);
                text = WideText(bytes.substr(0, static_cast<size_t>(length)));
                EXPECT_EQ(length, static_cast<int>(Utf8Text(c.result).size())) << Utf8Text(c.text);
            } else {
                const int length = CollapseWhiteSpace(text.data(), c.mode, flagArgument);
                EXPECT_EQ(length, static_cast<int>(std::wcslen(c.result))) << Utf8Text(c.text);
                text.resize(static_cast<size_t>(length));
            }
            EXPECT_EQ(text, c.result) << Utf8Text(c.text);
            if (c.flagAfter >= 0) {
                EXPECT_EQ(flag, c.flagAfter == 1) << Utf8Text(c.text);
            }
        }
    }
    EXPECT_EQ(CollapseWhiteSpace(nullptr, 0, nullptr), 0);
    EXPECT_EQ(CollapseWhiteSpaceUtf8(nullptr, 0, 0, nullptr), 0);
}

// The UTF-8 form takes 16 bytes at a time where it can: pieces of text placed
// at and across the edges of those blocks, each twice (the second time after
// the first may have shortened the text, so that the blocks move).
TEST(XmlPart, CollapseWhiteSpaceUtf8AtBlockEdges)
{
    const struct Piece {
        std::string text;
        std::string result;
        int mode;
    } pieces[] = {
        {" ", " ", 0},
        {"  ", " ", 0},
        {"\t", " ", 0},
        {"\n \n", " ", 0},
        {"\n \n", "\n \n", 5},
        {" \r\n  ", " \r\n ", 5},
        {std::string(15, ' '), " ", 0},
        {std::string(16, ' '), " ", 0},
        {std::string(17, ' '), " ", 0},
        {std::string(31, ' '), " ", 0},
        {std::string(33, '\n'), std::string(33, '\n'), 5},
        {"\xC2\xAD", "", 0},
        {" \xC2\xAD ", " ", 0},
        {"\xC2\xAD\xC2\xAD ", " ", 0},
        // The bytes of a soft hyphen in other characters, and bytes that are
        // no UTF-8 at all: kept as they are.
        {"\xC2\xA0", "\xC2\xA0", 0},
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD", 0},
        {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80", 0},
        {"\xC2", "\xC2", 0},
        {"\xC2 ", "\xC2 ", 0},
        {"\xAD\xAD\xC2", "\xAD\xAD\xC2", 0},
    };
    for (const Piece& piece : pieces) {
        for (const size_t before : {0, 1, 13, 14, 15, 16, 17, 30, 31, 32, 33}) {
            for (const size_t after : {0, 1, 14, 15, 16, 17, 33}) {
                const std::string a(before, 'a');
                const std::string b(after, 'b');
                const std::string c(33, 'c');
                std::string bytes = a + piece.text + b + "|" + piece.text + c;
                const std::string expected = a + piece.result + b + "|" + piece.result + c;
                // With a visible end before, a run at the start is kept as a
                // space like any other.
                bool flag = true;
                const int length = CollapseWhiteSpaceUtf8(bytes.data(), bytes.size(), piece.mode, &flag);
                SCOPED_TRACE(testing::Message() << before << " + " << piece.text.size() << " + " << after);
                ASSERT_EQ(length, static_cast<int>(expected.size()));
                EXPECT_EQ(bytes.substr(0, expected.size()), expected);
                EXPECT_EQ(bytes[expected.size()], 0);
                EXPECT_TRUE(flag);
            }
        }
    }
}

// Runs of blanks at the start, which go without a visible end before, the
// end of a text at its last blank, and a zero inside, where the text ends.
TEST(XmlPart, CollapseWhiteSpaceUtf8RunsAndZeros)
{
    for (const size_t run : {1, 15, 16, 17, 31, 32, 33}) {
        for (const size_t word : {0, 1, 15, 16, 17, 33}) {
            SCOPED_TRACE(testing::Message() << run << " + " << word);
            std::string bytes = std::string(run, ' ') + std::string(word, 'w') + std::string(run, '\t');
            bool flag = false;
            const int length = CollapseWhiteSpaceUtf8(bytes.data(), bytes.size(), 0, &flag);
            const std::string expected = word == 0 ? "" : std::string(word, 'w') + " ";
            EXPECT_EQ(bytes.substr(0, static_cast<size_t>(length)), expected);
            EXPECT_FALSE(flag);

            std::string zero = std::string(word, 'w') + std::string(1, '\0') + std::string(run, ' ') + "x" +
                               std::string(33, 'y');
            flag = false;
            EXPECT_EQ(CollapseWhiteSpaceUtf8(zero.data(), zero.size(), 0, &flag), static_cast<int>(word));
            EXPECT_EQ(zero.substr(0, word), std::string(word, 'w'));
            EXPECT_EQ(flag, word > 0);
        }
    }
}

TEST(XmlPart, ResolveHref)
{
    const struct Case {
        const wchar_t* href;
        const wchar_t* base;
        const wchar_t* path;
        int result;
    } cases[] = {
        {L"text/ch1.xhtml", L"OEBPS/content.opf", L"OEBPS/text/ch1.xhtml", 1},
        {L"../images/a.png", L"OEBPS/content.opf", L"images/a.png", 1},
        {L"../../x", L"a/b/c.opf", L"x", 1},
        {L"./c.html", L"a/b/c.opf", L"a/b/c.html", 1},
        {L"./../d.html", L"a/b/c.opf", L"a/d.html", 1},
        // Dot segments in the middle, at the end and past the top of the
        // package, where a stylesheet link such as "../text/../b.css" found
        // nothing while its ".." in the middle stayed in the path.
        {L"a/../b", L"OEBPS/content.opf", L"OEBPS/b", 1},
        {L"../text/../b.css", L"OEBPS/text/ch1.xhtml", L"OEBPS/b.css", 1},
        {L"a/./b/./c.css", L"OEBPS/content.opf", L"OEBPS/a/b/c.css", 1},
        {L"a/b/../../../../c", L"OEBPS/content.opf", L"c", 1},
        {L"a/b/..", L"OEBPS/content.opf", L"OEBPS/a/", 1},
        {L"a/b/.", L"OEBPS/content.opf", L"OEBPS/a/b/", 1},
        {L"..", L"OEBPS/content.opf", L"", 1},
        {L".", L"OEBPS/content.opf", L"OEBPS/", 1},
        {L"a..b/.c/..d", L"OEBPS/content.opf", L"OEBPS/a..b/.c/..d", 1},
        {L"a//../b", L"OEBPS/content.opf", L"OEBPS/a/b", 1},
        {L"../../../etc/passwd", L"OEBPS/content.opf", L"etc/passwd", 1},
        {L"/a/../../b/./c", L"OEBPS/content.opf", L"/b/c", 1},
        {L"x/../ch1.xhtml#a/../b", L"OEBPS/content.opf", L"OEBPS/ch1.xhtml#a/../b", 1},
        {L"x/../img.png?v=../1", L"OEBPS/content.opf", L"OEBPS/img.png?v=../1", 1},
        {L"", L"OEBPS/content.opf", L"OEBPS/", 1},
        {L"", L"content.opf", L"", 1},
        {L"ch1.xhtml", L"content.opf", L"ch1.xhtml", 1},
        {L"ch1.xhtml", L"/content.opf", L"ch1.xhtml", 1},
        {L"/abs/ch1.xhtml", L"OEBPS/content.opf", L"/abs/ch1.xhtml", 1},
        {L"#note", L"OEBPS/content.opf", L"#note", 0},
        {L"mailto:someone@example.org", L"OEBPS/content.opf", L"mailto:someone@example.org", 0},
        {L"http://example.org/a", L"OEBPS/content.opf", L"http://example.org/a", 0},
        {L"://odd", L"OEBPS/content.opf", L"OEBPS/://odd", 1},
        {L"ch1.xhtml#a", L"OEBPS/content.opf", L"OEBPS/ch1.xhtml#a", 1},
    };
    for (const Case& c : cases) {
        CWideString out;
        EXPECT_EQ(ResolveHref(out, c.href, c.base), c.result) << c.href;
        EXPECT_STREQ(out.GetString(), c.path) << c.href;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
