// The reflow paginator's pass against its readers: a listener that asks for
// the counts from every callback (OnReset among them, on the resetting
// thread), a reader thread that queries all the while, and passes restarted
// by new geometry at random moments. Under ThreadSanitizer (`make tsan`)
// any unguarded access to the chapter lists or the polled flags shows; a
// listener called under the write lock would deadlock here.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Document/XEKEngine.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"
#include "tools/gen/books/VelmReflowBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// Builds a small generated book, opens it, and has the test thread start, rescale and stop the
// paginator's pass while the listener and a reader thread query it. The answers given during the
// passes are dropped, since only the access matters; the chapter count and finished state are
// checked once Stop has returned. Listener and reader both hold the paginator by address, so the
// reader is joined and the listener detached before the document it came from is closed.
class CountingListener final : public IXEKPaginationListener {
public:
    explicit CountingListener(CXEKReflowPaginator* paginator) : m_paginator(paginator) {}
    void OnReset() override { Query(); }
    void OnChapterStart(int) override { Query(); }
    void OnPage(int, int) override { Query(); }
    void OnChapterDone(int) override { Query(); }
    void OnFinished(int) override
    {
        ++finished;
        Query();
    }
    void OnStopped() override { ++stopped; }
    // Atomic because callbacks may come on another thread than the one that reads the finished
    // count at the end.
    std::atomic<int> finished{0}, stopped{0};

private:
    void Query()
    {
        int chapter = 0, page = 0;
        m_paginator->GetTotalPageCount();
        m_paginator->LocatePage(1, &chapter, &page);
        __EK_FLOWPOSITION start{0, 0}, end{};
        m_paginator->GetPageRange(0, 1, &start, &end);
    }
    CXEKReflowPaginator* m_paginator;
};

TEST(ReflowPaginatorThreads, QueriesWhilePassesRestart)
{
    const std::wstring resources = std::wstring(L"" ORVIA_RESOURCE_DIR) + L"/../";
    // Declared outside the inner block, so the registered font file outlasts the open book and the
    // engine's termination.
    ScratchFile font;
    ASSERT_TRUE(font.Write(testfonts::LatinTestFont().Build()));
    ASSERT_EQ(XEKInitialize(resources.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(XEKRegisterFont(L"Test Latin", font.WidePath().c_str()), 0);
    {
        VelmReflowBookSpec spec;
        // Eight chapters of three paragraphs, each running from word0 to word49; the chapter count
        // checked at the end relies on the eight.
        for (int c = 0; c < 8; ++c) {
            spec.chapters.emplace_back();
            for (int p = 0; p < 3; ++p) {
                std::wstring text;
                for (int w = 0; w < 50; ++w)
                    text += L"word" + std::to_wstring(w) + L" ";
                spec.chapters.back().push_back(text);
            }
        }
        ScratchFolder folder;
        VelmBookSpec book;
        book.documents[0].content = VelmReflowBookContent(spec);
        const std::string path = folder.Join("book.velm");
        ASSERT_EQ(WriteVelmBook(book, path), 0);
        IXEKVELMFile* file = nullptr;
        ASSERT_EQ(XEKCreateFile(&file), 0);
        const std::wstring wide(path.begin(), path.end());
        ASSERT_EQ(file->Open(wide.c_str(), 0), 0);
        IXEKDoc* opened = nullptr;
        ASSERT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
        CXEKStructureDoc* doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject))->GetStructureDocObject();
        ASSERT_NE(doc, nullptr);
        CXEKReflowPaginator* paginator = doc->EnsurePaginator();
        ASSERT_NE(paginator, nullptr);
        CountingListener listener(paginator);
        paginator->SetListener(&listener);
        paginator->SetPageSize(200, 160);

        std::atomic<bool> done{false};
        std::thread reader([&] {
            int chapter = 0, page = 0;
            while (!done) {
                paginator->GetChapterCount();
                paginator->GetChapterPageCount(1);
                __EK_FLOWPOSITION position{5, 3};
                paginator->FindPage(&position, &chapter, &page);
                paginator->IsFinished();
            }
        });
        // The fixed seed repeats the same delays in every run, though not the same interleaving of
        // threads.
        std::mt19937 random(114);
        for (int round = 0; round < 6; ++round) {
            ASSERT_EQ(paginator->Start(), 0);
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            // Comes 0 to 2999 microseconds after Start. Even rounds set 1.25 and odd ones 1.0, so
            // from the second round on each call really changes the scale; round 5 leaves it at
            // 1.0.
            paginator->SetFontScale(round % 2 == 0 ? 1.25 : 1.0);
        }
        // Stop follows at once, with no delay, and the checks below still expect a finished pass
        // with all chapters counted.
        ASSERT_EQ(paginator->Start(), 0);
        EXPECT_EQ(paginator->Stop(), 0);
        done = true;
        reader.join();
        EXPECT_TRUE(paginator->IsFinished());
        EXPECT_EQ(paginator->GetChapterCount(), 8);
        // How many of the earlier passes reach their end depends on timing, so only a lower bound
        // can be checked.
        EXPECT_GE(listener.finished.load(), 1);
        // The listener lives on this stack frame, so the paginator must let go of it before the
        // block ends.
        paginator->SetListener(nullptr);
        file->CloseDocument(opened);
        XEKReleaseFile(file);
    }
    XEKResetDefaultFonts();
    while (XEKIsInitialized())
        XEKTerminate();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
