/*
 * Tests how layers and page blocks hold their content: each block keeps one ordered list in which
 * page objects and nested blocks are mixed. The first tests build such trees directly or in a
 * scene and check lookups, reflow, boundaries and the edits made through the companion elements,
 * by result code and by the order of children left behind. The later ones write blocks as XML, and
 * one loads the result again to compare a text summary of both. Clearing and non-destroying
 * removal hand page objects back to the test, which then deletes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/LayerElement.h"
#include "Engine/VELM/PageContent/PageBlockElement.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "support/velm/VelmPageScene.h"
#include "support/velm/VelmResRoundTrip.h"

namespace ORVIA_UNITY_ID {

namespace {

// A page holding content with one layer: what blocks of one page share.
struct PageLayers {
    // The parent is set first because moves between blocks depend on the page they belong to.
    // EnsureLayer also makes the first block, which tests fetch as Block(0). The page is not told
    // of the content, so this struct deletes it.
    PageLayers()
    {
        content = new CXEKPageContent();
        content->SetParent(&page);
        EXPECT_EQ(content->EnsureElement()->EnsureLayer(), 0);
        layer = content->GetLayer(0);
    }
    // The body runs before the page member is destroyed, so the content's parent still exists
    // while the content goes.
    ~PageLayers() { delete content; }

    CXEKPageBlock* Block(int index) const { return layer->GetBlock(index); }
    static CXEKPageBlock* NewBlock(CXEKPageBlock* parent, int32_t id)
    {
        CXEKPageBlock* block = nullptr;
        EXPECT_EQ(parent->EnsureElement()->AppendBlock(&block), 0);
        block->id = id;
        return block;
    }
    static CXEKPageObject* NewObject(CXEKPageBlock* parent, int32_t id)
    {
        CXEKPageObject* object = nullptr;
        EXPECT_EQ(parent->EnsureElement()->AppendPageObject(&object), 0);
        object->id = id;
        return object;
    }

    CXEKPage page;
    CXEKPageContent* content = nullptr;
    CXEKLayer* layer = nullptr;
};

// The children of a block as IDs, blocks marked "b".
std::string Children(const CXEKPageBlock* block)
{
    std::string out;
    for (int i = 0; i < block->GetChildCount(); ++i) {
        CXEKNode* child = block->GetChild(i);
        if (!out.empty())
            out += " ";
        if (auto* b = dynamic_cast<CXEKPageBlock*>(child))
            out += "b" + std::to_string(b->id);
        else
            out += std::to_string(static_cast<CXEKPageObject*>(child)->id);
    }
    return out;
}

} // namespace

// Finding the block of an object, the next object, anchor names and the
// blocks below a block, nested ones included.
TEST(PageBlockTest, LookupsReachNestedBlocks)
{
    // The tree is object 1, block 50, object 4. Block 50 holds object 2 and block 51, which holds
    // object 3.
    PageLayers page;
    CXEKPageBlock* top = page.Block(0);
    CXEKPageObject* a = PageLayers::NewObject(top, 1);
    CXEKPageBlock* inner = PageLayers::NewBlock(top, 50);
    CXEKPageObject* b = PageLayers::NewObject(inner, 2);
    CXEKPageBlock* deepest = PageLayers::NewBlock(inner, 51);
    CXEKPageObject* c = PageLayers::NewObject(deepest, 3);
    CXEKPageObject* d = PageLayers::NewObject(top, 4);

    EXPECT_EQ(top->FindParentBlock(a), top);
    EXPECT_EQ(top->FindParentBlock(c), deepest);
    EXPECT_EQ(top->FindParentBlock(nullptr), nullptr);
    EXPECT_EQ(page.layer->FindParentBlockOf(b), inner);
    // The next node can be a block as well as an object, and the search stays in one list: 4 is
    // the last child, so nothing follows it.
    EXPECT_EQ(top->GetNextObject(a), inner);
    EXPECT_EQ(top->GetNextObject(d), nullptr);
    EXPECT_EQ(top->GetNextObject(b), nullptr);  // not in the block's own list
    // The content looks in the block that holds the object, however deep. Object 3 ends block 51,
    // so the answer is null; the search does not climb back up to 4.
    EXPECT_EQ(page.content->GetNextObject(b), deepest);
    EXPECT_EQ(page.content->GetNextObject(c), nullptr);

    c->EnsureElement()->SetAnchorName(L"here");
    inner->EnsureElement()->SetAnchorName(L"inner");
    CXEKPageObject* found = a;
    EXPECT_EQ(top->FindByAnchorName(L"here", &found), deepest);
    EXPECT_EQ(found, c);
    // A match on a block's own name returns that block and sets found to null. A match on an
    // object returns the block around it and the object in found, so callers have to test both.
    EXPECT_EQ(top->FindByAnchorName(L"inner", &found), inner);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(top->FindByAnchorName(L"none", &found), nullptr);
    EXPECT_EQ(page.layer->FindObjectByName(L"here"), c);
    EXPECT_EQ(page.content->ForEachLayerFind(L"here"), c);
    // An empty name removes the anchor: the getter gives null, not an empty string.
    inner->EnsureElement()->SetAnchorName(L"");
    EXPECT_EQ(inner->GetAnchorName(), nullptr);

    std::vector<int32_t> ids;
    top->CollectBlockIDs(ids);
    // The block itself comes first, then the blocks below it from the outside in.
    EXPECT_EQ(ids, (std::vector<int32_t>{top->id, 50, 51}));
    EXPECT_EQ(page.layer->FindBlockByID(51), deepest);
    CXEKLayer* layer = nullptr;
    EXPECT_EQ(page.content->FindLayerEntry(51, &layer), deepest);
    EXPECT_EQ(layer, page.layer);
    EXPECT_EQ(page.content->FindLayerEntry(99, &layer), nullptr);
}

// What blocks give a reflow, by flag and mode: a NotReflow block nothing, a
// ReflowAsBlock block itself in mode 0 and its resolved objects otherwise.
TEST(PageBlockTest, ReflowItemsFollowFlagsAndMode)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 1, 1);
    CXEKPageBlock* top = scene.AddBlock();
    CXEKPageObject* first = scene.Place(top, VelmPageScene::MakeObject(1, 5));
    CXEKPageBlock* asBlock = scene.AddBlock(top);
    asBlock->flag = CXEKPageBlock::kReflowAsBlock;
    CXEKPageObject* inBlock = scene.Place(asBlock, VelmPageScene::MakeObject(2, 5));
    CXEKPageBlock* hidden = scene.AddBlock(top);
    hidden->flag = CXEKPageBlock::kNotReflow;
    scene.Place(hidden, VelmPageScene::MakeObject(3, 5));
    // There is no unit 99, so this object stays without a unit and drops out in both modes.
    scene.Place(top, VelmPageScene::MakeObject(4, 99));  // never resolved
    scene.Resolve();

    std::vector<CXEKNode*> items;
    top->CollectReflowItems(items, 0);
    // In mode 0 the block stands for its content, so object 2 is not listed beside it. Mode 1 goes
    // into the block and lists object 2 in its place.
    EXPECT_EQ(items, (std::vector<CXEKNode*>{first, asBlock}));
    items.clear();
    top->CollectReflowItems(items, 1);
    EXPECT_EQ(items, (std::vector<CXEKNode*>{first, inBlock}));
    items.clear();
    // The flags also count for the block the call starts at, not just for those nested in it.
    asBlock->CollectReflowItems(items, 0);
    EXPECT_EQ(items, (std::vector<CXEKNode*>{asBlock}));
    items.clear();
    hidden->CollectReflowItems(items, 1);
    EXPECT_TRUE(items.empty());
}

// Boundaries: a new block takes the first object's box, a point never
// widens one; the bounding box is the union of the objects below.
TEST(PageBlockTest, BoundariesGrowWithTheirObjects)
{
    // A start without extent counts as unset, wherever it lies, and is replaced: a plain union
    // with 0,0,0,0 would give 0,0,4,5, not 2,3,4,5. This holds even if the added box is a point,
    // as 4,4 giving way to 3,3 shows. A block that has an extent ignores points and joins real
    // boxes.
    const struct {
        CDoubleRect start;
        CDoubleRect added;
        CDoubleRect expected;
    } cases[] = {{{0, 0, 0, 0}, {2, 3, 4, 5}, {2, 3, 4, 5}},
                 {{1, 1, 2, 2}, {3, 3, 3, 3}, {1, 1, 2, 2}},
                 {{1, 1, 2, 2}, {0, 5, 1, 6}, {0, 1, 2, 6}},
                 {{4, 4, 4, 4}, {3, 3, 3, 3}, {3, 3, 3, 3}}};
    for (const auto& c : cases) {
        CXEKPageBlock block;
        block.boundary = c.start;
        block.UnionBoundary(c.added);
        EXPECT_EQ(block.boundary.left, c.expected.left);
        EXPECT_EQ(block.boundary.top, c.expected.top);
        EXPECT_EQ(block.boundary.right, c.expected.right);
        EXPECT_EQ(block.boundary.bottom, c.expected.bottom);
    }

    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 2, 2);
    CXEKPageBlock* top = scene.AddBlock();
    CXEKPageBlock* inner = scene.AddBlock(top);
    // The unit is 2 by 2, so this object covers 10 to 12 both ways and the next one x 1 to 3 and y
    // 20 to 22. Their union runs from 1,10 to 12,22.
    scene.Place(inner, VelmPageScene::MakeObject(1, 5, {1, 0, 0, 1, 10, 10}));
    scene.Place(top, VelmPageScene::MakeObject(2, 5, {1, 0, 0, 1, 1, 20}));
    scene.Resolve();
    CDoubleRect box;
    top->GetBoundingBox(box);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 12);
    EXPECT_EQ(box.bottom, 22);
    CXEKPageBlock empty;
    // The box still holds 12 as its right edge from the call before, so 0 shows that a block
    // without objects overwrites it.
    empty.GetBoundingBox(box);
    EXPECT_EQ(box.right, 0);

    // Added through the companion, an object widens the block.
    CXEKPageObject* added = VelmPageScene::MakeObject(3, 5, {1, 0, 0, 1, 30, 30});
    // The object needs its unit before it is added, since its box is what widens the block: 2 wide
    // and moved to 30, it ends at 32.
    added->ResolveBaseRef(&scene.res, 0);
    ASSERT_EQ(inner->EnsureElement()->AddObject(added), 0);
    EXPECT_EQ(inner->boundary.right, 32);
    EXPECT_EQ(inner->EnsureElement()->AddObject(nullptr), 5);
}

// Inserting, deleting and moving children of a block.
TEST(PageBlockTest, ChildEdits)
{
    PageLayers page;
    CXEKPageBlock* top = page.Block(0);
    CXEKPageBlockElement* edit = top->EnsureElement();
    for (int32_t id = 1; id <= 3; ++id)
        PageLayers::NewObject(top, id);
    CXEKPageBlock* nested = nullptr;
    ASSERT_EQ(edit->InsertBlock(99, &nested), 0);  // clamped to the end
    nested->id = 60;
    EXPECT_EQ(nested->GetParent(), top);
    CXEKPageObject* front = nullptr;
    ASSERT_EQ(edit->InsertPageObject(0, &front), 0);
    front->id = 9;
    EXPECT_EQ(Children(top), "9 1 2 3 b60");

    // The target index counts in the list without the moved child: 9 leaves, then goes in at 3,
    // behind 1, 2 and 3. Counting in the old list would put it ahead of 3.
    EXPECT_EQ(edit->MoveChild(0, 3), 0);
    EXPECT_EQ(Children(top), "1 2 3 9 b60");
    // Moving a child to its own place is refused just like an index past the five children.
    EXPECT_EQ(edit->MoveChild(2, 2), 5);
    EXPECT_EQ(edit->MoveChild(0, 5), 5);
    EXPECT_EQ(edit->DeleteChild(5), 5);
    EXPECT_EQ(edit->DeleteChild(3), 0);
    EXPECT_EQ(Children(top), "1 2 3 b60");
    CXEKPageBlock bare;
    // A block that has no child list yet is reported with a code of its own, apart from a bad
    // index.
    EXPECT_EQ(bare.EnsureElement()->MoveChild(0, 1), CXEKPageBlockElement::kMoveNoList);

    // Before a nested block (not a page object): appended.
    auto* late = new CXEKPageObject();
    late->id = 7;
    EXPECT_EQ(edit->InsertObject(late, nested), 0);
    auto* early = new CXEKPageObject();
    early->id = 8;
    // Child 1 is object 2, so this time the position is usable and 8 goes in ahead of it.
    EXPECT_EQ(edit->InsertObject(early, top->GetChild(1)), 0);
    EXPECT_EQ(Children(top), "1 8 2 3 b60 7");

    PageLayers::NewObject(nested, 70);
    // The search by ID also goes into nested blocks. Once the object is gone the result is 1,
    // which differs from the 5 given for bad arguments.
    EXPECT_EQ(edit->RemoveObjectByID(70, true), 0);
    EXPECT_EQ(nested->GetChildCount(), 0);
    EXPECT_EQ(edit->RemoveObjectByID(70, true), 1);
    CXEKPageObject* kept = static_cast<CXEKPageObject*>(top->GetChild(0));
    // With false the object leaves the list but is not destroyed, so it can still be read and has
    // to be deleted here.
    EXPECT_EQ(edit->RemoveAt(0, false), 0);
    EXPECT_EQ(kept->id, 1);
    delete kept;
}

// Moving a child between blocks of one page at any depth; blocks of other
// pages and of a composite unit's content are refused; a block moving its
// own child moves it within its list.
TEST(PageBlockTest, MoveChildFromOtherBlocksAndItself)
{
    PageLayers page;
    CXEKPageBlock* top = page.Block(0);
    for (int32_t id = 1; id <= 4; ++id)
        PageLayers::NewObject(top, id);
    // The source sits two levels down in the first layer and the target in a second layer. Sharing
    // the page is what permits the move, not the layer or the depth.
    CXEKPageBlock* deep = PageLayers::NewBlock(PageLayers::NewBlock(top, 50), 51);
    PageLayers::NewObject(deep, 9);
    CXEKLayer* second = nullptr;
    ASSERT_EQ(page.content->EnsureElement()->AppendLayer(&second), 0);
    ASSERT_EQ(second->EnsureElement()->EnsureBlock(), 0);
    CXEKPageBlock* other = second->GetBlock(0);

    CXEKPageBlockElement* edit = other->EnsureElement();
    // The arguments are the target index, the source block and the index within the source. The
    // same call fails below because this move has emptied the source.
    EXPECT_EQ(edit->MoveChildFrom(0, deep, 0), 0);
    EXPECT_EQ(Children(other), "9");
    EXPECT_EQ(deep->GetChildCount(), 0);
    EXPECT_EQ(other->GetChild(0)->GetParent(), other);
    EXPECT_EQ(edit->MoveChildFrom(0, deep, 0), 5);
    EXPECT_EQ(edit->MoveChildFrom(0, nullptr, 0), 5);

    // Within one block: the child leaves, then goes in at the index.
    CXEKPageBlockElement* self = top->EnsureElement();
    // Index 3 of 1 2 3 4 b50 is object 4, which goes to the front. The next call takes it out
    // again and puts it at 3 of the remaining 1 2 3 b50. In the last call the target 9 is cut down
    // to the end of the list.
    EXPECT_EQ(self->MoveChildFrom(0, top, 3), 0);
    EXPECT_EQ(Children(top), "4 1 2 3 b50");
    EXPECT_EQ(self->MoveChildFrom(3, top, 0), 0);
    EXPECT_EQ(Children(top), "1 2 3 4 b50");
    EXPECT_EQ(self->MoveChildFrom(9, top, 1), 0);
    EXPECT_EQ(Children(top), "1 3 4 b50 2");

    PageLayers elsewhere;
    PageLayers::NewObject(elsewhere.Block(0), 30);
    // The refusal comes before the child is taken out, so it stays in its block.
    EXPECT_EQ(self->MoveChildFrom(0, elsewhere.Block(0), 0), CXEKPageBlockElement::kMoveOtherPage);
    EXPECT_EQ(Children(elsewhere.Block(0)), "30");
    // A composite unit's content belongs to no page.
    CXEKPageContent loose;
    ASSERT_EQ(loose.EnsureElement()->EnsureLayer(), 0);
    CXEKPageBlock* unowned = loose.GetLayer(0)->GetBlock(0);
    PageLayers::NewObject(unowned, 31);
    // This works although the block has no page and IsSamePage is false even for the block itself.
    // A move within one block therefore has to be recognised before pages are compared, or it
    // would be refused.
    EXPECT_EQ(unowned->EnsureElement()->MoveChildFrom(0, unowned, 0), 0);
    EXPECT_EQ(self->MoveChildFrom(0, unowned, 0), CXEKPageBlockElement::kMoveOtherPage);
    EXPECT_FALSE(unowned->IsSamePage(unowned));
}

// Clearing lets page objects go without destroying them; transforming moves
// boundaries and objects at every depth.
TEST(PageBlockTest, ClearAndTransform)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 2, 2);
    CXEKPageBlock* top = scene.AddBlock();
    top->boundary = CDoubleRect(0, 0, 2, 2);
    CXEKPageBlock* inner = scene.AddBlock(top);
    inner->boundary = CDoubleRect(1, 1, 2, 2);
    CXEKPageObject* object = scene.Place(inner, VelmPageScene::MakeObject(1, 5));
    scene.Resolve();
    // The matrix maps x to 2x + 10, so the edge at 2 goes to 14 and the one at 1 to 12. The object
    // started with the identity, so its CTM takes on the values passed in.
    ASSERT_EQ(top->EnsureElement()->Transform({2, 0, 0, 2, 10, 0}), 0);
    EXPECT_EQ(top->boundary.right, 14);
    EXPECT_EQ(inner->boundary.left, 12);
    EXPECT_EQ(object->GetCTM().a, 2);
    EXPECT_EQ(object->GetCTM().e, 10);

    // The object hangs in the nested block, so clearing the outer one has to let go of objects at
    // depth too.
    top->EnsureElement()->ClearChildren();
    EXPECT_EQ(top->items, nullptr);
    EXPECT_EQ(object->id, 1);  // still alive, now the caller's
    delete object;
}

// Layer edits: blocks inserted, deleted and moved; objects go into the last
// block, made when the layer has none, also for a list that is empty.
TEST(PageBlockTest, LayerEdits)
{
    CXEKLayer layer;
    CXEKLayerElement* edit = layer.EnsureElement();
    auto* first = new CXEKPageObject();
    first->id = 1;
    ASSERT_EQ(edit->AddObject(first, nullptr), 0);
    ASSERT_EQ(layer.GetBlockCount(), 1);
    EXPECT_EQ(layer.GetBlock(0)->GetChild(0), first);

    CXEKLayer emptied;
    // A block list that exists but is empty differs from no list at all; looking for its last
    // block without checking the size would read past it.
    emptied.pageBlock = new std::vector<CXEKPageBlock*>();
    auto* lost = new CXEKPageObject();
    lost->id = 2;
    ASSERT_EQ(emptied.EnsureElement()->AddObject(lost, nullptr), 0);
    ASSERT_EQ(emptied.GetBlockCount(), 1);
    EXPECT_EQ(emptied.GetBlock(0)->GetChild(0), lost);

    CXEKPageBlock* added = nullptr;
    // The new block goes in front. The old one moves to index 1 and is still the last, so the next
    // object given without a position lands there.
    ASSERT_EQ(edit->InsertBlock(0, &added), 0);
    EXPECT_EQ(added->GetParent(), &layer);
    auto* second = new CXEKPageObject();
    second->id = 3;
    ASSERT_EQ(edit->AddObject(second, nullptr), 0);  // the last block
    EXPECT_EQ(layer.GetBlock(1)->GetChildCount(), 2);
    auto* before = new CXEKPageObject();
    before->id = 4;
    ASSERT_EQ(edit->AddObject(before, first), 0);
    EXPECT_EQ(Children(layer.GetBlock(1)), "4 1 3");
    // The layer can also look objects up by ID without naming a block. Adding and removing must
    // keep that index in step, or it would still return object 1 after its removal below.
    EXPECT_EQ(layer.FindObjectInIndex(4), before);

    EXPECT_EQ(edit->MoveBlock(0, 0), 5);
    EXPECT_EQ(edit->MoveBlock(1, 0), 0);
    EXPECT_EQ(layer.GetBlock(1), added);
    EXPECT_EQ(edit->RemoveObject(1, true), 0);
    EXPECT_EQ(Children(layer.GetBlock(0)), "4 3");
    EXPECT_EQ(layer.FindObjectInIndex(1), nullptr);
    EXPECT_EQ(edit->DeleteBlock(2), 5);
    EXPECT_EQ(edit->DeleteBlock(1), 0);
    EXPECT_EQ(layer.GetBlockCount(), 1);
    CXEKLayer bare;
    EXPECT_EQ(bare.EnsureElement()->MoveBlock(0, 1), CXEKLayerElement::kMoveNoList);

    edit->SetType(5);
    EXPECT_EQ(layer.GetType(), 5);
    // These are fetched while the layer still leads to them. ClearBlocks drops the blocks and
    // leaves their page objects to the caller, so the pointers would otherwise be lost.
    CXEKPageObject* kept3 = static_cast<CXEKPageObject*>(layer.GetBlock(0)->GetChild(1));
    CXEKPageObject* kept4 = static_cast<CXEKPageObject*>(layer.GetBlock(0)->GetChild(0));
    edit->ClearBlocks();
    EXPECT_EQ(layer.GetBlockCount(), 0);
    delete kept3;
    delete kept4;
}

namespace {

class PageBlockWriteTest : public VelmResRoundTripTest {
protected:
    // The cell content of pattern 13 in a part whose cell holds the layers.
    static CXEKPageContent* Cell(const CXEKResourcePart& part)
    {
        // A pattern that did not load gives null, which Describe turns into an empty string, so a
        // failed reload shows as a mismatch and not as a crash.
        auto* pattern = Find<CXEKPatternUnit>(part, 13, kXEKKindPattern);
        return pattern != nullptr ? pattern->cellContent : nullptr;
    }
    static std::string PartWithLayers(const std::string& layers)
    {
        return VelmResPartXml("<Paths><Path ID='6'><Start>0 0</Start><Line>5 5</Line></Path></Paths>"
                              "<Patterns><Pattern ID='13' Width='10' Height='10'><CellContent CellWidth='5' "
                              "CellHeight='5'>" +
                              layers + "</CellContent></Pattern></Patterns>");
    }
    // Layers, blocks and objects in document order, with what a reader
    // keeps of each.
    static std::string Describe(const CXEKPageContent* content, bool objects)
    {
        std::string out;
        for (int l = 0; content != nullptr && l < content->GetLayerCount(); ++l) {
            const CXEKLayer* layer = content->GetLayer(l);
            // A colon marks a type that also keeps its name, as Margin does; Form and Background
            // show their number alone.
            out += "L" + std::to_string(layer->GetType()) + std::string(layer->type.name.IsEmpty() ? "" : ":") +
                   " dp" + std::to_string(layer->drawParamId) + " lay" + std::to_string(layer->layout) + " tags" +
                   std::to_string(layer->customTag != nullptr ? layer->customTag->size() : 0) + " [";
            for (int b = 0; b < layer->GetBlockCount(); ++b)
                DescribeBlock(layer->GetBlock(b), objects, out);
            out += "] ";
        }
        return out;
    }
    static void DescribeBlock(const CXEKPageBlock* block, bool objects, std::string& out)
    {
        const wchar_t* anchor = block->GetAnchorName();
        // The edges are cut to whole numbers and the anchor is given as its length, with 0 for
        // none, so the expected text stays short.
        out += "B" + std::to_string(block->id) + "(" + std::to_string(int(block->boundary.left)) + " " +
               std::to_string(int(block->boundary.right)) + ") f" + std::to_string(block->flag) + " lay" +
               std::to_string(block->layout) + " a" + std::to_string(anchor != nullptr ? std::wcslen(anchor) : 0) +
               " tags" + std::to_string(block->customTag != nullptr ? block->customTag->size() : 0) + " {";
        for (int i = 0; i < block->GetChildCount(); ++i) {
            CXEKNode* child = block->GetChild(i);
            if (auto* nested = dynamic_cast<CXEKPageBlock*>(child))
                DescribeBlock(nested, objects, out);
            else if (objects)
                out += "O" + std::to_string(static_cast<CXEKPageObject*>(child)->baseRef) + " ";
        }
        out += "} ";
    }
};

} // namespace

// Layers and blocks come back through the writer in every version and
// profile, losing only what the version or profile does not know; the
// custom tags of blocks and layers are kept.
TEST_F(PageBlockWriteTest, LayersRoundTripPerVersionAndProfile)
{
    const std::string layers =
        "<Layer Type='Form' DrawParam='3' Layout='WrapLayout'><CustomTag ID='4'/>"
        "<PageBlock ID='20' Boundary='1 1 4 4' Flag='NotReflow' Layout='CanvasLayout' AnchorName='a'>"
        "<CustomTag ID='7'/><CustomTag ID='8'/><PageObject ID='21' BaseRef='6' Boundary='0 0 5 5'/>"
        "<PageBlock ID='22' Flag='ReflowAsBlock' Layout='HorizonLayout'><PageBlock ID='23'>"
        "<PageObject ID='24' BaseRef='6' Boundary='0 0 5 5'/></PageBlock></PageBlock></PageBlock></Layer>"
        "<Layer Type='Background'><PageBlock ID='30'/></Layer><Layer Type='Margin'/><Layer/>";
    for (const int32_t version : {0x100, 0x101, 0x102}) {
        for (const int32_t profile : {1, 16}) {
            SCOPED_TRACE(testing::Message() << std::hex << version << " profile " << std::dec << profile);
            auto part = LoadPart(PartWithLayers(layers), version, profile);
            CXEKPageContent* cell = Cell(*part);
            ASSERT_NE(cell, nullptr);
            ASSERT_EQ(cell->ForEachLayer(part.get()), 0);
            int result = -1;
            const std::string written = VelmWrittenXml(
                L"CellContent",
                [&](CXMLWriter* writer) {
                    // Attributes have to go out before the first child element, so the cell's size
                    // is written ahead of the layers.
                    WriteIntAttribute(*writer, L"CellWidth", 5);
                    WriteIntAttribute(*writer, L"CellHeight", 5);
                    return cell->WriteLayers(writer, profile, version);
                },
                &result);
            ASSERT_EQ(result, 0);
            // The first closing bracket ends the CellContent start tag, so inner holds just the
            // layers and can be wrapped in a fresh part.
            const size_t start = written.find('>') + 1;
            const std::string inner = written.substr(start, written.rfind("</CellContent>") - start);
            auto again = LoadPart(PartWithLayers(inner), version, profile, nullptr, L"/Doc_0/Res2.xml");
            const bool small = profile == 1;
            const std::string anchor = version > 0x100 && !small ? "a1" : "a0";
            // Profile 1 falls back to defaults: Form reads as 4, like the layer with no Type, the
            // layouts as 2 and the flags as 0. Profile 16 keeps Form as 1, WrapLayout as 3 and
            // NotReflow as 2. A Boundary is a position and a size, so 1 1 4 4 ends at 1 + 4 = 5,
            // shown as B20(1 5).
            const std::string expected =
                std::string(small ? "L4" : "L1") + " dp3 lay" + (small ? "2" : "3") + " tags1 [B20(1 5) f" +
                (small ? "0 lay2 " : "2 lay0 ") + anchor + " tags2 {O6 B22(0 0) f" + (small ? "0 lay2" : "1 lay1") +
                " a0 tags0 {B23(0 0) f0 lay2 a0 tags0 {O6 } } } ] L5 dp0 lay2 tags0 [B30(0 0) f0 lay2 a0 tags0 {} ] "
                "L3: dp0 lay2 tags0 [] L4 dp0 lay2 tags0 [] ";
            // From 1.1 on the page object's writer leaves out the Boundary of
            // units without an annotation; the objects still read back.
            EXPECT_EQ(Describe(Cell(*again), true), expected) << inner;
            size_t objectCount = 0;
            for (size_t at = inner.find("<PageObject "); at != std::string::npos; at = inner.find("<PageObject ", at + 1))
                ++objectCount;
            EXPECT_EQ(objectCount, 2u);
            // Version 1.0 writes every boundary, later ones only those not all
            // zero.
            EXPECT_EQ(inner.find("ID=\"30\" Boundary") != std::string::npos, version == 0x100) << inner;
        }
    }
}

// A hostile nesting deeper than the call stack would take is written
// without recursion.
TEST_F(PageBlockWriteTest, DeepNestingIsWrittenWithoutRecursion)
{
    CXEKPageBlock root;
    CXEKPageBlock* at = &root;
    // The chain is linked in a loop, each block the sole child of the one before, so building it
    // needs no deep calls either.
    for (int depth = 0; depth < 200000; ++depth) {
        auto* next = new CXEKPageBlock();
        at->items = new std::vector<CXEKNode*>{next};
        next->SetParent(at);
        at = next;
    }
    int result = -1;
    const std::string written =
        VelmWrittenXml(L"PageBlock", [&](CXMLWriter* writer) { return root.EnsureElement()->Write(writer, 16, 0x102); },
                       &result);
    EXPECT_EQ(result, 0);
    // The opening bracket and name of a PageBlock take 10 characters, so a writer that stopped
    // partway down would fall short of this size.
    EXPECT_GT(written.size(), 200000u * 10);
}

}  // namespace ORVIA_UNITY_ID
