/*
 * Checks how resource objects are made, counted and destroyed. CountedObject reports its
 * destruction through a counter that lives outside it, so a test can still read the result once
 * the object is gone. An object starts with a count of zero; AddRef and Release move it, and the
 * kind decides whether the last Release deletes.
 */
#include "Engine/PDF/Graphics/ResourceObject.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// Counts its deletions; reports whatever kind it is given.
class CountedObject final : public CDPKResourceObject {
public:
    CountedObject(int kind, int* deleted) : m_kind(kind), m_deleted(deleted) {}
    ~CountedObject() override { ++*m_deleted; }
    int GetKind() const override { return m_kind; }
    int Draw(IPDFDrawDevice*, CDrawCanvas*, const DPKMatrix&, const DPKRect*, int, CDPKGState*, void*, void*) override
    {
        return 0;
    }

private:
    int m_kind;
    int* m_deleted;
};

} // namespace

TEST(ResourceObjectTest, FactoryMakesTheKindsItKnowsAndNothingElse)
{
    const struct {
        int kind;
        bool made;
    } cases[] = {{0, true}, {1, true}, {6, true}, {7, true}, {4, false}, {8, false}, {-1, false}, {100, false}};
    for (const auto& c : cases) {
        CDPKResourceObject* object = CDPKResourceObject::Create(c.kind);
        EXPECT_EQ(object != nullptr, c.made) << c.kind;
        if (object == nullptr)
            continue;
        EXPECT_EQ(object->GetKind(), c.kind);
        EXPECT_EQ(object->GetRefCount(), 0);
        EXPECT_EQ(object->GetResources(), nullptr);
        EXPECT_EQ(object->GetFlags(), 0u);
        // No reference was taken, so there is none to release, and the object is disposed of
        // directly.
        CDPKResourceObject::DeleteIfOwned(object);
    }
}

TEST(ResourceObjectTest, LastReleaseDeletesByKind)
{
    // Kinds 0-3 and 5-8 delete themselves; 4 and anything above 8 are left
    // to their owner.
    const struct {
        int kind;
        bool deletes;
    } cases[] = {{0, true}, {1, true}, {3, true}, {5, true}, {8, true}, {4, false}, {9, false}};
    for (const auto& c : cases) {
        int deleted = 0;
        auto* object = new CountedObject(c.kind, &deleted);
        EXPECT_EQ(object->AddRef(), 1);
        EXPECT_EQ(object->AddRef(), 2);
        EXPECT_EQ(object->Release(), 1);
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(object->Release(), 0);
        EXPECT_EQ(deleted, c.deletes ? 1 : 0) << c.kind;
        // For kinds 4 and 9 the last Release leaves the object alive, so the test frees it; doing
        // so for the others would delete twice.
        if (!c.deletes)
            delete object;
    }
}

TEST(ResourceObjectTest, ReleaseAtZeroOnlyLowersTheCount)
{
    int deleted = 0;
    auto* object = new CountedObject(1, &deleted);
    // Deletion depends on the count stepping from 1 to 0, not on it being below one: here it goes
    // from 0 to -1 and the object stays, though kind 1 is one that deletes itself.
    EXPECT_EQ(object->Release(), -1);
    EXPECT_EQ(deleted, 0);
    delete object;
}

TEST(ResourceObjectTest, DeleteIfOwnedDisposesOfANeverHandedOutObject)
{
    CDPKResourceObject::DeleteIfOwned(nullptr);
    int deleted = 0;
    CDPKResourceObject::DeleteIfOwned(new CountedObject(2, &deleted));
    EXPECT_EQ(deleted, 1);
}

TEST(ResourceObjectTest, BaseOperations)
{
    int deleted = 0;
    // This object is on the stack and has a kind that deletes itself on its last Release, so the
    // test must not count references on it.
    CountedObject object(3, &deleted);
    DPKRect box{1, 2, 3, 4};
    object.GetBBox(&box, nullptr);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.bottom, 4);
    EXPECT_EQ(object.ReservedRect(&box), 0);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 0);
    EXPECT_EQ(box.bottom, 0);
    EXPECT_FALSE(object.HitTest(0, 0, DPKMatrix{}));
    EXPECT_EQ(object.ReservedValue(), 0);
    object.SetFlags(0x8001);
    EXPECT_EQ(object.GetFlags(), 0x8001u);
    // Only the address matters: it is stored and read back for comparison, so the box can stand in
    // for real resources.
    auto* resources = reinterpret_cast<CDPKResources*>(&box);
    object.SetResources(resources);
    EXPECT_EQ(object.GetResources(), resources);
}

}  // namespace ORVIA_UNITY_ID
