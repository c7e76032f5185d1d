/*
 * Exercises CXEKIdObject together with its companion element: interface queries, writing IDs,
 * renumbering on joining a context, reporting changes and registering with a resource part. Most
 * tests build a CTestResource, give it a context or a parent chain, call the companion or the
 * object, and then inspect the resource, its part or the written XML.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "support/velm/VelmModelDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

// Adds nothing to the base, so it shows the answers of an ID object that offers no companion, in
// contrast to CTestResource.
class CBareIdObject final : public CXEKIdObject {};

// The downcast is unchecked, so pass only objects whose element really is a CXEKIdObjectElement,
// as the CTestResource callers do.
CXEKIdObjectElement* ElementOf(CXEKIdObject& object)
{
    return static_cast<CXEKIdObjectElement*>(object.GetElement());
}

TEST(IdObjectTest, AnswersItselfAndItsCompanion)
{
    CBareIdObject bare;
    EXPECT_EQ(bare.QueryInterface(kXEKInterfaceObject), &bare);
    EXPECT_EQ(bare.QueryInterface(kXEKIdElementInterfaceId), nullptr);
    EXPECT_EQ(bare.QueryInterface(kXEKResourceInterfaceId), nullptr);
    EXPECT_EQ(bare.GetTypeCode(), 6);

    CTestResource resource(kXEKKindColorSpace, 4);
    void* element = resource.QueryInterface(kXEKIdElementInterfaceId);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element, resource.GetExistingElement());
    CXEKIdObjectElement* companion = ElementOf(resource);
    // The comparison is between raw addresses, so the resource is first cast to the base the
    // companion answers with; a derived pointer could differ.
    EXPECT_EQ(companion->QueryInterface(kXEKResourceInterfaceId), static_cast<CXEKIdObject*>(&resource));
    EXPECT_EQ(companion->QueryInterface(kXEKInterfaceObject), static_cast<CXEKIdObject*>(&resource));
    EXPECT_EQ(companion->QueryInterface(kXEKIdElementInterfaceId), element);
    EXPECT_EQ(companion->QueryInterface(55), nullptr);
}

// Temporary IDs are written after the package's largest unit ID, so they
// never meet an ID already stored.
TEST(IdObjectTest, WritesTemporaryIdsAfterTheLargestUnitId)
{
    struct Case {
        int32_t id;
        int32_t maxUnit;
        bool withContext;
        const char* written;
    };
    // IDs of zero and above are written as they are, even past the largest unit ID. A negative one
    // becomes the largest unit ID minus itself: -3 with 40 gives 43, and -2 without a context
    // counts from 0 and gives 2.
    const Case cases[] = {
        {7, 40, true, " ID=\"7\""},   {0, 40, true, " ID=\"0\""},  {-1, 40, true, " ID=\"41\""},
        {-3, 40, true, " ID=\"43\""}, {-2, 0, false, " ID=\"2\""}, {2147483647, 9, true, " ID=\"2147483647\""},
    };
    for (const Case& c : cases) {
        CXEKDocContext context(L"/tmp/");
        context.SetMaxUnitID(c.maxUnit);
        CTestResource resource(kXEKKindDrawParam, c.id);
        if (c.withContext)
            resource.SetContext(&context);
        int result = -1;
        const std::string text = XEKWrittenXml(
            [&](CXMLWriter* writer) {
                // WriteId adds an attribute, so it has to run while the element's start tag is
                // still open.
                writer->StartElement(L"DrawParam");
                const int answer = ElementOf(resource)->WriteId(writer);
                writer->EndElement(L"DrawParam");
                return answer;
            },
            &result);
        EXPECT_EQ(result, 0) << c.id;
        EXPECT_EQ(text, std::string("<DrawParam") + c.written + "/>") << c.id;
    }
    CTestResource resource(kXEKKindDrawParam, 1);
    EXPECT_EQ(ElementOf(resource)->WriteId(nullptr), EngineResult::kInvalidArgument);
}

// A temporary ID whose written form leaves the 32-bit range is refused
// rather than written wrapped around onto a low, taken ID.
TEST(IdObjectTest, RefusesATemporaryIdBeyondTheRange)
{
    CXEKDocContext context(L"/tmp/");
    context.SetMaxUnitID(2147483000);
    // The written form would be 2147483000 + 1000 = 2147484000, which is 353 above the 32-bit
    // maximum of 2147483647.
    CTestResource resource(kXEKKindDrawParam, -1000);
    resource.SetContext(&context);
    int result = -1;
    XEKWrittenXml([&](CXMLWriter* writer) { return ElementOf(resource)->WriteId(writer); }, &result);
    EXPECT_EQ(result, EngineResult::Location(2020, 82));
}

// Numbering continues after the attached maximum of 40, so two resources that both carry ID 5
// receive 41 and 42. Translate(5) still answers 41, the number given to the first of them.
TEST(IdObjectTest, JoiningAContextRenumbersThroughItsMap)
{
    CXEKDocContext target(L"/tmp/");
    CXEKIDMap* map = target.AttachMaxUnitID(40);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->HasMap());
    CTestResource first(kXEKKindFont, 5);
    CTestResource second(kXEKKindFont, 5);
    ElementOf(first)->SetContext(&target, nullptr);
    ElementOf(second)->SetContext(&target, nullptr);
    EXPECT_EQ(first.id, 41);
    EXPECT_EQ(second.id, 42);
    EXPECT_EQ(map->Translate(5), 41);
    EXPECT_EQ(first.GetContext(), &target);

    // A context that renumbers nothing keeps the IDs.
    map->Destroy();
    // With the map destroyed, joining the same context leaves 5 in place instead of giving it a
    // further number.
    CTestResource kept(kXEKKindFont, 5);
    ElementOf(kept)->SetContext(&target, nullptr);
    EXPECT_EQ(kept.id, 5);
    CXEKDocContext bare(L"/tmp/");
    ElementOf(kept)->SetContext(&bare, nullptr);
    EXPECT_EQ(kept.id, 5);
    EXPECT_EQ(kept.GetContext(), &bare);
}

// A changed resource is recorded once in the resource part that holds it,
// so the part is written again; elsewhere the change goes no further.
TEST(IdObjectTest, ReportsChangesToItsResourcePartOnly)
{
    CXEKDocContext context(L"/tmp/");
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&context);
    auto* cluster = new CXEKResourceCluster();
    part.cluster = new std::vector<CXEKResourceCluster*>{cluster};
    // Ties the cluster to the part. Together with the resource's parent link below, this forms the
    // path by which a change reaches the part.
    ASSERT_EQ(cluster->AttachToResAs<kXEKKindColorSpace>(&part), 0);
    auto* resource = new CTestResource(kXEKKindColorSpace, 3);
    cluster->items = new std::vector<CXEKNode*>{resource};
    resource->SetParent(cluster);

    ElementOf(*resource)->OnChildModified();
    // The repeated report must not add a second entry; the size check below expects one.
    ElementOf(*resource)->OnChildModified();
    ASSERT_TRUE(part.HasElement());
    ASSERT_EQ(part.EnsureElement()->GetModifiedResources().size(), 1u);
    EXPECT_EQ(part.EnsureElement()->GetModifiedResources()[0], resource);

    // Two near misses follow: a cluster never attached to a part, and a resource parented directly
    // to the part with no cluster between. Neither adds to the list, and the part's own modified
    // flag stays clear although it has recorded a changed resource.
    CXEKResourceCluster loose;
    CTestResource inLoose(kXEKKindColorSpace, 9);
    inLoose.SetParent(&loose);
    ElementOf(inLoose)->OnChildModified();
    CTestResource orphan(kXEKKindColorSpace, 10);
    orphan.SetParent(&part);
    ElementOf(orphan)->OnChildModified();
    EXPECT_EQ(part.EnsureElement()->GetModifiedResources().size(), 1u);
    EXPECT_FALSE(part.IsModified());
}

// Registering copies the part's readSegment into setSegment and its segment into partSegment; the
// differing values 3 and 4 would reveal a swap. The two resources share ID 12 but differ in kind,
// and still collide.
TEST(IdObjectTest, RegisteringTakesThePartSegmentsAndKeepsTheFirstOfAnId)
{
    CXEKDocContext context(L"/tmp/");
    CXEKResourcePart part(nullptr, L"/Doc_0/Res.xml");
    part.SetContext(&context);
    part.readSegment = 3;
    part.segment = 4;
    CXEKResourceCluster cluster;
    cluster.AttachToResAs<kXEKKindFont>(&part);
    CTestResource first(kXEKKindFont, 12);
    CTestResource second(kXEKKindFontFile, 12);
    first.SetParent(&cluster);
    second.SetParent(&cluster);
    context.GetDiagLog().enabled = true;
    // Counted just before registering, so that only entries made by the two calls are measured.
    const int before = context.GetDiagLog().GetCount();
    EXPECT_EQ(first.RegisterId(&cluster), 0);
    // A duplicate ID still returns 0; its only signs are one more log entry and the failed lookup
    // below.
    EXPECT_EQ(second.RegisterId(&cluster), 0);
    EXPECT_EQ(first.setSegment, 3);
    EXPECT_EQ(first.partSegment, 4);
    EXPECT_EQ(context.GetDiagLog().GetCount(), before + 1);
    // kXEKKindNone matches whatever kind is stored, while a specific kind must agree with the
    // stored resource, so asking for the font file finds nothing.
    EXPECT_EQ(part.FindResource(12, kXEKKindNone), &first);
    EXPECT_EQ(part.FindResource(12, kXEKKindFont), &first);
    EXPECT_EQ(part.FindResource(12, kXEKKindFontFile), nullptr);
}

// A null parent is refused with an error. On success the resource takes both its parent and its
// context from the cluster, which is why the cluster gets its context first.
TEST(IdObjectTest, BindParentNeedsAParent)
{
    CXEKDocContext context(L"/tmp/");
    CXEKResourceCluster cluster;
    cluster.SetContext(&context);
    CTestResource resource(kXEKKindText, 1);
    EXPECT_EQ(CXEKIdObject::BindParent(&resource, nullptr), EngineResult::kInvalidArgument);
    EXPECT_EQ(CXEKIdObject::BindParent(&resource, &cluster), 0);
    EXPECT_EQ(resource.GetParent(), &cluster);
    EXPECT_EQ(resource.GetContext(), &context);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
