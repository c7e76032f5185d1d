/*
 * Builds action sets in memory and checks how edits change the model: adding, inserting, moving
 * and removing actions and operations, storing values through setters, dropping or renumbering
 * Goto targets, and copying one set into another. A set comes from NewActions, is edited through
 * the companion that EnsureElement returns, and is then read back straight from the model's
 * fields. The sets hold the address of the fixture's context, so they must go before it does. That
 * context also supplies the ID map through which copied IDs pass. The last two tests append copies
 * between sets, one for page and ID translation, the other for who releases shared contents.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "support/velm/VelmModelDoubles.h"

namespace ORVIA_UNITY_ID {

namespace {

// Actions made through the editing interfaces, in a context of their own.
class ActionsEditTest : public ::testing::Test {
protected:
    std::unique_ptr<CXEKActions> NewActions()
    {
        auto actions = std::make_unique<CXEKActions>();
        actions->SetContext(&m_context);
        return actions;
    }

    static CXEKActionElement* NewAction(CXEKActions& actions, int event)
    {
        CXEKActionElement* element = actions.EnsureElement()->AddAction()->EnsureElement();
        element->SetEvent(event);
        return element;
    }

    // A Goto to the page (by number, or by ID when byID) at left 10, top 20,
    // right 30, bottom 40, zoom 2; its operation.
    static CXEKGotoAction* AddGoto(CXEKActionElement* action, int32_t page, bool byID = false)
    {
        auto* go = static_cast<CXEKGotoAction*>(action->AddOperation(CXEKActionOp::kGoto));
        auto* element = static_cast<CXEKGotoActionElement*>(go->EnsureElement());
        element->SetDestType(1);
        // Either the ID or the number is set, since each of these setters clears the other field.
        if (byID)
            element->SetPageID(page);
        else
            element->SetPageNum(page);
        // Four different sides, so that a side mixed up or left unscaled by RemapGotos shows.
        element->SetLeft(10);
        element->SetTop(20);
        element->SetRight(30);
        element->SetBottom(40);
        element->SetZoom(2);
        return go;
    }

    // The pages of the set's Gotos in order, -1 for another kind.
    static std::vector<int> Pages(const CXEKActions& actions)
    {
        std::vector<int> pages;
        actions.ForEachOperation([&](const CXEKActionOp* op) {
            // The cast holds only for a Goto, so the kind is checked first. A Goto that names its
            // page by ID shows as 0 here, its number being unset.
            pages.push_back(op->GetKind() == CXEKActionOp::kGoto ? static_cast<const CXEKGotoAction*>(op)->dest.pageNum
                                                                 : -1);
        });
        return pages;
    }

    CXEKDocContext m_context{L"/tmp"};
};

TEST_F(ActionsEditTest, ActionsAreAddedInsertedMovedAndRemoved)
{
    auto actions = NewActions();
    CXEKActionsElement* set = actions->EnsureElement();
    // Moving in a set that has no actions yet answers its own code, not the 5 that bad indices get
    // below.
    EXPECT_EQ(set->MoveAction(0, 1), 20120098);
    for (int event : {1, 2, 3})
        NewAction(*actions, event);
    const auto events = [&] {
        std::vector<int> out;
        for (int n = 0; n < actions->GetActionCount(); ++n)
            out.push_back(actions->GetAction(n)->event);
        return out;
    };
    // The target index counts in the finished list: taking event 1 out of 1, 2, 3 and placing it
    // at index 2 gives 2, 3, 1.
    EXPECT_EQ(set->MoveAction(0, 2), 0);
    EXPECT_EQ(events(), (std::vector<int>{2, 3, 1}));
    // Three actions allow indices 0 to 2. The rows try a move onto itself, a source past the end,
    // a target past the end, and the largest unsigned value, which is what -1 turns into. A
    // refused move must leave the order alone.
    struct Case {
        uint32_t from;
        uint32_t to;
    } bad[] = {{1, 1}, {3, 0}, {0, 3}, {0xFFFFFFFFu, 0}};
    for (const Case& c : bad) {
        EXPECT_EQ(set->MoveAction(c.from, c.to), 5);
        EXPECT_EQ(events(), (std::vector<int>{2, 3, 1}));
    }
    // The new action goes in front of the one at index 1. It starts with event 0 and no region,
    // but with an operation list that it owns.
    CXEKAction* inserted = set->InsertAction(1);
    ASSERT_NE(inserted, nullptr);
    EXPECT_EQ(inserted->event, 0);
    EXPECT_EQ(inserted->region, nullptr);
    ASSERT_NE(inserted->operations, nullptr);
    EXPECT_TRUE(inserted->ownsOperations);
    EXPECT_EQ(inserted->GetParent(), actions.get());
    EXPECT_EQ(inserted->GetContext(), &m_context);
    EXPECT_EQ(events(), (std::vector<int>{2, 0, 3, 1}));
    // An index past the end appends: 99 in a set of four lands at index 4.
    set->InsertAction(99)->EnsureElement()->SetEvent(9);
    EXPECT_EQ(events(), (std::vector<int>{2, 0, 3, 1, 9}));
    // Removing an index past the end does nothing, so of these two calls only the second takes an
    // action away, the one with event 2.
    set->RemoveAction(7);
    set->RemoveAction(0);
    EXPECT_EQ(events(), (std::vector<int>{0, 3, 1, 9}));

    CXEKActionElement* action = actions->GetAction(0)->EnsureElement();
    // Kinds run from 1 to 9; the numbers just outside give null and add no operation, which the
    // later counts rely on.
    EXPECT_EQ(action->AddOperation(0), nullptr);
    EXPECT_EQ(action->AddOperation(10), nullptr);
    for (int kind = 1; kind <= 9; ++kind) {
        CXEKActionOp* op = action->AddOperation(kind);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->GetKind(), kind);
        EXPECT_EQ(op->GetParent(), actions->GetAction(0));
        EXPECT_NE(op->QueryInterface(kXEKInterfaceObject), nullptr);
    }
    // Kind k sits at index k - 1, so index 8 holds kind 9, and the move puts it in front of the
    // other eight.
    EXPECT_EQ(action->MoveOperation(8, 0), 0);
    EXPECT_EQ(actions->GetAction(0)->GetOperation(0)->GetKind(), 9);
    // With nine operations index 9 is one past the end.
    EXPECT_EQ(action->RemoveOperation(9), 5);
    EXPECT_EQ(action->RemoveOperation(0), 0);
    EXPECT_EQ(actions->GetAction(0)->GetOperationCount(), 8);
    // Clearing drops the list itself and not just its entries. After that a removal answers 5 as
    // for a bad index, while a move has a code of its own for the absent list.
    EXPECT_EQ(action->ClearOperations(), 0);
    EXPECT_EQ(actions->GetAction(0)->operations, nullptr);
    EXPECT_EQ(action->RemoveOperation(0), 5);
    EXPECT_EQ(action->MoveOperation(0, 1), 20120307);
}

TEST_F(ActionsEditTest, OperationSettersStoreTheirValues)
{
    auto actions = NewActions();
    CXEKActionElement* action = NewAction(*actions, 1);
    auto* launch = static_cast<CXEKLaunchAction*>(action->AddOperation(CXEKActionOp::kLaunch));
    auto* element = static_cast<CXEKLaunchActionElement*>(launch->EnsureElement());
    struct Case {
        const wchar_t* reference;
        const wchar_t* stored;
    } cases[] = {
        {L"x.exe", L""},     {L"FILE://x.exe", L"FILE://x.exe"}, {L"fIle:/y", L"FILE://x.exe"}, {L"@part", L"@part"},
        {nullptr, L"@part"},
    };
    for (const Case& c : cases) {
        element->SetFile(c.reference);
        EXPECT_EQ(std::wstring(launch->file.GetPath().GetString()), c.stored);
    }
    auto* submit = static_cast<CXEKSubmitAction*>(action->AddOperation(CXEKActionOp::kSubmit));
    auto* fields = static_cast<CXEKSubmitActionElement*>(submit->EnsureElement());
    // Null and empty names are dropped, so one field remains of the three calls.
    fields->AddField(nullptr);
    fields->AddField(L"");
    fields->AddField(L"name");
    ASSERT_EQ(submit->fields.size(), 1u);
    EXPECT_EQ(std::wstring(submit->fields[0].GetString()), L"name");
    // The second argument is the ID that the action stores beside the resource itself. The volume
    // is never set here, so 100 is its default.
    CTestResource sound(17, 12);
    auto* play = static_cast<CXEKSoundAction*>(action->AddOperation(CXEKActionOp::kSound));
    static_cast<CXEKSoundActionElement*>(play->EnsureElement())->SetSound(&sound);
    EXPECT_EQ(play->sound, 12);
    EXPECT_EQ(play->GetSound(), &sound);
    EXPECT_EQ(play->volume, 100);
}

TEST_F(ActionsEditTest, GotosInADeletedRangeGoAndAnchorLinksStay)
{
    auto actions = NewActions();
    CXEKActionElement* first = NewAction(*actions, 1);
    for (int page : {2, 3, 4, 5, 0})
        AddGoto(first, page);
    first->AddOperation(CXEKActionOp::kURI);
    CXEKActionElement* second = NewAction(*actions, 1);
    AddGoto(second, 3);
    // A link to a named anchor of no page leads somewhere still.
    auto* anchored = AddGoto(second, 0);
    static_cast<CXEKGotoActionElement*>(anchored->EnsureElement())->SetAnchorName(L"chapter");
    // The range takes in its start but not its end: 3 and 4 go and 5 stays. The plain Goto to page
    // 0 goes too, although 0 lies outside the range, because it has no anchor to lead to.
    EXPECT_EQ(actions->EnsureElement()->RemoveGotosInRange(3, 5), 0);
    EXPECT_EQ(Pages(*actions), (std::vector<int>{2, 5, -1, 0}));
    EXPECT_EQ(actions->GetAction(1)->GetOperation(0), anchored);
    // The emptied actions stay.
    EXPECT_EQ(actions->GetActionCount(), 2);
    // This range covers 2 and 5, and also 0, yet the anchored Goto still stays, as does the URI,
    // shown as -1.
    EXPECT_EQ(actions->EnsureElement()->RemoveGotosInRange(0, 100), 0);
    EXPECT_EQ(Pages(*actions), (std::vector<int>{-1, 0}));
}

TEST_F(ActionsEditTest, RemapGotosMovesLaterPagesAndScalesTheirSides)
{
    // Pages from first onwards move up by 2 and have their sides halved: with first 4, page 6
    // becomes 8 and left 10 becomes 5, while page 3 keeps both. Page 0 names no page and stays 0,
    // but its sides are still scaled when first is 0. The zoom is a factor, not a length, and does
    // not change.
    struct Case {
        int32_t first;
        int32_t page;
        int32_t newPage;
        double scale;
    } cases[] = {
        {4, 6, 8, 0.5}, {4, 3, 3, 1}, {4, 4, 6, 0.5}, {4, 0, 0, 1}, {0, 0, 0, 0.5}, {0, 1, 3, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        auto actions = NewActions();
        CXEKGotoAction* go = AddGoto(NewAction(*actions, 1), c.page);
        EXPECT_EQ(actions->EnsureElement()->RemapGotos(c.first, 2, 0.5), 0);
        EXPECT_EQ(go->dest.pageNum, c.newPage);
        EXPECT_EQ(go->dest.left, 10 * c.scale);
        EXPECT_EQ(go->dest.top, 20 * c.scale);
        EXPECT_EQ(go->dest.right, 30 * c.scale);
        EXPECT_EQ(go->dest.bottom, 40 * c.scale);
        EXPECT_EQ(go->dest.zoom, 2);
    }
}

TEST_F(ActionsEditTest, CopiesFollowThePageRelocation)
{
    m_context.AttachMaxUnitID(100);
    CXEKIDMap* map = m_context.GetIDMap();
    ASSERT_NE(map, nullptr);
    // Add gives the ID that an old ID has in the target document; the copies below must carry
    // these new IDs.
    const int32_t newPage = map->Add(7);
    const int32_t newSound = map->Add(20);
    // Read as first page, new first page and count: early turns pages 5, 6 and 7 into 1, 2 and 3,
    // so 8 falls outside and becomes 0. With late, page 7 comes before the range and becomes 0
    // too.
    const XEKPageRelocation early{5, 1, 3};
    const XEKPageRelocation late{8, 1, 3};
    // An ID found in the map is replaced, and one that is not, such as 9, is kept. Without a page
    // relocation both the number and the ID end as 0, even for the mapped ID 7.
    struct Case {
        int32_t page;
        bool byID;
        const XEKPageRelocation* pages;
        int32_t number;
        int32_t id;
    } cases[] = {
        {7, false, &early, 3, 0},      {7, false, &late, 0, 0}, {5, false, &early, 1, 0},  {8, false, &early, 0, 0},
        {7, true, &early, 0, newPage}, {9, true, &early, 0, 9}, {7, false, nullptr, 0, 0}, {7, true, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A context of its own makes this a copy between documents. It is declared before the set
        // that points to it, so it is destroyed after it.
        CXEKDocContext source(L"/tmp");
        auto from = std::make_unique<CXEKActions>();
        from->SetContext(&source);
        CXEKActionElement* action = NewAction(*from, 4);
        AddGoto(action, c.page, c.byID);
        auto* sound = static_cast<CXEKSoundAction*>(action->AddOperation(CXEKActionOp::kSound));
        sound->sound = 20;
        auto to = NewActions();
        XEKPartCopyInfo copy;
        copy.pages = c.pages;
        ASSERT_EQ(to->EnsureElement()->AppendCopies(from.get(), &copy), 0);
        ASSERT_EQ(to->GetActionCount(), 1);
        const CXEKAction* copied = to->GetAction(0);
        EXPECT_EQ(copied->event, 4);
        const auto* go = static_cast<const CXEKGotoAction*>(copied->GetOperation(0));
        EXPECT_EQ(go->dest.pageNum, c.number);
        EXPECT_EQ(go->dest.pageID, c.id);
        EXPECT_EQ(go->GetContext(), &m_context);
        EXPECT_EQ(go->GetParent(), copied);
        // This pointer belongs to the source set, yet it shows the new ID: the operation is taken
        // over and renumbered in place, not duplicated.
        EXPECT_EQ(sound->sound, newSound);
    }
    auto to = NewActions();
    // A null source is an error, but an empty one is a success with nothing to copy, even without
    // copy information.
    EXPECT_EQ(to->EnsureElement()->AppendCopies(nullptr, nullptr), 5);
    CXEKActions empty;
    EXPECT_EQ(to->EnsureElement()->AppendCopies(&empty, nullptr), 0);
}

// Run under the address sanitizer: every operation and area is released
// once, whichever set goes first.
TEST_F(ActionsEditTest, SetsSharingTakenOverContentsReleaseItOnce)
{
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst);
        auto from = NewActions();
        CXEKActionElement* action = NewAction(*from, 1);
        AddGoto(action, 2);
        action->AddOperation(CXEKActionOp::kURI);
        action->AddRegionPath()->EnsureRegionElement()->SetStart(1, 1);
        auto to = NewActions();
        XEKPartCopyInfo copy;
        // Pages 1 to 5 map to themselves, so the Goto must still read 2 after the copy.
        const XEKPageRelocation pages{1, 1, 5};
        copy.pages = &pages;
        ASSERT_EQ(to->EnsureElement()->AppendCopies(from.get(), &copy), 0);
        const CXEKAction* original = from->GetAction(0);
        const CXEKAction* taken = to->GetAction(0);
        // The source gives up both ownership flags but keeps its pointers, so the two sets see the
        // same operation and area while one of them releases these.
        EXPECT_FALSE(original->ownsOperations);
        EXPECT_FALSE(original->region->ownsAreas);
        EXPECT_EQ(original->GetOperation(1), taken->GetOperation(1));
        EXPECT_EQ(original->GetRegion(0), taken->GetRegion(0));
        // Removing from the set that no longer owns them releases nothing.
        EXPECT_EQ(action->RemoveOperation(0), 0);
        EXPECT_EQ(taken->GetOperationCount(), 2);
        EXPECT_EQ(action->ClearRegion(), 0);
        EXPECT_EQ(taken->GetRegionCount(), 1);
        if (sourceFirst) {
            // The source goes first here. Reading the Goto afterwards would touch freed memory if
            // the source had released it.
            EXPECT_EQ(action->ClearOperations(), 0);
            from.reset();
            EXPECT_EQ(static_cast<const CXEKGotoAction*>(taken->GetOperation(0))->dest.pageNum, 2);
            to.reset();
        } else {
            // The owner goes first here, so the source is destroyed while it still lists contents
            // that are gone, and it must not release them again.
            to.reset();
            from.reset();
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
