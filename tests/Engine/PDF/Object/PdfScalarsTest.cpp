/*
 * Checks the small heap objects for integers, reals, booleans, names and references: the tag on
 * the value, the type and identity on the object, and the content read back through the value.
 * Visiting is checked too, where a reference reports its target and an integer reports nothing.
 * The values come first in each test and one visitor is reused, so its record builds up across
 * calls.
 */
#include "Engine/PDF/Object/PdfScalars.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(PdfScalarsTest, CreateSetsTagTypeAndIdentity)
{
    CDPKValue values[7];
    CDPKInteger::Create(values[0], 5, 0, 42);
    CDPKReal::Create(values[1], 6, 1, 2.5);
    CDPKReal::Create(values[2], -1, 0, -0.125); // a real token: direct
    CDPKBool::Create(values[3], 7, 0, true);
    CDPKNameObject::Create(values[4], 8, 0, DPKNames::Catalog);
    CDPKRef::CreateIndirect(values[5], 9, 0, 3, 1);
    // 70000 is the number of the target, not of the object. The reference itself is direct, so its
    // own number reads -1.
    CDPKRef::Create(values[6], 70000, 0);

    // The value's tag says which heap object it carries, and the object's type is the plain kind.
    // Hence IntegerObject on the outside and Integer within.
    struct Expect {
        int32_t tag, type;
        bool indirect;
        int number, generation;
    } expect[] = {
        {kDPKTagIntegerObject, kDPKTagInteger, true, 5, 0}, {kDPKTagRealObject, kDPKTagReal, true, 6, 1},
        {kDPKTagRealObject, kDPKTagReal, false, -1, 0},     {kDPKTagBoolObject, kDPKTagBool, true, 7, 0},
        {kDPKTagNameObject, kDPKTagName, true, 8, 0},       {kDPKTagRefObject, kDPKTagRef, true, 9, 0},
        {kDPKTagRefObject, kDPKTagRef, false, -1, 0},
    };
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const CDPKObject* object = values[i].GetObject();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(values[i].GetTag(), expect[i].tag);
        EXPECT_EQ(object->GetType(), expect[i].type);
        EXPECT_EQ(object->IsIndirect(), expect[i].indirect);
        EXPECT_EQ(object->GetObjNum(), expect[i].number);
        EXPECT_EQ(object->GetGenNum(), expect[i].generation);
        EXPECT_EQ(object->GetOwner(), nullptr);
        EXPECT_EQ(object->GetRefCount(), 1);
    }
    // The same readers that serve inline values look into the heap object, so callers need not
    // know which form they hold.
    EXPECT_EQ(values[0].GetInteger(), 42);
    EXPECT_EQ(values[1].GetReal(), 2.5);
    EXPECT_EQ(values[2].GetNumber(), -0.125);
    EXPECT_TRUE(values[3].GetBool());
    EXPECT_EQ(values[4].GetName(), DPKNames::Catalog);
    int number = 0, generation = 0;
    EXPECT_TRUE(values[5].GetRef(number, generation));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(generation, 1);
}

TEST(PdfScalarsTest, OnlyTheReferenceVisitsAnything)
{
    CPdfDocumentDouble doc;
    CDPKValue target;
    target.SetInteger(1);
    doc.Put(3, 1, target);
    CDPKValue ref, integer;
    CDPKRef::Create(ref, 3, 1);
    // Given the numbers 3 and 1, the same as the target's, to show that an object's own identity
    // is not taken for a reference.
    CDPKInteger::Create(integer, 3, 1, 1);
    CRefVisitorDouble visitor(&doc);
    integer.VisitRefs(&visitor);
    EXPECT_TRUE(visitor.marked.empty());
    ref.VisitRefs(&visitor);
    ref.VisitRefs(&visitor);
    // Each visit is marked, the repeated one included, while the target is loaded and visited
    // once.
    EXPECT_EQ(visitor.marked, (std::vector<std::pair<int, int>>{{3, 1}, {3, 1}}));
    ASSERT_EQ(visitor.visited.size(), 1u); // loaded the first time only
    EXPECT_EQ(visitor.visited[0].GetInteger(), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
