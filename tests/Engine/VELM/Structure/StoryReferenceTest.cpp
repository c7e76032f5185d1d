/*
 * Tests a list of entries, each pairing a style ID with an array of object IDs, and how it is
 * edited, read, written, resolved to page objects, remapped and cloned. Edits go through the
 * element that EnsureElement returns, while reads mostly go through the reference itself, so a
 * change made on one side is checked on the other. Append and Ids convert between vectors and the
 * raw entry record, and Written captures the XML together with its result code. A result of 0 is
 * success and 5 a refused argument.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Structure/PieceStyle.h"
#include "Engine/VELM/Structure/Story.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

// Page objects by ID, each with a boundary already known.
class ObjectsById : public IXEKObjectLocator {
public:
    void Add(int32_t id, const CDoubleRect& box)
    {
        auto object = std::make_unique<CXEKPageObject>();
        object->boundary = box;
        object->boundaryValid = true;
        m_objects[id] = std::move(object);
    }
    // An unknown ID gives null. The locator keeps ownership of what it returns, so callers must
    // not delete it.
    CXEKPageObject* FindObject(int32_t id) override
    {
        auto found = m_objects.find(id);
        return found != m_objects.end() ? found->second.get() : nullptr;
    }

private:
    std::map<int32_t, std::unique_ptr<CXEKPageObject>> m_objects;
};

// The entry only borrows the buffer of ids, which dies when this function returns. Later reads
// therefore rely on AppendEntry having copied the IDs.
int Append(CXEKReference& reference, int32_t style, std::vector<int32_t> ids)
{
    XEKReferenceEntry entry;
    entry.styleId = style;
    entry.ids = ids.data();
    entry.count = static_cast<int32_t>(ids.size());
    return reference.EnsureElement()->AppendEntry(&entry);
}

// The IDs are copied into the vector before FreeEntry, because that call releases the array and
// must leave the pointer null.
std::vector<int32_t> Ids(const CXEKReference& reference, int index)
{
    XEKReferenceEntry entry;
    EXPECT_EQ(reference.GetEntry(index, &entry), 0);
    std::vector<int32_t> ids(entry.ids, entry.ids + entry.count);
    CXEKReference::FreeEntry(&entry);
    EXPECT_EQ(entry.ids, nullptr);
    return ids;
}

std::string Written(CXEKReference& reference, int* result)
{
    return VelmWrittenXml(L"ReferenceObjList", [&](CXMLWriter* writer) { return reference.EnsureElement()->Write(writer); },
                          result);
}

} // namespace

TEST(StoryReferenceTest, EntryEditsKeepOrderAndRefuseBadArguments)
{
    CXEKReference reference;
    ASSERT_EQ(Append(reference, 1, {10}), 0);
    ASSERT_EQ(Append(reference, 2, {20, 21}), 0);
    CXEKReferenceElement& edit = *reference.EnsureElement();

    // A record without IDs is refused and changes nothing.
    XEKReferenceEntry empty;
    // Gives the record a valid pointer while its count stays at the default, so the first refusal
    // is about the count and the second about the null pointer.
    int32_t one = 5;
    empty.ids = &one;
    EXPECT_EQ(edit.InsertEntry(0, &empty), 5);
    empty.ids = nullptr;
    empty.count = 1;
    EXPECT_EQ(edit.InsertEntry(0, &empty), 5);
    EXPECT_EQ(reference.GetEntryCount(), 2);

    // An index past the end appends.
    std::vector<int32_t> ids = {30};
    XEKReferenceEntry third{3, ids.data(), 1};
    EXPECT_EQ(edit.InsertEntry(10, &third), 0);
    ASSERT_EQ(reference.GetEntryCount(), 3);
    EXPECT_EQ(Ids(reference, 2), std::vector<int32_t>{30});

    // Equal, negative and past-the-end indexes are refused. Only the last row changes anything: 10
    // | 20 21 | 30 becomes 30 | 20 21 | 10.
    const struct {
        int first;
        int second;
        int result;
    } swaps[] = {{1, 1, 5}, {0, 3, 5}, {-1, 0, 5}, {0, 2, 0}};
    for (const auto& c : swaps)
        EXPECT_EQ(edit.SwapEntries(c.first, c.second), c.result) << c.first << "," << c.second;
    EXPECT_EQ(Ids(reference, 0), std::vector<int32_t>{30});
    EXPECT_EQ(Ids(reference, 2), std::vector<int32_t>{10});

    // With three entries, 3 is just past the end. Removal refuses it, whereas insertion accepts
    // such an index and appends.
    EXPECT_EQ(edit.RemoveEntry(3), 5);
    EXPECT_EQ(edit.RemoveEntry(1), 0);
    EXPECT_EQ(Ids(reference, 1), std::vector<int32_t>{10});
    XEKReferenceEntry out;
    EXPECT_EQ(reference.GetEntry(2, &out), 5);
    edit.Clear();
    EXPECT_EQ(reference.GetEntryCount(), 0);
    // Clear drops the list itself, not only its entries.
    EXPECT_EQ(reference.referenceObj, nullptr);
}

TEST(StoryReferenceTest, GetEntryHandsOutACopy)
{
    CXEKReference reference;
    ASSERT_EQ(Append(reference, 4, {7, 8}), 0);
    XEKReferenceEntry entry;
    ASSERT_EQ(reference.GetEntry(0, &entry), 0);
    EXPECT_EQ(entry.styleId, 4);
    ASSERT_EQ(entry.count, 2);
    // Writes into the handed-out array. If it were shared with the reference, 99 would show up in
    // the reads below.
    entry.ids[0] = 99;
    CXEKReference::FreeEntry(&entry);
    EXPECT_EQ(entry.count, 0);
    EXPECT_EQ(Ids(reference, 0), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(reference.ReferencesId(8));
    EXPECT_FALSE(reference.ReferencesId(99));
}

TEST(StoryReferenceTest, WritesOneElementPerEntry)
{
    CXEKReference reference;
    ASSERT_EQ(Append(reference, 0, {10, 11}), 0);
    ASSERT_EQ(Append(reference, 5, {12}), 0);
    // Starts at a value other than the expected ones, so the 0 checked below has to come from the
    // write.
    int result = -1;
    // Style 0 means no style, so the first element has no StyleID attribute.
    EXPECT_EQ(Written(reference, &result),
              "<ReferenceObjList><ReferenceObj RefIDList=\"[10 11]\"/><ReferenceObj StyleID=\"5\" "
              "RefIDList=\"[12]\"/></ReferenceObjList>");
    EXPECT_EQ(result, 0);

    // Once every entry is gone there is nothing to write: the location code.
    reference.EnsureElement()->RemoveEntry(0);
    reference.EnsureElement()->RemoveEntry(0);
    EXPECT_EQ(Written(reference, &result), "<ReferenceObjList/>");
    EXPECT_EQ(result, CXEKReferenceElement::kWriteEmpty);
    EXPECT_EQ(reference.EnsureElement()->Write(nullptr), 5);
}

TEST(StoryReferenceTest, CollectsFoundObjectsWithTheirBox)
{
    ObjectsById page;
    page.Add(1, CDoubleRect(10, 10, 20, 20));
    page.Add(2, CDoubleRect(5, 15, 12, 40));
    CXEKReference reference;
    // The page has no object 9. It is skipped without costing object 1 of the same entry.
    ASSERT_EQ(Append(reference, 0, {1, 9}), 0);
    ASSERT_EQ(Append(reference, 0, {2}), 0);
    CXEKPieceStyle defaultStyle;
    CXEKPieceStyle* style = &defaultStyle;
    std::vector<CXEKPageObject*> objects;
    std::vector<CXEKPieceStyle*> styles;
    // The starting box must be replaced, not extended: keeping it would pull the result down to 1.
    // The expected box joins the two found ones: min(10, 5) = 5, min(10, 15) = 10, max(20, 12) =
    // 20, max(20, 40) = 40.
    CDoubleRect box(1, 1, 1, 1);
    reference.CollectObjects(&page, style, objects, styles, box);
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0], page.FindObject(1));
    EXPECT_EQ(objects[1], page.FindObject(2));
    EXPECT_EQ(styles, (std::vector<CXEKPieceStyle*>{style, style}));
    EXPECT_EQ(box, CDoubleRect(5, 10, 20, 40));

    // Nothing found: no objects and an all-zero box.
    CXEKReference missing;
    ASSERT_EQ(Append(missing, 0, {7, 8}), 0);
    objects.clear();
    styles.clear();
    missing.CollectObjects(&page, style, objects, styles, box);
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(styles.empty());
    EXPECT_EQ(box, CDoubleRect());
    missing.CollectObjects(nullptr, style, objects, styles, box);
    EXPECT_TRUE(objects.empty());
}

TEST(StoryReferenceTest, RemapAndCloneCarryEveryId)
{
    CXEKReference reference;
    ASSERT_EQ(Append(reference, 0, {10, 11}), 0);
    ASSERT_EQ(Append(reference, 3, {12}), 0);
    std::unique_ptr<CXEKReference> copy(reference.Clone(nullptr));
    ASSERT_NE(copy, nullptr);

    CXEKIDMap map;
    // New IDs count up from the start value in the order they are added, so 10, 12 and 3 become
    // 101, 102 and 103. ID 11 is left out on purpose to show that an unmapped ID stays as it is.
    map.Init(100);
    EXPECT_EQ(map.Add(10), 101);
    EXPECT_EQ(map.Add(12), 102);
    EXPECT_EQ(map.Add(3), 103);
    copy->RemapIds(map);
    XEKReferenceEntry entry;
    ASSERT_EQ(copy->GetEntry(0, &entry), 0);
    EXPECT_EQ(entry.styleId, 0); // none stays none
    CXEKReference::FreeEntry(&entry);
    EXPECT_EQ(Ids(*copy, 0), (std::vector<int32_t>{101, 11}));
    ASSERT_EQ(copy->GetEntry(1, &entry), 0);
    // Style IDs go through the same map as object IDs: 3 became 103.
    EXPECT_EQ(entry.styleId, 103);
    CXEKReference::FreeEntry(&entry);
    EXPECT_EQ(Ids(*copy, 1), std::vector<int32_t>{102});
    // The source kept its own IDs.
    EXPECT_EQ(Ids(reference, 0), (std::vector<int32_t>{10, 11}));
    // The reference and its element each lead to the other by interface ID, and an unknown ID
    // gives null.
    EXPECT_EQ(reference.QueryInterface(CXEKReference::kInterfaceId), &reference);
    EXPECT_EQ(reference.QueryInterface(CXEKReference::kEditInterfaceId), reference.EnsureElement());
    EXPECT_EQ(reference.EnsureElement()->QueryInterface(CXEKReference::kInterfaceId), &reference);
    EXPECT_EQ(reference.QueryInterface(57), nullptr);
}

}  // namespace ORVIA_UNITY_ID
