#include "Engine/EPUB/Book/BookHostImpl.h"

#include <gtest/gtest.h>

#include "BookFixture.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"

namespace ORVIA_UNITY_ID {

using EPKBookHostTest = EpkBookTest;

TEST_F(EPKBookHostTest, PagesRecordsAndPlacedPictures)
{
    int status = 0;
    CEPKBook* book = OpenBook(CEpubBookBuilder::SmallBook(), &status);
    ASSERT_EQ(status, 0);
    CEPKBookHostImpl* host = book->Host();
    CEPKChapter* chapter = book->Chapter(2);
    ASSERT_TRUE(host->EnsurePages(2, 2));
    EXPECT_EQ(chapter->RecordCount(), 2);
    ASSERT_TRUE(host->EnsurePages(5, 2));
    EXPECT_EQ(chapter->RecordCount(), 5);
    EXPECT_TRUE(chapter->Record(5)->released);
    EXPECT_EQ(chapter->Record(5)->page, nullptr);
    EXPECT_FALSE(host->EnsurePages(0, 2));
    EXPECT_FALSE(host->EnsurePages(1, 0));
    EXPECT_FALSE(host->EnsurePages(1, 4));
    EXPECT_EQ(host->GetDisplayStore(4), nullptr);
    EXPECT_EQ(host->GetDisplayStore(2), &chapter->DisplayStore());

    EXPECT_FALSE(host->AddPageObject(1, 2, nullptr));
    EXPECT_TRUE(host->AddPageObject(1, 2, std::make_unique<EPKTextObject>()));
    EXPECT_EQ(chapter->Record(1)->items.size(), 1u);

    // A picture placed in a box half a pixel high adds nothing, and says so
    // without failing; a box of its own size is placed.
    EPKSvgPicture picture;
    picture.viewport = std::make_unique<EPKSvgViewport>();
    picture.viewport->viewBox = {0, 0, 10, 10};
    EXPECT_TRUE(host->PlaceImage(3, 2, &picture, EPKPlaceRect{0, 0, 20, 0.5}));
    EXPECT_TRUE(chapter->Record(3)->items.empty());
    EXPECT_TRUE(host->PlaceImage(3, 2, &picture, EPKPlaceRect{10, 20, 30, 40}));
    ASSERT_EQ(chapter->Record(3)->items.size(), 1u);
    const EPKPlacedImage& placed = *chapter->Record(3)->items[0].picture;
    const double px = 25.4 / 96 / book->GetDocumentUnit();
    EXPECT_NEAR(placed.matrix[0], 2 * px, 1e-4);
    EXPECT_NEAR(placed.matrix[4], 10 * px, 1e-3);
    EXPECT_NEAR(placed.matrix[5], 20 * px, 1e-3);
    EXPECT_FALSE(host->PlaceImage(3, 9, &picture, EPKPlaceRect{10, 20, 30, 40}));

    // An image that was never registered and has no path has no size.
    EPKImageRef unknown;
    unknown.resourceId = 999;
    int width = -1;
    int height = -1;
    EXPECT_FALSE(host->GetImageSize(unknown, width, height));
}

// Generic family names go through the generic-family map of the layout
// fonts; a fallback font for a character set wins over everything.
TEST_F(EPKBookHostTest, FontsByGenericFamilyAndFallback)
{
    __EKLAYOUTPARAM param = SmallPages();
    static __EKFONTFORCHARSET fonts[] = {{const_cast<wchar_t*>(L"DejaVu Sans"), 0, 0},
                                         {const_cast<wchar_t*>(L"Han Serif"), 134, 1}};
    param.fonts = fonts;
    param.fontCount = 2;
    // The chapter source picks installed fonts only.
    ASSERT_EQ(XEKRegisterFont(L"Han Serif", L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), 0);
    int status = 0;
    CEPKBook* book = OpenBook(CEpubBookBuilder::SmallBook(), &status, nullptr, param);
    ASSERT_EQ(status, 0);
    CEPKBookHostImpl* host = book->Host();
    auto nameOf = [&](int id) {
        CXEKFont* font = host->FontObject(id);
        return font != nullptr ? std::wstring(font->fontName.GetString()) : std::wstring(L"(none)");
    };

    CEPKStyle serif;
    serif.MakeFont()->Families = {CWideString(L"serif")};
    serif.Font->Weight = 700;
    EPKFontFields fields;
    const int han = host->GetFont(fields, &serif, 134, false);
    ASSERT_NE(han, 0);
    EXPECT_EQ(nameOf(han), L"Han Serif");
    EXPECT_EQ(fields.refKind, 2);
    EXPECT_NE(fields.handle, 0);
    EXPECT_EQ(host->FontObject(han)->weight, 700);
    // Asked again: the same font, from the lookup cache.
    EXPECT_EQ(host->GetFont(fields, &serif, 134, false), han);

    const __EKFONTFORCHARSET fallback[] = {{const_cast<wchar_t*>(L"Fallback Face"), 0, 0}};
    ASSERT_EQ(book->SetFallbackFonts(fallback, 1), 0);
    CEPKStyle mono;
    mono.MakeFont()->Families = {CWideString(L"monospace"), CWideString(L"Courier")};
    for (const CEPKStyle* style : {static_cast<const CEPKStyle*>(&mono), static_cast<const CEPKStyle*>(nullptr)}) {
        const int id = host->GetFont(fields, style, 0, false);
        EXPECT_EQ(nameOf(id), L"Fallback Face");
    }
    // Another character set is not touched by the fallback.
    EXPECT_NE(nameOf(host->GetFont(fields, &serif, 134, false)), L"Fallback Face");
}

}  // namespace ORVIA_UNITY_ID
