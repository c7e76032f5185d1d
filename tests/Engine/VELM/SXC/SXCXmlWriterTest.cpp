/*
 * The XML writer is driven by events, and the text it puts out is compared with literal XML. Most
 * checks go through one helper, which runs the events between StartDocument and EndDocument on a
 * growing memory stream and strips the declaration from the result. The number formatters are also
 * called directly, and a writer without an output must ignore its events and hold no memory.
 */
#include "Engine/VELM/SXC/SXCXmlWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"
#include "support/common/FailingAllocations.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// What the writer puts into its output for the events.
std::string Written(const std::function<void(CSXCXmlWriter&)>& events)
{
    // The writer reaches the engine stream through the wrapper, so the stream must stay alive
    // until the text has been loaded from it.
    IEosStream* out = nullptr;
    CreateStream(&out, kEosStreamDynamicMemory, nullptr, kEosOpenTruncRW);
    CXEKStreamWrapper wrapped(out);
    CSXCXmlWriter writer(&wrapped);
    writer.StartDocument();
    events(writer);
    writer.EndDocument();
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    LoadStream(out, &bytes, &length);
    std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    // LoadStream hands over an array that the caller has to free, here after it was copied into
    // text.
    delete[] bytes;
    ReleaseStream(&out);
    // A missing declaration gives a marker instead of the bare text. Otherwise the cases that
    // expect an empty string would pass even if the writer had put out nothing at all.
    return text.substr(0, kDeclaration.size()) == kDeclaration ? text.substr(kDeclaration.size()) : "<no declaration>";
}

TEST(SXCXmlWriterTest, ElementsAttributesAndEscapes)
{
    struct Case {
        const char* label;
        std::function<void(CSXCXmlWriter&)> events;
        std::string xml;
    };
    const Case cases[] = {
        {"attribute and escaped content",
         [](CSXCXmlWriter& w) {
             // The attribute has to be ended before content follows; the later Text then lands
             // behind the closing ">" of the start tag.
             w.StartElement(L"a");
             w.StartAttribute(L"x");
             w.Integer(-5);
             w.EndAttribute();
             w.Text(L"1<2", 3);
             w.EndElement(L"a");
         },
         "<a x=\"-5\">1&lt;2</a>"},
        {"empty element as start and end tag",
         [](CSXCXmlWriter& w) {
             w.StartElement(L"e");
             w.EndElement(L"e");
         },
         "<e></e>"},
        {"apostrophe in an attribute",
         [](CSXCXmlWriter& w) {
             w.StartElement(L"e");
             w.StartAttribute(L"v");
             // A length of -1 means up to the terminating 0. The apostrophe is escaped as well as
             // the double quote, although the value stands in double quotes.
             w.Text(L"it's \"q\" & <>", -1);
             w.EndAttribute();
             w.EndElement(L"e");
         },
         "<e v=\"it&apos;s &quot;q&quot; &amp; &lt;&gt;\"></e>"},
        {"a 0 character ends the text",
         [](CSXCXmlWriter& w) {
             w.StartElement(L"e");
             // The length of 5 covers all of "ab\0cd", yet output stops at the 0 after two
             // characters, since XML cannot hold that character.
             w.Text(L"ab\0cd", 5);
             w.EndElement(L"e");
         },
         "<e>ab</e>"},
        {"characters beyond ASCII in UTF-8",
         [](CSXCXmlWriter& w) {
             w.StartElement(L"\u540d");
             // U+00E9 becomes two bytes and U+1F600 four. Where wchar_t has 16 bits the second one
             // arrives as a surrogate pair, which must be joined before encoding.
             w.Text(L"\u00e9\U0001F600", -1);
             w.EndElement(L"\u540d");
         },
         "<\xE5\x90\x8D>\xC3\xA9\xF0\x9F\x98\x80</\xE5\x90\x8D>"},
        {"narrow text and booleans",
         [](CSXCXmlWriter& w) {
             w.StartElement(L"e");
             w.NarrowText("a&b", -1);
             // The length cuts "cdef" to "cd"; no separator is put between consecutive values.
             w.NarrowText("cdef", 2);
             w.Boolean(true);
             w.Boolean(false);
             w.EndElement(L"e");
         },
         "<e>a&amp;bcdtruefalse</e>"},
        {"null names write nothing",
         [](CSXCXmlWriter& w) {
             w.StartElement(nullptr);
             w.StartAttribute(nullptr);
             w.EndElement(nullptr);
         },
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.events), c.xml) << c.label;
}

TEST(SXCXmlWriterTest, NumberForms)
{
    struct Case {
        double value;
        const char* text;
    };
    // Whole values lose their fraction, and the text must keep the number's value. "%f" stops
    // after six decimals, giving 0.000000 for 1e-7 and 0.123457 for 0.1234567; "%g" with its
    // default six digits would lose the .5 of 123456.5.
    const Case doubles[] = {
        {100.0, "100"},
        {0.25, "0.25"},
        {-3.5, "-3.5"},
        {1.5, "1.5"},
        {2.0, "2"},
        {0.0, "0"},
        // "%f" would turn these into other numbers.
        {1e-7, "1e-07"},
        {0.1234567, "0.1234567"},
        {123456.5, "123456.5"},
    };
    for (const Case& c : doubles)
        EXPECT_EQ(CSXCXmlWriter::FormatDouble(c.value), c.text) << c.value;
    // INT_MIN is the edge case: its magnitude 2147483648 does not fit into int32_t, so a formatter
    // that simply negates the value would overflow.
    const std::pair<int32_t, const char*> integers[] = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {INT_MAX, "2147483647"}, {INT_MIN, "-2147483648"}};
    for (const auto& [value, text] : integers)
        EXPECT_EQ(CSXCXmlWriter::FormatInteger(value), text) << value;
    // The events must use the same forms as the static formatters.
    EXPECT_EQ(Written([](CSXCXmlWriter& w) {
                  w.StartElement(L"e");
                  w.Double(1e-7);
                  w.Integer(INT_MIN);
                  w.EndElement(L"e");
              }),
              "<e>1e-07-2147483648</e>");
}

TEST(SXCXmlWriterTest, WithoutOutputOrNamesNothingIsWritten)
{
    // Without an output every event is dropped: nothing is kept either.
    CCountedAllocations count;
    // Created after the counter, so that allocations made by the constructor are counted too.
    CSXCXmlWriter writer(nullptr);
    writer.StartDocument();
    writer.StartElement(L"a");
    writer.StartAttribute(L"b");
    writer.Text(L"x", -1);
    writer.EndAttribute();
    writer.NarrowText("y", 1);
    writer.Integer(7);
    writer.EndElement(L"a");
    writer.EndDocument();
    // The writer is still alive here, so a name or buffer it had kept would show up as
    // outstanding.
    EXPECT_EQ(count.Outstanding(), 0);
    // Null names and texts are dropped alike, inside an element too.
    EXPECT_EQ(Written([](CSXCXmlWriter& w) {
                  w.StartElement(nullptr);
                  // The length of 3 must not lead to a read through the null pointer.
                  w.Text(nullptr, 3);
                  w.NarrowText(nullptr, -1);
                  w.EndElement(nullptr);
              }),
              "");
    EXPECT_EQ(Written([](CSXCXmlWriter& w) {
                  w.StartElement(L"a");
                  w.StartAttribute(nullptr);
                  w.Text(nullptr, 2);
                  // Ending a null name does not close the open element "a"; the named call after
                  // it writes the one end tag.
                  w.EndElement(nullptr);
                  w.EndElement(L"a");
              }),
              "<a></a>");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
