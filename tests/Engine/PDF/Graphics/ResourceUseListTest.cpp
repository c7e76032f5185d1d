/*
 * Checks who owns what in a list of painted items. Add takes its own reference to the object and
 * takes over the state, and ReleaseAll gives both up, which the test sees through the objects'
 * counts and the release counter of the state pool. Init is checked separately for resetting the
 * list's fields.
 */
#include "Engine/PDF/Graphics/ResourceUseList.h"

#include <gtest/gtest.h>

#include "Engine/Base/FixedBlockPool.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

namespace ORVIA_UNITY_ID {

namespace {

// Searches the linked list of pools by name; the result is also 0 when no such pool exists.
uint32_t StateReleases()
{
    for (FixedBlockPool* pool = FixedBlockPool::GetFirst(); pool != nullptr; pool = pool->GetNext())
        if (std::wstring(pool->GetName()) == L"CSLState")
            return pool->GetReleases();
    return 0;
}

} // namespace

TEST(ResourceUseListTest, AddTakesAReferenceAndTheState)
{
    CDPKResourceUseList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.visible, 1);
    EXPECT_EQ(list.GetName(), nullptr);

    CDPKResourceObject* path = CDPKResourceObject::Create(kDPKResourcePath);
    ASSERT_NE(path, nullptr);
    path->AddRef();
    CDPKResourceObject* mask = CDPKResourceObject::Create(kDPKResourceClipMask);
    mask->AddRef();

    // An item without an object is refused and its state is not taken over, so the test still has
    // to delete that state.
    DPKPaintedItem refused;
    refused.state = CDPKGState::InitDefaults(CDPKGState::Create());
    EXPECT_EQ(list.Add(refused), 0);
    EXPECT_EQ(list.Count(), 0);
    delete refused.state;

    DPKPaintedItem withState{path, CDPKGState::InitDefaults(CDPKGState::Create()), kDPKItemPageLevel};
    EXPECT_EQ(list.Add(withState), 1);
    EXPECT_EQ(list.Add(DPKPaintedItem{mask, nullptr, 0}), 1);
    EXPECT_EQ(path->GetRefCount(), 2);
    EXPECT_EQ(list.Count(), 2);

    DPKPaintedItem out;
    list.GetAt(0, out);
    EXPECT_EQ(out.object, path);
    EXPECT_EQ(out.state, withState.state);
    // The list does not return the word as given: kDPKItemPageLevel went in and kDPKItemNested
    // comes out.
    EXPECT_EQ(out.stateWord, kDPKItemNested);
    list.GetAt(1, out);
    EXPECT_EQ(out.object, mask);
    EXPECT_EQ(out.state, nullptr);
    list.GetAt(2, out);
    EXPECT_EQ(out.object, nullptr);
    EXPECT_EQ(out.state, nullptr);
    list.GetAt(-1, out);
    EXPECT_EQ(out.object, nullptr);

    // Read just before ReleaseAll so that earlier releases don't count. Only the first item
    // carries a state, hence exactly one more afterwards.
    const uint32_t releases = StateReleases();
    list.ReleaseAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(StateReleases(), releases + 1);
    EXPECT_EQ(path->GetRefCount(), 1);
    EXPECT_EQ(mask->GetRefCount(), 1);
    path->Release();
    mask->Release();
    list.Destroy();
}

TEST(ResourceUseListTest, InitForgetsNameKeyAndValue)
{
    CDPKResourceUseList list;
    list.SetName("PageContent");
    list.key = CDPKResourceUseList::kKeyAnnotation;
    list.value = 7;
    list.visible = 0;
    EXPECT_STREQ(list.GetName(), "PageContent");
    list.Init();
    EXPECT_EQ(list.GetName(), nullptr);
    EXPECT_EQ(list.key, 0);
    EXPECT_EQ(list.value, 0);
    EXPECT_EQ(list.visible, 1);
}

}  // namespace ORVIA_UNITY_ID
