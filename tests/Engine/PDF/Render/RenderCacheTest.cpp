/*
 * Exercises the render cache without a page or a drawing: the tests hand it batches of painted
 * items and read back what it kept. Batches go in first through AddEntry and AddItems; Fill then
 * flattens the visible ones into one item list, which GetItemCount and GetItem read. The image
 * iteration is checked with no Fill before it. Objects are reference counted and shared between
 * the fixture and the batches, so counts read in a test include the fixture's own reference.
 */
#include "Engine/PDF/Render/RenderCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

namespace ORVIA_UNITY_ID {

namespace {

// Objects made for one test; the test's own references go with it.
class RenderCacheTest : public testing::Test {
protected:
    ~RenderCacheTest() override
    {
        // The batches must let go first, while the fixture's references still keep the objects
        // alive; the Release calls then give up the fixture's own.
        cache.Clear();
        for (CDPKResourceObject* object : m_objects)
            object->Release();
    }

    CDPKResourceObject* Make(int kind)
    {
        CDPKResourceObject* object = CDPKResourceObject::Create(kind);
        // This is the reference the destructor gives back. With it the count reads 2 while one
        // batch holds the object and 1 after Clear.
        object->AddRef();
        m_objects.push_back(object);
        return object;
    }
    // A state whose matrix maps the unit square onto (x, y, w, h).
    static CDPKGState* StateAt(double x, double y, double w, double h)
    {
        // The fixture keeps no pointer to the state and never releases it; it goes to the cache
        // with its item. A negative w mirrors: x 230 with w -60 covers 170 to 230.
        CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
        state->ctm = DPKMatrix{w, 0, 0, h, x, y};
        return state;
    }
    // A batch of items, added as a rendering run adds its items.
    CDPKResourceUseList* Batch(const char* name, std::vector<DPKPaintedItem> items)
    {
        EXPECT_EQ(cache.AddEntry(name, CDPKResourceUseList::kKeyPageContent, 0), 1);
        // AddItems names no batch: the items go to the entry added last, so it has to follow its
        // AddEntry directly.
        cache.AddItems(items.data(), static_cast<int>(items.size()));
        return cache.GetEntry(cache.GetEntryCount() - 1);
    }
    // Kinds of the flattened items: p path, i image, - an item without
    // object.
    std::string Flattened() const
    {
        std::string kinds;
        for (int i = 0; i < cache.GetItemCount(); ++i) {
            DPKPaintedItem item;
            cache.GetItem(i, item);
            // Any object that is not an image counts as p, which is enough here because the tests
            // make only paths and images.
            kinds += item.object == nullptr ? '-' : item.object->GetKind() == kDPKResourceImage ? 'i' : 'p';
        }
        return kinds;
    }

    CDPKRenderCache cache{3};

private:
    std::vector<CDPKResourceObject*> m_objects;
};

TEST_F(RenderCacheTest, BatchesTakeReferencesAndStates)
{
    CDPKResourceObject* path = Make(kDPKResourcePath);
    CDPKResourceUseList* list =
        Batch("PageContent", {{path, StateAt(0, 0, 1, 1), 0}, {nullptr, StateAt(0, 0, 1, 1), 0}});
    ASSERT_NE(list, nullptr);
    // Two items went in, but the one without an object is not kept.
    EXPECT_EQ(list->Count(), 1);
    EXPECT_EQ(path->GetRefCount(), 2);
    DPKPaintedItem item;
    list->GetAt(0, item);
    // The item was passed with state word 0; the batch marks it as page level.
    EXPECT_EQ(item.stateWord, kDPKItemPageLevel);
    EXPECT_NE(item.state, nullptr);
    EXPECT_EQ(list->visible, 1);
    EXPECT_STREQ(list->GetName(), "PageContent");

    Batch("", {});
    // An empty name is read back as null, not as an empty string.
    EXPECT_EQ(cache.GetEntry(1)->GetName(), nullptr);
    EXPECT_EQ(cache.FindEntryByName(CDPKResourceUseList::kKeyPageContent, "PageContent"), list);
    EXPECT_EQ(cache.FindEntryByName(CDPKResourceUseList::kKeyPageContent, "oc1"), nullptr);
    EXPECT_EQ(cache.FindEntryByName(CDPKResourceUseList::kKeyAnnotation, "PageContent"), nullptr);
    // Page content batches were added with value 0, yet a lookup by key and value does not return
    // them; the annotation batch below is found by its 42.
    EXPECT_EQ(cache.FindEntry(CDPKResourceUseList::kKeyPageContent, 0), nullptr);
    cache.AddEntry("AnnotContent", CDPKResourceUseList::kKeyAnnotation, 42);
    EXPECT_EQ(cache.FindEntry(CDPKResourceUseList::kKeyAnnotation, 42), cache.GetEntry(2));

    cache.Clear();
    EXPECT_EQ(cache.GetEntryCount(), 0);
    EXPECT_EQ(path->GetRefCount(), 1);
}

// Images outside the visible area are left out unless everything is taken;
// an image that cannot be loaded stays as an item without object.
TEST_F(RenderCacheTest, FillCullsImagesOutsideTheArea)
{
    const struct {
        const char* name;
        double x, y, w, h;
        bool taken;
    } cases[] = {
        {"inside", 10, 10, 20, 20, true},
        {"right of the area", 300, 10, 20, 20, false},
        {"above the area", 10, 150, 20, 20, false},
        {"left of the area", -50, 50, 20, 20, false},
        {"below the area", 100, -50, 20, 20, false},
        // A box whose top and right add up to less than 0.001 is taken.
        {"below and left of the area", -40, -50, 20, 20, true},
        {"overlapping the edge", 190, 90, 20, 20, true},
        {"mirrored across the edge", 230, -20, -60, 60, true},
        {"all-zero box", 0, 0, 0, 0, true},
    };
    // Set once before the loop: the area has to outlast the Clear at the start of each case.
    cache.SetVisibleArea(DPKRect{0, 100, 200, 0});
    for (const auto& c : cases) {
        cache.Clear();
        Batch("PageContent", {{Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0},
                              {Make(kDPKResourceImage), StateAt(c.x, c.y, c.w, c.h), 0}});
        cache.Fill(false);
        // For the box left of the area, right is -50 + 20 = -30 and top 50 + 20 = 70; their sum 40
        // is above 0.001, so it is tested against the area and left out. Below and left, -20 + -30
        // = -50 is under the limit and the image is taken.
        EXPECT_EQ(Flattened(), c.taken ? "p-" : "p") << c.name;
        // A second Fill replaces the flattened list; appending would give a longer string than
        // "p-".
        cache.Fill(true);
        EXPECT_EQ(Flattened(), "p-") << c.name;
    }
}

TEST_F(RenderCacheTest, HiddenBatchesAndGroupPages)
{
    Batch("PageContent", {{Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0}});
    CDPKResourceUseList* hidden = Batch("oc1", {{Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0}});
    Batch("PageContent", {{Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0}});
    // The flag is read when Fill runs, so each change needs another Fill to show.
    hidden->visible = 0;
    cache.Fill(true);
    EXPECT_EQ(Flattened(), "pp");
    hidden->visible = 1;
    cache.Fill(true);
    EXPECT_EQ(Flattened(), "ppp");

    // A page drawn in a group shows nothing before the job says the items
    // are ready.
    cache.SetGroupFlag(true);
    EXPECT_EQ(cache.GetItemCount(), 0);
    cache.SetReady(true);
    EXPECT_EQ(cache.GetItemCount(), 3);
    cache.ClearItems();
    EXPECT_FALSE(cache.IsReady());
    // With the group flag off nothing holds the count back, so 0 now means the items are really
    // gone.
    cache.SetGroupFlag(false);
    EXPECT_EQ(cache.GetItemCount(), 0);
    DPKPaintedItem item;
    // An index past the end yields an item with null object and null state.
    cache.GetItem(5, item);
    EXPECT_EQ(item.object, nullptr);
    EXPECT_EQ(item.state, nullptr);
}

TEST_F(RenderCacheTest, ImageIteration)
{
    EXPECT_EQ(cache.Rewind(), 0);
    Batch("PageContent", {{Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0}});
    EXPECT_EQ(cache.Rewind(), 0);
    DPKImageRecord record;
    EXPECT_EQ(cache.GetCurrent(&record), 0);

    Batch("PageContent", {{Make(kDPKResourceImage), StateAt(10, 20, 30, 40), 0},
                          {Make(kDPKResourcePath), StateAt(0, 0, 1, 1), 0},
                          // No state: not an image of the page.
                          {Make(kDPKResourceImage), nullptr, 0}});
    Batch("oc1", {{Make(kDPKResourceImage), StateAt(0, 0, 5, 5), 0}});
    // Rewind stops at the first image that has a state, passing over the path batch before it;
    // Next goes on across batches to the one in oc1.
    EXPECT_EQ(cache.Rewind(), 1);
    ASSERT_EQ(cache.GetCurrent(&record), 1);
    EXPECT_DOUBLE_EQ(record.matrix[0], 30);
    EXPECT_DOUBLE_EQ(record.matrix[3], 40);
    EXPECT_DOUBLE_EQ(record.matrix[4], 10);
    EXPECT_DOUBLE_EQ(record.matrix[5], 20);
    EXPECT_EQ(cache.Next(), 1);
    ASSERT_EQ(cache.GetCurrent(&record), 1);
    EXPECT_DOUBLE_EQ(record.matrix[0], 5);
    EXPECT_EQ(cache.Next(), 0);
    EXPECT_EQ(cache.GetCurrent(&record), 0);

    int count = -1;
    // A null array asks for the count alone. The iteration above has already run to its end, and
    // both images are still reported.
    EXPECT_EQ(cache.GetImages(nullptr, &count), 1);
    EXPECT_EQ(count, 2);
    std::vector<DPKImageRecord> records(2);
    EXPECT_EQ(cache.GetImages(records.data(), &count), 1);
    EXPECT_DOUBLE_EQ(records[1].matrix[3], 5);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
