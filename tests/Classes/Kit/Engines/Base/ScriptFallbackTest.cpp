#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Classes/Kit/Engines/Base/BookPages.h"
#include "Engine/Render/Font/SystemFonts.h"
#include "Platform/Foundation/Text.h"
#include "support/kit/KitEpubBooks.h"
#include "support/kit/KitScope.h"
#include "tools/gen/books/VelmTwinPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// Georgian, which the book's fonts lack and DejaVu has; Devanagari, which
// no font of this system has (a system that has one draws it in that).
const wchar_t kGeorgian[] = L"\u10E5\u10D0\u10E0\u10D7\u10E3\u10DA\u10D8 \u10D4\u10DC\u10D0";
const wchar_t kDevanagari[] = L"\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E";

std::string Utf8(const std::wstring& text) { return pf::ToUTF8(pf::FromWide(text)); }

class ScriptFallbackTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_books.Ready()); }

    std::string EpubBook(const std::wstring& text)
    {
        CEpubBookBuilder book = KitEpubEngineScope::Book({1});
        book.Set("OEBPS/text/ch1.xhtml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html "
                 "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>S</title></head><body><p>" +
                     Utf8(text) + "</p></body></html>\n");
        return pf::ToUTF8(m_books.Write(book, "script" + std::to_string(++m_count) + ".epub"));
    }

    std::string TxtBook(const std::wstring& text)
    {
        const std::string path = m_books.Folder().Join("script" + std::to_string(++m_count) + ".txt");
        std::ofstream(path, std::ios::binary) << Utf8(text) << "\n";
        return path;
    }

    // A fixed page whose text unit is in DejaVu Sans embedded for "abc"
    // alone: the unit's characters are not in the font.
    std::string VelmBook(const std::wstring& text)
    {
        const std::string path = m_books.Folder().Join("script" + std::to_string(++m_count) + ".velm");
        CVelmTwinPages pages("", 100, 60);
        CVelmTwinText fonts(pages);
        EXPECT_EQ(fonts.Embed({L"abc"}), 0);
        pages.BeginPage();
        const int id = pages.NewID();
        pages.Res("Texts") += "<Text ID='" + std::to_string(id) + "' Font='" + std::to_string(fonts.FontId(false)) +
                              "' Size='14'><TextCode x='10' y='20'>" + Utf8(text) + "</TextCode></Text>";
        pages.Place(id, 0);
        pages.EndPage();
        EXPECT_EQ(pages.Finish(path), 0);
        return path;
    }

    // The pixels of the book's first page with ink (thin strokes of a box
    // drawn small are light grey).
    int Ink(const std::string& path)
    {
        CMKPagesLayout layout;
        layout.bookName = path;
        layout.width = 240;
        layout.height = 320;
        layout.dpi = 72;
        CMKPagesOpen open;
        const CMKBookFormat* format = CMKBookFormatOfPath(path);
        if (format == nullptr)
            return -1;
        const std::unique_ptr<CMKBookPages> pages =
            CMKOpenBookPages(*format, pf::FromUTF8(path), std::nullopt, layout, &open);
        if (pages == nullptr)
            return -1;
        int dark = 0;
        pages->walk(1, 1, kMKWalkDraw, [&](CMKWalkedPage& page) {
            const __EK_BITMAPBUFFER_DEV& p = page.pixels;
            for (int y = 0; p.pData != nullptr && y < p.nHeight; ++y)
                for (int x = 0; x < p.nWidth; ++x)
                    dark += p.pData[static_cast<size_t>(y) * p.nStride + static_cast<size_t>(x) * 4 + 1] < 200 ? 1 : 0;
            return false;
        });
        return dark;
    }

    KitScope m_kit;
    KitEpubEngineScope m_books;
    int m_count = 0;
};

} // namespace

// Text in a script the chosen fonts lack is drawn, in an installed face
// that has it or as boxes where none has, in every format's pages.
TEST_F(ScriptFallbackTest, TextWithoutItsFontIsNeverBlank)
{
    const struct {
        const char* name;
        std::function<std::string()> write;
    } cases[] = {
        {"EPUB, Georgian", [&] { return EpubBook(kGeorgian); }},
        {"EPUB, Devanagari", [&] { return EpubBook(kDevanagari); }},
        {"TXT, Georgian", [&] { return TxtBook(kGeorgian); }},
        {"TXT, Devanagari", [&] { return TxtBook(kDevanagari); }},
        {"VELM, Georgian", [&] { return VelmBook(kGeorgian); }},
        {"VELM, Devanagari", [&] { return VelmBook(kDevanagari); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(Ink(c.write()), 40);
    }
}

// The installed face fontconfig finds for a character has it; a character
// no face can have finds none.
TEST_F(ScriptFallbackTest, SystemFaceForACharacterHasIt)
{
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const uint32_t c : {0x41u, 0x10D0u, 0x4E2Du}) {
        const CWideString path = FindSystemFontFileForChar(c);
        ASSERT_FALSE(path.IsEmpty()) << c;
        FT_Face face = nullptr;
        ASSERT_EQ(FT_New_Face(library, Utf8(path.GetString()).c_str(), 0, &face), 0) << c;
        EXPECT_NE(FT_Get_Char_Index(face, c), 0u) << c;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    EXPECT_TRUE(FindSystemFontFileForChar(0xFDD0).IsEmpty());
}

} // namespace ORVIA_UNITY_ID
