#include "Engine/PDF/Graphics/TextList.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

// Glyph nodes are kept for reuse by the thread that frees them: nodes made
// on one thread and freed on another, more of them than a thread keeps, come
// back as fresh glyphs, and a thread that ends hands its kept nodes back.
TEST(TextGlyph, NodesFreedOnAnotherThreadComeBackFresh)
{
    constexpr int kGlyphs = 20000;
    std::vector<DPKTextGlyph*> made;
    for (int i = 0; i < kGlyphs; ++i) {
        auto* glyph = new (std::nothrow) DPKTextGlyph;
        ASSERT_NE(glyph, nullptr);
        glyph->code = 7;
        glyph->glyphName = L"seven";
        glyph->originX = i;
        made.push_back(glyph);
    }
    bool fresh = true;
    std::thread other([&] {
        for (DPKTextGlyph* glyph : made)
            delete glyph;
        std::vector<std::unique_ptr<DPKTextGlyph>> again;
        for (int i = 0; i < kGlyphs; ++i) {
            again.push_back(std::make_unique<DPKTextGlyph>());
            const DPKTextGlyph& glyph = *again.back();
            fresh = fresh && glyph.code == 0 && glyph.originX == 0 && glyph.next == nullptr &&
                    glyph.glyphName.GetLength() == 0;
        }
    });
    other.join();
    EXPECT_TRUE(fresh);
    // A run owns its chain and frees it whole.
    DPKTextRun run;
    for (int i = 0; i < 3; ++i)
        run.AddGlyph(new DPKTextGlyph);
    int count = 0;
    for (const DPKTextGlyph* glyph = run.glyphs; glyph != nullptr; glyph = glyph->next)
        ++count;
    EXPECT_EQ(count, 3);
}

}  // namespace ORVIA_UNITY_ID
