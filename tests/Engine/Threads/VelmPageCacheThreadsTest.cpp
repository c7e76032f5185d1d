// Threads rendering pages of one VELM document at a page cache of two pages:
// the same page on every thread, then different pages, each thread taking
// its pages as the reading kit does (GetPage, RenderPage, ReleasePage).
// Rendering holds the document's lock only for reading, so the cache's own
// lock is what keeps its table and list whole; under ThreadSanitizer
// (`make tsan`) any unguarded change shows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/common/ScratchFolder.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

class VelmPageCacheThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        VelmBookSpec spec;
        spec.documents[0].pages = 6;
        const std::string book = m_scratch.Join("book.velm");
        ASSERT_EQ(WriteVelmBook(spec, book), 0);
        const std::string work = m_scratch.Join("work");
        std::filesystem::create_directories(work);
        m_file = std::make_unique<CXEKVELMFile>(CWideString(L"/tmp/"),
                                                CWideString(std::wstring(work.begin(), work.end()).c_str()),
                                                CWideString());
        ASSERT_EQ(m_file->Open(std::wstring(book.begin(), book.end()).c_str(), 0), 0);
        ASSERT_EQ(m_file->OpenDocument(&m_doc, 0, nullptr), 0);
        m_doc->SetPageCacheSize(2);
    }

    void TearDown() override
    {
        if (m_file != nullptr)
            m_file->Close();
    }

    // rounds renders of the pages page(thread, round) on each of threads.
    int Run(int threads, int rounds, uint32_t (*page)(int thread, int round))
    {
        std::atomic<int> failures{0};
        std::latch start(threads);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                std::vector<unsigned char> pixels(32 * 32 * 4);
                __EK_BITMAPBUFFER_DEV target{32, 32, kBitmapFormatAlpha, 32 * 4, 96, pixels.data()};
                start.arrive_and_wait();
                for (int r = 0; r < rounds; ++r) {
                    const uint32_t index = page(t, r);
                    auto* held = static_cast<CXEKPage*>(m_doc->GetPage(index));
                    __EK_RENDEROPTION option;
                    option.nPageIndex = static_cast<int32_t>(index);
                    option.pDevTarget = &target;
                    option.rcView = {0, 0, 210, 297};
                    option.dScaleX = 0.1;
                    option.dScaleY = 0.1;
                    if (held == nullptr || m_doc->RenderPage(&option, nullptr) != 0)
                        ++failures;
                    {
                        // An engine walk over two neighbours at once.
                        auto* doc = static_cast<CXEKDoc*>(m_doc->QueryInterface(kXEKInterfaceObject));
                        CXEKPageHolder holder(doc);
                        if (holder.GetPageByIndex(index % 6 + 1, nullptr) == nullptr)
                            ++failures;
                    }
                    m_doc->ReleasePage(held);
                }
            });
        }
        for (std::thread& worker : workers)
            worker.join();
        return failures.load();
    }

    ScratchFolder m_scratch;
    std::unique_ptr<CXEKVELMFile> m_file;
    IXEKDoc* m_doc = nullptr;
};

TEST_F(VelmPageCacheThreads, OnePageOnEveryThread)
{
    EXPECT_EQ(Run(4, 40, [](int, int) { return 3u; }), 0);
}

TEST_F(VelmPageCacheThreads, DifferentPagesOnEveryThread)
{
    EXPECT_EQ(Run(4, 40, [](int thread, int round) { return static_cast<uint32_t>((thread + round) % 6 + 1); }), 0);
    // Released, the pages fall back under the bound.
    auto* doc = static_cast<CXEKDoc*>(m_doc->QueryInterface(kXEKInterfaceObject));
    doc->ReleasePageByIndex(1);
    EXPECT_LE(doc->GetRecentPages().size(), 2u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
