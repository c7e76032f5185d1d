// Two VELM books reflowed on two threads at once, as the reader lays out
// pages while pagination runs a second engine: each pass makes its own
// layout context and font engine over its book's font cache. Under
// ThreadSanitizer (`make tsan`) state shared between the passes shows.
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Layout/Stream/IStreamBlockProcessor.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/Structure/HtmlItem.h"
#include "Engine/VELM/Structure/LayoutContext.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// Fills two books with the same mixed Latin and Chinese text, paginates one alone, then both at
// once, and expects the same characters on each page. Paginate carries a character offset from
// page to page and makes its context, engine and processor afresh per call, so only the book
// itself lasts between rounds.
struct Book {
    // Declared before the context so that it is destroyed after it; the context's font cache is
    // pointed at this registry.
    CFontRegistry registry;
    CXEKDocContext context{L"/tmp/"};
    std::vector<CXEKHtmlItem*> items;
    ~Book()
    {
        // The book owns its items, and they are deleted here while the context and registry still
        // exist.
        for (CXEKHtmlItem* item : items)
            delete item;
    }
};

// The characters of each page of the book in 200 by 120 pages.
std::vector<int> Paginate(Book& book)
{
    CXEKFontCache* cache = book.context.GetFontCache();
    CRWLockGuard hold(cache->GetLock(), CRWLockGuard::kWrite);
    CXEKLayoutContext context(&book.context);
    context.SetDpi(72);
    context.SetScale(1);
    context.SetLayoutSize(200, 120);
    CXEKLayoutFontEngine engine(cache);
    // The engine is given the address of the context's table, so the context is declared first and
    // goes last.
    engine.SetFontTable(&context.GetFontTable());
    const __MP_BOX rect{0, 0, 200, 120};
    IStreamBlockProcessor* processor =
        CreateStreamBlockProcessor(&rect, 0, 0, &context, &CXEKLayoutContext::NextItem, &engine);
    std::vector<int> pages;
    int offset = 0;
    // The cap ends the loop even if the layout never reports its end.
    for (int guard = 0; processor != nullptr && guard < 1000; ++guard) {
        context.Reset(nullptr, &book.items, offset);
        const bool fresh = true;
        const int result = processor->LayoutStreamEx(&fresh, false);
        const int chars = processor->GetLayoutEnumerator()->GetCharCount();
        // Results 1 and 2 both yield a page, and 1 is also the last. A page without characters
        // must stop the loop, since the offset would not move and the same page would be laid out
        // again.
        if ((result != 1 && result != 2) || chars <= 0)
            break;
        pages.push_back(chars);
        // The next Reset starts here: pages of 90 and 80 characters give offsets 0, 90 and 170.
        offset += chars;
        if (result == 1)
            break;
    }
    // The processor was given the addresses of the context and engine, so it is destroyed before
    // they leave scope.
    DestroyStreamBlockProcessor(processor);
    return pages;
}

} // namespace

TEST(VelmLayoutThreads, TwoBooksReflowAtOnce)
{
    XEKResetDefaultFonts();
    ScratchFolder folder;
    folder.WriteFile("latin.ttf", testfonts::LatinTestFont().Build());
    folder.WriteFile("cjk.ttf", testfonts::CjkTestFont().Build());
    Book books[2];
    for (Book& book : books) {
        book.registry.RegisterFontFile(L"Arial", folder.WideJoin("latin.ttf").c_str());
        book.registry.RegisterFontFile(L"SimSun", folder.WideJoin("cjk.ttf").c_str());
        book.context.SetFontHost(XEKFontCacheHost());
        ASSERT_EQ(book.context.CreateFontManager(), 0);
        book.context.GetFontCache()->SetRegistry(&book.registry);
        for (int i = 0; i < 40; ++i) {
            // Even items hold 26 Latin characters and odd ones 13 Chinese, so both registered
            // fonts are needed.
            book.items.push_back(new CXEKHtmlText(i % 2 ? L"中文字国人大小天地日月山水" : L"The quick brown fox jumps.", 0, 0));
            book.items.push_back(new CXEKHtmlBreak(uint8_t(i % 3 == 0)));
        }
    }
    const std::vector<int> alone = Paginate(books[1]);
    // With a single page the offset would never be carried on to a second layout.
    ASSERT_GT(alone.size(), 1u);

    std::vector<int> laid[2];
    std::latch start(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        // The index is captured by value because the loop changes it; each thread then writes only
        // its own element of laid.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int round = 0; round < 20; ++round)
                laid[t] = Paginate(books[t]);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(laid[0], alone);
    EXPECT_EQ(laid[1], alone);
    XEKResetDefaultFonts();
}

}  // namespace ORVIA_UNITY_ID
