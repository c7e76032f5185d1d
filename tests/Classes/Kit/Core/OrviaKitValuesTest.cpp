/*
 * Checks which line style and width an annotation style gets from each form of its initialiser,
 * and that its colour keeps the components given.
 */
#include "Classes/Kit/Core/OrviaKitValues.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

TEST(OrviaKitValuesTest, AnnotationStyleInitialisers)
{
    // Arguments run red, green, blue, alpha, line style, line width. Without a style it becomes 1
    // with width 0; with a style but no width, the width is 2.
    const auto plain = OrviaKitAnnObjectStyle::initStyleWithRed(1, 0.5f, 0.25f, 0.75f);
    const auto styled = OrviaKitAnnObjectStyle::initStyleWithRed(0, 0, 1, 1, 3);
    const auto sized = OrviaKitAnnObjectStyle::initStyleWithRed(0, 1, 0, 1, 2, 4.5f);
    EXPECT_EQ(plain->lineStyle(), 1);
    EXPECT_FLOAT_EQ(plain->lineWidth(), 0.0f);
    EXPECT_EQ(styled->lineStyle(), 3);
    EXPECT_FLOAT_EQ(styled->lineWidth(), 2.0f);
    EXPECT_EQ(sized->lineStyle(), 2);
    EXPECT_FLOAT_EQ(sized->lineWidth(), 4.5f);
    ASSERT_NE(plain->color(), nullptr);
    EXPECT_FLOAT_EQ(plain->color()->red, 1);
    EXPECT_FLOAT_EQ(plain->color()->green, 0.5f);
    EXPECT_FLOAT_EQ(plain->color()->blue, 0.25f);
    EXPECT_FLOAT_EQ(plain->color()->alpha, 0.75f);
    // Each style has a colour of its own.
    EXPECT_NE(styled->color(), sized->color());
}

}  // namespace ORVIA_UNITY_ID
