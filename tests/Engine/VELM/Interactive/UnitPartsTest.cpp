#include <gtest/gtest.h>

#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmTestUnit.h"

namespace ORVIA_UNITY_ID {

namespace {

// Clears the process's host for one test and puts it back after.
class CUnitPartsCleared {
public:
    CUnitPartsCleared() { XEKSetUnitParts(nullptr); }
    ~CUnitPartsCleared() { XEKRegisterUnitParts(); }
    CUnitPartsCleared(const CUnitPartsCleared&) = delete;
    CUnitPartsCleared& operator=(const CUnitPartsCleared&) = delete;
};

} // namespace

// Without a host page content cannot make a unit's parts, and the unit
// stays as it was; once registered, the parts are made with the unit as
// their parent.
TEST(UnitPartsTest, PartsAreMadeOnlyThroughARegisteredHost)
{
    CUnitPartsCleared cleared;
    CTestRectUnit unit(1, 0, 0, 4, 4);
    EXPECT_EQ(unit.EnsureUnitElement()->GetOrCreateActions(), nullptr);
    EXPECT_EQ(unit.EnsureUnitElement()->GetOrCreateAnnot(), nullptr);
    EXPECT_EQ(unit.GetActions(), nullptr);
    EXPECT_EQ(unit.GetAnnot(), nullptr);
    // A unit without parts draws, runs, collects and writes without one.
    CCallLogDevice device(8, 8, false, nullptr);
    CXEKGraphicUnit::DrawUnit(&unit, &device, CFloatMatrix(), nullptr);
    EXPECT_EQ(unit.drawn.size(), 1u);
    EXPECT_EQ(unit.RunAction(1, 0), EngineResult::kFailed);
    std::vector<CWideString> texts;
    unit.CollectAnnotText(texts);
    EXPECT_TRUE(texts.empty());

    XEKRegisterUnitParts();
    EXPECT_EQ(XEKUnitParts(), XEKInteractiveUnitParts());
    CXEKActions* actions = unit.EnsureUnitElement()->GetOrCreateActions();
    CXEKAnnot* annot = unit.EnsureUnitElement()->GetOrCreateAnnot();
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(actions->GetParent(), &unit);
    EXPECT_EQ(annot->GetParent(), &unit);
    EXPECT_EQ(unit.EnsureUnitElement()->GetOrCreateActions(), actions);
    EXPECT_EQ(unit.EnsureUnitElement()->GetOrCreateAnnot(), annot);
}

// A part bound from a book is made by its own constructor, not through the
// host; making it registers the host, so the unit that holds it can free it
// (the leak checker of `make asan` sees a unit that could not).
TEST(UnitPartsTest, MakingAPartRegistersTheHostThatFreesIt)
{
    for (const bool annot : {false, true}) {
        SCOPED_TRACE(annot ? "annotation" : "actions");
        CUnitPartsCleared cleared;
        auto* unit = new CTestRectUnit(1, 0, 0, 4, 4);
        if (annot)
            unit->annot = new CXEKAnnot();
        else
            unit->actions = new CXEKActions();
        EXPECT_EQ(XEKUnitParts(), XEKInteractiveUnitParts());
        delete unit;
    }
}

// Removing a part frees it through the host and leaves the unit without it.
TEST(UnitPartsTest, RemovedPartsAreGone)
{
    XEKRegisterUnitParts();
    CTestRectUnit unit(1, 0, 0, 4, 4);
    ASSERT_NE(unit.EnsureUnitElement()->GetOrCreateActions(), nullptr);
    ASSERT_NE(unit.EnsureUnitElement()->GetOrCreateAnnot(), nullptr);
    unit.EnsureUnitElement()->RemoveActions();
    unit.EnsureUnitElement()->RemoveAnnot();
    EXPECT_EQ(unit.GetActions(), nullptr);
    EXPECT_EQ(unit.GetAnnot(), nullptr);
    unit.EnsureUnitElement()->RemoveActions();
    EXPECT_EQ(unit.GetActions(), nullptr);
}

}  // namespace ORVIA_UNITY_ID
