// A page's boxes read from the head of its part, without its content.
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class PageHeadTest : public VelmBookTest {
protected:
    // Three page parts differ only in where their Area stands: in front of the content, absent, or
    // behind it. The document binds last because its page list names these parts.
    void SetUp() override
    {
        VelmBookTest::SetUp();
        // A box is written as x, y, width and height: "10 20 190 257" gives left 10, top 20, right
        // 10 + 190 = 200 and bottom 20 + 257 = 277, the edges the cases below expect.
        const std::string area = "<Area><PhysicalBox>0 0 210 297</PhysicalBox>"
                                 "<ApplicationBox>10 20 190 257</ApplicationBox></Area>";
        const std::string content = "<Content><Layer ID='7'/></Content>";
        // Page 1 breaks off inside its content: only a reader that stops
        // at the content reads it without error.
        Write(L"/Doc_0/Pages/P1.xml", "<Page>" + area + "<Content><Layer ID='7'>");
        // Page 2 has no Area at all, so its box has to come from the document's PageArea, whose
        // 200 by 300 differs from the 210 by 297 of the other pages.
        Write(L"/Doc_0/Pages/P2.xml", "<Page>" + content + "</Page>");
        // Page 3 puts its Area after its content.
        Write(L"/Doc_0/Pages/P3.xml", "<Page>" + content + area + "</Page>");
        std::string pages;
        for (int i = 1; i <= 3; ++i)
            pages += "<Page ID='" + std::to_string(100 + i) + "' BaseLoc='/Doc_0/Pages/P" + std::to_string(i) + ".xml'/>";
        Write(L"/Doc_0/Document.xml", "<Document><CommonData><MaxUnitID>9</MaxUnitID><PageArea>"
                                      "<PhysicalBox>0 0 200 300</PhysicalBox><ApplicationBox>0 0 200 300</ApplicationBox><ContentBox>0 0 200 300</ContentBox>"
                                      "</PageArea></CommonData><Pages><PageSet Count='0'>" +
                                          pages + "</PageSet></Pages></Document>");
        // The format is set before Bind, because the document schema is then taken from this same
        // context.
        m_context.SetFormat(0x102, 16);
        m_doc.SetContext(&m_context);
        EXPECT_EQ(Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc), L"");
    }

    CXEKDoc m_doc;
};

} // namespace

TEST_F(PageHeadTest, BoxesComeFromThePageHeadAndLoadNoPage)
{
    const struct Case {
        const char* name;
        uint32_t page;
        int type;
        CDoubleRect box;
    } cases[] = {
        {"own application box, content never read", 1, 1, {10, 20, 200, 277}},
        {"own physical box", 1, 0, {0, 0, 210, 297}},
        {"no Area: the document's box", 2, 1, {0, 0, 200, 300}},
        {"Area after the content", 3, 1, {10, 20, 200, 277}},
    };
    ASSERT_EQ(m_doc.GetPageCountValue(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a call that returned 0 without filling the box would fail on the
        // edges.
        CDoubleRect box(-1, -1, -1, -1);
        ASSERT_EQ(m_doc.GetPageBox(c.page, c.type, &box), 0);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        // Checked after each answer: asking for a box must not leave the page loaded.
        EXPECT_FALSE(m_doc.IsPageLoaded(c.page));
    }
    // The whole part of page 1 does not parse; a loaded page answers for
    // itself.
    EXPECT_EQ(m_doc.GetPage(1), nullptr);
    CXEKPage* third = m_doc.GetPage(3);
    ASSERT_NE(third, nullptr);
    CDoubleRect box;
    EXPECT_EQ(m_doc.GetPageBox(3, 1, &box), 0);
    EXPECT_EQ(box.right, 200);
    m_doc.ReleasePage(third);

    // Pages are numbered from 1, so 0 and 4 lie just outside the three pages. A null box is
    // refused even for the valid page 2.
    EXPECT_EQ(m_doc.GetPageBox(0, 1, &box), EngineResult::kInvalidArgument);
    EXPECT_EQ(m_doc.GetPageBox(4, 1, &box), EngineResult::kInvalidArgument);
    EXPECT_EQ(m_doc.GetPageBox(2, 1, nullptr), EngineResult::kInvalidArgument);
}

TEST_F(PageHeadTest, APageReadForItsHeadIsNotBroughtToALevel)
{
    CXEKPage head(&m_doc, 3, L"/Doc_0/Pages/P3.xml");
    // Page 3 has its Area behind the content, so the head is complete only once the content has
    // been passed over. It is still not kept: content stays null, LoadContent answers kHeadOnly
    // and the level remains 0.
    ASSERT_EQ(head.LoadHead(), 0);
    EXPECT_TRUE(head.HasOwnBox());
    EXPECT_EQ(head.content, nullptr);
    EXPECT_EQ(head.LoadContent(1), CXEKPage::kHeadOnly);
    EXPECT_EQ(head.GetLevel(), 0);
}

}  // namespace ORVIA_UNITY_ID
