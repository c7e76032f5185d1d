/*
 * Binds small action trees from XML, or builds action objects by hand, and compares what they
 * answer with exact numbers and pointers. Tests that start from XML go through Read, which packs
 * the fragment into an outline entry, binds the whole document and hands back that entry's
 * actions. The document stays in the fixture, because the actions, operations and regions under
 * test are reached through it. Failure codes are compared literally, so a changed code or a
 * changed order of checks in the action classes shows up here.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmDocDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

// Tests share one context and one current document. Pointers from Read belong to that document's
// tree, so they hold only until the next Read or the end of the test.
class ActionsTest : public VelmBookTest {
protected:
    // A document of four pages (IDs 101-104) whose outline entry carries the
    // actions.
    CXEKActions* Read(const std::string& actions, const std::string& version = "1.2")
    {
        // Only the exact text "1.0" selects format 0x100. Any other version, the default "1.2"
        // included, selects 0x102.
        m_context.SetFormat(version == "1.0" ? 0x100 : 0x102, 16);
        // The part has to be in place before Bind below, which reads it by this same path.
        Write(L"/Doc_0/Document.xml",
              VelmDocumentOfPages(4, "<Outlines><OutlineElem Title='t'>" + actions + "</OutlineElem></Outlines>"));
        // A second Read in one test replaces the previous document here, so actions kept from the
        // earlier call must not be used afterwards.
        m_doc = std::make_unique<CXEKDoc>();
        m_doc->SetContext(&m_context);
        m_log = Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), m_doc.get());
        // A fragment that leaves no outline entry gives null instead of a crash; callers assert on
        // the result before going further.
        if (m_doc->outlines == nullptr || m_doc->outlines->GetChild(0) == nullptr)
            return nullptr;
        return m_doc->outlines->GetChild(0)->actions;
    }

    // Null passes through: missing actions, or a list without a first action, give null, and a
    // dynamic_cast of that is null again, so one ASSERT_NE in the caller covers every step.
    CXEKActionOp* FirstOperation(CXEKActions* actions)
    {
        return actions != nullptr && actions->GetAction(0) != nullptr ? actions->GetAction(0)->GetOperation(0)
                                                                       : nullptr;
    }

    std::unique_ptr<CXEKDoc> m_doc;
    std::wstring m_log;
};

TEST_F(ActionsTest, DestinationsAnswerIndexAndIDThroughTheDocument)
{
    // An unknown ID is kept while its index falls back to 0: PageID 999 answers index 0 and ID
    // 999. A target with neither attribute answers 0 for both, so index 0 alone does not show that
    // a page was found.
    struct Case {
        const char* dest;
        int32_t index;
        int32_t id;
    } cases[] = {
        {"PageID='104'", 3, 104}, // the nested set's page comes last
        {"PageNum='2'", 2, 102},
        {"", 0, 0},
        {"PageID='999'", 0, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        // The four edges have different values, and the attributes stand in another order than the
        // record's fields. Right='2' and Top='3' must arrive as right 2 and top 3, so a swap of
        // the two would fail.
        CXEKActions* actions = Read(std::string("<Actions><Action Event='LMD'><Goto><Dest Type='FitR' ") + c.dest +
                                    " Left='1' Right='2' Top='3' Bottom='4' Zoom='1.5'/></Goto></Action></Actions>");
        auto* go = dynamic_cast<CXEKGotoAction*>(FirstOperation(actions));
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->GetPageIndex(), c.index);
        EXPECT_EQ(go->GetPageId(), c.id);
        XEKDestRecord record;
        EXPECT_EQ(go->GetDest(&record), 0);
        EXPECT_EQ(record.type, 4);
        EXPECT_EQ(record.pageIndex, c.index);
        // Left, top, right, bottom in the record.
        EXPECT_EQ(record.left, 1);
        EXPECT_EQ(record.top, 3);
        EXPECT_EQ(record.right, 2);
        EXPECT_EQ(record.bottom, 4);
        EXPECT_EQ(record.zoom, 1.5f);
        // The same object is expected here, not an equal one.
        EXPECT_EQ(actions->GetFirstGoto(), go);
    }
}

TEST_F(ActionsTest, AGotoWithoutATypeFailsItsRecord)
{
    CXEKGotoAction go;
    XEKDestRecord record;
    // With no type set the record is refused. A null record answers 5 on the same untyped action,
    // so the argument check takes precedence over the type check.
    EXPECT_EQ(go.GetDest(&record), 20110355);
    EXPECT_EQ(go.GetDest(nullptr), 5);
    CXEKGotoRAction remote;
    XEKGotoRInfo info;
    EXPECT_EQ(remote.GetInfo(&info), 20110415);
    // A type is enough to make the remote record succeed. The page index set to 3 still comes out
    // as 0, whereas a local Goto without a document reports the 3 it was given.
    remote.dest.type = 2;
    remote.dest.SetPageIndex(3);
    EXPECT_EQ(remote.GetInfo(&info), 0);
    EXPECT_EQ(info.dest.pageIndex, 0);
    EXPECT_EQ(info.newWindow, 1);
}

TEST_F(ActionsTest, KindsAndDefaults)
{
    // The fragment leaves out the window flag, volume and movie operator, so the values checked
    // below are the defaults. Operations keep document order: GotoR, Sound, Movie and RunScript
    // are at 0 to 3.
    CXEKActions* actions = Read("<Actions><Action Event='LMD'><GotoR><File>x.velm</File><Dest Type='Fit'/></GotoR>"
                                "<Sound><Sound>5</Sound></Sound><Movie><Movie>6</Movie></Movie>"
                                "<RunScript><Script>7</Script></RunScript></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    const CXEKAction* action = actions->GetAction(0);
    ASSERT_EQ(action->GetOperationCount(), 4);
    EXPECT_EQ(action->GetOperation(0)->GetKind(), 2);
    EXPECT_TRUE(static_cast<const CXEKGotoRAction*>(action->GetOperation(0))->newWindow);
    EXPECT_EQ(static_cast<const CXEKSoundAction*>(action->GetOperation(1))->volume, 100);
    EXPECT_EQ(static_cast<const CXEKMovieAction*>(action->GetOperation(2))->operatorCode, 0);
    EXPECT_EQ(action->GetOperation(3)->GetKind(), 9);
    EXPECT_EQ(CXEKSubmitAction().GetKind(), 7);
    EXPECT_EQ(CXEKSubmitAction().type, 1);
    EXPECT_EQ(CXEKResetAction().GetKind(), 8);
    // Sound and Movie have no record; Submit and Reset write none.
    int record = 0;
    EXPECT_EQ(action->GetOperation(1)->GetInfo(&record), 3);
    // Even an operation that has no record checks the pointer first: null gives 5, not 3.
    EXPECT_EQ(action->GetOperation(1)->GetInfo(nullptr), 5);
    EXPECT_EQ(CXEKResetAction().GetInfo(&record), 0);
}

TEST_F(ActionsTest, InfoRecordsCutLongStringsToTheirFields)
{
    CXEKURIAction uri;
    // Longer than the record's field, so the copy has to stop at kXEKInfoLongText - 1 characters
    // and leave the last place for the terminator.
    uri.uri = CWideString(std::wstring(5000, L'u').c_str());
    uri.base = L"b";
    auto info = std::make_unique<XEKURIInfo>();
    // Filling the field with '#' makes a missing terminator visible: "b" would otherwise be
    // followed by the old characters and the string comparison would fail.
    std::wmemset(info->base, L'#', kXEKInfoLongText);
    EXPECT_EQ(uri.GetInfo(info.get()), 0);
    EXPECT_EQ(std::wcslen(info->uri), kXEKInfoLongText - 1);
    EXPECT_STREQ(info->base, L"b");
    CXEKLaunchAction launch;
    launch.parameters = CWideString(std::wstring(300, L'p').c_str());
    XEKLaunchInfo launched;
    EXPECT_EQ(launch.GetInfo(&launched), 0);
    EXPECT_EQ(std::wcslen(launched.parameters), kXEKInfoPathText - 1);
    EXPECT_EQ(launch.GetInfo(nullptr), 5);
}

TEST_F(ActionsTest, RegionsAreStrokedOutlinesAndEmptyRegionsAreLogged)
{
    CXEKActions* actions = Read("<Actions><Action Event='ME'><Region><Area Start='0 0'><Line>10 0</Line>"
                                "<Line>10 10</Line></Area></Region><URI URI='u'/></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    const CXEKRegionPath* area = actions->GetAction(0)->region->area->front();
    EXPECT_TRUE(area->stroke);
    EXPECT_FALSE(area->fill);
    // Starting from -1 shows that the call really writes the 0 of Start='0 0'.
    double x = -1;
    double y = -1;
    EXPECT_EQ(area->GetStartPoint(&x, &y), 0);
    EXPECT_EQ(x, 0);
    // The start point is not counted; the two Line elements are.
    EXPECT_EQ(area->GetSegmentCount(), 2);
    // A region record without areas, and an action without operations.
    CXEKAction bare;
    bare.SetParent(actions);
    // Missing operations are reported first, with 1090. Once an operation exists, a region whose
    // area list is null is reported with 1091.
    EXPECT_EQ(bare.FinishLoad(), 1090);
    bare.operations = new std::vector<CXEKActionOp*>{new CXEKURIAction()};
    bare.region = new XEKRegion();
    EXPECT_EQ(bare.FinishLoad(), 1091);
    CXEKRegionPath empty;
    EXPECT_EQ(empty.GetStartPoint(&x, &y), 20110108);
}

class FoundResources final : public IXEKResourceFinder {
public:
    CXEKNode* FindResourceInChain(int kind, int32_t id) override
    {
        // Kind and ID are packed into one number: kind 17 with ID 5 becomes 17005. This stays
        // unambiguous for IDs from 0 to 999.
        asked.push_back(kind * 1000 + id);
        return id == 5 ? &resource : nullptr;
    }
    CXEKPathStart resource;
    std::vector<int> asked;
};

TEST_F(ActionsTest, ResourcesResolveThroughTheChain)
{
    CXEKActions* actions = Read("<Actions><Action Event='LMD'><Sound><Sound>5</Sound></Sound>"
                                "<RunScript><Script>6</Script></RunScript></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    FoundResources finder;
    // The script's ID 6 is not found, so the whole call fails, yet the sound asked for before it
    // keeps the resource it resolved. A failure therefore does not mean that nothing was changed.
    EXPECT_EQ(actions->ResolveResources(&finder), 20110686);
    EXPECT_EQ(finder.asked, (std::vector<int>{17005, 11006}));
    EXPECT_EQ(static_cast<const CXEKSoundAction*>(actions->GetAction(0)->GetOperation(0))->soundResource,
              &finder.resource);
    EXPECT_EQ(actions->ResolveResources(nullptr), 5);
    CXEKSoundAction silent;
    EXPECT_EQ(silent.ResolveResources(&finder), 20110549);
}

TEST_F(ActionsTest, RegionsAreHitInsideTheirAreasAndActionsWithoutRegionEverywhere)
{
    // The first area has three lines and no edge back to its start, so the hit at (5, 5) relies on
    // the outline being treated as closed. The point (15, 5) lies in the gap between the two
    // areas.
    CXEKActions* actions = Read("<Actions><Action Event='ME'><Region>"
                                "<Area Start='0 0'><Line>10 0</Line><Line>10 10</Line><Line>0 10</Line></Area>"
                                "<Area Start='100 0'><Arc EndPoint='120 0' EllipseSize='[10 10]' RotationAngle='0' "
                                "LargeArc='false' SweepDirection='true'/></Area>"
                                "</Region><URI URI='u'/></Action><Action Event='ME'><URI URI='v'/></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    const CXEKAction* regioned = actions->GetAction(0);
    EXPECT_EQ(regioned->HitTest(5, 5), 1);
    EXPECT_EQ(regioned->HitTest(15, 5), 0);
    // The half disc over 100..120 lies on one side of its chord only.
    EXPECT_NE(regioned->HitTest(110, 5), regioned->HitTest(110, -5));
    // The arc's circle has its centre at (110, 0) and radius 10, so points 15 away miss on both
    // sides. The sum is 0 only if neither is hit.
    EXPECT_EQ(regioned->HitTest(110, 15) + regioned->HitTest(110, -15), 0);
    EXPECT_EQ(actions->GetAction(1)->HitTest(-1000, 1000), 1);
    // A region whose area list is empty is hit nowhere.
    CXEKAction empty;
    empty.region = new XEKRegion();
    empty.region->area = new std::vector<CXEKRegionPath*>();
    EXPECT_EQ(empty.HitTest(0, 0), 0);
}

TEST_F(ActionsTest, RegionSegmentsCountFromOneAfterTheStart)
{
    CXEKActions* actions = Read("<Actions><Action Event='ME'><Region><Area Start='1 2'><Line>3 4</Line>"
                                "<QuadraticBezier Point1='5 6' Point2='7 8'/><CubicBezier Point2='9 10' Point3='11 12'/>"
                                "<Arc EndPoint='13 14' EllipseSize='[2 3]' RotationAngle='30' LargeArc='true' "
                                "SweepDirection='false'/></Area></Region><URI URI='u'/></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    const IXEKActionRegion* region = actions->GetAction(0)->GetRegion(0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(actions->GetAction(0)->GetRegionCount(), 1);
    EXPECT_EQ(actions->GetAction(0)->GetRegion(1), nullptr);
    ASSERT_EQ(region->GetSegmentCount(), 4);
    // Index 0 is the start point, which the count of 4 leaves out, so valid indexes run from 0 to
    // 4. The arc's values are end point, ellipse size, angle, then the two flags as numbers:
    // LargeArc true is 1 and SweepDirection false is 0.
    struct Case {
        int index;
        int op;
        std::vector<double> values;
    } cases[] = {
        {0, 1, {1, 2}},
        {1, 2, {3, 4}},
        {2, 3, {5, 6, 7, 8}},
        // An absent control point is reported as the end point.
        {3, 4, {11, 12, 9, 10, 11, 12}},
        {4, 5, {13, 14, 2, 3, 30, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        XEKPathSegment segment;
        ASSERT_EQ(region->GetSegment(c.index, &segment), 0);
        EXPECT_EQ(segment.op, c.op);
        // Building the vector from valueCount checks the number of values as well as the values
        // themselves.
        EXPECT_EQ(std::vector<double>(segment.values, segment.values + segment.valueCount), c.values);
    }
    XEKPathSegment segment;
    EXPECT_EQ(region->GetSegment(5, &segment), 5);
    EXPECT_EQ(region->GetSegment(-1, &segment), 5);
    CXEKRegionPath bare;
    // An incomplete path fails with its own codes, not the 5 of a bad index: one for a missing
    // operation list, another when the list holds just an unfilled start.
    EXPECT_EQ(bare.GetSegment(1, &segment), 20110136);
    bare.operations = new std::vector<CXEKPathOp*>{new CXEKPathStart()};
    EXPECT_EQ(bare.GetSegment(0, &segment), 20110138);
}

TEST_F(ActionsTest, InterfacesAnswerTheirIdsOnly)
{
    CXEKGotoAction go;
    CXEKGotoRAction remote;
    CXEKLaunchAction launch;
    CXEKURIAction uri;
    CXEKSoundAction sound;
    CXEKMovieAction movie;
    CXEKSubmitAction submit;
    CXEKResetAction reset;
    CXEKRunScriptAction script;
    // These interface numbers are separate from the values of GetKind: a URI action answers
    // interface 12 but has kind 4, and a Reset answers 7 but has kind 8.
    struct Case {
        CXEKActionOp* op;
        int own;
    } cases[] = {{&go, 2}, {&remote, 3}, {&launch, 4}, {&movie, 5}, {&reset, 7},
                 {&script, 8}, {&sound, 10}, {&submit, 11}, {&uri, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        // The casts pick the exact base, since an object with several bases can have a different
        // address for each. Callers cast the answer straight to the interface they asked for, so
        // the right object at the wrong base would not do.
        EXPECT_EQ(c.op->QueryInterface(kXEKInterfaceObject), static_cast<CXEKNode*>(c.op));
        EXPECT_EQ(c.op->QueryInterface(6), static_cast<IXEKActionOperation*>(c.op));
        EXPECT_NE(c.op->QueryInterface(c.own), nullptr);
        // Number 6 is left out because every operation answers it, as checked above.
        for (int other : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 63, 99}) {
            if (other != c.own) {
                EXPECT_EQ(c.op->QueryInterface(other), nullptr) << other;
            }
        }
    }
    EXPECT_EQ(sound.QueryInterface(10), static_cast<IXEKSoundAction*>(&sound));
    // The kit reads a Goto's destination through its own interface.
    go.dest.type = 2;
    go.dest.SetPageIndex(3);
    go.dest.left = 7;
    auto* asGoto = static_cast<IXEKGotoAction*>(go.QueryInterface(2));
    EXPECT_EQ(asGoto->GetDestType(), 2);
    EXPECT_EQ(asGoto->GetPageIndex(), 3);
    EXPECT_EQ(asGoto->GetLeft(), 7);
    EXPECT_EQ(asGoto->GetAnchorName(), nullptr);
    remote.dest.SetPageIndex(3);
    EXPECT_EQ(static_cast<IXEKGotoRAction*>(remote.QueryInterface(3))->GetPageIndex(), 0);
    EXPECT_EQ(static_cast<IXEKGotoRAction*>(remote.QueryInterface(3))->GetNewWindow(), 1);

    CXEKActions* actions = Read("<Actions><HighlightMode>InvertBorder</HighlightMode><Action Event='LMD'><Region><Area Start='0 0'>"
                                "<Line>1 1</Line></Area></Region><URI URI='u'/></Action></Actions>");
    ASSERT_NE(actions, nullptr);
    // The set and its actions answer different numbers: 9 belongs to the set and 1 to a single
    // action, and each refuses the other's. An index past the end gives null for actions and
    // operations alike.
    auto* set = static_cast<IXEKActions*>(actions->QueryInterface(9));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetHighlightMode(), 2);
    EXPECT_EQ(actions->QueryInterface(1), nullptr);
    EXPECT_NE(actions->QueryInterface(89), nullptr);
    IXEKAction* action = set->GetAction(0);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(set->GetAction(1), nullptr);
    EXPECT_EQ(action->QueryInterface(1), action);
    EXPECT_EQ(action->QueryInterface(9), nullptr);
    EXPECT_EQ(action->GetEvent(), 3);
    ASSERT_EQ(action->GetOperationCount(), 1);
    EXPECT_EQ(action->GetOperation(0)->GetKind(), 4);
    EXPECT_EQ(action->GetOperation(1), nullptr);
    IXEKActionRegion* region = action->GetRegion(0);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->QueryInterface(63), region);
    EXPECT_EQ(region->QueryInterface(1), nullptr);
}

TEST_F(ActionsTest, ALaunchedPartIsReadAndFreedThroughItsInterface)
{
    // The file is stored under the same absolute package path that the File element names, so the
    // launch action can find it.
    Write(L"/Doc_0/run.bin", "launch me");
    CXEKActions* actions = Read("<Actions><Action Event='LMD'><Launch><File>/Doc_0/run.bin</File></Launch>"
                                "</Action></Actions>");
    ASSERT_NE(actions, nullptr);
    auto* launch = static_cast<IXEKLaunchAction*>(FirstOperation(actions)->QueryInterface(4));
    ASSERT_NE(launch, nullptr);
    XEKFileData data;
    ASSERT_EQ(launch->ReadFileData(&data), 0);
    // The length comes from data.size, so the bytes need no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), "launch me");
    // Data that was read is given back through the same interface, which also clears the pointer
    // and the size, so the record no longer refers to freed bytes.
    launch->FreeFileData(&data);
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(data.size, 0u);
    EXPECT_EQ(launch->ReadFileData(nullptr), 5);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
