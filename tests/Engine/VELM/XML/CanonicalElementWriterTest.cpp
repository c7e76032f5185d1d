/*
 * Feeds small XML texts through the DOM loader and compares what WriteCanonicalElement appends
 * with strings worked out by hand. Load and Canonical carry a text from bytes to a document, then
 * to its root handle and into a wide string that is narrowed to UTF-8 for comparison. Separate
 * tests cover an empty handle and very deep nesting.
 */
#include "Engine/VELM/XML/CanonicalElementWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/XML/XMLDOMDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

std::unique_ptr<CXMLDOMDocument> Load(const std::string& text)
{
    return std::unique_ptr<CXMLDOMDocument>(
        CXMLDOMDocument::LoadFromBuffer(reinterpret_cast<const uint8_t*>(text.data()), int(text.size())));
}

std::string Canonical(const std::string& xml)
{
    auto document = Load(xml);
    // Neither failure string starts with "prefix:", so a failed load can't match an expected
    // result by accident.
    if (!document)
        return "<load failed>";
    CXMLDOMNode root;
    if (document->GetRootNode(&root) != 0)
        return "<no root>";
    // The string starts non-empty so that a writer which replaced its contents, instead of
    // appending, would fail each case.
    CWideString out(L"prefix:");
    WriteCanonicalElement(root, out);
    return out.GetMultiByte(1);
}

TEST(CanonicalElementWriterTest, Forms)
{
    struct Case {
        const char* xml;
        const char* canonical;
    };
    // Attributes come out in code unit order (B, a, b) with no space before them, and entities
    // come out decoded. An element whose first child is text yields that text alone; otherwise its
    // child elements are written and stray text is dropped.
    const Case cases[] = {
        {"<a/>  ", "<a></a>"},
        {"<a b=\"1\" a=\"2\" B=\"3\"/>", "<aB=\"3\"a=\"2\"b=\"1\"></a>"},
        {"<a v=\"x &amp; &quot;y&quot; &lt;\"/>", "<av=\"x & \"y\" <\"></a>"},
        {"<a>t &amp; &lt;u&gt;</a>", "<a>t & <u></a>"},
        {"<r z=\"1\">\n  <c y=\"2\" x=\"3\">\n    <d/>\n  </c>\n  <!-- note -->\n  <e>text</e>\n</r>",
         "<rz=\"1\"><cx=\"3\"y=\"2\"><d></d></c><e>text</e></r>"},
        {"<a>first<b/>after</a>", "<a>first</a>"},
        {"<a> \t</a>", "<a> \t</a>"},
        {"<a> <b> x </b></a>", "<a><b> x </b></a>"},
        {"<a><b/>after<?pi x?><c/></a>", "<a><b></b><c></c></a>"},
        {"<a><![CDATA[<raw>]]><b/></a>", "<a><raw></a>"},
        {"<\xC3\xA9 \xC3\xA0=\"\xE4\xB8\xAD\"/>", "<\xC3\xA9\xC3\xA0=\"\xE4\xB8\xAD\"></\xC3\xA9>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Canonical(c.xml), std::string("prefix:") + c.canonical) << c.xml;
}

TEST(CanonicalElementWriterTest, EmptyHandleAppendsNothing)
{
    CWideString out(L"kept");
    WriteCanonicalElement(CXMLDOMNode(), out);
    EXPECT_TRUE(out == L"kept");
}

TEST(CanonicalElementWriterTest, DeepDocumentsNeedNoStack)
{
    const int depth = 100000;
    std::string xml;
    for (int i = 0; i < depth; ++i)
        xml += "<d>";
    for (int i = 0; i < depth; ++i)
        xml += "</d>";
    auto document = Load(xml);
    ASSERT_NE(document, nullptr);
    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    CWideString out;
    WriteCanonicalElement(root, out);
    // An opening tag takes 3 characters and a closing tag 4, so 100000 levels give 700000.
    EXPECT_EQ(out.GetLength(), depth * 7);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
