#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/IXEKCancel.h"
#include "Engine/VELM/PageContent/LayerElement.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

class CancelAfter final : public IXEKCancel {
public:
    explicit CancelAfter(int calls) : m_left(calls) {}
    bool IsCancelled() override { return m_left-- <= 0; }

private:
    int m_left;
};

// Page content built in code: layers of test units over one resource part.
struct ContentScene {
    // The list exists, so no edit adds the body layer a content without one
    // gets first.
    ContentScene() : res(nullptr, L"/Doc_0/Pages/Page_0/Res.xml") { content.layer = new std::vector<CXEKLayer*>(); }

    CTestRectUnit* AddUnit(int32_t id, double l, double t, double r, double b, uint32_t color)
    {
        auto* unit = new CTestRectUnit(id, l, t, r, b, color);
        res.EnsureElement()->AddResource(unit, 1, nullptr);
        return unit;
    }
    // A layer of the type at the end, one block, one object per unit.
    CXEKLayer* AddLayer(int type, std::vector<int32_t> units)
    {
        CXEKLayer* layer = nullptr;
        EXPECT_EQ(content.EnsureElement()->AppendLayer(&layer), 0);
        layer->EnsureElement()->SetType(type);
        for (const int32_t unit : units) {
            CXEKPageObject* object = VelmPageScene::MakeObject(nextObject++, unit);
            EXPECT_EQ(layer->EnsureElement()->AddObject(object, nullptr), 0);
        }
        return layer;
    }

    CXEKResourcePart res;
    CXEKPageContent content;
    int32_t nextObject = 100;
};

std::vector<int32_t> Types(const CXEKPageContent& content)
{
    std::vector<int32_t> out;
    for (int i = 0; i < content.GetLayerCount(); ++i)
        out.push_back(content.GetLayer(i)->GetType());
    return out;
}

} // namespace

// The first edit of an empty content makes one body layer with one block;
// layers are then inserted, moved and removed by index.
TEST(PageContentTest, LayerEdits)
{
    CXEKPageContent content;
    CXEKPageContentElement* edit = content.EnsureElement();
    EXPECT_EQ(content.QueryInterface(109), edit);
    EXPECT_EQ(content.QueryInterface(29), &content);
    EXPECT_EQ(edit->MoveLayer(0, 1), CXEKPageContentElement::kMoveNoList);
    ASSERT_EQ(edit->EnsureLayer(), 0);
    ASSERT_EQ(content.GetLayerCount(), 1);
    EXPECT_EQ(content.GetLayer(0)->GetType(), 4);
    EXPECT_EQ(content.GetLayer(0)->GetBlockCount(), 1);
    EXPECT_EQ(content.GetLayer(0)->GetParent(), &content);

    CXEKLayer* second = nullptr;
    ASSERT_EQ(edit->InsertLayer(99, &second), 0);  // clamped: index 1
    EXPECT_EQ(content.GetLayer(1), second);
    EXPECT_EQ(second->GetBlockCount(), 0);
    second->EnsureElement()->SetType(5);
    CXEKLayer* third = nullptr;
    ASSERT_EQ(edit->InsertLayer(0, &third), 0);
    third->EnsureElement()->SetType(2);
    EXPECT_EQ(Types(content), (std::vector<int32_t>{2, 4, 5}));
    EXPECT_EQ(edit->MoveLayer(2, 2), 5);
    EXPECT_EQ(edit->MoveLayer(3, 0), 5);
    EXPECT_EQ(edit->MoveLayer(2, 0), 0);
    EXPECT_EQ(Types(content), (std::vector<int32_t>{5, 2, 4}));
    EXPECT_EQ(content.FindLayerOfType(4), content.GetLayer(2));
    EXPECT_EQ(content.FindLayerOfType(1), nullptr);
    EXPECT_EQ(edit->RemoveLayer(3), 5);
    EXPECT_EQ(edit->RemoveLayer(0), 0);
    EXPECT_EQ(Types(content), (std::vector<int32_t>{2, 4}));

    // A content whose list exists but is empty gets no layer.
    CXEKPageContent empty;
    empty.layer = new std::vector<CXEKLayer*>();
    EXPECT_EQ(empty.EnsureElement()->EnsureLayer(), 0);
    EXPECT_EQ(empty.GetLayerCount(), 0);
}

// Objects placed by layer type (a layer of the type made at the end when
// there is none) and by layer index and block ID.
TEST(PageContentTest, ObjectsPlacedByLayerTypeAndBlock)
{
    CXEKPageContent content;
    CXEKPageContentElement* edit = content.EnsureElement();
    auto* a = VelmPageScene::MakeObject(1, 5);
    ASSERT_EQ(edit->ApplyToLayerOfType(4, a, nullptr), 0);
    ASSERT_EQ(content.GetLayerCount(), 1);  // the body layer made first takes it
    auto* b = VelmPageScene::MakeObject(2, 5);
    ASSERT_EQ(edit->ApplyToLayerOfType(0, b, nullptr), 0);
    EXPECT_EQ(Types(content), (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(content.GetLayer(1)->GetBlock(0)->GetChild(0), b);
    auto* c = VelmPageScene::MakeObject(3, 5);
    ASSERT_EQ(edit->ApplyToLayerOfType(4, c, a), 0);
    EXPECT_EQ(content.GetLayer(0)->GetBlock(0)->GetChild(0), c);

    const int32_t block = content.GetLayer(1)->GetBlock(0)->id;
    auto* d = VelmPageScene::MakeObject(4, 5);
    ASSERT_EQ(edit->ApplyToLayerAt(1, block, d, nullptr), 0);
    EXPECT_EQ(content.GetLayer(1)->GetBlock(0)->GetChildCount(), 2);
    // An existing layer without the block: nothing inserted, still 0.
    auto* e = VelmPageScene::MakeObject(5, 5);
    ASSERT_EQ(edit->ApplyToLayerAt(0, 999, e, nullptr), 0);
    EXPECT_EQ(content.GetLayer(0)->GetBlock(0)->GetChildCount(), 2);
    delete e;
    // Past the last layer: a new layer takes it.
    auto* f = VelmPageScene::MakeObject(6, 5);
    ASSERT_EQ(edit->ApplyToLayerAt(7, 0, f, nullptr), 0);
    ASSERT_EQ(content.GetLayerCount(), 3);
    EXPECT_EQ(content.GetLayer(2)->GetBlock(0)->GetChild(0), f);

    ASSERT_EQ(edit->ForEachLayerDo2(4, true), 0);
    EXPECT_EQ(content.GetLayer(1)->GetBlock(0)->GetChildCount(), 1);
    ASSERT_EQ(edit->ForEachLayerDo({1, 0, 0, 1, 5, 7}), 0);
    EXPECT_EQ(f->GetCTM().e, 5);
    EXPECT_EQ(f->GetCTM().f, 7);
}

// Taking the layers of another content: to the front in reverse order or at
// the end; the source is left empty, so destroying it keeps the layers.
TEST(PageContentTest, TakeLayersFromEmptiesTheSource)
{
    for (const bool front : {true, false}) {
        CXEKPageContent target;
        CXEKLayer* l3 = nullptr;
        target.layer = new std::vector<CXEKLayer*>();
        ASSERT_EQ(target.EnsureElement()->AppendLayer(&l3), 0);
        auto source = std::make_unique<CXEKPageContent>();
        CXEKLayer* l1 = nullptr;
        CXEKLayer* l2 = nullptr;
        source->layer = new std::vector<CXEKLayer*>();
        ASSERT_EQ(source->EnsureElement()->AppendLayer(&l1), 0);
        ASSERT_EQ(source->EnsureElement()->AppendLayer(&l2), 0);
        ASSERT_EQ(l1->EnsureElement()->AddObject(VelmPageScene::MakeObject(1, 5), nullptr), 0);

        ASSERT_EQ(target.TakeLayersFrom(source.get(), nullptr, nullptr, front), 0);
        const std::vector<CXEKLayer*> expected =
            front ? std::vector<CXEKLayer*>{l2, l1, l3} : std::vector<CXEKLayer*>{l3, l1, l2};
        EXPECT_EQ(*target.layer, expected);
        EXPECT_EQ(source->GetLayerCount(), 0);
        EXPECT_EQ(l1->GetParent(), &target);
        source.reset();
        // Alive, not freed with the source.
        EXPECT_EQ(static_cast<CXEKPageObject*>(l1->GetBlock(0)->GetChild(0))->id, 1);
        EXPECT_EQ(l1->GetBlock(0)->GetChild(0)->GetParent(), l1->GetBlock(0));
    }
}

// Layers draw in list order whatever their types; a background layer placed
// last covers the body.
TEST(PageContentTest, LayersDrawInListOrder)
{
    ContentScene scene;
    scene.AddUnit(5, 8, 8, 40, 40, 0xFF0000FF);
    scene.AddUnit(6, 24, 24, 56, 56, 0xFFFF0000);
    scene.AddLayer(4, {5});
    scene.AddLayer(5, {6});
    scene.content.ForEachLayer(&scene.res);
    CCallLogDevice device(64, 64);
    scene.content.Draw(&device, CFloatMatrix(), nullptr, false, nullptr);
    EXPECT_TRUE(scene.content.IsPrepared());
    EXPECT_EQ(device.target.At(12, 12), 0xFF0000FFu);
    EXPECT_EQ(device.target.At(32, 32), 0xFFFF0000u);  // the later layer on top
    EXPECT_EQ(device.target.At(50, 50), 0xFFFF0000u);
    EXPECT_EQ(device.Count("FillPath"), 2);

    ASSERT_EQ(scene.content.EnsureElement()->MoveLayer(1, 0), 0);
    CCallLogDevice again(64, 64);
    scene.content.Draw(&again, CFloatMatrix(), nullptr, false, nullptr);
    EXPECT_EQ(again.target.At(32, 32), 0xFF0000FFu);
}

// A cancel object asked before each layer, block and object: one that
// answers at once leaves the content unprepared, one that answers later
// stops the pass quietly.
TEST(PageContentTest, CancelStopsThePass)
{
    ContentScene scene;
    scene.AddUnit(5, 0, 0, 4, 4, 0xFF000000);
    scene.AddLayer(4, {5, 5});
    scene.AddLayer(4, {5});
    scene.content.ForEachLayer(&scene.res);

    CancelAfter now(0);
    CCallLogDevice device(16, 16);
    scene.content.Draw(&device, CFloatMatrix(), nullptr, false, &now);
    EXPECT_FALSE(scene.content.IsPrepared());
    EXPECT_EQ(device.Count("FillPath"), 0);

    // Asked by the content, the first layer, the block before its first
    // object and that object itself: four answers draw the first object and
    // nothing after it.
    const struct {
        int answers;
        int drawn;
    } cases[] = {{1, 0}, {4, 1}, {100, 3}};
    for (const auto& c : cases) {
        CancelAfter later(c.answers);
        CCallLogDevice log(16, 16);
        scene.content.Draw(&log, CFloatMatrix(), nullptr, false, &later);
        EXPECT_EQ(log.Count("FillPath"), c.drawn) << c.answers;
    }
    EXPECT_TRUE(scene.content.IsPrepared());
}

// Without a device the pass only measures: iterators prepare the content
// once and find the objects with their boundaries.
TEST(PageContentTest, IteratorsPrepareTheContent)
{
    ContentScene scene;
    scene.AddUnit(5, 1, 2, 3, 4, 0xFF000000);
    scene.AddLayer(4, {5});
    scene.content.ForEachLayer(&scene.res);
    EXPECT_FALSE(scene.content.IsPrepared());
    std::unique_ptr<CXEKPageObjectIterator> it(scene.content.CreateIterator(kXEKKindPath));
    EXPECT_TRUE(scene.content.IsPrepared());
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetObject()->GetBoundary().right, 3);
    EXPECT_FALSE(it->Next());

    CXEKPageContent none;
    none.Draw(nullptr, CFloatMatrix(), nullptr, false, nullptr);
    EXPECT_TRUE(none.IsPrepared());
}

// A layer's draw parameter reaches the objects of its blocks that name none.
TEST(PageContentTest, LayerDrawParamReachesItsObjects)
{
    ContentScene scene;
    scene.AddUnit(5, 0, 0, 8, 8, 0xFF000000);
    auto* param = new CXEKDrawParam();
    param->id = 40;
    scene.res.EnsureElement()->AddResource(param, 1, nullptr);
    CXEKLayer* layer = scene.AddLayer(4, {5});
    layer->drawParamId = 40;
    CXEKPageObject* own = VelmPageScene::MakeObject(7, 5);
    own->drawParamId = 41;
    ASSERT_EQ(layer->EnsureElement()->AddObject(own, nullptr), 0);
    scene.content.ForEachLayer(&scene.res);
    EXPECT_EQ(static_cast<CXEKPageObject*>(layer->GetBlock(0)->GetChild(0))->GetDrawParam(), param);
    EXPECT_EQ(layer->GetBlock(0)->drawParamId, 40);
    EXPECT_EQ(own->GetDrawParam(), nullptr);  // names a missing one of its own
}

}  // namespace ORVIA_UNITY_ID
