/*
 * Checks the two cursors that step through text runs: one follows the chain of runs of a single
 * unit, the other goes over the text objects of a layer and each one's runs. Both start before
 * their first item, so Next comes before Current, and both keep answering false once they have
 * ended. The fixture loads the units once per test, and a test places them in a layer before it
 * asks for a walk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Units/TextCursor.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "support/velm/VelmPageScene.h"
#include "support/velm/VelmResRoundTrip.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

class TextCursorTest : public VelmResRoundTripTest {
protected:
    // Text units 5 and 6 of two runs each, unit 7 without runs, and path 8.
    void SetUp() override
    {
        VelmResRoundTripTest::SetUp();
        m_part = LoadPart(VelmResPartXml("<Fonts><Font ID='1' FontName='DejaVu Sans'/></Fonts><Texts>"
                                         "<Text ID='5' Font='1' Size='12'><TextCode x='1' y='2'>ab</TextCode>"
                                         "<TextCode y='14'>cd</TextCode></Text>"
                                         "<Text ID='6' Font='1' Size='12'><TextCode x='1' y='30'>ef</TextCode>"
                                         "<TextCode y='42'>gh</TextCode></Text>"
                                         "<Text ID='7' Font='1' Size='12'/></Texts>"
                                         "<Paths><Path ID='8' AbbreviatedData='M 0 0 L 5 5'/></Paths>"),
                          0x102);
    }

    // A layer of one block with an object per unit, the object IDs 100 on,
    // each placed 10 points further right.
    CXEKLayer* Layer(const std::vector<int32_t>& units)
    {
        // Position and ID come from the same counter: the fourth unit becomes object 103 and is
        // moved by 30. Objects are resolved against the part only after all are placed, since they
        // name their units by ID.
        CXEKPageBlock* block = m_scene.AddBlock();
        int32_t id = 100;
        for (const int32_t unit : units) {
            CFloatMatrix ctm;
            ctm.e = 10.0f * static_cast<float>(id - 100);
            VelmPageScene::Place(block, VelmPageScene::MakeObject(id++, unit, ctm));
        }
        m_scene.layer.ResolveObjects(m_part.get());
        m_layers = {&m_scene.layer};
        return &m_scene.layer;
    }

    // Call Layer first, as the iterator is given the address of the layer list. The caller owns
    // the returned walk, and the fixture keeps no pointer to the iterator inside it.
    CXEKObjectWalk* Walk()
    {
        auto* it = new CXEKPageObjectIterator();
        it->Init(&m_layers, kXEKKindText);
        return new CXEKObjectWalk(it);
    }

    // Declared before the scene so that it is destroyed after it; the scene's objects refer to
    // units held by the part.
    std::unique_ptr<CXEKResourcePart> m_part;
    VelmPageScene m_scene;
    std::vector<CXEKLayer*> m_layers;
};

} // namespace

TEST_F(TextCursorTest, RunCursorWalksTheChainOnce)
{
    CXEKRunCursor none;
    none.Init(nullptr);
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_FALSE(none.Next());
    EXPECT_EQ(none.Current(), nullptr);
    EXPECT_FALSE(none.Next());

    auto* unit = Find<CXEKTextUnit>(*m_part, 5, kXEKKindText);
    ASSERT_NE(unit, nullptr);
    CXEKRunCursor cursor;
    cursor.Init(unit->firstTextCode);
    EXPECT_EQ(cursor.Current(), nullptr) << "nothing is current before the first Next";
    std::vector<std::wstring> seen;
    while (cursor.Next())
        seen.emplace_back(cursor.Current()->text.GetString());
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"ab", L"cd"}));
    EXPECT_FALSE(cursor.Next());
}

// Runs come object by object in drawing order, each with its object's
// matrix; units without runs and the path object give none.
TEST_F(TextCursorTest, ObjectWalkYieldsEveryRunOfTheTextObjects)
{
    // The units without runs sit between the two with runs, so the walk has to pass over two
    // objects in a row. They still use up IDs 101 and 102, which is why unit 6 appears as object
    // 103.
    Layer({5, 7, 8, 6});
    std::unique_ptr<CXEKObjectWalk> walk(Walk());
    std::vector<std::wstring> texts;
    std::vector<int32_t> objects;
    std::vector<float> offsets;
    while (walk->Next()) {
        CXEKPageObject* object = nullptr;
        CFloatMatrix ctm;
        CXEKTextUnit* unit = nullptr;
        CXEKTextCode* run = nullptr;
        walk->Current(&object, &ctm, &unit, &run);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(run, nullptr);
        EXPECT_EQ(object->GetUnit(), unit);
        texts.emplace_back(run->text.GetString());
        objects.push_back(object->id);
        offsets.push_back(ctm.e);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"ab", L"cd", L"ef", L"gh"}));
    EXPECT_EQ(objects, (std::vector<int32_t>{100, 100, 103, 103}));
    EXPECT_EQ(offsets, (std::vector<float>{0, 0, 30, 30}));
    EXPECT_FALSE(walk->Next());

    CXEKPageObject* object = nullptr;
    CXEKTextCode* run = nullptr;
    // Past the end there is no object or run to report, and outputs the caller doesn't want may be
    // null.
    walk->Current(&object, nullptr, nullptr, &run);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(run, nullptr);
}

TEST_F(TextCursorTest, ReleasedOrEmptyWalkEnds)
{
    Layer({5});
    std::unique_ptr<CXEKObjectWalk> walk(Walk());
    ASSERT_TRUE(walk->Next());
    // Unit 5 has a second run left, so the false that follows comes from the release and not from
    // reaching the end.
    walk->Release();
    EXPECT_FALSE(walk->Next());
    CXEKObjectWalk empty(nullptr);
    EXPECT_FALSE(empty.Next());
}

}  // namespace ORVIA_UNITY_ID
