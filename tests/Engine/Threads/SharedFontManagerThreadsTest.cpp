// A document font cache of each kind on its own thread, both in the
// process's one FreeType cache manager, with more faces between them than the
// manager keeps open: each evicts the other's faces and sizes while it
// draws, so a face or size kept past the FreeType lock would draw from a
// closed face. Each thread must draw exactly what it draws alone; under
// ThreadSanitizer (`make tsan`) any FreeType call outside the lock shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/TestFonts.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kFacesEach = CFontCache::kMaxFaces;
constexpr int kRounds = 12;

// Programs under font ids 1..kFacesEach, each drawn at a size of its own
// per round, bitmaps and outlines.
struct ProgramDocument {
    std::vector<std::vector<uint8_t>> programs;
    CFontCache cache;

    ProgramDocument()
    {
        cache.InitFreeType();
        for (int i = 0; i < kFacesEach; ++i) {
            programs.push_back(testfonts::LatinFont("Shared Program " + std::to_string(i)));
            const std::wstring name = L"Program" + std::to_wstring(i);
            EXPECT_EQ(
                cache.AddMemoryFont(name.c_str(), programs.back().data(), programs.back().size(), 2, "", i + 1, 0), 1);
        }
    }
    ~ProgramDocument() { cache.ReleaseFaces(); }

    std::vector<int64_t> Draw()
    {
        std::vector<int64_t> seen;
        for (int round = 0; round < kRounds; ++round) {
            for (int i = 0; i < kFacesEach; ++i) {
                const std::wstring name = L"Program" + std::to_wstring(i);
                GlyphFontRequest font;
                font.fontName = name.c_str();
                font.fontId = i + 1;
                font.embedded = 1;
                font.sizeX = font.sizeY = 14 + (round * 3 + i) % 23;
                GlyphRequest glyph;
                glyph.code = glyph.unicode = 'A' + (round + i) % 2;
                glyph.fallbackGlyph = 1 + (round + i) % 2;
                GlyphBitmapView view;
                double left = 0, top = 0;
                cache.GetGlyphBitmapLocked(font, glyph, 1, &view, &left, &top, 1);
                seen.push_back(view.width * 1000 + view.rows);
                if (view.pixels != nullptr)
                    seen.push_back(view.pixels[(view.rows / 2) * view.pitch + view.width / 2]);
                CFontCache::FreeGlyphHandles(&view);
                GlyphSegmentList segments;
                seen.push_back(cache.GetGlyphSegments(font, glyph, &segments));
                int count = 0;
                for (const GlyphSegment* s = segments.head; s != nullptr; s = s->next)
                    ++count;
                seen.push_back(count);
                FreeGlyphSegments(&segments);
            }
        }
        return seen;
    }
};

// Font files under their own family names, each opened by name, drawn
// plain and bold at a size of its own per round, and measured.
struct VelmDocument {
    CFontRegistry registry;
    CXEKFontCache cache;
    std::vector<int> keys;

    explicit VelmDocument(ScratchFolder& folder)
    {
        EXPECT_EQ(cache.Open(), 0);
        cache.SetRegistry(&registry);
        for (int i = 0; i < kFacesEach; ++i) {
            const std::string family = "Shared File " + std::to_string(i);
            const std::string file = "shared" + std::to_string(i) + ".ttf";
            folder.WriteFile(file, testfonts::LatinFont(family));
            const std::wstring wideFamily(family.begin(), family.end());
            registry.RegisterFontFile(wideFamily.c_str(), folder.WideJoin(file).c_str());
            int style = 0;
            int key = 0;
            EXPECT_EQ(cache.FindFaceByName(wideFamily.c_str(), &style, &key), 0);
            EXPECT_FALSE(cache.IsFallbackKey(key)) << i;
            keys.push_back(key);
        }
    }
    ~VelmDocument() { cache.Close(); }

    std::vector<int64_t> Draw()
    {
        std::vector<int64_t> seen;
        for (int round = 0; round < kRounds; ++round) {
            CRWLockGuard hold(cache.GetLock(), CRWLockGuard::kWrite);
            for (int i = 0; i < kFacesEach; ++i) {
                XEKFontRequest request;
                request.key = keys[size_t(i)];
                request.size = 15 + (round * 5 + i) % 19;
                if ((round + i) % 3 == 0) {
                    request.style = kXEKStyleBold;
                    request.weight = 700;
                }
                const int character = 'A' + (round + i) % 2;
                XEKGlyphBitmap bitmap;
                seen.push_back(
                    cache.CharBitmap(request, character, CFloatMatrix(), true, false, 0, &bitmap, nullptr, nullptr));
                seen.push_back(bitmap.width * 1000 + bitmap.rows);
                if (bitmap.buffer != nullptr)
                    seen.push_back(bitmap.buffer[(bitmap.rows / 2) * bitmap.pitch + bitmap.width / 2]);
                CXEKFontCache::FreeGlyphBitmap(&bitmap);
                double advance = 0, ascent = 0;
                seen.push_back(cache.CharAdvance(request, character, &advance));
                seen.push_back(cache.CharAscent(request, character, &ascent));
                seen.push_back(int64_t(advance * 64) * 100000 + int64_t(ascent * 64));
            }
        }
        return seen;
    }
};

TEST(SharedFontManagerThreads, DocumentsOfBothKindsEvictEachOthersFaces)
{
    ScratchFolder folder;
    ProgramDocument programs;
    VelmDocument velm(folder);
    // Alone first; each draw starts from a manager the other has filled.
    const std::vector<int64_t> programsAlone = programs.Draw();
    const std::vector<int64_t> velmAlone = velm.Draw();
    ASSERT_FALSE(programsAlone.empty());
    ASSERT_FALSE(velmAlone.empty());

    std::vector<int64_t> programsDrawn, velmDrawn;
    std::latch start(2);
    std::thread first([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 3; ++i)
            programsDrawn = programs.Draw();
    });
    std::thread second([&] {
        start.arrive_and_wait();
        for (int i = 0; i < 3; ++i)
            velmDrawn = velm.Draw();
    });
    first.join();
    second.join();
    EXPECT_EQ(programsDrawn, programsAlone);
    EXPECT_EQ(velmDrawn, velmAlone);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
