/*
 * Exercises the list of clip areas a page object can carry: resolving its IDs, clipping,
 * measuring, hit testing, editing, writing and renumbering. The drawing tests build a list from
 * unit IDs and matrices, resolve it against a scene's resources, apply it to a 32 by 32 logging
 * device and paint black, so pixels that stay white show what the clip kept out. Areas start out
 * as bare IDs, which is why ResolveObjects runs before ApplyClip and the box queries. Edits go
 * through the companion element, which changes the list and makes the owning page object measure
 * itself again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DeviceGeometry.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "support/render/CallLogDevice.h"
#include "support/velm/VelmModelDoubles.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;

// A list of areas over the scene's resources: (unit, matrix, draw parameter).
struct AreaSpec {
    int32_t unit;
    CFloatMatrix ctm;
    int32_t drawParam = 0;
};

// Fills in IDs and matrices directly, so the returned list is unresolved. Callers that clip or
// measure run ResolveObjects first; the writer test skips it, since writing needs just the IDs.
// Empty specs still give the list a vector, one without entries.
std::unique_ptr<CXEKPageAreaList> MakeList(const std::vector<AreaSpec>& specs)
{
    auto list = std::make_unique<CXEKPageAreaList>();
    list->area = new std::vector<XEKClipArea>();
    for (const AreaSpec& spec : specs) {
        XEKClipArea area;
        area.pageObject = spec.unit;
        area.ctm = spec.ctm;
        area.drawParam = spec.drawParam;
        list->area->push_back(area);
    }
    return list;
}

// Paints through whatever clip is set. The 64 by 64 rectangle is larger than the 32 by 32 devices
// used here, so a pixel left white can be laid to the clip alone.
void FillAll(IDrawDevice& device)
{
    std::unique_ptr<CDrawPath> path(device.CreatePath(nullptr));
    AddTransformedRectToPath(CFloatMatrix(), CDoubleRect(0, 0, 64, 64), path.get());
    device.GetBrush()->SetColor(kBlack);
    device.FillPath(path.get());
}

} // namespace

// The clip is the union of the areas, also where an area is mirrored: the
// two outlines then turn opposite ways and must not cancel where they
// overlap.
TEST(PageAreaListTest, TheClipIsTheUnionOfTheAreas)
{
    VelmPageScene scene;
    scene.AddUnit(2, 0, 0, 16, 16);
    // Unit 2 spans x 0 to 16. The second matrix maps x to 24 - x and puts the mirrored copy at 8
    // to 24, so the areas overlap between 8 and 16.
    const std::unique_ptr<CXEKPageAreaList> list = MakeList({{2, {}}, {2, {-1, 0, 0, 1, 24, 0}}});
    ASSERT_EQ(list->ResolveObjects(&scene.res), 0);
    CCallLogDevice device(32, 32);
    CDrawState* state = device.SaveState();
    // This matrix is applied after each area's own and moves the clip down to y 4 to 20. The list
    // does not keep it, so the boxes and hit tests below are unshifted.
    list->ApplyClip(&device, CFloatMatrix{1, 0, 0, 1, 0, 4});
    FillAll(device);
    EXPECT_NE(state, nullptr);
    device.FreeState(state);
    // In order: the first area alone, the overlap, the mirrored area alone, right of both, above
    // the clip and below it. The pixel at 12,8 would stay white if opposite windings cancelled.
    struct Probe {
        int x, y;
        uint32_t color;
    } probes[] = {{4, 8, kBlack}, {12, 8, kBlack}, {20, 8, kBlack}, {28, 8, kWhite}, {4, 2, kWhite}, {12, 24, kWhite}};
    for (const Probe& p : probes)
        EXPECT_EQ(device.target.At(p.x, p.y), p.color) << p.x << "," << p.y;
    // The areas are joined into one region before the device clips. Clipping to them one after the
    // other would leave their intersection.
    EXPECT_EQ(device.Count("ClipRegion"), 1);

    CDoubleRect box;
    list->GetBoundingBox(box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 24);
    EXPECT_EQ(box.bottom, 16);
    list->GetAreaBox(1, box);
    EXPECT_EQ(box.left, 8);
    // The list ends at index 1. An index past the end gives the empty box, with a right edge of
    // -1.
    list->GetAreaBox(2, box);
    EXPECT_EQ(box.right, -1);
    EXPECT_TRUE(list->HitTest(20, 8));
    EXPECT_FALSE(list->HitTest(28, 8));
}

// A path clips to its outline, not to its box: a triangle keeps the corner
// of its box that it does not cover clear, alone (one area) and together
// with a second area (the united region), and under the clip's matrix.
TEST(PageAreaListTest, APathClipsToItsOutline)
{
    VelmPageScene scene;
    auto* triangle = new CXEKPathUnit();
    triangle->id = 3;
    triangle->fill = true;
    ASSERT_EQ(triangle->SetAbbreviatedData(L"S 0 0 L 16 0 L 0 16 C"), 0);
    scene.res.EnsureElement()->AddResource(triangle, 1, nullptr);
    scene.AddUnit(2, 0, 0, 4, 4);
    // The second case adds a 4 by 4 square at 40,40, which the doubling below moves to 80, off the
    // device. It changes which clip call is expected and leaves the expected pixels as they are.
    struct Case {
        std::vector<AreaSpec> areas;
        const char* calls;
    } cases[] = {{{{3, {}}}, "ClipPath"}, {{{3, {}}, {2, {1, 0, 0, 1, 40, 40}}}, "ClipRegion"}};
    for (const Case& c : cases) {
        const std::unique_ptr<CXEKPageAreaList> list = MakeList(c.areas);
        ASSERT_EQ(list->ResolveObjects(&scene.res), 0);
        CCallLogDevice device(32, 32);
        device.FreeState(device.SaveState());
        // Doubling moves the slanted side from x + y = 16 to x + y = 32. The probe at 12,12 has
        // the sum 24, so it is black only if the matrix is applied.
        list->ApplyClip(&device, CFloatMatrix{2, 0, 0, 2, 0, 0});
        FillAll(device);
        EXPECT_EQ(device.Count(c.calls), 1) << c.calls;
        // Inside the triangle (scaled twice), beyond its slanted side but
        // within its box, and outside the box.
        EXPECT_EQ(device.target.At(4, 4), kBlack) << c.calls;
        EXPECT_EQ(device.target.At(12, 12), kBlack) << c.calls;
        EXPECT_EQ(device.target.At(26, 26), kWhite) << c.calls;
        EXPECT_EQ(device.target.At(20, 24), kWhite) << c.calls;
        EXPECT_EQ(device.target.At(26, 2), kBlack) << c.calls;
    }
}

// What a list names that is missing, or is not a text or a path, is logged
// and clips nothing; its box is the empty one.
TEST(PageAreaListTest, MissingUnitsAndDrawParamsAreLoggedAndClipNothing)
{
    CXEKDocContext context(L"/tmp");
    context.GetDiagLog().enabled = true;
    VelmPageScene scene;
    scene.res.SetContext(&context);
    scene.AddUnit(2, 0, 0, 16, 16);
    scene.res.EnsureElement()->AddResource(new CTestResource(kXEKKindColorSpace, 9), 1, nullptr);
    auto* drawParam = new CXEKDrawParam();
    drawParam->id = 8;
    scene.res.EnsureElement()->AddResource(drawParam, 1, nullptr);
    // Resolving returns 0 in each case, so the log is where a failed lookup shows. A bad unit does
    // not take the good ones along, and an area with a missing draw parameter still clips.
    struct Case {
        const char* name;
        std::vector<AreaSpec> areas;
        std::vector<int> codes;
        bool clips;
    } cases[] = {
        {"a colour space as the unit", {{9, {}}}, {1132}, false},
        {"a missing unit among good ones", {{2, {}}, {77, {}}}, {1132}, true},
        {"a missing draw parameter", {{2, {}, 55}}, {1133}, true},
        {"a draw parameter found", {{2, {}, 8}}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CXEKPageAreaList> list = MakeList(c.areas);
        // The cases share one context and its log, so each compares just the entries added after
        // this count.
        const int before = context.GetDiagLog().GetCount();
        EXPECT_EQ(list->ResolveObjects(&scene.res), 0);
        std::vector<int> codes;
        for (int i = before; i < context.GetDiagLog().GetCount(); ++i)
            codes.push_back(context.GetDiagLog().EntryAt(i)->code);
        EXPECT_EQ(codes, c.codes);
        CCallLogDevice device(32, 32);
        list->ApplyClip(&device, CFloatMatrix());
        FillAll(device);
        // Unit 2 ends at 16, so this pixel is outside it. Black means that no clip was set, as
        // opposed to a clip that shuts everything out.
        EXPECT_EQ(device.target.At(24, 24), c.clips ? kWhite : kBlack);
        CDoubleRect box;
        if (!c.clips) {
            list->GetBoundingBox(box);
            EXPECT_EQ(box.right, -1);
            EXPECT_EQ(box.bottom, -1);
        }
    }
    const std::unique_ptr<CXEKPageAreaList> list = MakeList({{2, {}}});
    // Areas cannot be looked up without resources, so the call is refused. A list with no areas
    // has nothing to look up and succeeds.
    EXPECT_EQ(list->ResolveObjects(nullptr), EngineResult::kInvalidArgument);
    CXEKPageAreaList empty;
    EXPECT_EQ(empty.ResolveObjects(nullptr), 0);
}

// Write puts out the Area elements and leaves the surrounding Clips to its caller. An identity
// matrix and a draw parameter of 0 get no attribute. At 1.0 a matrix is dropped with the result
// still 0, so the area read back is the untransformed unit.
TEST(PageAreaListTest, TheWriterLeavesOutWhatTheVersionDoesNotHave)
{
    struct Case {
        const char* name;
        std::vector<AreaSpec> areas;
        int32_t version;
        int result;
        const char* xml;
    } cases[] = {
        {"identity matrix", {{5, {}}}, 0x102, 0, "<Clips><Area PageObject=\"5\"/></Clips>"},
        {"matrix and draw parameter",
         {{5, {2, 0, 0, 2, 1, 1}, 7}},
         0x101,
         0,
         "<Clips><Area CTM=\"2 0 0 2 1 1\" DrawParam=\"7\" PageObject=\"5\"/></Clips>"},
        {"no matrix at 1.0", {{5, {2, 0, 0, 2, 1, 1}}, {6, {}}}, 0x100, 0,
         "<Clips><Area PageObject=\"5\"/><Area PageObject=\"6\"/></Clips>"},
        {"no areas", {}, 0x102, CXEKPageAreaList::kWriteNoAreas, "<Clips/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CXEKPageAreaList> list = MakeList(c.areas);
        int result = -1;
        const std::string xml = XEKWrittenXml(
            [&](CXMLWriter* writer) {
                writer->StartElement(L"Clips");
                const int r = list->Write(writer, c.version);
                writer->EndElement(L"Clips");
                return r;
            },
            &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(xml, c.xml);
    }
}

// A page object whose clip list is empty writes no Clips element, which
// could not be read back without an Area.
TEST(PageAreaListTest, AnEmptyClipListIsNotWritten)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 10, 10);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5));
    // The first list stays empty and the second names unit 5, so the empty one must be skipped
    // without keeping the next from being written or making the page object's own result fail.
    object->EnsureElement()->AddClip();
    VelmPageScene::AddClip(object, 5);
    scene.Resolve();
    int result = -1;
    const std::string xml = XEKWrittenXml(
        [&](CXMLWriter* writer) {
            writer->StartElement(L"PageObject");
            const int r = object->EnsureElement()->Write(writer, 16, 0x102);
            writer->EndElement(L"PageObject");
            return r;
        },
        &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(xml, "<PageObject ID=\"3\" BaseRef=\"5\"><Clips><Area PageObject=\"5\"/></Clips></PageObject>");
}

// The companion edits the list: areas added with their IDs and resolved
// units, removed by index, moved, turned and cleared; each edit reaches the
// page object that owns the list.
TEST(PageAreaListTest, TheCompanionEditsTheAreas)
{
    VelmPageScene scene;
    CTestRectUnit* square = scene.AddUnit(2, 0, 0, 16, 16);
    CTestRectUnit* bar = scene.AddUnit(4, 0, 0, 8, 2);
    scene.AddUnit(5, 0, 0, 10, 10);
    auto* drawParam = new CXEKDrawParam();
    drawParam->id = 8;
    scene.res.EnsureElement()->AddResource(drawParam, 1, nullptr);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5));
    CXEKPageAreaList* list = VelmPageScene::AddClip(object, 2);
    scene.Resolve();
    CXEKPageAreaListElement* element = list->EnsureElement();
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(list->GetElement(), element);
    // Interface 26 is the list and 106 its companion. Both objects answer for both numbers, so a
    // caller holding either can reach the other.
    EXPECT_EQ(list->QueryInterface(106), element);
    EXPECT_EQ(list->QueryInterface(26), list);
    EXPECT_EQ(element->QueryInterface(26), list);
    EXPECT_EQ(element->QueryInterface(106), element);
    EXPECT_EQ(list->QueryInterface(7), nullptr);
    // A stale boundary shows whether the edit reached the page object,
    // which then measures its unit again.
    object->boundaryValid = true;
    // The owner's unit 5 is 10 wide. A right edge of 1 below means the stale box is still in use,
    // as after the refused call; 10 means it was measured again.
    object->boundary = CDoubleRect(0, 0, 1, 1);

    EXPECT_EQ(element->AddArea(nullptr, CFloatMatrix(), nullptr), EngineResult::kInvalidArgument);
    EXPECT_EQ(object->GetBoundary().right, 1);
    EXPECT_EQ(element->AddArea(bar, CFloatMatrix{1, 0, 0, 1, 20, 0}, drawParam), 0);
    EXPECT_EQ(object->GetBoundary().right, 10);
    ASSERT_EQ(list->GetAreaCount(), 2);
    CXEKGraphicUnit* unit = nullptr;
    CFloatMatrix ctm;
    const CXEKDrawParam* param = nullptr;
    EXPECT_EQ(list->GetArea(1, &unit, &ctm, &param), 0);
    EXPECT_EQ(unit, bar);
    EXPECT_EQ(param, drawParam);
    EXPECT_EQ(ctm.e, 20);
    EXPECT_EQ((*list->area)[1].pageObject, 4);
    EXPECT_EQ((*list->area)[1].drawParam, 8);
    EXPECT_EQ(list->GetArea(2, &unit, &ctm, &param), EngineResult::kInvalidArgument);
    CDoubleRect box;
    list->GetBoundingBox(box);
    EXPECT_EQ(box.right, 28);

    // Both edits act on top of each area's matrix. The square goes from 0..16 to 10..26 and then
    // 20..52 in x, the bar from 20..28 to 30..38 and then 60..76, with y 10 to 14.
    element->Offset(10, 5);
    list->GetAreaBox(1, box);
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.top, 5);
    element->Transform(CFloatMatrix{2, 0, 0, 2, 0, 0});
    list->GetAreaBox(0, box);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.right, 52);

    EXPECT_EQ(element->RemoveArea(2), EngineResult::kInvalidArgument);
    // The bar moves to index 0 and its resolved unit has to move with it. The point 62,12 is in
    // the bar, while 20,12 was in the square that is gone.
    EXPECT_EQ(element->RemoveArea(0), 0);
    ASSERT_EQ(list->GetAreaCount(), 1);
    EXPECT_EQ(list->GetArea(0, &unit, &ctm, &param), 0);
    EXPECT_EQ(unit, bar);
    EXPECT_TRUE(list->HitTest(62, 12));
    EXPECT_FALSE(list->HitTest(20, 12));
    element->Clear();
    EXPECT_EQ(list->GetAreaCount(), 0);
    EXPECT_EQ(element->AddArea(square, CFloatMatrix(), nullptr), 0);
    EXPECT_EQ(list->GetArea(0, &unit, &ctm, &param), 0);
    EXPECT_EQ(unit, square);
    EXPECT_EQ(param, nullptr);

    // An unresolved list still lines its new area up with its unit.
    CXEKPageAreaList loose;
    // Two areas whose units were not looked up. The new area gets index 2, so its unit must be
    // stored behind two nulls, or square would answer for index 0.
    loose.area = new std::vector<XEKClipArea>(2);
    ASSERT_EQ(loose.EnsureElement()->AddArea(square, CFloatMatrix(), nullptr), 0);
    EXPECT_EQ(loose.GetArea(0, &unit, &ctm, &param), 0);
    EXPECT_EQ(unit, nullptr);
    EXPECT_EQ(loose.GetArea(2, &unit, &ctm, &param), 0);
    EXPECT_EQ(unit, square);
}

// A page object copied into another document takes its clips along: their
// unit and draw parameter IDs follow the target's renumbering.
TEST(PageAreaListTest, JoiningAContextRenumbersTheAreas)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 10, 10);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5));
    // This scene has no unit 2 and no draw parameter 7, and nothing is resolved: renumbering works
    // on the stored IDs alone.
    CXEKPageAreaList* list = VelmPageScene::AddClip(object, 2);
    (*list->area)[0].drawParam = 7;
    CXEKDocContext target(L"/tmp/");
    CXEKIDMap* map = target.AttachMaxUnitID(40);
    ASSERT_NE(map, nullptr);
    // Entering 2 and 7 in the map beforehand fixes their new numbers. SetContext must then use
    // these entries, not hand out further ones.
    const int32_t unitId = map->Add(2);
    const int32_t drawParamId = map->Add(7);
    object->EnsureElement()->SetContext(&target, nullptr);
    EXPECT_EQ((*list->area)[0].pageObject, unitId);
    EXPECT_EQ((*list->area)[0].drawParam, drawParamId);
    EXPECT_EQ(list->GetContext(), &target);
}

}  // namespace ORVIA_UNITY_ID
