/*
 * Drives CXMLWriter over in-memory streams and compares the exact bytes it produces. A test
 * creates the writer on a stream, starts it with WriteDeclaration and a settings object, issues
 * element, attribute and value calls, and ends with Close; calls made before the start or after
 * the close are refused. Written wraps that order, so most cases are just a settings object, a
 * lambda and the expected text. Other tests cover number formatting against printf, failing
 * streams, relative paths and narrow text under a Latin-1 locale, which needs a child process.
 */
#include "Engine/VELM/XML/XMLWriter.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <strings.h>

#include "Engine/Base/Charset.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

using Calls = std::function<void(CXMLWriter&)>;

// What default settings put in front of the root: the UTF-8 byte-order mark and a declaration with
// standalone set to no.
const std::string kDeclaration = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>";

// Settings without mark and declaration, so that expected texts hold nothing but the content under
// test.
XMLWriterSettings Bare()
{
    XMLWriterSettings s;
    s.noByteOrderMark = 1;
    s.noDeclaration = 1;
    return s;
}

// Runs the calls on a fresh writer over a growable stream; every call must
// answer 0. The bytes written.
std::string Written(const XMLWriterSettings* settings, const Calls& calls)
{
    CEosDynamicMemoryStream stream;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
    // EXPECT does not stop the function, so the null case has to return before the writer is used.
    EXPECT_NE(writer, nullptr);
    if (!writer)
        return {};
    EXPECT_EQ(writer->WriteDeclaration(settings), 0);
    calls(*writer);
    // Close comes before the bytes are read, so the comparison covers the finished document. The
    // stream stays open and can still be read.
    EXPECT_EQ(writer->Close(), 0);
    Bytes bytes = ContentOf(&stream);
    return std::string(bytes.begin(), bytes.end());
}

std::string Utf16(const std::u16string& s)
{
    std::string out;
    for (char16_t u : s) {
        out.push_back(char(u & 0xFF));
        out.push_back(char(u >> 8));
    }
    return out;
}

// Puts the call's own text into the failure message, because the line alone says little inside
// nested lambdas.
#define OK(call) EXPECT_EQ((call), 0) << #call

// Without a lambda nothing is written between start and end, which is the case that may shorten to
// an empty-element tag.
void Element(CXMLWriter& w, const wchar_t* name, const Calls& inside = nullptr)
{
    OK(w.StartElement(name));
    if (inside)
        inside(w);
    OK(w.EndElement(name));
}

// The value is written between start and end with the same calls that write element text.
void Attribute(CXMLWriter& w, const wchar_t* name, const Calls& value)
{
    OK(w.StartAttribute(name));
    value(w);
    OK(w.EndAttribute());
}

TEST(XMLWriterTest, WritesExactBytes)
{
    struct Case {
        const char* label;
        XMLWriterSettings settings;
        Calls calls;
        std::string expected;
    };
    XMLWriterSettings full;
    // Beyond spelling out end tags, this setting also drops the standalone attribute from the
    // declaration, as the second case shows.
    full.fullEndTags = 1;
    XMLWriterSettings noSpace = Bare();
    noSpace.noAttributeSpace = 1;
    XMLWriterSettings sorted = Bare();
    sorted.sortAttributes = 1;
    XMLWriterSettings raw = Bare();
    raw.rawText = 1;
    XMLWriterSettings noMark;
    noMark.noByteOrderMark = 1;
    XMLWriterSettings canonical = Bare();
    // Combines the four switches to give the form the canonical element tests expect: sorted,
    // unspaced, unescaped and with full end tags.
    canonical.noAttributeSpace = canonical.rawText = canonical.sortAttributes = canonical.fullEndTags = 1;
    XMLWriterSettings precise = Bare();
    precise.precision = 16; // 16 % 11 = 5

    // Two rules run through the table. An element shortens to an empty tag only if no content call
    // was made in it, and even an empty text or raw write counts as content. Attributes are not
    // content, so an element with nothing but attributes still shortens.
    const Case cases[] = {
        {"default empty element", XMLWriterSettings(), [](CXMLWriter& w) { Element(w, L"a"); }, kDeclaration + "<a/>"},
        {"full end tags", full, [](CXMLWriter& w) { Element(w, L"a"); },
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a></a>"},
        {"no byte-order mark", noMark, [](CXMLWriter& w) { Element(w, L"a"); },
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><a/>"},
        {"attribute without content", Bare(),
         [](CXMLWriter& w) {
             Element(w, L"a", [](CXMLWriter& w) { Attribute(w, L"x", [](CXMLWriter& w) { OK(w.WriteInt(1)); }); });
         },
         "<a x=\"1\"/>"},
        {"no attribute space", noSpace,
         [](CXMLWriter& w) {
             Element(w, L"a", [](CXMLWriter& w) { Attribute(w, L"x", [](CXMLWriter& w) { OK(w.WriteInt(1)); }); });
         },
         "<ax=\"1\"/>"},
        {"empty text is content", Bare(),
         [](CXMLWriter& w) { Element(w, L"a", [](CXMLWriter& w) { OK(w.WriteTextW(L"", -1, 0)); }); }, "<a></a>"},
        {"child element", Bare(), [](CXMLWriter& w) { Element(w, L"p", [](CXMLWriter& w) { Element(w, L"c"); }); },
         "<p><c/></p>"},
        {"siblings and text", Bare(),
         [](CXMLWriter& w) {
             Element(w, L"p", [](CXMLWriter& w) {
                 Element(w, L"c");
                 OK(w.WriteTextW(L"t", -1, 0));
                 Element(w, L"d", [](CXMLWriter& w) { OK(w.WriteBool(0)); });
             });
         },
         "<p><c/>t<d>false</d></p>"},
        {"sorted attributes are stable", sorted,
         [](CXMLWriter& w) {
             // The two b attributes keep their writing order, 1 before 3, while a moves ahead of
             // them. The nested element sorts its own attributes separately, with Z before z by
             // code value.
             Element(w, L"e", [](CXMLWriter& w) {
                 Attribute(w, L"b", [](CXMLWriter& w) { OK(w.WriteInt(1)); });
                 Attribute(w, L"a", [](CXMLWriter& w) { OK(w.WriteInt(2)); });
                 Attribute(w, L"b", [](CXMLWriter& w) { OK(w.WriteInt(3)); });
                 Element(w, L"c", [](CXMLWriter& w) {
                     Attribute(w, L"z", [](CXMLWriter& w) { OK(w.WriteTextW(L"<", -1, 0)); });
                     Attribute(w, L"Z", [](CXMLWriter& w) { OK(w.WriteTextW(L"", -1, 0)); });
                 });
             });
         },
         "<e a=\"2\" b=\"1\" b=\"3\"><c Z=\"\" z=\"&lt;\"/></e>"},
        {"canonical form", canonical,
         [](CXMLWriter& w) {
             // The attributes are written y first and come out x first. The ampersand stays as it
             // is because raw text also applies to attribute values.
             Element(w, L"r", [](CXMLWriter& w) {
                 Attribute(w, L"y", [](CXMLWriter& w) { OK(w.WriteTextW(L"&", -1, 0)); });
                 Attribute(w, L"x", [](CXMLWriter& w) { OK(w.WriteReal(0.5)); });
             });
         },
         "<rx=\"0.5\"y=\"&\"></r>"},
        {"markup escapes", Bare(), [](CXMLWriter& w) { OK(w.WriteTextW(L"a<b&\"c'>", -1, 0)); },
         "a&lt;b&amp;&quot;c&apos;&gt;"},
        {"escape mode 0", Bare(),
         [](CXMLWriter& w) { OK(w.WriteTextW(L"\x0001|\\|\n\r\t|\xFFFE|\xD800|\U0001F600|\x4E2D", -1, 0)); },
         " |\\|\n\r\t| | | |\xE4\xB8\xAD"},
        {"escape mode 1", Bare(),
         [](CXMLWriter& w) { OK(w.WriteTextW(L"\x0001|\\|\n\r\t|\xFFFE|\xD800|\U0001F600|\x4E2D", -1, 1)); },
         "\\0001|\\\\|\\000A\\000D\t|\\FFFE|\\D800|\\D83D\\DE00|\xE4\xB8\xAD"},
        {"length and NUL end the text", Bare(),
         [](CXMLWriter& w) {
             OK(w.WriteTextW(L"abc", 2, 0));
             // The given length is an upper bound: three characters are offered, but the NUL after
             // d ends the text. The narrow call with h behaves the same way.
             OK(w.WriteTextW(L"d\0e", 3, 0));
             OK(w.WriteTextA("fg", 1));
             OK(w.WriteTextA("h\0i", 3));
         },
         "abdfh"},
        {"raw text", raw,
         [](CXMLWriter& w) {
             // Escape mode 1 is asked for, yet raw text wins: neither the backslash nor the line
             // feed is changed.
             OK(w.WriteTextW(L"<&\\\n", -1, 1));
             OK(w.WriteTextA("<&>", -1));
         },
         "<&\\\n<&>"},
        {"narrow text passes control bytes", Bare(),
         [](CXMLWriter& w) { OK(w.WriteTextA("\x01\x1F<\"'&>\xC3\xA9", -1)); },
         "\x01\x1F&lt;&quot;&apos;&amp;&gt;\xC3\xA9"},
        {"string", Bare(), [](CXMLWriter& w) { OK(w.WriteString(CWideString(L"x\x0002\\"))); }, "x \\"},
        {"typed values", Bare(),
         [](CXMLWriter& w) {
             // A nonzero value counts as true, not just 1.
             OK(w.WriteBool(7));
             OK(w.WriteTextA("|", -1));
             OK(w.WriteInt(INT_MIN));
             OK(w.WriteTextA("|", -1));
             OK(w.WriteLong(INT_MAX));
             OK(w.WriteTextA("|", -1));
             const double point[2] = {1.5, -2.0};
             OK(w.WritePoint(point));
             OK(w.WriteTextA("|", -1));
             // The rectangle is built from two corners but written as position and size: 110 - 10
             // = 100 wide and 70 - 20 = 50 high.
             CDoubleRect rect(10, 20, 110, 70);
             OK(w.WriteRect(&rect));
             OK(w.WriteTextA("|", -1));
             CFloatMatrix identity;
             OK(w.WriteMatrix(&identity));
             OK(w.WriteTextA("|", -1));
             // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so FF, 80 and 00
             // print as 255 128 0.
             const uint32_t color = 0x00FF8000;
             OK(w.WriteRGB(&color));
             // Components are printed as given, without clamping to 0 to 255.
             const int32_t rgb[3] = {1, -2, 300};
             OK(w.WriteRGBComponents(rgb));
             const int32_t argb[4] = {255, 0, 10, 20};
             OK(w.WriteARGB(argb));
         },
         "true|-2147483648|2147483647|1.5 -2|10 20 100 50|[1 0 0 1 0 0]|[R 255 128 0][R 1 -2 300][AR 255 0 10 20]"},
        {"precision modulo 11", precise,
         [](CXMLWriter& w) {
             // Five decimals remain, so 1.234567 rounds to 1.23457.
             OK(w.WriteReal(1.234567));
             OK(w.WriteTextA(" ", -1));
             CFloatMatrix m;
             m.a = 0.5f;
             // At five decimals the widening error disappears and the trailing zeros are cut,
             // leaving 0.1.
             m.e = 0.1f; // widened float: 0.100000001490116
             OK(w.WriteMatrix(&m));
         },
         "1.23457 [0.5 0 0 1 0.1 0]"},
        {"raw bytes are content", Bare(),
         [](CXMLWriter& w) { Element(w, L"a", [](CXMLWriter& w) { OK(w.WriteRaw("<b/>\xFF", -1)); }); },
         "<a><b/>\xFF</a>"},
        {"an empty raw write still closes the element", Bare(),
         [](CXMLWriter& w) { Element(w, L"a", [](CXMLWriter& w) { OK(w.WriteRaw(nullptr, 0)); }); }, "<a></a>"},
        {"copied stream is content", Bare(),
         [](CXMLWriter& w) {
             Element(w, L"a", [](CXMLWriter& w) {
                 std::unique_ptr<CEosDynamicMemoryStream> source(MakeGrowable(Bytes{'<', 'x', '/', '>'}, kEosOpenNone));
                 OK(w.WriteStream(source.get()));
                 // WriteStream closes the source it has copied, so a caller can't go on reading
                 // from it.
                 EXPECT_FALSE(source->IsOpen());
             });
         },
         "<a><x/></a>"},
        {"non-ASCII names", Bare(),
         [](CXMLWriter& w) {
             Element(w, L"\x540D", [](CXMLWriter& w) {
                 // Wide text in mode 0 turns a character above U+FFFF into a single space, not one
                 // per surrogate.
                 Attribute(w, L"\x00E9", [](CXMLWriter& w) { OK(w.WriteTextW(L"\U0001F600", -1, 0)); });
             });
         },
         "<\xE5\x90\x8D \xC3\xA9=\" \"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Written(&c.settings, c.calls), c.expected);
    }
}

TEST(XMLWriterTest, RealFormat)
{
    struct Case {
        double value;
        int precision;
        const char* text;
    };
    // Precision is the largest number of decimals; trailing zeros and a bare point are cut, and a
    // minus sign survives even when the digits round to zero. Exact ties go to the even digit: 2.5
    // gives 2, 3.5 gives 4 and -1.25 gives -1.2. The double nearest 0.0005 lies slightly above the
    // tie and so rounds up. Precision 12 wraps to 12 % 11 = 1.
    const Case cases[] = {
        {1.5, 3, "1.5"},
        {2.0, 3, "2"},
        {0.1234, 3, "0.123"},
        {-0.0004, 3, "-0"},
        {0.0005, 3, "0.001"},
        {0.0015, 3, "0.002"},
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {-1.25, 1, "-1.2"},
        {1e-10, 10, "0.0000000001"},
        {123456.789, 2, "123456.79"},
        {0.1, 10, "0.1"},
        {1e20, 3, "100000000000000000000"},
        {-0.0, 3, "-0"},
        {1.5, -1, "1.5"},
        {1.23, 12, "1.2"},
    };
    for (const Case& c : cases) {
        char text[400];
        size_t n = CXMLWriter::FormatReal(c.value, c.precision, text, sizeof(text));
        EXPECT_EQ(std::string(text, n), c.text) << c.value << " at " << c.precision;
    }
    // At precision 0 there is no decimal point, so the zeros of 100 belong to the number and must
    // not be trimmed down to 1.
    for (int precision = 0; precision <= 10; ++precision) {
        char text[400];
        size_t n = CXMLWriter::FormatReal(100.0, precision, text, sizeof(text));
        EXPECT_EQ(std::string(text, n), "100") << precision;
    }
}

// Whole numbers of halves, quarters ... 1/4096 take a shorter road than
// other values: their text must still be what printf's rounding gives, for
// every precision, whether they have more binary places than it or fewer.
TEST(XMLWriterTest, RealFormatOfBinaryFractions)
{
    const double numerators[] = {0, 1, -1, 3, -3, 5, 7, 241, -1023, 4097, 65535, 2147483647.0, -2147483647.0};
    for (int places = 0; places <= 12; ++places) {
        for (double numerator : numerators) {
            // Scaling by a power of two is exact, so ties really occur: 3 over 4 is 0.75, which at
            // one decimal ties and goes to the even 0.8, while 1 over 4 gives 0.2.
            const double value = std::ldexp(numerator, -places);
            for (int precision = 0; precision <= 10; ++precision) {
                char expected[400];
                // The expected text comes from printf with fixed decimals, then gets the same
                // trimming of zeros and point that FormatReal promises.
                int length = std::snprintf(expected, sizeof expected, "%.*f", precision, value);
                // Trimming applies only when a point is present; without this test a whole number
                // ending in zeros would lose digits.
                if (std::strchr(expected, '.') != nullptr) {
                    while (length > 0 && expected[length - 1] == '0')
                        --length;
                    if (length > 0 && expected[length - 1] == '.')
                        --length;
                }
                char text[400];
                // The result is taken by its returned length, not by a terminator.
                const size_t n = CXMLWriter::FormatReal(value, precision, text, sizeof(text));
                EXPECT_EQ(std::string(text, n), std::string(expected, size_t(length)))
                    << numerator << "/2^" << places << " at " << precision;
            }
        }
    }
}

TEST(XMLWriterTest, UTF16Output)
{
    XMLWriterSettings settings;
    settings.encoding = kXMLWriterUTF16;
    // Mixes both text calls and both escape modes in one element. In mode 0 the character above
    // U+FFFF becomes a space, in mode 1 the escapes of its two surrogates, and narrow text is
    // widened after its markup is escaped.
    std::string bytes = Written(&settings, [](CXMLWriter& w) {
        Element(w, L"a", [](CXMLWriter& w) {
            Attribute(w, L"x", [](CXMLWriter& w) { OK(w.WriteReal(1.5)); });
            OK(w.WriteTextW(L"\x00E9\U0001F600", -1, 0));
            OK(w.WriteTextA("<b>", -1));
            OK(w.WriteTextW(L"\U0001F600", -1, 1));
        });
    });
    // The mark FF FE is added by hand because the helper converts text only.
    EXPECT_EQ(bytes, "\xFF\xFE" + Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>"
                                        u"<a x=\"1.5\">\u00E9 &lt;b&gt;\\D83D\\DE00</a>"));

    XMLWriterSettings raw = Bare();
    raw.encoding = kXMLWriterUTF16;
    raw.rawText = 1;
    // Raw text keeps a character above U+FFFF, as its surrogate pair.
    EXPECT_EQ(Written(&raw, [](CXMLWriter& w) { OK(w.WriteTextW(L"\U0001F600\x4E2D", -1, 0)); }),
              Utf16(u"\U0001F600\u4E2D"));
}

TEST(XMLWriterTest, RefusesWorkWhenNotStarted)
{
    CEosDynamicMemoryStream stream;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(CreateXMLWriter(nullptr, nullptr), nullptr);

    XMLWriterSettings utf32;
    utf32.encoding = 2;
    // An unsupported encoding answers 3 and leaves the writer unstarted, which the calls below
    // depend on.
    EXPECT_EQ(writer->WriteDeclaration(&utf32), 3);
    const double point[2] = {0, 0};
    const int32_t rgb[4] = {0, 0, 0, 0};
    const uint32_t color = 0;
    CFloatMatrix matrix;
    CDoubleRect rect;
    // One entry for each call that needs a started writer. Wrapping them lets a single loop check
    // all the answers.
    const std::function<int()> calls[] = {
        [&] { return writer->StartElement(L"a"); },
        [&] { return writer->EndElement(L"a"); },
        [&] { return writer->StartAttribute(L"a"); },
        [&] { return writer->EndAttribute(); },
        [&] { return writer->WriteTextW(L"x", -1, 0); },
        [&] { return writer->WriteTextA("x", -1); },
        [&] { return writer->WriteString(L"x"); },
        [&] { return writer->WriteBool(1); },
        [&] { return writer->WriteInt(1); },
        [&] { return writer->WriteLong(1); },
        [&] { return writer->WriteReal(1); },
        [&] { return writer->WritePoint(point); },
        [&] { return writer->WriteMatrix(&matrix); },
        [&] { return writer->WriteRect(&rect); },
        [&] { return writer->WriteRGB(&color); },
        [&] { return writer->WriteRGBComponents(rgb); },
        [&] { return writer->WriteARGB(rgb); },
        [&] { return writer->WriteRaw("x", -1); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        const int result = calls[i]();
        EXPECT_NE(result, 0) << "call " << i;
        EXPECT_GT(result, 9990000) << "call " << i; // a location code of file 999
    }
    // The source is open for reading when it is handed over, so finding it closed afterwards shows
    // that WriteStream closes it even when it refuses the work.
    std::unique_ptr<CEosDynamicMemoryStream> source(MakeGrowable(Bytes{'x'}, kEosOpenRead));
    EXPECT_NE(writer->WriteStream(source.get()), 0);
    EXPECT_FALSE(source->IsOpen());
    // A missing source answers 5 whether or not the writer has started; the same check is repeated
    // after the start.
    EXPECT_EQ(writer->WriteStream(nullptr), 5);
    // None of the refused calls may have put a byte into the target.
    EXPECT_EQ(stream.GetSize(), 0);

    // Started, names are still required.
    ASSERT_EQ(writer->WriteDeclaration(nullptr), 0);
    EXPECT_NE(writer->StartElement(L""), 0);
    EXPECT_NE(writer->StartElement(nullptr), 0);
    EXPECT_NE(writer->EndElement(L""), 0);
    EXPECT_NE(writer->StartAttribute(nullptr), 0);
    EXPECT_EQ(writer->WriteStream(nullptr), 5);

    // Close ends the document; the stream stays open for its owner.
    EXPECT_EQ(writer->Close(), 0);
    EXPECT_TRUE(stream.IsOpen());
    EXPECT_NE(writer->StartElement(L"a"), 0);
}

TEST(XMLWriterTest, DeclarationStartsOver)
{
    CEosDynamicMemoryStream stream;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
    XMLWriterSettings bare = Bare();
    ASSERT_EQ(writer->WriteDeclaration(&bare), 0);
    ASSERT_EQ(writer->StartElement(L"first"), 0);
    // A second declaration abandons the element still open and begins a new document. No trace of
    // the first one is left in the stream, and b is the root, not a child.
    ASSERT_EQ(writer->WriteDeclaration(&bare), 0);
    ASSERT_EQ(writer->StartElement(L"b"), 0);
    ASSERT_EQ(writer->EndElement(L"b"), 0);
    writer->Close();
    Bytes bytes = ContentOf(&stream);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "<b/>");
}

// A growable stream whose writes fail with a chosen code, and whose open can
// be refused.
class CFailingStream : public CEosDynamicMemoryStream {
public:
    int Open(int mode) override
    {
        // Hides the base class's open while refusing, so the stream never becomes writable.
        return m_refuseOpen ? EngineResult::kStreamOpenFailed : CEosDynamicMemoryStream::Open(mode);
    }
    int Write(const void* data, int64_t length) override
    {
        // A nonzero result is returned without writing, so the stream's content stays as it was.
        return m_writeResult != 0 ? m_writeResult : CEosDynamicMemoryStream::Write(data, length);
    }
    bool m_refuseOpen = false;
    int m_writeResult = 0;
};

TEST(XMLWriterTest, StreamFailures)
{
    CFailingStream refusing;
    refusing.m_refuseOpen = true;
    std::unique_ptr<CXMLWriter> closed(CreateXMLWriter(&refusing, nullptr));
    // Creating the writer succeeds on a stream that will refuse to open; the failure appears at
    // WriteDeclaration.
    ASSERT_NE(closed, nullptr);
    EXPECT_GT(closed->WriteDeclaration(nullptr), 9990000);
    EXPECT_NE(closed->StartElement(L"a"), 0);

    CFailingStream failing;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&failing, nullptr));
    failing.m_writeResult = 1;
    // A failing step answering 1 becomes the writer's location code.
    EXPECT_GT(writer->WriteDeclaration(nullptr), 9990000);
    EXPECT_NE(writer->StartElement(L"a"), 0); // not started
    failing.m_writeResult = EngineResult::kStreamNotWritable;
    // A specific stream code is passed on unchanged, unlike the bare 1 above, so the caller can
    // tell the cause.
    EXPECT_EQ(writer->WriteDeclaration(nullptr), EngineResult::kStreamNotWritable);
    failing.m_writeResult = 0;
    // Earlier failures are not remembered: once the stream works, the same writer can be started
    // again.
    ASSERT_EQ(writer->WriteDeclaration(nullptr), 0);
    ASSERT_EQ(writer->StartElement(L"a"), 0);
    failing.m_writeResult = EngineResult::kStreamNotWritable;
    // The stream begins failing after the element was opened, and the value call reports it at
    // once instead of leaving it to Close.
    EXPECT_EQ(writer->WriteInt(1), EngineResult::kStreamNotWritable);
    failing.m_writeResult = 1;
    const int code = writer->WriteRaw("x", 1);
    EXPECT_GT(code, 9990000);
}

// The folder of the part path given at creation becomes the base: the text up to and including its
// last slash. MakeRelative cuts that prefix from a path in place and leaves other paths alone.
TEST(XMLWriterTest, BaseFolder)
{
    CEosDynamicMemoryStream stream;
    const CWideString part(L"/Doc_0/Pages/Page_1/Content.xml");
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, &part));
    struct Case {
        const wchar_t* path;
        const wchar_t* relative;
    };
    // The comparison is case-sensitive, so the path starting with doc_0 stays whole.
    const Case cases[] = {
        {L"/Doc_0/Pages/Page_1/Res.xml", L"Res.xml"},
        {L"/Doc_0/Pages/Page_1/", L"/Doc_0/Pages/Page_1/"}, // not longer than the folder
        {L"/doc_0/Pages/Page_1/Res.xml", L"/doc_0/Pages/Page_1/Res.xml"},
        {L"Res.xml", L"Res.xml"},
    };
    for (const Case& c : cases) {
        CWideString path(c.path);
        writer->MakeRelative(path);
        EXPECT_TRUE(path == c.relative) << path.GetMultiByte(1);
    }
    // A folder without a leading slash is added to the current base, giving
    // /Doc_0/Pages/Page_1/Sub/.
    writer->SetBaseFolder(L"Sub");
    CWideString path(L"/Doc_0/Pages/Page_1/Sub/x");
    writer->MakeRelative(path);
    EXPECT_TRUE(path == L"x");
    // A folder with a leading slash replaces the base instead of extending it.
    writer->SetBaseFolder(L"/Other");
    path = L"/Other/y";
    writer->MakeRelative(path);
    EXPECT_TRUE(path == L"y");

    std::unique_ptr<CXMLWriter> relative(CreateXMLWriter(&stream, nullptr));
    relative->SetBaseFolder(L"Sub");
    path = L"Sub/x";
    relative->MakeRelative(path);
    EXPECT_TRUE(path == L"Sub/x"); // no folder to append to
}

// Spawns a program and waits; its exit status, or -1.
int RunAndWait(const char* program, char* const argv[], char* const envp[])
{
    pid_t child = 0;
    // The program is looked up on PATH. A nonzero answer means nothing was started, so there is no
    // child to wait for.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, envp) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status, so it counts as -1 as well and can't pass for
    // success.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Narrow text in a locale whose code set is not UTF-8 is converted from that
// code set. The locale's code set is read once per process, so the check runs
// in a child started under a Latin-1 locale built for the test.
TEST(XMLWriterTest, NarrowTextUnderAnotherCodeSet)
{
    // The variable marks the child. The test takes this branch there and returns, which also keeps
    // the child from starting a further one.
    if (std::getenv("ORVIA_XML_LOCALE_CHILD") != nullptr) {
        // Confirms that the locale took effect; under a UTF-8 locale the checks below would say
        // nothing about conversion.
        ASSERT_STRCASEEQ(GetLocaleCodeset(), "ISO-8859-1");
        XMLWriterSettings bare = Bare();
        EXPECT_EQ(Written(&bare, [](CXMLWriter& w) { OK(w.WriteTextA("caf\xE9<", -1)); }), "caf\xC3\xA9&lt;");
        bare.encoding = kXMLWriterUTF16;
        // Byte E9 becomes U+00E9, written as E9 00. The explicit length is needed because the
        // string holds a NUL.
        EXPECT_EQ(Written(&bare, [](CXMLWriter& w) { OK(w.WriteTextA("\xE9", -1)); }), std::string("\xE9\0", 2));
        return;
    }
    ScratchFolder folder;
    // localedef writes to a path when the name contains a slash, so no system folder is touched.
    const std::string locale = folder.Join("C.ISO-8859-1");
    char* define[] = {const_cast<char*>("localedef"),
                      const_cast<char*>("-i"),
                      const_cast<char*>("C"),
                      const_cast<char*>("-f"),
                      const_cast<char*>("ISO-8859-1"),
                      const_cast<char*>(locale.c_str()),
                      nullptr};
    // A machine without localedef or its source files can't build the locale, so the test is
    // skipped there and not failed.
    if (RunAndWait("localedef", define, environ) != 0)
        GTEST_SKIP() << "localedef cannot build a Latin-1 locale here";
    // The child is this same test program, limited to this one test.
    std::string filter = "--gtest_filter=XMLWriterTest.NarrowTextUnderAnotherCodeSet";
    std::string locpath = "LOCPATH=" + folder.Path();
    char* argv[] = {const_cast<char*>("/proc/self/exe"), filter.data(), nullptr};
    // The environment holds these three entries and nothing else, so no inherited setting can
    // override the locale. LOCPATH names the scratch folder and LC_ALL the locale directory inside
    // it.
    char* envp[] = {locpath.data(), const_cast<char*>("LC_ALL=C.ISO-8859-1"),
                    const_cast<char*>("ORVIA_XML_LOCALE_CHILD=1"), nullptr};
    // The child exits with 0 when its checks pass, so a failure there fails this test too.
    EXPECT_EQ(RunAndWait("/proc/self/exe", argv, envp), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
