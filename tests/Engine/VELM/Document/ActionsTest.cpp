#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/VelmBookFixture.h"
#include "support/VelmDocDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

class ActionsTest : public VelmBookTest {
protected:
    // A document of four pages (IDs 101-104) whose outline entry carries the
    // actions.
    CXEKActions* Read(const std::string& actions, const std::string& version = "1.2")
    {
        m_context.SetFormat(version == "1.0" ? 0x100 : 0x102, 16);
        Write(L"/Doc_0/Document.xml",
              VelmDocumentOfPages(4, "<Outlines><OutlineElem Title='t'>" + actions + "</OutlineElem></Outlines>"));
        m_doc = std::make_unique<CXEKDoc>();
        m_doc->SetContext(&m_context);
        m_log = Bind(L"/Doc_0/Document.xml", m_context.GetSchemaSet()->GetDocumentSchema(), m_doc.get());
        if (m_doc->outlines == nullptr || m_doc->outlines->GetChild(0) == nullptr)
            return nullptr;
        return m_doc->outlines->GetChild(0)->actions;
    }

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
        EXPECT_EQ(actions->GetFirstGoto(), go);
    }
}

TEST_F(ActionsTest, AGotoWithoutATypeFailsItsRecord)
{
    CXEKGotoAction go;
    XEKDestRecord record;
    EXPECT_EQ(go.GetDest(&record), 20110355);
    EXPECT_EQ(go.GetDest(nullptr), 5);
    CXEKGotoRAction remote;
    XEKGotoRInfo info;
    EXPECT_EQ(remote.GetInfo(&info), 20110415);
    remote.dest.type = 2;
    remote.dest.SetPageIndex(3);
    EXPECT_EQ(remote.GetInfo(&info), 0);
    EXPECT_EQ(info.dest.pageIndex, 0);
    EXPECT_EQ(info.newWindow, 1);
}

TEST_F(ActionsTest, KindsAndDefaults)
{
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
    EXPECT_EQ(action->GetOperation(1)->GetInfo(nullptr), 5);
    EXPECT_EQ(CXEKResetAction().GetInfo(&record), 0);
}

TEST_F(ActionsTest, InfoRecordsCutLongStringsToTheirFields)
{
    CXEKURIAction uri;
    uri.uri = CWideString(std::wstring(5000, L'u').c_str());
    uri.base = L"b";
    auto info = std::make_unique<XEKURIInfo>();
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
    double x = -1;
    double y = -1;
    EXPECT_EQ(area->GetStartPoint(&x, &y), 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(area->GetSegmentCount(), 2);
    // A region record without areas, and an action without operations.
    CXEKAction bare;
    bare.SetParent(actions);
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
    EXPECT_EQ(actions->ResolveResources(&finder), 20110686);
    EXPECT_EQ(finder.asked, (std::vector<int>{17005, 11006}));
    EXPECT_EQ(static_cast<const CXEKSoundAction*>(actions->GetAction(0)->GetOperation(0))->soundResource,
              &finder.resource);
    EXPECT_EQ(actions->ResolveResources(nullptr), 5);
    CXEKSoundAction silent;
    EXPECT_EQ(silent.ResolveResources(&finder), 20110549);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
