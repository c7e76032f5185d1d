/*
 * Loads the bundled fonts into a CFontRegistry and opens what it finds with FreeType, so that
 * names are checked against real font files and not just against the registry's own table.
 * LoadResourceFonts has to run before a name is looked up. The fixture owns the FreeType library,
 * and each test closes its faces before TearDown frees it.
 */
#include "Engine/Render/Font/ResourceFonts.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

#include "Engine/Render/Font/FontRegistry.h"

namespace ORVIA_UNITY_ID {

namespace {

// The engine's resource directory is the folder that holds "Resource/".
const wchar_t* ResourceRoot()
{
    // Static, so the pointer handed out stays valid after the call returns.
    static const std::wstring root = [] {
        // Steps up one folder, because the registry adds "Resource/" to the root itself. The
        // literals are joined at compile time, so the macro has to be a string literal.
        const std::string dir = ORVIA_RESOURCE_DIR "/../";
        return std::wstring(dir.begin(), dir.end());
    }();
    return root.c_str();
}

class ResourceFontsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&m_lib), 0); }
    void TearDown() override { FT_Done_FreeType(m_lib); }

    // Opens the font the registry gives for a name; null when there is none.
    FT_Face Open(CFontRegistry& reg, const wchar_t* name)
    {
        // Null stands both for a name the registry cannot find and for a file FreeType cannot
        // open. A face that is returned belongs to the caller, who must close it.
        CWideString path;
        if (!reg.FindFontFile(name, path, nullptr)) {
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(m_lib, path.GetMultiByte(0), 0, &face) != 0) {
            return nullptr;
        }
        return face;
    }

    FT_Library m_lib = nullptr;
};

TEST_F(ResourceFontsTest, EveryRowOpensFromTheBuiltFolder)
{
    CFontRegistry reg;
    reg.LoadResourceFonts(ResourceRoot(), 1);
    for (size_t i = 0; i < kResourceFontRowCount; ++i) {
        const ResourceFontRow& row = kResourceFontRows[i];
        FT_Face face = Open(reg, row.name);
        ASSERT_NE(face, nullptr) << CWideString(row.name).GetMultiByte(1) << " from " << row.source;
        // Glyph 0 is the one for missing characters, so a font with a single glyph could draw no
        // text.
        EXPECT_GT(face->num_glyphs, 1);
        FT_Done_Face(face);
    }
}

// Each default name must cover the script it stands for.
TEST_F(ResourceFontsTest, DefaultNamesCoverTheirScripts)
{
    CFontRegistry reg;
    reg.LoadResourceFonts(ResourceRoot(), 1);
    struct Case {
        int charset;
        wchar_t sample;
    };
    // Each sample is a character its script needs: the euro sign, a hiragana, a hangul syllable
    // and two Chinese characters. U+9AD4 is a traditional form, which a font limited to simplified
    // characters lacks.
    const Case cases[] = {
        {kCharsetAnsi, L'\u20ac'},   {kCharsetShiftJis, L'\u3042'}, {kCharsetHangul, L'\uac00'},
        {kCharsetGb2312, L'\u4e2d'}, {kCharsetBig5, L'\u9ad4'},
    };
    for (const Case& c : cases) {
        const wchar_t* name = reg.GetDefaultFontName(c.charset);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(reg.SetDefaultFont(name, c.charset), 1) << c.charset;
        FT_Face face = Open(reg, name);
        ASSERT_NE(face, nullptr) << c.charset;
        // FreeType answers 0 when the face has no glyph for the character.
        EXPECT_NE(FT_Get_Char_Index(face, static_cast<FT_ULong>(c.sample)), 0u) << c.charset;
        FT_Done_Face(face);
    }
    EXPECT_STREQ(reg.GetDefaultFontFile(kCharsetGb2312),
                 (std::wstring(ResourceRoot()) + L"Resource/Font/SimSun.ttf").c_str());
}

TEST_F(ResourceFontsTest, StandardNamesKeepTheirMetricsFamily)
{
    CFontRegistry reg;
    reg.LoadResourceFonts(ResourceRoot(), 1);
    struct Case {
        const wchar_t* name;
        const char* family;
        bool bold;
        bool italic;
    };
    // The names come with hyphens and with spaces, and both spellings must lead to the right face.
    // An oblique face counts as italic here, since FreeType has one style flag for both.
    const Case cases[] = {
        {L"Courier", "Nimbus Mono PS", false, false},
        {L"Helvetica-BoldOblique", "Nimbus Sans", true, true},
        {L"Times Bold Italic", "Nimbus Roman", true, true},
        {L"Times-Roman", "Nimbus Roman", false, false},
        // The name the Times aliases of PDF fonts give: a Times-metric face.
        {L"Times New Roman", "Liberation Serif", false, false},
        {L"Times New Roman Bold", "Liberation Serif", true, false},
        {L"Times New Roman Italic", "Liberation Serif", false, true},
        {L"Times New Roman Bold Italic", "Liberation Serif", true, true},
    };
    for (const Case& c : cases) {
        FT_Face face = Open(reg, c.name);
        ASSERT_NE(face, nullptr);
        EXPECT_STREQ(face->family_name, c.family);
        EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0, c.bold);
        EXPECT_EQ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0, c.italic);
        FT_Done_Face(face);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
