/*
 * Exercises page objects through their life in a scene: units are added as resources, objects
 * refer to them by ID, and Resolve binds the two before anything is drawn, hit or written. Drawing
 * and GetBoundary leave a computed box on the object, which later draws use for culling and hit
 * tests need before they can answer. Clip state is carried from one object to the next by the draw
 * context, so the tests read the device's call log as well as its pixels. Most expectations follow
 * from small translations of a 10x10 unit and can be checked by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/RenderParams.h"
#include "support/render/CallLogDevice.h"
#include "support/render/PixelTarget.h"
#include "support/velm/VelmModelDoubles.h"
#include "support/velm/VelmPageScene.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint32_t kRed = 0xFFFF0000;
// Also the colour a pixel reads as when nothing has painted it, so comparing with it proves that a
// spot was left alone.
constexpr uint32_t kWhite = 0xFFFFFFFF;

} // namespace

// Objects outside the device clip are culled before their unit is asked to
// draw; those inside draw under their matrix followed by the page matrix.
TEST(PageObjectTest, ObjectsOutsideTheDeviceAreCulled)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10, kRed);
    CXEKPageBlock* block = scene.AddBlock();
    CXEKPageObject* inside = scene.Place(block, VelmPageScene::MakeObject(1, 5, {1, 0, 0, 1, 4, 4}));
    // Moved by 100 on a 32x32 device, so its box starts well past the right and bottom edges.
    CXEKPageObject* outside = scene.Place(block, VelmPageScene::MakeObject(2, 5, {1, 0, 0, 1, 100, 100}));
    scene.Resolve();
    ASSERT_EQ(inside->GetUnit(), unit);
    CCallLogDevice device(32, 32);
    CXEKDrawContext context(&device, CFloatMatrix());
    // The first pass measures; the second culls by the boxes it found.
    scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
    // Both objects share unit 5, so one list records both draws. The far object counts here too,
    // because it had no box to be culled by yet.
    EXPECT_EQ(unit->drawn.size(), 2u);
    unit->drawn.clear();
    scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
    ASSERT_EQ(unit->drawn.size(), 1u);
    // The one draw left is the object moved by 4. The page matrix is the identity, so the recorded
    // matrix still has e = 4, and the fill covers 4 to 14: pixel 8 is red, pixel 2 is not.
    EXPECT_EQ(unit->drawn[0].e, 4);
    EXPECT_EQ(device.target.At(8, 8), kRed);
    EXPECT_EQ(device.target.At(2, 2), kWhite);
    EXPECT_TRUE(outside->boundaryValid);
    EXPECT_EQ(outside->GetBoundary().left, 100);
}

// A unit without box and an object without clips: the empty boundary, and
// the object is culled.
TEST(PageObjectTest, AnObjectWithoutBoxOrClipsGetsTheEmptyBoundary)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10);
    unit->DropBox();
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(1, 5));
    scene.Resolve();
    const CDoubleRect& box = object->GetBoundary();
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.right, 0);
    // The flag tells that the box was taken from the clips because the unit had none to offer.
    // With no clips either, the result is the zero rectangle checked above.
    EXPECT_TRUE(object->boundaryFromClips);
    CDoubleRect clips;
    object->GetClipBounds(clips);
    // Asked directly, an object without clips reports right = -1, which differs from the
    // zero-width boundary the object itself ends up with.
    EXPECT_EQ(clips.right, -1);
}

// Consecutive objects with equal clips keep the device's clip state: one
// save; the first object without clips restores it.
TEST(PageObjectTest, EqualClipsShareOneSavedState)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 30, 30, kRed);
    scene.AddUnit(6, 0, 0, 10, 10);
    CXEKPageBlock* block = scene.AddBlock();
    CXEKPageObject* a = scene.Place(block, VelmPageScene::MakeObject(1, 5));
    CXEKPageObject* b = scene.Place(block, VelmPageScene::MakeObject(2, 5));
    scene.Place(block, VelmPageScene::MakeObject(3, 5, {1, 0, 0, 1, 1, 1}));
    VelmPageScene::AddClip(a, 6);
    // Each object gets a clip entry of its own, so equality has to come from comparing what the
    // clips hold, not from sharing one list.
    VelmPageScene::AddClip(b, 6);
    scene.Resolve();
    EXPECT_TRUE(a->ClipsEqual(b));
    CCallLogDevice device(32, 32);
    {
        // The inner scope ends the context before the count is read again, so a second restore
        // made on its destruction would show up.
        CXEKDrawContext context(&device, CFloatMatrix());
        scene.layer.Draw(&device, CFloatMatrix(), &context, nullptr, false, nullptr);
        EXPECT_EQ(device.Count("SaveState"), 1);
        EXPECT_EQ(device.Count("ClipPath"), 1);
        EXPECT_EQ(device.Count("RestoreState"), 1);
        EXPECT_EQ(device.Joined(), "SaveState ClipPath FillPath FillPath RestoreState FillPath");
    }
    // Still one: the third object had already closed the saved state, and the end of the context
    // adds no unmatched restore.
    EXPECT_EQ(device.Count("RestoreState"), 1);

    // Clipped to 10x10, the last object unclipped fills the rest.
    EXPECT_EQ(device.target.At(20, 20), kRed);
    CCallLogDevice clippedOnly(32, 32);
    {
        CXEKDrawContext context(&clippedOnly, CFloatMatrix());
        // No unclipped object follows this time. The log is read after the scope, so a restore
        // made when the context goes away is included and the save is balanced.
        a->Draw(&clippedOnly, CFloatMatrix(), &context, nullptr);
    }
    EXPECT_EQ(clippedOnly.target.At(5, 5), kRed);
    EXPECT_EQ(clippedOnly.target.At(20, 20), kWhite);
    EXPECT_EQ(clippedOnly.Joined(), "SaveState ClipPath FillPath RestoreState");
}

// A hit has to pass the object's box, then its unit and its clips. The box must have been computed
// beforehand, since hit testing does not compute it.
TEST(PageObjectTest, HitTestsUseTheBoxTheUnitAndTheClips)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10);
    scene.AddUnit(6, 0, 0, 5, 5);
    CXEKPageBlock* block = scene.AddBlock();
    CXEKPageObject* plain = scene.Place(block, VelmPageScene::MakeObject(1, 5, {1, 0, 0, 1, 10, 10}));
    CXEKPageObject* clipped = scene.Place(block, VelmPageScene::MakeObject(2, 5, {1, 0, 0, 1, 10, 10}));
    // The clip matrix places the clip beside the object rather than inside it: the 5x5 unit moved
    // by 10 covers 10 to 15. Were the object's own matrix applied on top, it would start at 20 and
    // the hit at 12 would fail.
    VelmPageScene::AddClip(clipped, 6, {1, 0, 0, 1, 10, 10});
    // With d = 0 every y maps to 10, so the box runs from 10 to 20 across and has no height. Such
    // a matrix has no inverse to carry a point back into the unit's space.
    CXEKPageObject* flat = scene.Place(block, VelmPageScene::MakeObject(3, 5, {1, 0, 0, 0, 10, 10}));
    scene.Resolve();
    EXPECT_FALSE(plain->HitTest(12, 12, plain->ctm));  // no box computed yet
    plain->GetBoundary();
    clipped->GetBoundary();
    flat->GetBoundary();
    EXPECT_TRUE(CXEKPageObject::HitTestAt(plain, 12, 12));
    EXPECT_FALSE(CXEKPageObject::HitTestAt(plain, 25, 12));
    EXPECT_TRUE(CXEKPageObject::HitTestAt(clipped, 12, 12));
    EXPECT_FALSE(CXEKPageObject::HitTestAt(clipped, 18, 18));  // outside the clip
    // A singular matrix: inside the box is a hit without asking the unit.
    unit->hits = false;
    EXPECT_TRUE(CXEKPageObject::HitTestAt(flat, 15, 10));
    // The same refusal from the unit does count here, because this object's matrix can be inverted
    // and the unit is asked.
    EXPECT_FALSE(CXEKPageObject::HitTestAt(plain, 12, 12));
    // A matrix other than the object's own: the unit box under that matrix.
    unit->hits = true;
    EXPECT_TRUE(plain->HitTest(2, 2, CFloatMatrix()));
    // Moved by 50 the unit box covers 50 to 60, so 12 misses although it lies inside the object's
    // stored box.
    EXPECT_FALSE(plain->HitTest(12, 12, {1, 0, 0, 1, 50, 50}));
}

// Matrices and boxes that are not numbers never draw and never hit.
TEST(PageObjectTest, NonFiniteMatricesAreSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const CFloatMatrix& ctm : {CFloatMatrix{nan, 0, 0, 1, 0, 0}, CFloatMatrix{1, 0, 0, 1, inf, 0}}) {
        VelmPageScene scene;
        CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10, kRed);
        CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(1, 5, ctm));
        scene.Resolve();
        CCallLogDevice device(32, 32);
        CXEKDrawContext context(&device, CFloatMatrix());
        // Drawn twice because the first draw has no box to cull by and the second may have one;
        // neither may reach the unit.
        object->Draw(&device, CFloatMatrix(), &context, nullptr);
        object->Draw(&device, CFloatMatrix(), &context, nullptr);
        EXPECT_TRUE(unit->drawn.empty());
        EXPECT_FALSE(CXEKPageObject::HitTestAt(object, 5, 5));
        // Here the matrix is fine and the point is not a number, which must miss as well.
        EXPECT_FALSE(object->HitTest(nan, 5, CFloatMatrix()));
        EXPECT_EQ(device.target.Count(kRed), 0);
    }
}

// Missing and wrong-kind references are logged and leave the object
// without unit; the draw parameter falls back to the inherited one.
TEST(PageObjectTest, ResolvingLogsWhatIsMissing)
{
    CXEKDocContext context(L"/tmp");
    context.GetDiagLog().enabled = true;
    VelmPageScene scene;
    scene.res.SetContext(&context);
    scene.AddUnit(5, 0, 0, 10, 10);
    auto* drawParam = new CXEKDrawParam();
    drawParam->id = 8;
    scene.res.EnsureElement()->AddResource(drawParam, 1, nullptr);
    // A resource that exists under ID 9 but is neither a unit nor a draw parameter. It serves both
    // wrong-kind cases below: as a base reference and as a draw parameter.
    scene.res.EnsureElement()->AddResource(new CTestResource(kXEKKindColorSpace, 9), 1, nullptr);
    scene.layer.drawParamId = 8;
    CXEKPageBlock* block = scene.AddBlock();
    CXEKPageObject* inherits = scene.Place(block, VelmPageScene::MakeObject(1, 5));
    CXEKPageObject* wrongKind = scene.Place(block, VelmPageScene::MakeObject(2, 9));
    CXEKPageObject* missing = scene.Place(block, VelmPageScene::MakeObject(3, 77));
    CXEKPageObject* badParam = scene.Place(block, VelmPageScene::MakeObject(4, 5));
    badParam->drawParamId = 9;
    // The log belongs to the context, so the objects are given it before Resolve has anything to
    // report.
    for (CXEKNode* node : *block->items)
        node->SetContext(&context);
    // Entries logged during the setup are skipped by starting from this count, leaving just those
    // that Resolve adds.
    const int before = context.GetDiagLog().GetCount();
    scene.Resolve();
    EXPECT_NE(inherits->GetUnit(), nullptr);
    EXPECT_EQ(inherits->GetDrawParam(), drawParam);
    EXPECT_EQ(wrongKind->GetUnit(), nullptr);
    EXPECT_EQ(missing->GetUnit(), nullptr);
    // Naming a bad parameter is not the same as naming none: the layer's parameter 8 is not used
    // in its place.
    EXPECT_EQ(badParam->GetDrawParam(), nullptr);
    std::vector<int> codes;
    for (int i = before; i < context.GetDiagLog().GetCount(); ++i)
        codes.push_back(context.GetDiagLog().EntryAt(i)->code);
    // In object order: 1130 for the wrong kind and for the missing unit, 1131 for the bad draw
    // parameter. The object that inherits logs nothing.
    EXPECT_EQ(codes, (std::vector<int>{1130, 1130, 1131}));
    EXPECT_EQ(inherits->ResolveBaseRef(nullptr, 0), EngineResult::kInvalidArgument);

    // Objects without unit draw nothing and never hit.
    CCallLogDevice device(32, 32);
    CXEKDrawContext drawing(&device, CFloatMatrix());
    missing->Draw(&device, CFloatMatrix(), &drawing, nullptr);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_FALSE(CXEKPageObject::HitTestAt(missing, 1, 1));
}

// The writer chooses attributes by version, profile and unit. In these rows the ID is absent at
// 0x100, an identity matrix is left out, and the boundary appears at 0x100 or when the unit
// carries an annotation. The anchor name is written under profile 16 but not under profile 1.
TEST(PageObjectTest, WriterLeavesOutWhatTheVersionDoesNotHave)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5));
    scene.Resolve();
    object->GetBoundary();
    struct Case {
        CFloatMatrix ctm;
        int32_t version;
        int32_t profile;
        bool annotated;
        const char* xml;
    };
    const Case cases[] = {
        {{}, 0x101, 16, false, "<PageObject ID=\"3\" BaseRef=\"5\"/>"},
        {{}, 0x100, 16, false, "<PageObject BaseRef=\"5\" Boundary=\"0 0 10 10\"/>"},
        {{2, 0, 0, 2, 1, 1}, 0x102, 16, false, "<PageObject ID=\"3\" BaseRef=\"5\" CTM=\"2 0 0 2 1 1\"/>"},
        {{}, 0x102, 16, true, "<PageObject ID=\"3\" BaseRef=\"5\" Boundary=\"0 0 10 10\" AnchorName=\"a\"/>"},
        {{}, 0x102, 1, true, "<PageObject ID=\"3\" BaseRef=\"5\" Boundary=\"0 0 10 10\"/>"},
    };
    for (const Case& c : cases) {
        object->ctm = c.ctm;
        // The annotation of the previous row is freed before it is replaced; deleting a null
        // pointer does nothing.
        delete unit->annot;
        unit->annot = c.annotated ? new CXEKAnnot() : nullptr;
        object->EnsureElement()->SetAnchorName(c.annotated ? L"a" : nullptr);
        // Starts at a value that is not success, so the check for 0 proves the callback's result
        // came through.
        int result = -1;
        const std::string xml = XEKWrittenXml(
            [&](CXMLWriter* writer) {
                // Write adds attributes to an element that is already open, so the caller has to
                // start and end it.
                writer->StartElement(L"PageObject");
                const int r = object->EnsureElement()->Write(writer, c.profile, c.version);
                writer->EndElement(L"PageObject");
                return r;
            },
            &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(xml, c.xml);
    }
    // Without a unit there is nothing for BaseRef to name, so writing reports an error code.
    CXEKPageObject lonely;
    int result = -1;
    XEKWrittenXml([&](CXMLWriter* writer) { return lonely.EnsureElement()->Write(writer, 16, 0x102); }, &result);
    EXPECT_EQ(result, CXEKPageObjectElement::kWriteNoUnit);
}

// Whether a unit may appear depends on its kind, the profile and the version together. A form
// control under profile 16 is refused at 0x100 and allowed at 0x101, while under profile 8 even
// 0x102 does not admit it.
TEST(PageObjectTest, ProfilesAllowUnitsByKind)
{
    struct Case {
        int kind;
        int32_t profile;
        int32_t version;
        bool allowed;
    };
    const Case cases[] = {
        {kXEKKindAudio, 1, 0x102, false},       {kXEKKindVideo, 2, 0x100, true},
        {kXEKKindFormControl, 16, 0x100, false}, {kXEKKindFormControl, 16, 0x101, true},
        {kXEKKindFormControl, 8, 0x102, false}, {kXEKKindTable, 2, 0x100, false},
        {kXEKKindTable, 2, 0x101, true},        {kXEKKindTable, 1, 0x102, false},
        {kXEKKindPath, 1, 0x100, true},
    };
    for (const Case& c : cases) {
        // Declared before the object that points to it, so it is destroyed after that object.
        CTestRectUnit unit(5, 0, 0, 1, 1, 0, c.kind);
        CXEKPageObject object;
        object.EnsureElement()->SetUnit(&unit);
        EXPECT_EQ(object.EnsureElement()->IsAllowedInProfile(c.profile, c.version), c.allowed) << c.kind;
    }
    CXEKPageObject none;
    // No unit means no kind to look up, and the answer is no even for profile 16 at 0x102.
    EXPECT_FALSE(none.EnsureElement()->IsAllowedInProfile(16, 0x102));
}

// Edits made through the element change the matrix and the boundary together, and a clone shares
// the unit while keeping its own clips.
TEST(PageObjectTest, MovesAndCopiesKeepTheBoundaryInStep)
{
    VelmPageScene scene;
    CTestRectUnit* unit = scene.AddUnit(5, 0, 0, 10, 10);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(3, 5));
    VelmPageScene::AddClip(object, 5);
    scene.Resolve();
    object->GetBoundary();
    object->EnsureElement()->Translate(0.1, 0);
    EXPECT_EQ(object->ctm.e, 0.1f);
    // The matrix stores floats, so the box moves by 0.1 as rounded to float. Comparing with the
    // double 0.1 would fail.
    EXPECT_EQ(object->GetBoundary().left, static_cast<double>(0.1f));
    object->EnsureElement()->Transform({2, 0, 0, 2, 0, 0});
    // The scale comes after the earlier move: (10 + 0.1) * 2 = 20.2. Applied before it, the result
    // would be 20.1. The tolerance covers float rounding.
    EXPECT_NEAR(object->GetBoundary().right, 20.2, 1e-5);
    // The clone is not placed in a block, so the test owns it and must free it.
    std::unique_ptr<CXEKPageObject> copy(object->EnsureElement()->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetUnit(), unit);
    // An ID identifies one object, so the copy starts with 0 instead of repeating 3.
    EXPECT_EQ(copy->id, 0);
    EXPECT_EQ(copy->GetClipCount(), 1);
    EXPECT_TRUE(copy->ClipsEqual(object));
    EXPECT_EQ(object->EnsureElement()->RemoveClip(1), EngineResult::kInvalidArgument);
    EXPECT_EQ(object->EnsureElement()->RemoveClip(0), 0);
    // The copy still has its clip after the original lost its own, which shows that the list was
    // not shared.
    EXPECT_FALSE(copy->ClipsEqual(object));
}

// Set takes a flag for the screen and one for print, and Lookup picks between them by the kind of
// device. The addresses of two locals serve merely as distinct keys.
TEST(PageObjectTest, StateTableHidesObjectsOnScreenOrInPrint)
{
    CXEKObjectStateTable table;
    int a = 0;
    int b = 0;
    table.Set(reinterpret_cast<uintptr_t>(&b), 1, 0);
    table.Set(reinterpret_cast<uintptr_t>(&a), 0, 1);
    table.Set(0, 1, 1);
    CCallLogDevice screen(4, 4);
    CCallLogDevice print(4, 4, true);
    EXPECT_TRUE(table.Lookup(reinterpret_cast<uintptr_t>(&b), &screen));
    EXPECT_FALSE(table.Lookup(reinterpret_cast<uintptr_t>(&b), &print));
    EXPECT_FALSE(table.Lookup(reinterpret_cast<uintptr_t>(&a), &screen));
    EXPECT_TRUE(table.Lookup(reinterpret_cast<uintptr_t>(&a), &print));
    // Without a device neither flag can be chosen, so the answer is false although the print flag
    // is set.
    EXPECT_FALSE(table.Lookup(reinterpret_cast<uintptr_t>(&a), nullptr));
    // Key 0 is never found, even though it was set with both flags above.
    EXPECT_FALSE(table.Lookup(0, &screen));
    // Setting both flags to 0 takes back the earlier entry for this key.
    table.Set(reinterpret_cast<uintptr_t>(&b), 0, 0);
    EXPECT_FALSE(table.Lookup(reinterpret_cast<uintptr_t>(&b), &screen));
    table.Clear();
    EXPECT_FALSE(table.Lookup(reinterpret_cast<uintptr_t>(&a), &print));
}

// Drawn alone into a bitmap: the zoom and origin place the object, the
// clip box limits it and the object's own clips stay off.
TEST(PageObjectTest, RenderToBitmapDrawsTheObjectAloneInsideTheClipBox)
{
    VelmPageScene scene;
    scene.AddUnit(5, 0, 0, 20, 20, kRed);
    scene.AddUnit(6, 0, 0, 1, 1);
    CXEKPageObject* object = scene.Place(scene.AddBlock(), VelmPageScene::MakeObject(1, 5));
    VelmPageScene::AddClip(object, 6);
    scene.Resolve();

    PixelTarget target(40, 40);
    XEKRenderParams params;
    params.target = &target.buffer;
    // 96 dots per inch and document units of 0.1 mm: this zoom makes one
    // unit one pixel.
    params.zoomX = params.zoomY = 25.4 / 9.6;
    // The 20x20 object therefore lands on pixels 5 to 25 in both directions. Pixel 17 lies inside
    // that range, so it stays white because of the clip box alone.
    params.originX = params.originY = 5;
    params.clipBox = {0, 0, 10, 40};
    ASSERT_EQ(object->RenderToBitmap(&params, nullptr), 0);
    EXPECT_EQ(target.At(7, 10), kRed);   // beyond the object's own 1x1 clip
    EXPECT_EQ(target.At(3, 10), kWhite); // before the origin
    EXPECT_EQ(target.At(17, 10), kWhite); // outside the clip box

    // The caller's matrix comes first.
    PixelTarget shifted(40, 40);
    params.target = &shifted.buffer;
    // Moving down by 15 puts the rows at 20 to 40, so row 10 is now empty and row 30 is filled.
    const CFloatMatrix move{1, 0, 0, 1, 0, 15};
    ASSERT_EQ(object->RenderToBitmap(&params, &move), 0);
    EXPECT_EQ(shifted.At(7, 10), kWhite);
    EXPECT_EQ(shifted.At(7, 30), kRed);

    struct Case {
        void* target;
        double zoomX;
        double zoomY;
        bool fails;
    };
    const Case cases[] = {
        {nullptr, 1, 1, true},
        {&target.buffer, 0, 1, true},
        {&target.buffer, 1, -1, true},
        {&target.buffer, std::numeric_limits<double>::quiet_NaN(), 1, true},
        {&target.buffer, 1, 1, false},
    };
    for (const Case& c : cases) {
        params.target = c.target;
        params.zoomX = c.zoomX;
        params.zoomY = c.zoomY;
        // Only failure or success is compared, not a particular error code. The origin and clip
        // box set earlier stay in force for these rows.
        EXPECT_EQ(object->RenderToBitmap(&params, nullptr) != 0, c.fails) << c.zoomX << "/" << c.zoomY;
    }
    EXPECT_NE(object->RenderToBitmap(nullptr, nullptr), 0);
}

}  // namespace ORVIA_UNITY_ID
