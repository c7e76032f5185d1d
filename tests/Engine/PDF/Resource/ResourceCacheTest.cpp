#include "Engine/PDF/Resource/ResourceCache.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

TEST(ResourceCacheTest, SpacesOutliveClearWhileACallerHoldsThem)
{
    CPdfDocumentDouble doc;
    doc.Put(5, 0, doc.NameValue("DeviceCMYK"));
    CDPKResourceCache cache(&doc);
    CDPKColorSpace* byRef = cache.GetColorSpaceByRef(PdfRef(5, 0));
    CDPKColorSpace* byName = cache.GetNamedColorSpace("DeviceGray");
    ASSERT_NE(byRef, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(cache.GetColorSpaceByRef(PdfRef(5, 0)), byRef);
    EXPECT_EQ(doc.loads, 1);
    EXPECT_EQ(byRef->Release(), 2);
    cache.Clear();
    EXPECT_EQ(cache.GetColorSpaceCount(), 0);
    EXPECT_EQ(byRef->GetFamily(), kDPKFamilyDeviceCMYK);
    EXPECT_EQ(byName->GetFamily(), kDPKFamilyDeviceGray);
    EXPECT_EQ(byRef->Release(), 0);
    EXPECT_EQ(byName->Release(), 0);
    // After Clear the next request makes a new one.
    CDPKColorSpace* again = cache.GetColorSpaceByRef(PdfRef(5, 0));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(doc.loads, 2);
    again->Release();
}

TEST(ResourceCacheTest, OnlyReferencesAndKnownNamesMakeSpaces)
{
    CPdfDocumentDouble doc;
    CDPKResourceCache cache(&doc);
    EXPECT_EQ(cache.GetColorSpaceByRef(PdfInteger(5)), nullptr);
    EXPECT_EQ(cache.GetColorSpaceByRef(doc.NameValue("DeviceRGB")), nullptr);
    EXPECT_EQ(cache.GetNamedColorSpace(nullptr), nullptr);
    EXPECT_EQ(cache.GetNamedColorSpace("Indexed"), nullptr);
    // Without a document the built-in names still answer.
    CDPKResourceCache detached(nullptr);
    CDPKColorSpace* rgb = detached.GetNamedColorSpace("RGB");
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->GetFamily(), kDPKFamilyDeviceRGB);
    rgb->Release();
    EXPECT_EQ(detached.GetNamedColorSpace("NotAName"), nullptr);
    EXPECT_EQ(cache.GetColorSpaceCount() + detached.GetColorSpaceCount(), 1);
}

TEST(ResourceCacheTest, FontListHandsOutOnlyNewFontsAndClearFontsReleases)
{
    CPdfDocumentDouble doc;
    doc.Put(7, 0, doc.Dict({{"Subtype", doc.NameValue("Type1")}, {"BaseFont", doc.NameValue("Helvetica")}}));
    doc.Put(8, 0,
            doc.Dict({{"Subtype", doc.NameValue("TrueType")},
                      {"BaseFont", doc.NameValue("ABCDEF+Body")},
                      {"Encoding", doc.NameValue("WinAnsiEncoding")},
                      {"FontDescriptor", doc.Dict({{"FontName", doc.NameValue("ABCDEF+Body")},
                                                   {"FontFile2", PdfRef(9, 0)}})}}));
    doc.Put(9, 0, PdfInteger(0)); // no program: the font is not embedded after all
    doc.Put(10, 0, PdfInteger(3));
    CDPKResourceCache cache(&doc);
    CDPKFont* helvetica = cache.LoadFont(PdfRef(7, 0), "F1", 1);
    CDPKFont* body = cache.LoadFont(PdfRef(8, 0), "F2", 0);
    ASSERT_NE(helvetica, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(cache.LoadFont(PdfRef(10, 0), "F3", 1), nullptr); // no dictionary
    EXPECT_EQ(cache.LoadFont(PdfInteger(1), "F4", 1), nullptr);

    DPKFontListEntry* entries = nullptr;
    int count = -1;
    cache.GetFontList(&entries, &count);
    ASSERT_EQ(count, 2);
    ASSERT_NE(entries, nullptr);
    EXPECT_STREQ(entries[0].name, L"Helvetica");
    EXPECT_EQ(entries[0].kind, kDPKFontType1);
    EXPECT_EQ(entries[0].embedded, 0);
    EXPECT_EQ(entries[0].reserved, -1);
    EXPECT_STREQ(entries[0].encodingName, L"Build-In");
    EXPECT_EQ(entries[1].kind, kDPKFontTrueType);
    // Its program reference led to no stream: not embedded, and never
    // resolved by name either, so its lookup name keeps the tag.
    EXPECT_EQ(entries[1].embedded, 0);
    EXPECT_STREQ(entries[1].name, L"ABCDEF+Body");
    EXPECT_STREQ(entries[1].encodingName, L"Ansi");
    for (int i = 0; i < count; ++i) {
        delete[] entries[i].name;
        delete[] entries[i].encodingName;
    }
    delete[] entries;

    // Nothing new: nothing allocated.
    entries = nullptr;
    cache.GetFontList(&entries, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(entries, nullptr);

    // ClearFonts drops the cache's references; the callers' stay good, and the
    // next load makes a new font. The list of the fonts used names each font
    // once however often it is loaded (a text run lets its fonts go after
    // every page).
    EXPECT_EQ(helvetica->GetRefCount(), 2);
    cache.ClearFonts();
    EXPECT_EQ(cache.GetFontCount(), 0);
    EXPECT_EQ(helvetica->GetRefCount(), 1);
    EXPECT_EQ(helvetica->Release(), 0);
    EXPECT_EQ(body->Release(), 0);
    CDPKFont* again = cache.LoadFont(PdfRef(7, 0), "F1", 1);
    ASSERT_NE(again, nullptr);
    cache.GetFontList(&entries, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(entries, nullptr);
    again->Release();
    cache.RestartFontList();
    cache.GetFontList(&entries, &count);
    EXPECT_EQ(count, 2);
    for (int i = 0; i < count; ++i) {
        delete[] entries[i].name;
        delete[] entries[i].encodingName;
    }
    delete[] entries;
}

}  // namespace ORVIA_UNITY_ID
