/*
 * Builds small page scenes in memory and checks three uses of a layer: walking its objects,
 * drawing them, and finding one by ID. Walks and draws depend on order: units go into the scene's
 * resources, objects that name them by ID go into blocks, and Resolve then ties the two together.
 * The walks compare lists of object IDs, while the drawing test compares the matrices its unit
 * records. The lookup test skips Resolve, since an object is found by its own ID whether or not it
 * has a unit.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

// Collects the IDs in the order the iterator yields them, so one comparison checks both order and
// selection. Kind 0 lets every kind through. An ID missing from the result means the object was
// skipped, not that the walk stopped there.
std::vector<int32_t> Walk(const std::vector<CXEKLayer*>* layers, int kind = 0, bool intoComposites = false)
{
    CXEKPageObjectIterator it;
    it.Init(layers, kind);
    it.SetIntoComposites(intoComposites);
    std::vector<int32_t> ids;
    while (it.Next())
        ids.push_back(it.GetObject()->id);
    return ids;
}

class CancelAfter final : public IXEKCancel {
public:
    explicit CancelAfter(int calls) : m_left(calls) {}
    // The count drops on each query, so CancelAfter(2) answers false, false, then true from the
    // third query on.
    bool IsCancelled() override { return m_left-- <= 0; }

private:
    int m_left;
};

} // namespace

// Nested blocks are walked depth first in child order; empty blocks and
// layers are skipped, objects without unit too.
TEST(LayerTest, IterationWalksNestedBlocksDepthFirst)
{
    VelmPageScene first;
    first.AddUnit(5, 0, 0, 1, 1);
    first.AddUnit(6, 0, 0, 1, 1, 0, kXEKKindText);
    first.AddBlock();  // empty
    CXEKPageBlock* outer = first.AddBlock();
    first.Place(outer, VelmPageScene::MakeObject(1, 5));
    CXEKPageBlock* inner = first.AddBlock(outer);
    first.Place(inner, VelmPageScene::MakeObject(2, 6));
    CXEKPageBlock* deeper = first.AddBlock(inner);
    first.Place(deeper, VelmPageScene::MakeObject(3, 5));
    first.AddBlock(inner);  // empty, nested
    // Placed after two child blocks of the same parent, so 4 may only come after 3: the walk has
    // to return to the inner block and go on where it left it.
    first.Place(inner, VelmPageScene::MakeObject(4, 5));
    first.Place(outer, VelmPageScene::MakeObject(5, 99));  // no unit
    first.Place(outer, VelmPageScene::MakeObject(6, 6));
    first.Resolve();

    CXEKLayer empty;
    VelmPageScene second;
    second.AddUnit(5, 0, 0, 1, 1);
    second.Place(second.AddBlock(), VelmPageScene::MakeObject(7, 5));
    second.Resolve();

    const std::vector<CXEKLayer*> layers = {&empty, &first.layer, &second.layer};
    // Outer gives 1, its inner block gives 2, 3 and 4, and outer resumes with 6. Object 5 is
    // missing because its unit 99 was never added. 7 comes from the next layer, and the empty
    // layer in front does not end the walk.
    EXPECT_EQ(Walk(&layers), (std::vector<int32_t>{1, 2, 3, 4, 6, 7}));
    // The kind belongs to the unit, not to the object: 2 and 6 are the objects that show unit 6,
    // the one added as text.
    EXPECT_EQ(Walk(&layers, kXEKKindText), (std::vector<int32_t>{2, 6}));
    EXPECT_TRUE(Walk(nullptr).empty());
    CXEKPageObjectIterator none;
    none.Init();
    EXPECT_FALSE(none.Next());
    // Asking again after the end must stay false and not start over.
    EXPECT_FALSE(none.Next());
    EXPECT_EQ(none.GetObject(), nullptr);
}

// Inside a composite unit the walk yields the composite's own objects with
// their matrix followed by the composite's placement.
TEST(LayerTest, IterationDescendsIntoCompositeUnits)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 1, 1, 0, kXEKKindText);
    auto* composite = new CXEKCompositeUnit();
    composite->id = 20;
    composite->content = new CXEKPageContent();
    composite->content->layer = new std::vector<CXEKLayer*>();
    auto* innerLayer = new CXEKLayer();
    composite->content->layer->push_back(innerLayer);
    innerLayer->pageBlock = new std::vector<CXEKPageBlock*>{new CXEKPageBlock()};
    CXEKPageObject* innerObject = VelmPageScene::MakeObject(30, 5, {1, 0, 0, 1, 3, 0});
    VelmPageScene::Place((*innerLayer->pageBlock)[0], innerObject);
    // The composite has to be among the resources before Resolve runs, or object 1 would find no
    // unit 20 and be skipped. The test never deletes it after this call.
    scene.res.EnsureElement()->AddResource(composite, 1, nullptr);
    CXEKPageBlock* block = scene.AddBlock();
    scene.Place(block, VelmPageScene::MakeObject(1, 20, {2, 0, 0, 2, 10, 10}));
    scene.Place(block, VelmPageScene::MakeObject(2, 5));
    scene.Resolve();
    // The composite's layer is not one of the scene's own, so it is resolved separately, against
    // the same resources. Object 30 finds unit 5 there.
    innerLayer->ResolveObjects(&scene.res);

    const std::vector<CXEKLayer*> layers = {&scene.layer};
    EXPECT_EQ(Walk(&layers), (std::vector<int32_t>{1, 2}));
    // Descending replaces the composite's object by its content: 1 disappears and 30 stands in its
    // place, ahead of 2.
    EXPECT_EQ(Walk(&layers, 0, true), (std::vector<int32_t>{30, 2}));
    EXPECT_EQ(Walk(&layers, kXEKKindText, true), (std::vector<int32_t>{30, 2}));
    CXEKPageObjectIterator it;
    it.Init(&layers);
    it.SetIntoComposites(true);
    ASSERT_TRUE(it.Next());
    const CFloatMatrix& m = it.GetTransform();
    EXPECT_EQ(m.a, 2);
    EXPECT_EQ(m.e, 16);  // (3, 0) scaled by 2, then moved by 10
    ASSERT_TRUE(it.Next());
    // The composite's placement must not leak into the next object: 2 has no offset, so e falls
    // back from 16 to 0.
    EXPECT_EQ(it.GetTransform().e, 0);
}

// A composite unit that shows itself ends the walk at a fixed depth.
TEST(LayerTest, SelfNestedCompositeUnitsEndTheWalk)
{
    VelmPageScene scene;
    auto* composite = new CXEKCompositeUnit();
    composite->id = 20;
    composite->content = new CXEKPageContent();
    composite->content->layer = new std::vector<CXEKLayer*>{new CXEKLayer()};
    CXEKLayer* innerLayer = (*composite->content->layer)[0];
    innerLayer->pageBlock = new std::vector<CXEKPageBlock*>{new CXEKPageBlock()};
    // Object 30 lies inside composite 20 and shows unit 20 again, so each descent leads to the
    // same block.
    VelmPageScene::Place((*innerLayer->pageBlock)[0], VelmPageScene::MakeObject(30, 20));
    scene.res.EnsureElement()->AddResource(composite, 1, nullptr);
    scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(1, 20));
    scene.Resolve();
    innerLayer->ResolveObjects(&scene.res);
    const std::vector<CXEKLayer*> layers = {&scene.layer};
    // No level holds an object with a plain unit, so nothing is yielded. The main point is that
    // Next returns at all.
    EXPECT_TRUE(Walk(&layers, 0, true).empty());
}

// All three objects share one unit, which records the matrix of each draw. Their x offsets 1, 2
// and 3 tell in drawn[i].e which object was drawn.
TEST(LayerTest, DrawsBlocksInOrderAndHonoursCancelAndStates)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 4, 4);
    CXEKPageBlock* outer = scene.AddBlock();
    CXEKPageObject* a = scene.Place(outer, VelmPageScene::MakeObject(1, 5, {1, 0, 0, 1, 1, 0}));
    CXEKPageBlock* inner = scene.AddBlock(outer);
    scene.Place(inner, VelmPageScene::MakeObject(2, 5, {1, 0, 0, 1, 2, 0}));
    CXEKPageObject* c = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5, {1, 0, 0, 1, 3, 0}));
    scene.Resolve();
    CCallLogDevice device(32, 32);
    CXEKDrawContext context(&device, CFloatMatrix());
    scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
    ASSERT_EQ(unit->drawn.size(), 3u);
    EXPECT_EQ(unit->drawn[0].e, 1);
    EXPECT_EQ(unit->drawn[1].e, 2);
    EXPECT_EQ(unit->drawn[2].e, 3);

    unit->drawn.clear();
    CXEKObjectStateTable states;
    // States are keyed by the object's address. This entry takes a out of the next draw and the
    // animated flag takes out c, so only the object at offset 2 is left.
    states.Set(reinterpret_cast<uintptr_t>(a), 1, 0);
    c->animated = true;
    scene.layer.Draw(&device, CFloatMatrix(), &context, &states, true, nullptr);
    ASSERT_EQ(unit->drawn.size(), 1u);
    EXPECT_EQ(unit->drawn[0].e, 2);

    unit->drawn.clear();
    // The third query cancels, and still nothing is drawn, so Draw asks at least three times
    // before it reaches the first unit. Fewer queries on the way down would let an object through
    // and change this count.
    CancelAfter cancel(2);
    scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, &cancel);
    EXPECT_EQ(unit->drawn.size(), 0u);

    CXEKLayer empty;
    empty.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
    EXPECT_EQ(empty.FindObjectInIndex(1), nullptr);
    EXPECT_EQ(empty.GetBlockCount(), 0);
}

// The index by ID is built on demand and rebuilt after it is dropped.
TEST(LayerTest, FindsObjectsByIdThroughItsIndex)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 4, 4);
    CXEKPageBlock* block = scene.AddBlock();
    CXEKPageObject* nine = scene.Place(block, VelmPageScene::MakeObject(9, 5));
    // Lies in a nested block, so the index has to cover blocks below the top level too.
    CXEKPageObject* three = scene.Place(scene.AddBlock(block), VelmPageScene::MakeObject(3, 5));
    EXPECT_EQ(scene.layer.FindObjectInIndex(3), three);
    EXPECT_EQ(scene.layer.FindObjectInIndex(9), nine);
    EXPECT_EQ(scene.layer.FindObjectInIndex(4), nullptr);
    CXEKPageObject* four = scene.Place(block, VelmPageScene::MakeObject(4, 5));
    // The lookups above already built the index, and placing an object does not update it. Whoever
    // adds objects after a lookup must call DropObjectIndex first, or the new ones stay unfound.
    EXPECT_EQ(scene.layer.FindObjectInIndex(4), nullptr);
    scene.layer.DropObjectIndex();
    EXPECT_EQ(scene.layer.FindObjectInIndex(4), four);
    EXPECT_EQ(scene.layer.FindObjectByID(3), three);
    EXPECT_EQ(scene.layer.GetOwnerContent(), nullptr);
    EXPECT_EQ(scene.layer.QueryInterface(47), &scene.layer);
    // The layer has a single top-level block, so position 5 is out of range and gives null.
    EXPECT_EQ(scene.layer.GetBlock(5), nullptr);

    CXEKPageContent content;
    CXEKLayer* owned = new CXEKLayer();
    content.layer = new std::vector<CXEKLayer*>{owned};
    owned->SetParent(&content);
    EXPECT_EQ(owned->GetOwnerContent(), nullptr);  // content without page
}

}  // namespace ORVIA_UNITY_ID
