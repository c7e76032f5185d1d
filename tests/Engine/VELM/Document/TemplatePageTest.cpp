/*
 * Binds a document that declares two template pages, one with a readable part and one whose part
 * is never written, and checks how each entry loads its page on request. The entries are reached
 * through the document by ID or by index, and GetPage or EnsureLoaded triggers the load. An entry
 * remembers the outcome, good or bad, so repeated calls must agree with the first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/TemplatePage.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// A page with one empty layer is enough for the load to succeed.
const char kTemplatePart[] = "<?xml version='1.0'?><Page><Content><Layer Type='Body'/></Content></Page>";

class TemplatePageTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        VelmBookTest::SetUp();
        Write(L"/Doc_0/Document.xml",
              "<?xml version='1.0'?><Document><CommonData><MaxUnitID>9</MaxUnitID><PageArea>"
              "<PhysicalBox>0 0 200 300</PhysicalBox><ApplicationBox>0 0 200 300</ApplicationBox>"
              "<ContentBox>0 0 200 300</ContentBox></PageArea>"
              "<TemplatePage ID='3' BaseLoc='/Doc_0/Tpls/T0.xml' Name='cover'/>"
              "<TemplatePage ID='4' BaseLoc='/Doc_0/Tpls/Missing.xml' ZOrderType='Foreground'/>"
              "</CommonData><Pages><PageSet Count='0'><Page ID='101' BaseLoc='Pages/P1.xml'/></PageSet></Pages>"
              "</Document>");
        // Missing.xml, named by template 4, is deliberately not written, so loading that entry
        // fails.
        Write(L"/Doc_0/Tpls/T0.xml", kTemplatePart);
        m_context.SetFormat(0x102, 16);
        m_doc.SetContext(&m_context);
        EXPECT_EQ(Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), &m_doc), L"");
    }

    CXEKDoc m_doc;
};

} // namespace

// The first request loads the template's part; later ones hand out the
// same page without reading the part again.
TEST_F(TemplatePageTest, ATemplateIsLoadedOnce)
{
    ASSERT_EQ(m_doc.GetTemplatePageCount(), 2);
    CXEKTemplatePage* entry = m_doc.FindTemplatePage(3);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetKind(), kXEKKindTemplatePage);
    EXPECT_EQ(std::wstring(entry->GetName()), L"cover");
    // Template 3 has no ZOrderType attribute and reports 1, the same value a newly created entry
    // has; "Foreground" on template 4 reports 0.
    EXPECT_EQ(entry->GetZOrderType(), 1);
    CXEKPage* page = entry->GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetLevel(), 2);
    // A second read of the part would see this and fail.
    Write(L"/Doc_0/Tpls/T0.xml", "<Page><Content>");
    EXPECT_EQ(m_doc.FindTemplatePage(3), entry);
    // This lookup goes by position, where FindTemplatePage goes by ID, so index 0 and ID 3 name
    // the same entry.
    EXPECT_EQ(m_doc.GetTemplatePage(0), entry);
    EXPECT_EQ(entry->GetPage(), page);
    EXPECT_EQ(entry->EnsureLoaded(&m_doc), 0);
    // An ID that no template carries gives null, and 0 is no exception.
    EXPECT_EQ(m_doc.FindTemplatePage(0), nullptr);
    EXPECT_EQ(m_doc.FindTemplatePage(7), nullptr);
}

// A template whose part cannot be read hands out no half-read page, and
// keeps answering the failure instead of reporting it loaded.
TEST_F(TemplatePageTest, AFailedLoadIsNotTakenForLoaded)
{
    CXEKTemplatePage* entry = m_doc.FindTemplatePage(4);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetZOrderType(), 0);
    EXPECT_EQ(entry->GetPage(), nullptr);
    const int first = entry->EnsureLoaded(&m_doc);
    // The exact code is left open; what matters is that it is not 0 and that the second call
    // repeats it.
    EXPECT_NE(first, 0);
    EXPECT_EQ(entry->EnsureLoaded(&m_doc), first);
    EXPECT_EQ(entry->GetPage(), nullptr);

    std::unique_ptr<CXEKTemplatePage> alone(CXEKTemplatePage::Create());
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->GetZOrderType(), 1);
    // An entry that belongs to no document has nothing to load from, and a null document is
    // answered with 5.
    EXPECT_EQ(alone->EnsureLoaded(nullptr), 5);
    EXPECT_EQ(alone->QueryInterface(76), alone.get());
    EXPECT_NE(alone->QueryInterface(153), nullptr);
}

}  // namespace ORVIA_UNITY_ID
