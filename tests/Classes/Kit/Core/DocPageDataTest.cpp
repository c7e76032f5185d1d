/*
 * Pins down how a page descriptor starts, how it is copied and how the factory chooses its class
 * for a document format. Source builds a descriptor whose values differ from the defaults, the two
 * copy calls are run on it, and ExpectCopiedFields holds the results against the same literals, so
 * the two helpers have to change together. Copying always drops the part-draw flag, while the part
 * rectangle depends on which call was used. The factory reads a table of makers shared by the
 * whole process, so the order of registering and clearing matters there.
 */
#include "Classes/Kit/Core/BookCropsInfo.h"
#include "Classes/Kit/Core/DocPageData.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace ORVIA_UNITY_ID {

// Takes an origin and a size, not two corners: Rect(10, 20, 30, 40) runs from x 10 to x 40.
pf::CRect Rect(float x, float y, float w, float h) { return pf::CRect{{x, y}, {w, h}}; }

TEST(DocPageData, FreshDescriptorDrawsPageOneWhole)
{
    const CMKDocPageData data;
    EXPECT_EQ(data.nPageNumber(), 1);
    EXPECT_EQ(data.dDocZoomScale(), 1.0f);
    EXPECT_EQ(data.szClip(), (pf::CSize{256, 256}));
    EXPECT_EQ(data.nFitType(), 0);
    EXPECT_EQ(data.nClipType(), 0);
    EXPECT_FALSE(data.bDrawPart());
    EXPECT_EQ(data.rcPage(), pf::CRect{});
    EXPECT_EQ(data.rcPart(), pf::CRect{});
    EXPECT_EQ(data.rcViewMinimumPage(), pf::CRect{});
    EXPECT_EQ(data.pathOfImage(), std::nullopt);
    EXPECT_EQ(data.prefixOfImage(), std::nullopt);
}

// A source with every field away from its default.
std::unique_ptr<CMKDocPageData> Source()
{
    auto source = std::make_unique<CMKDocPageData>();
    source->setNPageNumber(7);
    source->setRcPage(Rect(1, 2, 300, 400));
    source->setRcPart(Rect(10, 20, 30, 40));
    source->setRcViewMinimumPage(Rect(0, 0, 150, 200));
    source->setDDocZoomScale(2.5f);
    source->setNFitType(1);
    source->setNClipType(1);
    source->setSzClip({128, 64});
    source->setPathOfImage(u"/tmp/tiles");
    source->setPrefixOfImage(u"p7_");
    source->setBDrawPart(true);
    return source;
}

// The part rectangle is left out because the two ways of copying differ on it: initWithPageData
// leaves it empty, copyDatafrom leaves the receiver's. The last check expects false although
// Source sets bDrawPart to true.
void ExpectCopiedFields(const CMKDocPageData& copy)
{
    EXPECT_EQ(copy.nPageNumber(), 7);
    EXPECT_EQ(copy.rcPage(), Rect(1, 2, 300, 400));
    EXPECT_EQ(copy.rcViewMinimumPage(), Rect(0, 0, 150, 200));
    EXPECT_EQ(copy.dDocZoomScale(), 2.5f);
    EXPECT_EQ(copy.nFitType(), 1);
    EXPECT_EQ(copy.nClipType(), 1);
    EXPECT_EQ(copy.szClip(), (pf::CSize{128, 64}));
    EXPECT_EQ(copy.pathOfImage(), std::u16string(u"/tmp/tiles"));
    EXPECT_EQ(copy.prefixOfImage(), std::u16string(u"p7_"));
    EXPECT_FALSE(copy.bDrawPart());
}

TEST(DocPageData, CopyNeverCarriesOnAPartDraw)
{
    const auto source = Source();
    const std::shared_ptr<CMKDocPageData> copy = CMKDocPageData::initWithPageData(source.get());
    ExpectCopiedFields(*copy);
    EXPECT_EQ(copy->rcPart(), pf::CRect{});

    // copyDatafrom keeps the receiver's own part.
    CMKDocPageData into;
    into.setRcPart(Rect(5, 5, 5, 5));
    // Both sides now have the flag on, so the false found afterwards can only come from
    // copyDatafrom clearing it.
    into.setBDrawPart(true);
    into.copyDatafrom(source.get());
    ExpectCopiedFields(into);
    EXPECT_EQ(into.rcPart(), Rect(5, 5, 5, 5));
}

TEST(DocPageData, CopyOwnsItsStrings)
{
    const auto source = Source();
    const std::shared_ptr<CMKDocPageData> copy = CMKDocPageData::initWithPageData(source.get());
    // One string is replaced and the other removed, so a copy that still looked into its source
    // would fail in both ways a string can change.
    source->setPathOfImage(u"/elsewhere");
    source->setPrefixOfImage(std::nullopt);
    EXPECT_EQ(copy->pathOfImage(), std::u16string(u"/tmp/tiles"));
    EXPECT_EQ(copy->prefixOfImage(), std::u16string(u"p7_"));
}

// A copy starts from zero, not from the fresh defaults; a null source leaves
// it so.
TEST(DocPageData, CopyOfNothingIsAllZero)
{
    const std::shared_ptr<CMKDocPageData> copy = CMKDocPageData::initWithPageData(nullptr);
    EXPECT_EQ(copy->nPageNumber(), 0);
    EXPECT_EQ(copy->dDocZoomScale(), 0.0f);
    EXPECT_EQ(copy->szClip(), (pf::CSize{0, 0}));
    EXPECT_EQ(copy->pathOfImage(), std::nullopt);

    // Starting from filled fields shows that a null source wipes the receiver instead of leaving
    // it as it was. The part rectangle is again the exception and stays at 10, 20, 30, 40.
    auto into = Source();
    into->copyDatafrom(nullptr);
    EXPECT_EQ(into->nPageNumber(), 0);
    EXPECT_EQ(into->rcPage(), pf::CRect{});
    EXPECT_EQ(into->szClip(), (pf::CSize{0, 0}));
    EXPECT_EQ(into->pathOfImage(), std::nullopt);
    EXPECT_FALSE(into->bDrawPart());
    EXPECT_EQ(into->rcPart(), Rect(10, 20, 30, 40));
}

// Adds nothing to the base; it exists so that typeid can tell a registered maker's product from
// the plain descriptor. Make returns the base pointer because that is the signature the registry
// takes.
class CTestFormatPageData : public CMKDocPageData {
public:
    static std::shared_ptr<CMKDocPageData> Make() { return std::make_shared<CTestFormatPageData>(); }
};

TEST(DocPageData, FactoryByDocumentFormat)
{
    const pf::CSize size{320, 480};
    const std::shared_ptr<CMKDocPageData> pdf = CMKDocPageData::sharedWithDocFormat(1, size);
    ASSERT_NE(pdf, nullptr);
    // typeid on the dereferenced pointer gives the exact dynamic class, where a dynamic_cast to
    // the base would also accept a subclass.
    EXPECT_EQ(typeid(*pdf), typeid(CMKDocPageData));
    EXPECT_EQ(pdf->rcPage(), Rect(0, 0, 320, 480));
    EXPECT_EQ(pdf->rcViewMinimumPage(), Rect(0, 0, 320, 480));
    EXPECT_EQ(pdf->nPageNumber(), 1);
    EXPECT_FALSE(pdf->bDrawPart());
    // A format without a descriptor answers null and not a base object, so callers have to check
    // the result.
    for (const int32_t format : {-1, 4, 99})
        EXPECT_EQ(CMKDocPageData::sharedWithDocFormat(format, size), nullptr) << format;

    // A format's own descriptor once its engine has registered it (an
    // engine made earlier in the process has, so the test starts without).
    CMKDocPageData::setMakerForDocFormat(2, nullptr);
    EXPECT_EQ(CMKDocPageData::sharedWithDocFormat(2, size), nullptr);
    CMKDocPageData::setMakerForDocFormat(2, &CTestFormatPageData::Make);
    CMKDocPageData::setMakerForDocFormat(1, &CTestFormatPageData::Make); // PDF keeps the base class
    const std::shared_ptr<CMKDocPageData> txt = CMKDocPageData::sharedWithDocFormat(2, size);
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(typeid(*txt), typeid(CTestFormatPageData));
    EXPECT_EQ(txt->rcPage(), Rect(0, 0, 320, 480));
    EXPECT_EQ(typeid(*CMKDocPageData::sharedWithDocFormat(1, size)), typeid(CMKDocPageData));
    // The registration would outlive this test, so it is taken back; the check after it shows that
    // a null maker makes the format unknown again.
    CMKDocPageData::setMakerForDocFormat(2, nullptr);
    EXPECT_EQ(CMKDocPageData::sharedWithDocFormat(2, size), nullptr);
}

TEST(BookCropsInfo, FreshDescriptorCropsNothing)
{
    // With crop type 0 a page keeps its whole box, as the held page tests show, so these empty
    // rectangles do not mean an empty page.
    const CMKBookCropsInfo crops;
    EXPECT_EQ(crops.eCropsType(), 0);
    EXPECT_FALSE(crops.isParityEnabled());
    EXPECT_EQ(crops.rcCropsOdd(), pf::CRect{});
    EXPECT_EQ(crops.rcCropsEven(), pf::CRect{});
}

}  // namespace ORVIA_UNITY_ID
