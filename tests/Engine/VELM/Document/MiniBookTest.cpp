/*
 * Writes small generated books into the fixture's package and reads them back through the document
 * model, from the root part to the document and on to its pages. ReadBook counts pages and
 * failures instead of asserting, and the tests compare those counts and the diagnostics logged
 * since a remembered position. The first test expects no new log entries, the second expects
 * refusals for a book whose root names an older version than its parts.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmMiniBook.h"

namespace ORVIA_UNITY_ID {

namespace {

class MiniBookTest : public VelmBookTest {
protected:
    // Writes a book of the version with the pages, then reads it back the
    // way the document model does: the root in its two passes, the document
    // its entry names, and every page of the page table.
    void WriteBook(const std::string& version, int pages)
    {
        Write(L"/__main.xml", VelmRootXml(version));
        Write(L"/Doc_0/Document.xml", VelmDocumentXml(version, pages));
        for (int i = 0; i < pages; ++i) {
            const std::wstring path = L"/Doc_0/Pages/Page_" + std::to_wstring(i) + L"/Content.xml";
            Write(path.c_str(), VelmPageXml(version));
        }
    }

    struct Loaded {
        int pagesLoaded = 0;
        int failures = 0;
    };

    Loaded ReadBook()
    {
        Loaded out;
        CXEKPackageRoot header;
        // The first pass only finds out the version and subset type. These have to reach the
        // context before the second pass, since GetSchemaSet supplies the schemas for the chosen
        // format; a root that says 1.0 thus also governs the document and the pages.
        Bind(L"/__main.xml", CXEKSchemaSet::GetMainHeaderSchema(), &header);
        m_context.SetFormat(header.version, header.subsetType);
        CXEKPackageRoot root;
        root.SetContext(&m_context);
        int result = -1;
        Bind(L"/__main.xml", m_context.GetSchemaSet()->GetMainSchema(), &root, &result);
        out.failures += result != 0;
        // An early return leaves pagesLoaded at 0 and may leave failures at 0 too, so a caller
        // must check both counts.
        if (root.docBody == nullptr || root.docBody->empty())
            return out;
        const CWideString docRoot = root.docBody->front()->docRoot;
        CXEKDoc doc;
        doc.SetContext(&m_context);
        Bind(docRoot.GetString(), m_context.GetSchemaSet()->GetDocumentSchema(), &doc, &result);
        out.failures += result != 0;
        if (doc.pages == nullptr)
            return out;
        CWideString folder;
        GetParentFolder(docRoot, folder);
        for (const CXEKPageRef* ref : doc.pages->pageTable) {
            if (ref == nullptr)
                continue;
            // The page's location is joined to the folder of the document part: for
            // /Doc_0/Document.xml that is /Doc_0, where WriteBook puts the Pages tree.
            CWideString path = ref->baseLoc;
            CombinePath(path, folder);
            CXEKPage page;
            page.SetParent(&doc);
            page.SetPath(path.GetString());
            out.failures += page.LoadContent() != 0;
            out.pagesLoaded += page.content != nullptr;
        }
        return out;
    }
};

TEST_F(MiniBookTest, GeneratedBooksLoadEveryPartWithoutDiagnostics)
{
    for (const char* version : {"1.0", "1.1", "1.2"}) {
        SCOPED_TRACE(version);
        WriteBook(version, 5);
        // The context and its log live on across the three versions, so only entries added from
        // this count on belong to the current one.
        const int before = m_context.GetDiagLog().GetCount();
        const Loaded loaded = ReadBook();
        EXPECT_EQ(loaded.failures, 0);
        EXPECT_EQ(loaded.pagesLoaded, 5);
        EXPECT_EQ(DescribeFrom(before), L"");
    }
}

TEST_F(MiniBookTest, AVersionOneBookRefusesNewerItems)
{
    // A 1.2 document and page stored in a book whose root says 1.0: every
    // item newer than 1.0 is refused, the rest still loads.
    Write(L"/__main.xml", VelmRootXml("1.0"));
    Write(L"/Doc_0/Document.xml", VelmDocumentXml("1.2", 1));
    Write(L"/Doc_0/Pages/Page_0/Content.xml", VelmPageXml("1.2"));
    const int before = m_context.GetDiagLog().GetCount();
    const Loaded loaded = ReadBook();
    EXPECT_EQ(loaded.failures, 0);
    EXPECT_EQ(loaded.pagesLoaded, 1);
    const std::wstring log = DescribeFrom(before);
    for (const wchar_t* refused :
         {L"2:1003:TemplatePage@", L"2:1003:PreferredReadingMode@", L"2:1003:PageSections@", L"2:1002:Template@",
          L"2:1003:RunScript@", L"2:1003:Forms@", L"2:1003:StructureRoot@", L"2:1002:PageID@", L"2:1002:AnchorName@",
          L"2:1003:TimeLine@"}) {
        EXPECT_NE(log.find(refused), std::wstring::npos) << refused;
    }
    EXPECT_EQ(log.find(L":1009:"), std::wstring::npos) << log;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
