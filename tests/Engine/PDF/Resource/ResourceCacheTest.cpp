#include "Engine/PDF/Resource/ResourceCache.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "support/PdfDocumentDouble.h"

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
