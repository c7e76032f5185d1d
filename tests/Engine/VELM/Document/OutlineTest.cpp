/*
 * Checks how outline entries are read from a document's XML, edited, written back and offered
 * through the interfaces. Read wraps the entries in a one-page document, binds it into the
 * fixture's own document and returns the outline held there, so the caller must not delete it;
 * Written turns an outline back into text for comparison. Edits go through the element that
 * EnsureElement returns, and their outcome is then looked up in the entries themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

class OutlineTest : public VelmBookTest {
protected:
    CXEKOutline* Read(const std::string& entries, int32_t version = 0x102)
    {
        m_context.SetFormat(version, 16);
        Write(L"/Doc_0/Document.xml", VelmDocumentOfPages(1, "<Outlines>" + entries + "</Outlines>"));
        m_doc.SetContext(&m_context);
        m_log = Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc);
        return m_doc.outlines;
    }

    std::string Written(CXEKOutline& outline, int32_t version)
    {
        return VelmWrittenXml(L"Outlines", [&](CXMLWriter* writer) {
            return outline.EnsureElement()->WriteChildren(writer, 16, version);
        });
    }

    // Titles of the children, joined by spaces.
    static std::wstring Titles(const CXEKOutlineElem& entry)
    {
        std::wstring out;
        for (int n = 0; n < entry.GetChildCount(); ++n)
            out += (n == 0 ? L"" : L" ") + std::wstring(entry.GetChild(n)->title.GetString());
        return out;
    }

    CXEKDoc m_doc;
    std::wstring m_log;
};

TEST_F(OutlineTest, EntriesReadOpenWithStyleAndColourOfVersionOne)
{
    CXEKOutline* outline = Read("<OutlineElem Title='a'><TextColor Value='[R 10 20 30]'/><TextStyle>0a</TextStyle>"
                                "</OutlineElem><OutlineElem Title='b' Expanded='false'><TextColor Index='3'/>"
                                "</OutlineElem>",
                                0x100);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->GetChildCount(), 2);
    const CXEKOutlineElem& a = *outline->GetChild(0);
    EXPECT_TRUE(a.expanded);
    // The style text is hexadecimal: 0a is read as 0x0a, that is 10.
    EXPECT_EQ(a.style, 0x0a);
    // The colour comes back in four slots, with red, green and blue after the first: [R 10 20 30]
    // puts 10 in slot 1 and 30 in slot 3.
    int32_t argb[4];
    a.GetTextColor(argb);
    EXPECT_EQ(argb[1], 10);
    EXPECT_EQ(argb[3], 30);
    const CXEKOutlineElem& b = *outline->GetChild(1);
    EXPECT_FALSE(b.expanded);
    EXPECT_FALSE(b.hasColor);
    EXPECT_EQ(outline->GetChild(2), nullptr);
    EXPECT_EQ(a.GetChild(0), nullptr);
}

TEST_F(OutlineTest, AnEntryWithoutTitleIsLogged)
{
    Read("<OutlineElem Title=''/>");
    EXPECT_NE(m_log.find(L":1250:"), std::wstring::npos) << m_log;
}

TEST_F(OutlineTest, VersionOneKeepsStyleAndColourLaterVersionsNeither)
{
    CXEKOutline* outline = Read("<OutlineElem Title='a' Expanded='false'><TextColor Value='[R 1 2 3]'/>"
                                "<TextStyle>1f</TextStyle><OutlineElem Title='a.1'/></OutlineElem>",
                                0x100);
    ASSERT_NE(outline, nullptr);
    // The child a.1 is written without an Expanded attribute because entries are open by default;
    // the closed parent needs its false written out.
    const std::string v10 = Written(*outline, 0x100);
    EXPECT_EQ(v10, "<Outlines><OutlineElem Title=\"a\" Expanded=\"false\"><TextColor Value=\"[R 1 2 3]\"/>"
                   "<TextStyle>1f</TextStyle><OutlineElem Title=\"a.1\"/></OutlineElem></Outlines>");
    EXPECT_EQ(Written(*outline, 0x101), "<Outlines><OutlineElem Title=\"a\" Expanded=\"false\"><OutlineElem "
                                        "Title=\"a.1\"/></OutlineElem></Outlines>");

    // What 1.0 wrote reads back the same.
    CXEKDoc again;
    // The text already holds its Outlines element, so it goes in without the wrapping that Read
    // adds. The context is still at version 1.0 from Read, so the part is read by the rules it was
    // written for.
    Write(L"/Doc_0/Again.xml", VelmDocumentOfPages(1, v10));
    again.SetContext(&m_context);
    Bind(L"/Doc_0/Again.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &again);
    ASSERT_NE(again.outlines, nullptr);
    EXPECT_EQ(again.outlines->GetChild(0)->style, 0x1f);
    EXPECT_EQ(Written(*again.outlines, 0x100), v10);
}

TEST_F(OutlineTest, ChildEditsClampCheckAndMoveWithinTheList)
{
    CXEKOutline* outline = Read("<OutlineElem Title='top'><OutlineElem Title='a'/><OutlineElem Title='b'/>"
                                "<OutlineElem Title='c'/></OutlineElem>");
    ASSERT_NE(outline, nullptr);
    CXEKOutlineElem& top = *outline->GetChild(0);
    CXEKOutlineEntryElement& edit = *top.EnsureElement();
    CXEKOutlineElem* made = nullptr;
    // Index 99 is past the end of three children and is clamped, so the new entry becomes the
    // fourth. Insertion clamps, whereas the moves and deletions below return 5 for an index out of
    // range.
    EXPECT_EQ(edit.InsertChild(99, &made), 0);
    ASSERT_NE(made, nullptr);
    made->EnsureElement()->SetTitle(L"d");
    EXPECT_EQ(made->GetParent(), &top);
    EXPECT_EQ(Titles(top), L"a b c d");
    // MoveChild takes the old index, then the new one. A move of a child onto its own place and a
    // target of 4 in a list of four are both refused.
    EXPECT_EQ(edit.MoveChild(1, 1), 5);
    EXPECT_EQ(edit.MoveChild(0, 4), 5);
    // The target index is the place after the move: a leaves position 0, b and c move up, and a
    // lands at 2.
    EXPECT_EQ(edit.MoveChild(0, 2), 0);
    EXPECT_EQ(Titles(top), L"b c a d");
    // The entry as its own source: the child moves, none is doubled or lost.
    EXPECT_EQ(edit.MoveChildFrom(0, &edit, 3), 0);
    EXPECT_EQ(Titles(top), L"d b c a");
    // MoveChildFrom takes the target index first and the source index last, the reverse of
    // MoveChild. In d b c a, child 0 is d; it goes to position 3 and gives b c a d, undoing the
    // call before.
    EXPECT_EQ(edit.MoveChildFrom(3, &edit, 0), 0);
    EXPECT_EQ(Titles(top), L"b c a d");
    EXPECT_EQ(edit.DeleteChild(4), 5);
    EXPECT_EQ(edit.DeleteChild(0), 0);
    EXPECT_EQ(Titles(top), L"c a d");

    // From another entry: taken out there, put in here.
    CXEKOutlineElem* other = nullptr;
    ASSERT_EQ(outline->EnsureElement()->AppendChild(&other), 0);
    CXEKOutlineEntryElement& otherEdit = *other->EnsureElement();
    EXPECT_EQ(otherEdit.MoveChildFrom(0, &edit, 1), 0);
    EXPECT_EQ(Titles(top), L"c d");
    EXPECT_EQ(Titles(*other), L"a");
    EXPECT_EQ(other->GetChild(0)->GetParent(), other);
    EXPECT_EQ(otherEdit.MoveChildFrom(0, nullptr, 0), 5);
    EXPECT_EQ(edit.ClearChildren(), 0);
    EXPECT_EQ(top.GetChildCount(), 0);
    // A move in an empty list has its own code, distinct from the 5 for a bad index.
    EXPECT_EQ(edit.MoveChild(0, 1), 20930126);
}

TEST_F(OutlineTest, TheKitWalksTheTreeThroughItsInterfaces)
{
    CXEKOutline* outline = Read("<OutlineElem Title='a'><Actions><Action Event='LMD'><Goto><Dest Type='Fit' "
                                "PageID='101'/></Goto></Action></Actions><OutlineElem Title='a1'/></OutlineElem>"
                                "<OutlineElem Title='b' Expanded='false'/>");
    ASSERT_NE(outline, nullptr);
    ASSERT_NE(outline->QueryInterface(IXEKOutline::kInterfaceID), nullptr);
    // The outline also answers as an entry, which lets a caller walk the tree from the top with
    // one interface; as the root it has no title and gives null.
    auto* root = static_cast<IXEKOutlineElem*>(outline->QueryInterface(IXEKOutlineElem::kInterfaceID));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(outline->QueryInterface(kXEKInterfaceObject), static_cast<CXEKNode*>(outline));
    EXPECT_EQ(outline->QueryInterface(128), outline->QueryInterface(129));
    EXPECT_NE(outline->QueryInterface(128), nullptr);
    EXPECT_EQ(outline->QueryInterface(52), nullptr);
    EXPECT_EQ(root->GetTitle(), nullptr);
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChild(2), nullptr);
    IXEKOutlineElem* a = root->GetChild(0);
    EXPECT_STREQ(a->GetTitle(), L"a");
    EXPECT_EQ(a->GetExpanded(), 1);
    EXPECT_EQ(root->GetChild(1)->GetExpanded(), 0);
    EXPECT_EQ(root->GetChild(1)->GetActions(), nullptr);
    ASSERT_EQ(a->GetChildCount(), 1);
    EXPECT_STREQ(a->GetChild(0)->GetTitle(), L"a1");
    // An entry answers its own interface and its companion, not the root's.
    EXPECT_EQ(a->QueryInterface(51), a);
    EXPECT_NE(a->QueryInterface(129), nullptr);
    EXPECT_EQ(a->QueryInterface(50), nullptr);
    EXPECT_EQ(a->QueryInterface(128), nullptr);
    // The table of contents takes the first operation of the first action.
    IXEKActions* actions = a->GetActions();
    ASSERT_NE(actions, nullptr);
    IXEKActionOperation* first = actions->GetAction(0)->GetOperation(0);
    // The kind is checked before the operation is asked for interface 2 and cast to the go-to
    // action. The destination type Fit then reads as 2.
    ASSERT_EQ(first->GetKind(), 1);
    auto* go = static_cast<IXEKGotoAction*>(first->QueryInterface(2));
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->GetDestType(), 2);
    EXPECT_EQ(go->GetPageId(), 101);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
