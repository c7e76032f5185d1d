#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmTwinPages.h"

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
            ADD_FAILURE() << entry->level << ":" << entry->code << " " << std::wstring(entry->text.GetString()) << " @ "
                          << std::wstring(entry->elementPath.GetString());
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

// The pictures of the vector pages are parts beside each page's resource
// part; what the images name must open, or the pages show no picture (the
// binding alone never opens them). PNG and JPEG begin with their magic.
TEST_F(VelmTwinBookTest, VectorPagePicturesOpen)
{
    const std::string velm = m_scratch.Join("vector.velm");
    ASSERT_EQ(WriteVelmVectorBook(velm, m_scratch.Join("vector.pdf"), 4, kVelmVectorSeed), 0);
    auto file = Opened(velm);
    IXEKDoc* opened = nullptr;
    ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
    auto* doc = dynamic_cast<CXEKDoc*>(opened);
    ASSERT_NE(doc, nullptr);
    std::vector<std::wstring> types;
    for (uint32_t i = 1; i <= 4; ++i) {
        CXEKPage* page = doc->GetPage(i);
        ASSERT_NE(page, nullptr) << i;
        ASSERT_EQ(page->LoadContent(3), 0) << i;
        // The generator numbers its resources in the low thousands.
        for (int32_t id = 1; id < 5000; ++id) {
            auto* image = dynamic_cast<CXEKImageUnit*>(FindResourceInChain(page->GetResourceSet(), id, kXEKKindImage));
            if (image == nullptr)
                continue;
            XEKFileData data;
            ASSERT_EQ(image->GetImageData(&data), 0) << "page " << i << " image " << id;
            ASSERT_GE(data.size, 4u);
            const bool png = data.data[0] == 0x89 && data.data[1] == 'P';
            const bool jpeg = data.data[0] == 0xFF && data.data[1] == 0xD8;
            EXPECT_TRUE(png || jpeg) << "page " << i << " image " << id;
            types.push_back(data.fileType);
            CXEKImageUnit::FreeFileData(&data);
        }
        doc->ReleasePage(page);
    }
    EXPECT_NE(std::find(types.begin(), types.end(), L"png"), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), L"jpg"), types.end());
    file->CloseDocument(opened);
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

// The page search benchmark's book: its PDF twin's reader finds the planted
// word whole on every page, as our search does. A PDF reader finds words by
// the gaps between glyphs, so a planted word kerned apart would read as two
// there and the two sides of the pair would count different hits.
TEST_F(VelmTwinBookTest, PlantedWordReadsWholeOnEveryPageOfTheTwin)
{
    const std::string velm = m_scratch.Join("dense.velm");
    const std::string pdf = m_scratch.Join("dense.pdf");
    const VelmTextBookShape shape = VelmDenseTextShape();
    const int written = WriteVelmTextBook(velm, pdf, kVelmTextBookPages, kVelmTextSeed, shape);
    if (written == 1)
        GTEST_SKIP() << "DejaVu Sans or WenQuanYi Zen Hei is not installed";
    ASSERT_EQ(written, 0);
    // Every word poppler finds, with its box, a page element before each
    // page's words.
    std::FILE* pipe = popen(("pdftotext -bbox '" + pdf + "' - 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
        text.append(chunk, got);
    if (pclose(pipe) != 0 || text.empty())
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string word = ">" + std::string(shape.planted.begin(), shape.planted.end()) + "</word>";
    std::vector<int> hits;
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.compare(at, 6, "<page ") == 0)
            hits.push_back(0);
        else if (!hits.empty() && text.compare(at, 6, "<word ") == 0) {
            const size_t end = text.find("</word>", at);
            const size_t open = end == std::string::npos ? end : text.rfind('>', end);
            if (open != std::string::npos && text.compare(open, word.size(), word) == 0)
                ++hits.back();
        }
    }
    std::vector<int> missed;
    for (size_t page = 0; page < hits.size(); ++page) {
        if (hits[page] != 1)
            missed.push_back(static_cast<int>(page) + 1);
    }
    EXPECT_EQ(hits.size(), static_cast<size_t>(kVelmTextBookPages));
    EXPECT_TRUE(missed.empty()) << missed.size() << " pages without the word once, the first "
                                << (missed.empty() ? 0 : missed.front());
}

} // namespace ORVIA_UNITY_ID
