// The type code of every model class, the ID map and the small records.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Expressions/Script.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/FileCluster.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/PageContent/Units/PathOps.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TableUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"

namespace ORVIA_UNITY_ID {

namespace {

// Gives back a factory instead of an object, so a table row costs nothing until the loop calls it.
// T needs a default constructor; classes that take arguments get a lambda of their own in the
// table.
template <class T>
std::function<std::unique_ptr<CXEKNode>()> Make()
{
    return [] { return std::unique_ptr<CXEKNode>(new T()); };
}

// The code names a group of classes, not a single one: every unit in the table answers 6, and both
// path operations answer 32. It therefore cannot be used alone to decide which class to cast to. A
// class that changes its code must be changed here as well.
TEST(ModelTypeCodeTest, EveryModelClassAnswersItsTableCode)
{
    const struct {
        // Printed when a row fails, as the two codes alone would not tell which class was wrong,
        // with so many rows sharing one.
        const char* name;
        // Returns the base type, so GetTypeCode is reached through CXEKNode, the way code that
        // holds only a node would call it.
        std::function<std::unique_ptr<CXEKNode>()> make;
        int code;
    } cases[] = {
        {"CXEKSimpleAnimation", Make<CXEKSimpleAnimation>(), 1},
        {"CXEKMotionAnimation", Make<CXEKMotionAnimation>(), 1},
        {"CXEKAnimationSet", Make<CXEKAnimationSet>(), 2},
        {"CXEKGotoAction", Make<CXEKGotoAction>(), 3},
        {"CXEKURIAction", Make<CXEKURIAction>(), 3},
        {"CXEKAction", Make<CXEKAction>(), 4},
        {"CXEKActions", Make<CXEKActions>(), 5},
        // ID objects: units, page objects, page blocks, resources, styles.
        {"CXEKPathUnit", Make<CXEKPathUnit>(), 6},
        {"CXEKTextUnit", Make<CXEKTextUnit>(), 6},
        {"CXEKImageUnit", Make<CXEKImageUnit>(), 6},
        {"CXEKAudioUnit", Make<CXEKAudioUnit>(), 6},
        {"CXEKVideoUnit", Make<CXEKVideoUnit>(), 6},
        {"CXEKAxialShading", Make<CXEKAxialShading>(), 6},
        {"CXEKPatternUnit", Make<CXEKPatternUnit>(), 6},
        {"CXEKTableUnit", Make<CXEKTableUnit>(), 6},
        {"CXEKCompositeUnit", Make<CXEKCompositeUnit>(), 6},
        {"CXEKPageObject", Make<CXEKPageObject>(), 6},
        {"CXEKPageBlock", Make<CXEKPageBlock>(), 6},
        {"CXEKTemplatePage", Make<CXEKTemplatePage>(), 6},
        {"CXEKColorSpace", Make<CXEKColorSpace>(), 6},
        {"CXEKDrawParam", Make<CXEKDrawParam>(), 6},
        {"CXEKFont", Make<CXEKFont>(), 6},
        {"CXEKFontFile", Make<CXEKFontFile>(), 6},
        {"CXEKImageFileCluster", Make<CXEKImageFileCluster>(), 6},
        {"CXEKFunction", Make<CXEKFunction>(), 6},
        {"CXEKPieceStyle", Make<CXEKPieceStyle>(), 6},
        {"CXEKScript", Make<CXEKScript>(), 6},
        {"CXEKButton", Make<CXEKButton>(), 6},
        {"CXEKForm", Make<CXEKForm>(), 6},
        {"CXEKRegionPath", Make<CXEKRegionPath>(), 6},
        {"CXEKPageAnimation", Make<CXEKPageAnimation>(), 6},
        {"CXEKResourceCluster", Make<CXEKResourceCluster>(), 7},
        {"CXEKPageAreaList", Make<CXEKPageAreaList>(), 9},
        {"CXEKPageContent", Make<CXEKPageContent>(), 10},
        {"CXEKPatternCell", Make<CXEKPatternCell>(), 10},
        {"CXEKCreatorInfo", Make<CXEKCreatorInfo>(), 11},
        {"CXEKModifierInfo", Make<CXEKModifierInfo>(), 12},
        {"CXEKDocInfo", Make<CXEKDocInfo>(), 13},
        {"CXEKExtension", Make<CXEKExtension>(), 14},
        {"CXEKExtensionList", Make<CXEKExtensionList>(), 15},
        {"CXEKDoc", Make<CXEKDoc>(), 16},
        {"CXEKLayer", Make<CXEKLayer>(), 17},
        {"CXEKDocRevision", Make<CXEKDocRevision>(), 18},
        {"CXEKDocEntry", Make<CXEKDocEntry>(), 19},
        {"CXEKPackageRoot", Make<CXEKPackageRoot>(), 20},
        {"CXEKPartRef", Make<CXEKPartRef>(), 21},
        {"CXEKOutline", Make<CXEKOutline>(), 22},
        {"CXEKOutlineElem", Make<CXEKOutlineElem>(), 22},
        {"CXEKPage", Make<CXEKPage>(), 23},
        {"CXEKWidthTable", Make<CXEKWidthTable>(), 26},
        {"CXEKControlStyle", Make<CXEKControlStyle>(), 27},
        {"CXEKTextAppearance", Make<CXEKTextAppearance>(), 28},
        {"CXEKForms", [] { return std::unique_ptr<CXEKNode>(new CXEKForms(nullptr, L"/Forms.xml")); }, 29},
        {"CXEKObjectGroup", Make<CXEKObjectGroup>(), 30},
        {"CXEKAnnot", Make<CXEKAnnot>(), 31},
        {"CXEKPathLine", Make<CXEKPathLine>(), 32},
        {"CXEKPathEllipse", Make<CXEKPathEllipse>(), 32},
        {"CXEKResourcePart", [] { return std::unique_ptr<CXEKNode>(new CXEKResourcePart(nullptr, L"/Res.xml")); }, 33},
        {"CXEKTableCell", Make<CXEKTableCell>(), 34},
        {"CXEKTableRow", Make<CXEKTableRow>(), 35},
        {"CXEKLocalSecurity", Make<CXEKLocalSecurity>(), 37},
        {"CXEKSecurityPart", Make<CXEKSecurityPart>(), 42},
        {"CXEKSignatureEntry", Make<CXEKSignatureEntry>(), 43},
        {"CXEKFragment", Make<CXEKFragment>(), 46},
        {"CXEKPiece", Make<CXEKPiece>(), 47},
        {"CXEKMarker (marker)", Make<CXEKMarker>(), 47},
        {"CXEKRuby", Make<CXEKRuby>(), 47},
        {"CXEKReference", Make<CXEKReference>(), 48},
        {"CXEKRubyPart", Make<CXEKRubyPart>(), 49},
        {"CXEKStructGroup", Make<CXEKStructGroup>(), 50},
        {"CXEKStructItem", Make<CXEKStructItem>(), 50},
        {"CXEKSection", Make<CXEKSection>(), 51},
        {"CXEKStructureDoc", Make<CXEKStructureDoc>(), 52},
        {"CXEKStyleTable", [] { return std::unique_ptr<CXEKNode>(new CXEKStyleTable(nullptr, L"/S.xml")); }, 53},
        {"CXEKSegmentTable", Make<CXEKSegmentTable>(), 54},
        {"CXEKSegment", Make<CXEKSegment>(), 55},
        {"CXEKSegmentDescription", Make<CXEKSegmentDescription>(), 56},
    };
    // Each node is a temporary that is deleted at the end of its statement, so no two rows share
    // state. The nodes have no parent or context here, and the code must be available without
    // them.
    for (const auto& c : cases)
        EXPECT_EQ(c.make()->GetTypeCode(), c.code) << c.name;
}

// Takes one map through its whole life: not made, filled, reset, destroyed and made again. The
// steps build on each other, since the counter carries over from one to the next, so moving or
// adding an Add call shifts the numbers expected further down.
TEST(CXEKIDMapTest, RenumbersOldIDs)
{
    CXEKIDMap map;
    // Never made: every ID stays.
    EXPECT_EQ(map.Translate(7), 7);
    // Without a map, Add hands the ID back and uses up no number: the first Add after Init(100)
    // still gives 101.
    EXPECT_EQ(map.Add(7), 7);
    // The start value itself is not given out; numbering begins one above it.
    map.Init(100);
    const struct {
        int32_t add;
        // Every Add takes the next number, also for an ID seen before: 7 gets 101, 9 gets 102, 7
        // again gets 103, and 0 is an ID like the others and gets 104.
        int32_t given;
    } adds[] = {{7, 101}, {9, 102}, {7, 103}, {0, 104}};
    for (const auto& a : adds)
        EXPECT_EQ(map.Add(a.add), a.given) << a.add;
    // The first number of a repeated ID stays; unknown IDs pass.
    const struct {
        int32_t old;
        // For 7 this is 101, although the second Add(7) returned 103. A caller that adds an ID
        // twice therefore holds a number that Translate will not give. 8 was never added and comes
        // back as it is.
        int32_t now;
    } translations[] = {{7, 101}, {9, 102}, {0, 104}, {8, 8}};
    for (const auto& t : translations)
        EXPECT_EQ(map.Translate(t.old), t.now) << t.old;
    // Empties the entries but keeps the map, so 7 passes through unchanged again.
    map.Reset();
    EXPECT_EQ(map.Translate(7), 7);
    // Four numbers were used before the reset, 101 to 104, so the next is 105. Numbers given out
    // earlier are not handed out a second time.
    EXPECT_EQ(map.Add(5), 105); // the counter went on
    // The start value is kept apart from the counter and still holds what Init was given.
    EXPECT_EQ(map.startValue, 100);
    // Goes further than Reset: the map itself is gone, and Translate passes IDs through as it did
    // before Init.
    map.Destroy();
    EXPECT_FALSE(map.HasMap());
    EXPECT_EQ(map.Translate(5), 5);
    // The unit table is a table of its own.
    map.Init(0);
    // The first registration of an ID wins and a second one is refused with false, even with a
    // different pointer. The map's own address merely serves as a pointer that is not null.
    // Registering 5 adds no translation for it, so Translate(5) still gives 5.
    EXPECT_TRUE(map.Register(5, &map));
    EXPECT_FALSE(map.Register(5, nullptr));
    EXPECT_EQ(map.Translate(5), 5);
}

// Three independent checks of small records: the values a new one starts with, how unset texts are
// reported, and who becomes the parent of a nested part.
TEST(ModelRecordsTest, DefaultsAndTexts)
{
    // A const object without initializer compiles only while the record sets its own defaults, so
    // a new field without one can already break the build here.
    const XEKPageSectionRecord section;
    EXPECT_EQ(section.pageSeqBegin, 1);
    EXPECT_EQ(section.pageSeqEnd, 1);
    EXPECT_EQ(section.pageNumBegin, 1);
    EXPECT_EQ(section.numberStyle, 0);

    CXEKSetAnimation animation;
    // A text that was not set is reported as null, not as an empty string, so callers must test
    // for null before they read it.
    EXPECT_EQ(animation.GetFromText(), nullptr);
    animation.to = L"[R 1 2 3]";
    // Wrapped in a wstring to compare the characters; two plain pointers would be compared by
    // address.
    EXPECT_EQ(std::wstring(animation.GetToText()), L"[R 1 2 3]");
    EXPECT_EQ(animation.GetByText(), nullptr);

    // An extension's data part joins the extension's tree.
    CXEKExtensionList list;
    // Declared after the list, so it is destroyed first and its parent pointer never outlives the
    // list.
    CXEKExtension extension;
    EXPECT_EQ(extension.SetParent(&list), 0);
    // The data part hangs below the extension, not directly below the list, so its way up to the
    // list leads through the extension.
    EXPECT_EQ(extension.data.GetParent(), &extension);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
