/*
 * Checks the array object by building small arrays through CDPKValue handles and reading them back
 * both resolved and raw. Plain reads follow a reference through the owning document, while raw
 * reads return the element as stored. The tests also hold the array to its share of ownership: it
 * keeps one reference for each heap element and gives it back on removal, clearing or destruction.
 * Array pointers are borrowed from the value that holds the array, so they end with it.
 */
#include "Engine/PDF/Object/PdfArray.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/PdfScalars.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// Reads the elements raw, so it needs no document and also works on an array without an owner.
std::vector<int> Integers(const CDPKArray* array)
{
    std::vector<int> out;
    for (int i = 0; i < array->GetCount(); ++i) {
        CDPKValue v;
        array->GetAtRaw(v, i);
        out.push_back(v.GetInteger());
    }
    return out;
}

TEST(PdfArrayTest, CreateGivesAnEmptyArrayWithItsIdentity)
{
    CPdfDocumentDouble doc;
    CDPKValue v;
    CDPKArray::Create(v, &doc, 1, 8, 2);
    // The value's tag names an array object, while GetType below gives the plain array type. A
    // mismatch ends the test here, before the pointer is used.
    ASSERT_EQ(v.GetTag(), kDPKTagArrayObject);
    CDPKArray* array = v.GetArray();
    EXPECT_EQ(array->GetCount(), 0);
    EXPECT_EQ(array->GetType(), kDPKTagArray);
    EXPECT_EQ(array->GetOwner(), &doc);
    EXPECT_TRUE(array->IsIndirect());
    EXPECT_EQ(array->GetObjNum(), 8);
    EXPECT_EQ(array->GetGenNum(), 2);
    EXPECT_EQ(array->GetRefCount(), 1);
}

TEST(PdfArrayTest, IndexesOutsideGiveNullAndReferencesResolve)
{
    CPdfDocumentDouble doc;
    // Object 4 exists in the document and object 9 does not, which gives one reference that
    // resolves and one that reads as null.
    doc.Put(4, 0, PdfInteger(44));
    CDPKValue v;
    CDPKArray::Create(v, &doc, 0, 0, 0);
    CDPKArray* array = v.GetArray();
    CDPKValue ref;
    ref.SetRef(4, 0);
    array->Append(PdfInteger(1));
    array->Append(ref);
    CDPKValue missing;
    missing.SetRef(9, 0);
    array->Append(missing);

    struct Case {
        int index;
        int32_t resolvedTag, rawTag;
        int value;
    } cases[] = {
        {0, kDPKTagInteger, kDPKTagInteger, 1},   {1, kDPKTagInteger, kDPKTagRef, 44},
        {2, kDPKTagNull, kDPKTagRef, 0}, // a reference to a missing object
        {-1, kDPKTagNull, kDPKTagNull, 0},        {3, kDPKTagNull, kDPKTagNull, 0},
        {INT32_MIN, kDPKTagNull, kDPKTagNull, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CDPKValue out, raw;
        array->GetAt(out, c.index);
        array->GetAtRaw(raw, c.index);
        EXPECT_EQ(out.GetTag(), c.resolvedTag);
        EXPECT_EQ(raw.GetTag(), c.rawTag);
        // A null reads as integer 0, so the same check covers a missing target and an index
        // outside the array.
        EXPECT_EQ(out.GetInteger(), c.value);
    }
    // The stored element stays a reference.
    CDPKValue raw;
    array->GetAtRaw(raw, 1);
    EXPECT_TRUE(raw.IsRef());

    // Without an owner a reference has nothing to resolve through.
    CDPKValue orphan;
    CDPKArray::Create(orphan, nullptr, 0, 0, 0);
    orphan.GetArray()->Append(ref);
    CDPKValue out;
    orphan.GetArray()->GetAt(out, 0);
    EXPECT_TRUE(out.IsNull());
}

TEST(PdfArrayTest, AppendAndRemoveKeepOrderAndCounts)
{
    CDPKValue v;
    CDPKArray::Create(v, nullptr, 0, 0, 0);
    CDPKArray* array = v.GetArray();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array->Append(PdfInteger(i)), 1);
    EXPECT_EQ(Integers(array), (std::vector<int>{0, 1, 2, 3, 4}));

    // The cases run one after another on the same array, so each index refers to what the previous
    // removal left: after {1, 2, 3, 4}, index 3 removes the 4. An index outside the array, or any
    // index once it is empty, changes nothing.
    struct Case {
        int index;
        std::vector<int> after;
    } cases[] = {
        {-1, {0, 1, 2, 3, 4}},
        {5, {0, 1, 2, 3, 4}},
        {0, {1, 2, 3, 4}},
        {3, {1, 2, 3}},
        {1, {1, 3}},
        {1, {1}},
        {0, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        array->RemoveAt(c.index);
        EXPECT_EQ(Integers(array), c.after) << "after removing " << c.index;
    }

    // Removing or clearing releases the heap elements the array held.
    CDPKValue real;
    CDPKReal::Create(real, -1, 0, 0.5);
    array->Append(real);
    array->Append(real);
    // Three references: the local value and one for each of the two elements, though both are the
    // same object.
    EXPECT_EQ(real.GetObject()->GetRefCount(), 3);
    array->RemoveAt(0);
    EXPECT_EQ(real.GetObject()->GetRefCount(), 2);
    array->ClearElements();
    EXPECT_EQ(array->GetCount(), 0);
    EXPECT_EQ(real.GetObject()->GetRefCount(), 1);
    // The array can still be filled after it was cleared, and this element is there for its
    // destruction to release.
    array->Append(real);
    v.Drop(); // destroying the array releases its elements
    EXPECT_EQ(real.GetObject()->GetRefCount(), 1);
}

TEST(PdfArrayTest, VisitRefsSkipsEmptyElements)
{
    CPdfDocumentDouble doc;
    CDPKValue v;
    CDPKArray::Create(v, &doc, 0, 0, 0);
    CDPKValue ref;
    ref.SetRef(2, 0);
    v.GetArray()->Append(CDPKValue::None());
    v.GetArray()->Append(ref);
    v.GetArray()->Append(PdfInteger(3));
    CRefVisitorDouble visitor(&doc);
    v.VisitRefs(&visitor);
    ASSERT_EQ(visitor.marked.size(), 1u);
    // Object 2 was never put into the document, and its reference is marked all the same.
    EXPECT_EQ(visitor.marked[0], std::make_pair(2, 0));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
