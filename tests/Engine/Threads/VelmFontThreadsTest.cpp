// Two VELM documents drawing glyphs on two threads, each through its own font
// cache, while one of them changes the process-wide default fonts that both
// read. Under ThreadSanitizer (`make tsan`) any unguarded shared state shows.
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

// Draws the same three characters over many rounds from two documents set up alike, and compares a
// sample of the coverage with a run made before the threads start. Each document has its own
// registry, cache and lock; the default font names are what they share. Glyphs are asked for
// through the key of a family that is not registered, which brings those defaults into play.
struct Document {
    CFontRegistry registry;
    CXEKFontCache cache;
    int fallbackKey = 0;
};

// The coverage of every glyph drawn, in order.
std::vector<uint8_t> Draw(Document& doc, int rounds, bool changeDefaults, std::vector<std::wstring>* names)
{
    std::vector<uint8_t> ink;
    const wchar_t* defaults[] = {L"Arial", L"Latin Two"};
    for (int i = 0; i < rounds; ++i) {
        // Each thread takes its own cache's lock, so this does not keep the two threads apart
        // where they touch the shared defaults.
        CRWLockGuard hold(doc.cache.GetLock(), CRWLockGuard::kWrite);
        if (changeDefaults) {
            // Even rounds set Arial and odd ones Latin Two, so the default changes in each round
            // after the first.
            EXPECT_EQ(XEKSetDefaultFont(&doc.cache, defaults[i % 2], 0), 1);
        }
        if (names != nullptr)
            names->push_back(XEKGetDefaultFontName(&doc.cache, 0).GetString());
        XEKFontRequest request;
        request.key = doc.fallbackKey;
        request.size = 24 + i % 5;
        for (int c : {int('A'), int('B'), 0x4E2D}) {
            XEKGlyphBitmap bitmap;
            if (doc.cache.CharBitmap(request, c, CFloatMatrix(), true, false, 0, &bitmap, nullptr, nullptr) == 0) {
                // Samples only the middle column, one byte a row: a bitmap 10 wide gives column 5.
                // A glyph that fails to draw adds nothing, which would shorten the result and fail
                // the comparison.
                for (int y = 0; y < bitmap.rows; ++y)
                    ink.push_back(bitmap.buffer[y * bitmap.pitch + bitmap.width / 2]);
            }
            CXEKFontCache::FreeGlyphBitmap(&bitmap);
        }
    }
    return ink;
}

TEST(VelmFontThreads, TwoDocumentsDrawWhileDefaultsChange)
{
    XEKResetDefaultFonts();
    ScratchFolder folder;
    // Both ANSI candidates are one font, so every round draws alike.
    folder.WriteFile("latin.ttf", testfonts::LatinFont("Latin Test"));
    folder.WriteFile("cjk.ttf", testfonts::CjkFont(false));
    Document docs[2];
    for (Document& doc : docs) {
        doc.registry.RegisterFontFile(L"Arial", folder.WideJoin("latin.ttf").c_str());
        doc.registry.RegisterFontFile(L"Latin Two", folder.WideJoin("latin.ttf").c_str());
        doc.registry.RegisterFontFile(L"SimSun", folder.WideJoin("cjk.ttf").c_str());
        doc.cache.SetRegistry(&doc.registry);
        ASSERT_EQ(doc.cache.Open(), 0);
        int style = 0;
        ASSERT_EQ(doc.cache.FindFaceByName(L"Not Installed", &style, &doc.fallbackKey), 0);
    }
    constexpr int kRounds = 60;
    // One baseline serves both documents, because they register the same files under the same
    // names.
    const std::vector<uint8_t> alone = Draw(docs[1], kRounds, false, nullptr);
    ASSERT_FALSE(alone.empty());

    std::vector<uint8_t> drawn[2];
    std::vector<std::wstring> names;
    std::latch start(2);
    std::thread changer([&] {
        start.arrive_and_wait();
        drawn[0] = Draw(docs[0], kRounds, true, nullptr);
    });
    std::thread reader([&] {
        start.arrive_and_wait();
        drawn[1] = Draw(docs[1], kRounds, false, &names);
    });
    changer.join();
    reader.join();
    EXPECT_EQ(drawn[1], alone);
    EXPECT_EQ(drawn[0], alone);
    // The reader may get in before the first change or between any two, so either name is right at
    // any position.
    for (const std::wstring& name : names)
        EXPECT_TRUE(name == L"Arial" || name == L"Latin Two") << name.size();
    for (Document& doc : docs)
        EXPECT_EQ(doc.cache.Close(), 0);
    // The defaults belong to the process and would otherwise carry over into later tests.
    XEKResetDefaultFonts();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
