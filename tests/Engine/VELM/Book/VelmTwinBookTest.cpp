#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/VelmBookFixture.h"
#include "support/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

// The generated books the page benchmarks and the page check draw: every
// part they are made of binds without an error, so what a page shows comes
// from the units, not from elements the reader dropped.
class VelmTwinBookTest : public VelmFileTest {
protected:
    void ExpectCleanBook(const std::string& path, uint32_t pages)
    {
        auto file = Opened(path);
        IXEKDoc* opened = nullptr;
        ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
        auto* doc = dynamic_cast<CXEKDoc*>(opened);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetPageCountValue(), pages);
        CXEKDiagLog& log = doc->GetContext()->GetDiagLog();
        log.enabled = true;
        const int before = log.GetCount();
        // Each page with its resource parts read and its objects bound to
        // their units.
        for (uint32_t i = 1; i <= pages; ++i) {
            CXEKPage* page = doc->GetPage(i);
            ASSERT_NE(page, nullptr) << i;
            EXPECT_EQ(page->LoadContent(3), 0) << i;
            doc->ReleasePage(page);
        }
        for (int i = before; i < log.GetCount(); ++i) {
            const CXEKDiagEntry* entry = log.EntryAt(i);
            ADD_FAILURE() << entry->level << ":" << entry->code << " " << std::wstring(entry->text.GetString())
                          << " @ " << std::wstring(entry->elementPath.GetString());
        }
        file->CloseDocument(opened);
    }
};

// Four pages hold every variant: pattern, table, PNG and JPEG.
TEST_F(VelmTwinBookTest, VectorPagesBindWithoutErrors)
{
    const std::string velm = m_scratch.Join("vector.velm");
    ASSERT_EQ(WriteVelmVectorBook(velm, m_scratch.Join("vector.pdf"), 4, kVelmVectorSeed), 0);
    ExpectCleanBook(velm, 4);
}

TEST_F(VelmTwinBookTest, TextPagesBindWithoutErrors)
{
    const std::string velm = m_scratch.Join("text.velm");
    const int written = WriteVelmTextBook(velm, m_scratch.Join("text.pdf"), 2, kVelmTextSeed);
    if (written == 1)
        GTEST_SKIP() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
    ASSERT_EQ(written, 0);
    ExpectCleanBook(velm, 2);
}

}  // namespace ORVIA_UNITY_ID
