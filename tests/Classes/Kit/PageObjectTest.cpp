/*
 * Checks the page objects as plain data: the type number each class reports, the empty state of a
 * new text object, and how reference positions keep their numbers and lifetime.
 */
#include "Classes/Kit/Core/PageObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace ORVIA_UNITY_ID {

TEST(PageObject, EachClassSetsItsType)
{
    EXPECT_EQ(CMKPageObject().type(), 0);
    EXPECT_EQ(CMKPageTextObject().type(), 1);
    EXPECT_EQ(CMKPageImageObject().type(), 2);
    EXPECT_EQ(CMKPageVideoObject().type(), 3);
    EXPECT_EQ(CMKPageAnnObject().type(), 4);
}

TEST(PageObject, NewTextObjectHasNoProperties)
{
    CMKPageTextObject text;
    EXPECT_EQ(text.textRectArray(), nullptr);
    EXPECT_EQ(text.srcRectArray(), nullptr);
    EXPECT_EQ(text.strContent(), nullptr);
    EXPECT_EQ(text.refContent(), nullptr);
}

TEST(PageObject, RefPositionKeepsUnsignedNumbersInOrder)
{
    // All five values differ, so swapped arguments would show, and three lie above the signed
    // 32-bit range.
    const CMKRefPosObject pos(0x80000001u, 2u, 0xFFFFFFFFu, 4u, 0x90000000u);
    EXPECT_EQ(pos.nRefID(), 0x80000001u);
    EXPECT_EQ(pos.nPageNumber(), 2u);
    EXPECT_EQ(pos.nObjectElemIndex(), 0xFFFFFFFFu);
    EXPECT_EQ(pos.nParaIndex(), 4u);
    EXPECT_EQ(pos.nParaElemIndex(), 0x90000000u);
}

TEST(PageObject, ReleasingContentReleasesPositions)
{
    auto start = std::make_shared<CMKRefPosObject>(1, 1, 0, 0, 0);
    std::weak_ptr<CMKRefPosObject> watch = start;
    {
        auto text = std::make_shared<CMKPageTextObject>();
        auto content = std::make_shared<CMKRefContentObject>();
        EXPECT_EQ(content->startPos(), nullptr);
        EXPECT_EQ(content->endPos(), nullptr);
        // The variable start outlives the block, so it has to be moved from: a reference left in
        // it would keep the position alive and watch would not expire.
        content->setStartPos(std::move(start));
        text->setRefContent(std::move(content));
    }
    EXPECT_TRUE(watch.expired());
}

}  // namespace ORVIA_UNITY_ID
