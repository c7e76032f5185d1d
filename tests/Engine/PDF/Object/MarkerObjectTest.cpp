/*
 * Checks that each marker code has one lasting object, which is counted like other objects but
 * never freed by its count.
 */
#include "Engine/PDF/Object/MarkerObject.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/PdfValue.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(MarkerObjectTest, SingletonsPerCodeThatReleasingNeverFrees)
{
    for (int code = 0; code < CDPKMarkerObject::kCount; ++code) {
        CDPKMarkerObject* marker = CDPKMarkerObject::Get(code);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(CDPKMarkerObject::Get(code), marker);
        EXPECT_EQ(marker->GetCode(), code);
        EXPECT_EQ(marker->GetType(), kDPKTagMarker);
        EXPECT_EQ(marker->Write(nullptr), 0);
        EXPECT_EQ(marker->GetOwner(), nullptr);
    }
    // Codes outside 0 to kCount - 1 have no object and give null.
    EXPECT_EQ(CDPKMarkerObject::Get(kDPKMarkerNone), nullptr);
    EXPECT_EQ(CDPKMarkerObject::Get(-1), nullptr);

    // Driving the count through 0 leaves the object usable.
    CDPKMarkerObject* marker = CDPKMarkerObject::Get(kDPKMarkerStream);
    // Expects that nobody else holds a counted reference to this marker at this point.
    EXPECT_EQ(marker->GetRefCount(), 1);
    EXPECT_EQ(marker->AddRef(), 2);
    EXPECT_EQ(marker->Release(), 1);
    EXPECT_EQ(marker->Release(), 0);
    EXPECT_EQ(CDPKMarkerObject::Get(kDPKMarkerStream)->GetCode(), kDPKMarkerStream);
    // Puts the count back to 1, because the object is shared and a repeated run in the same
    // process starts by expecting 1.
    EXPECT_EQ(marker->AddRef(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
