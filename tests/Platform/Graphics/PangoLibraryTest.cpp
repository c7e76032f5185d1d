#include "Platform/Graphics/PangoLibrary.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"

#include "support/fonts/ResourceFontConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

const bool kResourceFonts = (UseResourceFontConfig(), true);

// Whether a step loads Pango only shows in a process where nothing laid text
// out before: each case runs in a child started afresh (the death tests'
// thread-safe style runs the test binary again for it).
class PangoLibraryFresh : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PangoLibraryFresh, NamingFontsLoadsNoPango)
{
    ASSERT_TRUE(kResourceFonts);
    EXPECT_EXIT(
        {
            const CFont system = CFont::SystemFont(17);
            const CFont bold = CFont::Named("Helvetica-Bold", 12);
            const CFont unknown = CFont::Named("NoSuchFace", 9);
            // Metrics come from the face, not from Pango.
            const bool measured = system.LineHeight() > 0 && !bold.FamilyName().empty() && !unknown.IsKnownName();
            std::exit(measured && !IsPangoLoaded() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PangoLibraryFresh, LayingTextOutLoadsPangoAndDescribesTheFont)
{
    ASSERT_TRUE(kResourceFonts);
    EXPECT_EXIT(
        {
            CTextStyle style;
            style.font = CFont::Named("Helvetica", 20);
            const CTextMetrics metrics = MeasureText(u"tiny extraordinary", style, MakeSize(400, 0));
            const PangoFontDescription* description = style.font.Description();
            const CPangoLibrary& pango = PangoLibrary();
            const bool described = description != nullptr && description == style.font.Description() &&
                                   pango.pango_font_description_new != nullptr;
            std::exit(IsPangoLoaded() && metrics.lineCount == 1 && metrics.size.width > 0 && described ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Fonts are made and described from several threads at once (covers drawn
// on the rescan's thread while the main thread lays out labels): one
// description per font, the same for every caller.
TEST(PangoLibrary, OneDescriptionPerFontAcrossThreads)
{
    ASSERT_TRUE(kResourceFonts);
    const CFont font = CFont::Named("Georgia", 30);
    std::vector<const PangoFontDescription*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = font.Description(); });
    for (std::thread& t : threads)
        t.join();
    ASSERT_NE(seen[0], nullptr);
    for (const PangoFontDescription* each : seen)
        EXPECT_EQ(each, seen[0]);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
