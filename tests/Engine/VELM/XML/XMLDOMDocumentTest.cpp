/*
 * Exercises CXMLDOMDocument from raw bytes to tree and back: which inputs LoadFromBuffer accepts,
 * what SaveToBuffer writes in its two formats, and how path lookups find or create elements. Local
 * helpers build UTF-8 and UTF-16 byte vectors, load them into an owned document and copy saved
 * buffers out before freeing them. Most checks save the tree after an operation and compare the
 * whole text, so an unwanted side effect shows up as well as a wrong answer. Results are plain
 * numbers: 0 for success, 1 for not found or refused, 5 for a missing argument.
 */
#include "Engine/VELM/XML/XMLDOMDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// UTF-16LE of UTF-8 text (the test texts are valid), optionally with FF FE.
Bytes Utf16(const std::u16string& s, bool mark)
{
    Bytes out;
    if (mark)
        out = {0xFF, 0xFE};
    // The low byte goes first. A character above U+FFFF is already two units here, so U+1F600
    // arrives as D83D DE00 and leaves as 3D D8 00 DE.
    for (char16_t u : s) {
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
    }
    return out;
}

std::unique_ptr<CXMLDOMDocument> Load(const Bytes& bytes)
{
    return std::unique_ptr<CXMLDOMDocument>(CXMLDOMDocument::LoadFromBuffer(bytes.data(), int(bytes.size())));
}

// Returns a copy of the saved bytes, or an empty vector when the save is refused. The buffer
// belongs to the caller and has to go back through FreeBuffer, which is why the bytes are copied
// and the terminator checked first.
Bytes Save(const CXMLDOMDocument& document, int format)
{
    uint8_t* buffer = nullptr;
    int32_t length = -1;
    if (!document.SaveToBuffer(format, &buffer, &length))
        return {};
    Bytes out(buffer, buffer + length);
    // The terminator follows the counted bytes.
    EXPECT_EQ(buffer[length], 0);
    // UTF-16 output ends in a two-byte terminator, so the second zero byte is checked as well.
    // Neither byte is part of the reported length.
    if (format == kXMLDOMSaveUTF16) {
        EXPECT_EQ(buffer[length + 1], 0);
    }
    CXMLDOMDocument::FreeBuffer(buffer);
    return out;
}

std::string SaveUtf8(const CXMLDOMDocument& document)
{
    Bytes bytes = Save(document, kXMLDOMSaveUTF8);
    return std::string(bytes.begin(), bytes.end());
}

TEST(XMLDOMDocumentTest, StartupAnswersOne)
{
    EXPECT_EQ(XMLDOMStartup(), 1);
    XMLDOMShutdown();
}

TEST(XMLDOMDocumentTest, LoadRefusesShortAndBrokenInput)
{
    // Surrogates have to come in pairs: a high one without its low, a low one alone and a pair cut
    // off by the end of input each refuse the whole document instead of losing a character.
    const std::vector<Bytes> refused = {
        Utf8("<a/>"),                                          // 4 bytes
        Bytes{0xFF, 0xFE, 0x00, 0x00, '<', 0, 'a', 0},         // FF FE 00 00
        Bytes{0x00, '<', 'a', '/', '>'},                       // NUL first
        Utf8("<a><b></a>"),                                    // parse error
        Utf8("     "),                                         // no element
        Utf16(u"<?xml version=\"1.0\"?><a>\xD800</a>", false), // lone high surrogate
        Utf16(u"<a>\xDC00x</a>", true),                        // lone low surrogate
        Utf16(u"<a>\xD83D", true),                             // cut pair at the end
    };
    for (size_t i = 0; i < refused.size(); ++i)
        EXPECT_EQ(Load(refused[i]), nullptr) << "case " << i;
    EXPECT_EQ(CXMLDOMDocument::LoadFromBuffer(nullptr, 10), nullptr);
    // The same element as the first refused case with one space added: 5 bytes load where 4 do
    // not.
    EXPECT_NE(Load(Utf8("<a/> ")), nullptr);
}

TEST(XMLDOMDocumentTest, UTF16AndUTF8FormsLoadTheSameDocument)
{
    const std::string utf8 = "<?xml version=\"1.0\"?><r a=\"\xC3\xA9\">x\xF0\x9F\x98\x80y<c/></r>";
    const std::u16string utf16 = u"<?xml version=\"1.0\"?><r a=\"\u00E9\">x\U0001F600y<c/></r>";
    auto plain = Load(Utf8(utf8));
    auto withBom = Load(Utf8("\xEF\xBB\xBF" + utf8));
    auto marked = Load(Utf16(utf16, true));
    // Without a mark the UTF-16 form has to be recognised from its content.
    auto bare = Load(Utf16(utf16, false));
    ASSERT_TRUE(plain && withBom && marked && bare);
    EXPECT_EQ(SaveUtf8(*plain), utf8);
    EXPECT_EQ(SaveUtf8(*withBom), utf8);
    EXPECT_EQ(SaveUtf8(*marked), utf8);
    EXPECT_EQ(SaveUtf8(*bare), utf8);

    CXMLDOMNode root;
    ASSERT_EQ(marked->GetRootNode(&root), 0);
    CWideString text;
    // The text is the root's first child, so it is read even though an element follows it.
    EXPECT_EQ(root.GetText(text, 0), 0);
    EXPECT_TRUE(text == L"x\U0001F600y");
}

TEST(XMLDOMDocumentTest, TextEndsAtTheFirstNul)
{
    Bytes bytes = Utf8("<a>x</a>");
    // The bytes after the element are a NUL and an exclamation mark. If parsing went on past the
    // NUL, the mark would be stray content after the root.
    bytes.push_back(0);
    bytes.push_back('!');
    auto document = Load(bytes);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(SaveUtf8(*document), "<a>x</a>");
}

TEST(XMLDOMDocumentTest, WhiteSpaceCommentsAndLineEndsSurviveLoadAndSave)
{
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note -->\n"
                             "<root>\r\n  <a x=\"1\">  </a>\n\t<b/>\n  <c>one\r\ntwo</c>\n</root>";
    auto document = Load(Utf8(text));
    ASSERT_NE(document, nullptr);
    // Between elements at the top level the parser keeps no text; inside the
    // root everything stays as written.
    EXPECT_EQ(SaveUtf8(*document), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- note --><root>\r\n  <a x=\"1\">  "
                                   "</a>\n\t<b/>\n  <c>one\r\ntwo</c>\n</root>");
}

TEST(XMLDOMDocumentTest, UTF16SaveCarriesOnlyItsOwnDeclaration)
{
    auto document = Load(Utf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xF0\x9F\x98\x80</a>"));
    ASSERT_NE(document, nullptr);
    // The source declares UTF-8, so the saved declaration has to be changed to name UTF-16, and
    // not be written a second time.
    Bytes saved = Save(*document, kXMLDOMSaveUTF16);
    EXPECT_EQ(saved, Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>\U0001F600</a>", true));

    // Written back and read again: the same document, once more the same bytes.
    auto again = Load(saved);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Save(*again, kXMLDOMSaveUTF16), saved);
    // Saved as UTF-8 the declaration names UTF-8, whatever the source said.
    EXPECT_EQ(SaveUtf8(*again), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xF0\x9F\x98\x80</a>");
    // A declaration that already names UTF-8 is kept as written: the lower-case spelling and the
    // standalone attribute both survive.
    auto lower = Load(Utf8("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>"));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(SaveUtf8(*lower), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><a/>");
}

TEST(XMLDOMDocumentTest, SaveStartsWithByteOrderMarkAndRefusesOtherFormats)
{
    CXMLDOMDocument empty;
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    // A document without a root element has nothing to save, and the call reports false.
    EXPECT_FALSE(empty.SaveToBuffer(kXMLDOMSaveUTF8, &buffer, &length));

    auto document = Load(Utf8("<a/>  "));
    ASSERT_NE(document, nullptr);
    Bytes saved = Save(*document, kXMLDOMSaveUTF16);
    // The size has to be known before the first four bytes are sliced off: the mark FF FE, then
    // the opening bracket as 3C 00.
    ASSERT_GE(saved.size(), 4u);
    const Bytes head(saved.begin(), saved.begin() + 4);
    EXPECT_EQ(head, (Bytes{0xFF, 0xFE, 0x3C, 0x00}));
    EXPECT_FALSE(document->SaveToBuffer(2, &buffer, &length));
    EXPECT_FALSE(document->SaveToBuffer(-1, &buffer, &length));
}

TEST(XMLDOMDocumentTest, CreateModePathsAppendUpToTheIndex)
{
    CXMLDOMDocument document;
    // On an empty document the path creates the root and as many siblings as the index asks for.
    // Index 3 gives three b elements, and the text goes into the last.
    ASSERT_EQ(document.SetTextByPath(L"/a/b[3]", L"third"), 0);
    EXPECT_EQ(SaveUtf8(document), "<a><b/><b/><b>third</b></a>");

    CXMLDOMNode node;
    ASSERT_EQ(document.FindNode(L"/a/b[2]", &node, 1), 0);
    CWideString text;
    // GetText answers 1 for an element without text, while GetTextByPath below answers 0 with an
    // empty string, because there the element was found.
    EXPECT_EQ(node.GetText(text, 0), 1);
    EXPECT_EQ(document.GetTextByPath(L"/a/b[3]", text), 0);
    EXPECT_TRUE(text == L"third");
    EXPECT_EQ(document.GetTextByPath(L"/a/b[2]", text), 0);
    EXPECT_TRUE(text.IsEmpty());

    // Lookups that find nothing change nothing.
    EXPECT_EQ(document.FindNode(L"/a/b[4]", &node, 1), 1);
    EXPECT_EQ(document.FindNode(L"/x", &node, 1), 1);
    // Mode 0 may create elements, yet it can't add a second root: the root is named a, so the path
    // /x fails and the tree stays as it was.
    EXPECT_EQ(document.FindNode(L"/x", &node, 0), 1);
    EXPECT_EQ(document.GetTextByPath(L"/a/c", text), 1);
    EXPECT_EQ(SaveUtf8(document), "<a><b/><b/><b>third</b></a>");

    // Deeper steps continue from the last element appended.
    ASSERT_EQ(document.SetTextByPath(L"/a/b[2]/c[ 2]/d", L"x"), 0);
    EXPECT_EQ(SaveUtf8(document), "<a><b/><b><c/><c><d>x</d></c></b><b>third</b></a>");
    EXPECT_EQ(document.FindNode(L"/a/b", &node, 1), 0);
    // The lookup without an index returned the first b, which is still empty, so it has no c
    // child. The same handle serves as source and output.
    EXPECT_EQ(node.GetChildElement(L"c", &node, 1), 1);
}

// Steps count elements only: a processing instruction of the same name
// among them is neither found nor counted, and a new element goes after it.
TEST(XMLDOMDocumentTest, PathStepsSkipInstructionsOfTheSameName)
{
    auto document = Load(Utf8("<a><?b pi?><b>1</b><!-- b --><?b pi?><b>2</b></a>"));
    ASSERT_NE(document, nullptr);
    CWideString text;
    EXPECT_EQ(document->GetTextByPath(L"/a/b", text), 0);
    EXPECT_TRUE(text == L"1");
    EXPECT_EQ(document->GetTextByPath(L"/a/b[2]", text), 0);
    EXPECT_TRUE(text == L"2");
    EXPECT_EQ(document->GetTextByPath(L"/a/b[3]", text), 1);
    // Two b elements exist, so index 3 needs one more. Had the instructions been counted as well,
    // there would be four nodes named b and no element would be added.
    ASSERT_EQ(document->SetTextByPath(L"/a/b[3]", L"3"), 0);
    EXPECT_EQ(SaveUtf8(*document), "<a><?b pi?><b>1</b><!-- b --><?b pi?><b>2</b><b>3</b></a>");
}

// Paths looked up before must lead where the tree now says after every kind
// of change: an element removed, a text replacing child elements, an element
// appended; a remembered element that was freed would be read otherwise.
TEST(XMLDOMDocumentTest, PathsFollowTheTreeAfterItChanges)
{
    auto document = Load(Utf8("<r><a>1</a><a>2</a><b><c>deep</c></b></r>"));
    ASSERT_NE(document, nullptr);
    CWideString text;
    // Clears the string first so that no earlier answer can be mistaken for the current one, and
    // turns a failed lookup into a marker no element here contains.
    auto read = [&](const wchar_t* path) {
        text.Clear();
        return document->GetTextByPath(path, text) == 0 ? std::wstring(text.GetString()) : std::wstring(L"<none>");
    };
    EXPECT_EQ(read(L"/r/a"), L"1");
    EXPECT_EQ(read(L"/r/a[2]"), L"2");
    EXPECT_EQ(read(L"/r/b/c"), L"deep");
    // A failed lookup is made on purpose before the changes: a third a is absent now and must
    // still be judged by the tree later.
    EXPECT_EQ(read(L"/r/a[3]"), L"<none>");

    CXMLDOMNode root;
    ASSERT_EQ(document->GetRootNode(&root), 0);
    CXMLDOMNode first;
    ASSERT_EQ(root.GetChildElement(L"a", &first, 1), 0);
    ASSERT_EQ(root.RemoveChild(&first), 0);
    // With the first a gone, the former second one moves up to index 1 and index 2 finds nothing.
    EXPECT_EQ(read(L"/r/a"), L"2");
    EXPECT_EQ(read(L"/r/a[2]"), L"<none>");

    CXMLDOMNode b;
    ASSERT_EQ(document->FindNode(L"/r/b", &b, 1), 0);
    // Setting the text removes the child elements of b, including the c looked up earlier.
    ASSERT_EQ(b.SetText(L"flat", 0), 0);
    EXPECT_EQ(read(L"/r/b/c"), L"<none>");
    EXPECT_EQ(read(L"/r/b"), L"flat");

    std::unique_ptr<CXMLDOMNode> appended(root.AppendChild(L"a"));
    ASSERT_NE(appended, nullptr);
    ASSERT_EQ(appended->SetText(L"3", 0), 0);
    // The new a stands after b in the tree, but it counts as the second a because steps number
    // only elements of the asked name.
    EXPECT_EQ(read(L"/r/a"), L"2");
    EXPECT_EQ(read(L"/r/a[2]"), L"3");
    // The missing c is created behind the text of b, which stays, as the saved form shows.
    ASSERT_EQ(document->SetTextByPath(L"/r/b/c", L"again"), 0);
    EXPECT_EQ(read(L"/r/b/c"), L"again");
    EXPECT_EQ(SaveUtf8(*document), "<r><a>2</a><b>flat<c>again</c></b><a>3</a></r>");
}

TEST(XMLDOMDocumentTest, BadPathsFailInBothModes)
{
    // Covers missing slashes, empty steps, unbalanced brackets, indexes outside 1 to 4096 and
    // names that XML does not allow.
    const wchar_t* bad[] = {L"",        L"a",        L"/a/",        L"/a//b",  L"/a/[1]", L"/a/b]", L"/a/b[1",
                            L"/a/b[0]", L"/a/b[-2]", L"/a/b[4097]", L"/a/b c", L"/a/1b",  L"//"};
    for (const wchar_t* path : bad) {
        // A fresh document per path keeps elements created by one case from affecting the next.
        CXMLDOMDocument document;
        CXMLDOMNode node;
        EXPECT_EQ(document.FindNode(path, &node, 0), 1) << "create " << CWideString(path).GetMultiByte(1);
        EXPECT_EQ(document.FindNode(path, &node, 1), 1) << "lookup " << CWideString(path).GetMultiByte(1);
        EXPECT_EQ(document.SetTextByPath(path, L"t"), 1);
    }
    CXMLDOMDocument document;
    // The path is valid here, so the 5 comes from the missing output handle.
    EXPECT_EQ(document.FindNode(L"/a", nullptr, 0), 5);
    CWideString text;
    EXPECT_EQ(document.GetTextByPath(L"/a", text), 1);
}

TEST(XMLDOMDocumentTest, PathIndexIsCapped)
{
    CXMLDOMDocument document;
    CXMLDOMNode node;
    // An index above the cap is refused with 1 before the largest permitted one is tried on the
    // same document.
    EXPECT_EQ(document.FindNode(L"/a/b[100000000]", &node, 0), 1);
    ASSERT_EQ(document.FindNode(L"/a/b[4096]", &node, 0), 0);
    CXMLDOMNode root;
    ASSERT_EQ(document.GetRootNode(&root), 0);
    CXMLDOMNode child;
    EXPECT_EQ(root.GetChildElement(L"b", &child, 4096), 0);
    // Exactly 4096 children exist: creation stopped at the requested index.
    EXPECT_EQ(root.GetChildElement(L"b", &child, 4097), 1);
}

TEST(XMLDOMDocumentTest, CreateRootOnlyOnce)
{
    CXMLDOMDocument document;
    CXMLDOMNode node;
    EXPECT_EQ(document.GetRootNode(&node), 1);
    EXPECT_EQ(document.GetRootNode(nullptr), 5);
    // An empty or invalid name yields no handle and leaves the document without a root, so the
    // valid call further down still succeeds.
    EXPECT_EQ(document.CreateRoot(L""), nullptr);
    EXPECT_EQ(document.CreateRoot(L"1x"), nullptr);
    std::unique_ptr<CXMLDOMNode> root(document.CreateRoot(L"Forms"));
    ASSERT_NE(root, nullptr);
    // A second root is refused, and the name check below shows that the first one is kept.
    EXPECT_EQ(document.CreateRoot(L"Other"), nullptr);
    EXPECT_EQ(document.GetRootNode(&node), 0);
    CWideString name;
    EXPECT_EQ(node.GetName(name), 0);
    EXPECT_TRUE(name == L"Forms");
}

} // namespace

TEST(XMLDOMDocumentTest, ElementsByNameAtAnyDepthAndEveryChildNode)
{
    auto document = Load(Utf8("<a><r>x<!--c--><b/></r><d><e><r/></e></d></a>"));
    ASSERT_NE(document, nullptr);
    std::vector<CXMLDOMNode> found;
    // Both r elements are found in document order, though they sit at different depths: the first
    // directly under the root, the second inside d and e.
    ASSERT_EQ(document->FindElementsByName(CWideString(L"r"), found), 0);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_TRUE(found[1].Element().first_child().empty());

    std::vector<CXMLDOMNode> children;
    EXPECT_EQ(found[0].GetChildNodes(children), 3);  // text, comment and element, in order
    EXPECT_EQ(children[0].Element().type(), pugi::node_pcdata);
    EXPECT_EQ(children[1].Element().type(), pugi::node_comment);
    EXPECT_STREQ(children[2].Element().name(), "b");
    // An empty handle answers -1, which keeps it apart from an element with zero children.
    EXPECT_EQ(CXMLDOMNode().GetChildNodes(children), -1);
    EXPECT_NE(document->FindElementsByName(CWideString(L"none"), found), 0);
    // The vector still held two entries from the first search, so a search without matches has to
    // clear it.
    EXPECT_TRUE(found.empty());
}

}  // namespace ORVIA_UNITY_ID
