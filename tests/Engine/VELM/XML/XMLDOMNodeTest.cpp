/*
 * Checks the operations of CXMLDOMNode, a light handle onto an element of a loaded document: text
 * and attributes, walking, appending and removing. Each test loads a short XML text, takes the
 * root handle, works through it and then reads back or saves the document to see what was stored.
 * The document owns the tree, so it has to outlive the handles taken from it. Answers are 0 for
 * success, 1 for nothing found, 4 for an empty handle and 5 for a bad argument.
 */
#include "Engine/VELM/XML/XMLDOMNode.h"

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

std::string SaveUtf8(const CXMLDOMDocument& document)
{
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    if (!document.SaveToBuffer(kXMLDOMSaveUTF8, &buffer, &length))
        return "<save failed>";
    // The reported length is used because it excludes the terminator, and the copy is made before
    // the buffer is freed.
    std::string out(reinterpret_cast<char*>(buffer), size_t(length));
    CXMLDOMDocument::FreeBuffer(buffer);
    return out;
}

std::string Narrow(const CWideString& s) { return s.GetMultiByte(1); }

TEST(XMLDOMNodeTest, SetTextPreparesTheTextAndGetTextRestoresIt)
{
    struct Case {
        const wchar_t* text;
        // The same value is passed to SetText as escape and to GetText as unescape, so mode 1 has
        // to restore the original text, whereas mode 0 loses characters that XML forbids.
        int escape;
        const char* stored;  // the element as saved
        const wchar_t* read; // GetText with unescape = escape
    };
    // In mode 0 a forbidden character becomes one space. In mode 1 it becomes a backslash and four
    // hex digits, and a backslash is doubled. The fixed width matters: a line feed followed by c
    // is stored as \000Ac, and reading takes 000A and leaves the c alone. The first literal is
    // split because b would otherwise extend the hex escape.
    const Case cases[] = {
        {L"a\x0001"
         L"b",
         0, "<t>a b</t>", L"a b"},
        {L"tab\tlf\ncr\r", 0, "<t>tab\tlf\ncr\r</t>", L"tab\tlf\ncr\r"},
        {L"\\ stays", 0, "<t>\\ stays</t>", L"\\ stays"},
        // Above U+FFFF is allowed as it is: the parser reads it back whole.
        {L"\xFFFE\xFFFF\U0001F600", 0, "<t>  \xF0\x9F\x98\x80</t>", L"  \U0001F600"},
        {L"a\\b\nc", 1, "<t>a\\\\b\\000Ac</t>", L"a\\b\nc"},
        {L"x\x0001y\r", 1, "<t>x\\0001y\\000D</t>", L"x\x0001y\r"},
        // Above U+FFFF: the escapes of the two surrogates, joined again on reading.
        {L"\\\U0001F600!", 1, "<t>\\\\\\D83D\\DE00!</t>", L"\\\U0001F600!"},
        {L"plain <&>", 1, "<t>plain &lt;&amp;&gt;</t>", L"plain <&>"},
    };
    for (const Case& c : cases) {
        // The element starts with both text and a child, so the saved form also proves that
        // SetText replaces the whole content.
        auto document = Load("<t>old<x/></t>");
        ASSERT_NE(document, nullptr);
        CXMLDOMNode root;
        ASSERT_EQ(document->GetRootNode(&root), 0);
        EXPECT_EQ(root.SetText(c.text, c.escape), 0);
        EXPECT_EQ(SaveUtf8(*document), c.stored) << Narrow(c.text);
        CWideString read;
        EXPECT_EQ(root.GetText(read, c.escape), 0);
        EXPECT_TRUE(read == c.read) << Narrow(read);
    }
}

TEST(XMLDOMNodeTest, GetTextReadsOnlyAFirstTextChild)
{
    auto document = Load("<r><a>one<b/>two</a><b><c/>x</b><c><![CDATA[<raw>]]></c><d/><e>&#x41;&lt;</e></r>");
    ASSERT_NE(document, nullptr);
    struct Case {
        const wchar_t* path;
        int result;
        const wchar_t* text;
    };
    // Text counts only as the first child: the second case has text behind an element and answers
    // 1. CDATA and character references are read like ordinary text.
    const Case cases[] = {
        {L"/r/a", 0, L"one"}, {L"/r/b", 1, L""}, {L"/r/c", 0, L"<raw>"}, {L"/r/d", 1, L""}, {L"/r/e", 0, L"A<"}};
    for (const Case& c : cases) {
        CXMLDOMNode node;
        ASSERT_EQ(document->FindNode(c.path, &node, 1), 0);
        // Starting with old content shows that a failed read empties the output string.
        CWideString text(L"stale");
        EXPECT_EQ(node.GetText(text, 0), c.result) << Narrow(c.path);
        EXPECT_TRUE(text == c.text) << Narrow(c.path);
    }
}

TEST(XMLDOMNodeTest, Attributes)
{
    auto document = Load("<r b=\"2\" a=\"&quot;1&quot;\"/>  ");
    ASSERT_NE(document, nullptr);
    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    EXPECT_EQ(root.GetAttributeCount(), 2);
    CWideString value;
    EXPECT_EQ(root.GetAttribute(L"a", value), 0);
    EXPECT_TRUE(value == L"\"1\"");
    // Attribute names are case-sensitive, so A is not found although a exists.
    EXPECT_EQ(root.GetAttribute(L"A", value), 1);
    EXPECT_EQ(root.GetAttribute(L"", value), 5);
    CWideString name;
    EXPECT_EQ(root.GetAttributeNameAt(0, name), 0);
    EXPECT_TRUE(name == L"b");
    EXPECT_EQ(root.GetAttributeNameAt(1, name), 0);
    EXPECT_TRUE(name == L"a");
    // An index past the end answers 1, as a normal end of enumeration, while a negative one is a
    // bad argument and answers 5.
    EXPECT_EQ(root.GetAttributeNameAt(2, name), 1);
    EXPECT_EQ(root.GetAttributeNameAt(-1, name), 5);

    // A null value stores an empty string and keeps the attribute in its place, so b is still
    // written first below.
    EXPECT_EQ(root.SetAttribute(L"b", nullptr), 0);
    EXPECT_EQ(root.SetAttribute(L"c", L"x\x0001\ty\U0001F600"), 0);
    EXPECT_EQ(root.SetAttribute(L"", L"v"), 5);
    EXPECT_EQ(root.SetAttribute(nullptr, L"v"), 5);
    EXPECT_EQ(root.SetAttribute(L"a b", L"v"), 5);
    EXPECT_EQ(root.GetAttribute(L"b", value), 0);
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_EQ(root.GetAttribute(L"c", value), 0);
    // A control character becomes a space; a character above U+FFFF stays.
    EXPECT_TRUE(value == L"x \ty\U0001F600");
    // Inside an attribute the tab is saved as a character reference, since a plain one would be
    // read back as a space.
    EXPECT_EQ(SaveUtf8(*document), "<r b=\"\" a=\"&quot;1&quot;\" c=\"x &#09;y\xF0\x9F\x98\x80\"/>");
}

TEST(XMLDOMNodeTest, EmptyHandlesAndBadArguments)
{
    CXMLDOMNode empty;
    // Copying from a null pointer gives an empty handle. The cast picks that constructor.
    CXMLDOMNode copy(static_cast<const CXMLDOMNode*>(nullptr));
    EXPECT_TRUE(copy.IsEmpty());
    CWideString s;
    EXPECT_EQ(empty.GetName(s), 4);
    EXPECT_EQ(empty.GetText(s, 0), 4);
    EXPECT_EQ(empty.SetText(L"x", 0), 4);
    EXPECT_EQ(empty.GetAttribute(L"a", s), 4);
    EXPECT_EQ(empty.SetAttribute(L"a", L"b"), 4);
    // A count of 0 would look like an element without attributes, so an empty handle answers -1.
    EXPECT_EQ(empty.GetAttributeCount(), -1);
    EXPECT_EQ(empty.GetAttributeNameAt(0, s), 4);
    EXPECT_EQ(empty.GetFirstChildElement(&copy), 4);
    EXPECT_EQ(empty.NextSiblingElement(&copy), 4);
    EXPECT_EQ(empty.GetChildElement(L"a", &copy, 1), 4);
    EXPECT_EQ(empty.AppendChild(L"a"), nullptr);
    // The handle operated on is checked before the argument: the copy is empty as well, yet the
    // answer is 4 and not 5.
    EXPECT_EQ(empty.RemoveChild(&copy), 4);

    auto document = Load("<r><a/></r>");
    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    EXPECT_EQ(root.GetFirstChildElement(nullptr), 5);
    EXPECT_EQ(root.NextSiblingElement(nullptr), 5);
    EXPECT_EQ(root.GetChildElement(L"a", nullptr, 1), 5);
    EXPECT_EQ(root.GetChildElement(L"a", &copy, 0), 5);
    EXPECT_EQ(root.GetChildElement(L"", &copy, 1), 5);
    EXPECT_EQ(root.RemoveChild(nullptr), 5);
    EXPECT_EQ(root.RemoveChild(&empty), 5);
    EXPECT_EQ(root.AppendChild(L""), nullptr);
    // A name holding markup characters is refused, so nothing is created that could not be parsed
    // again.
    EXPECT_EQ(root.AppendChild(L"<x>"), nullptr);
}

TEST(XMLDOMNodeTest, WalksChildElementsAndSkipsOtherNodes)
{
    auto document = Load("<r> <a/><!--c--><?pi x?>text<b/> <a/></r>");
    ASSERT_NE(document, nullptr);
    CXMLDOMNode node;
    ASSERT_EQ(document->GetRootNode(&node), 0);
    // The output handle may be the one being asked: here and in the loop the handle steps forward
    // in place.
    ASSERT_EQ(node.GetFirstChildElement(&node), 0);
    std::string names;
    do {
        CWideString name;
        ASSERT_EQ(node.GetName(name), 0);
        names += Narrow(name);
    } while (node.NextSiblingElement(&node) == 0);
    EXPECT_EQ(names, "aba");
    // The last step failed but left the handle on the final a. That element has no children, hence
    // 1; a cleared handle would have answered 4.
    EXPECT_EQ(node.GetFirstChildElement(&node), 1);
}

TEST(XMLDOMNodeTest, AppendAndRemoveChildren)
{
    auto document = Load("<r><keep/></r>");
    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    std::unique_ptr<CXMLDOMNode> added(root.AppendChild(L"n\u00E9"));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->SetText(L"v", 0), 0);
    EXPECT_EQ(SaveUtf8(*document), "<r><keep/><n\xC3\xA9>v</n\xC3\xA9></r>");

    CXMLDOMNode other;
    ASSERT_EQ(root.GetFirstChildElement(&other), 0);
    // RemoveChild wants a direct child. The element named keep belongs to the root, so asking the
    // new element to remove it answers 1 and changes nothing.
    EXPECT_EQ(added->RemoveChild(&other), 1); // not its child
    // The handle object is still owned here, but its element is gone from the tree, so it isn't
    // used again.
    EXPECT_EQ(root.RemoveChild(added.get()), 0);
    EXPECT_EQ(SaveUtf8(*document), "<r><keep/></r>");
}

// Replacing the text frees 200000 nested elements at once. Loading, or a removal that took one
// call per level, could exhaust the stack at that depth.
TEST(XMLDOMNodeTest, DeepSubtreesGoWithoutRecursion)
{
    const int depth = 200000;
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<d>";
    for (int i = 0; i < depth; ++i)
        text += "</d>";
    auto document = Load("<r>" + text + "</r>");
    ASSERT_NE(document, nullptr);
    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    EXPECT_EQ(root.SetText(L"flat", 0), 0);
    EXPECT_EQ(SaveUtf8(*document), "<r>flat</r>");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
