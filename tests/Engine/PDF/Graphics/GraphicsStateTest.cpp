/*
 * Exercises the life of a graphics state: allocation from a pool, starting values, changes,
 * copying and the save chain. Create hands out a raw block, and InitDefaults, Construct or
 * CopyFrom turns it into a state. Push puts a new state in front of the old one and Pop returns
 * the old one, so the caller must go on with the returned pointer. Deleting a state also frees
 * those saved behind it, which is why the tests delete just the innermost. Colour space, clip,
 * mask and font are shared by reference count, and the expected counts follow each owner.
 */
#include "Engine/PDF/Graphics/GraphicsState.h"

#include <gtest/gtest.h>

#include <vector>

#include "Engine/Base/FixedBlockPool.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// Deletes the state it holds (and so the states that one saved).
struct HeldState {
    CDPKGState* state;
    explicit HeldState(CDPKGState* s) : state(s) {}
    ~HeldState() { delete state; }
    // Two holders of one pointer would delete the same state twice, so copying is ruled out.
    HeldState(const HeldState&) = delete;
    HeldState& operator=(const HeldState&) = delete;
    CDPKGState* operator->() const { return state; }
};

// The caller owns the result and has to delete it, directly or through HeldState.
CDPKGState* NewState() { return CDPKGState::InitDefaults(CDPKGState::Create()); }

// Walks the global chain of pools and returns null if the name is absent. The wstring makes this a
// comparison of characters; comparing the two pointers would compare addresses.
FixedBlockPool* FindPool(const wchar_t* name)
{
    for (FixedBlockPool* pool = FixedBlockPool::GetFirst(); pool != nullptr; pool = pool->GetNext())
        if (std::wstring(pool->GetName()) == name)
            return pool;
    return nullptr;
}

void ExpectMatrix(const DPKMatrix& m, const DPKMatrix& expected)
{
    EXPECT_DOUBLE_EQ(m.a, expected.a);
    EXPECT_DOUBLE_EQ(m.b, expected.b);
    EXPECT_DOUBLE_EQ(m.c, expected.c);
    EXPECT_DOUBLE_EQ(m.d, expected.d);
    EXPECT_DOUBLE_EQ(m.e, expected.e);
    EXPECT_DOUBLE_EQ(m.f, expected.f);
}

// The feature callback receives a code and no context pointer, so the recorder has to write to a
// variable at file level. A test clears it before use.
std::vector<int> g_features;
void RecordFeature(int code) { g_features.push_back(code); }

} // namespace

TEST(GraphicsStateTest, StatesComeFromTheNamedPool)
{
    FixedBlockPool* pool = FindPool(L"CSLState");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), sizeof(CDPKGState));
    // As many states as fit into 4096 bytes, but at least one: a state of 600 bytes would give 6,
    // one of 5000 bytes would give 0 and is raised to 1.
    EXPECT_EQ(pool->GetBlocksPerChunk(), std::max<uint32_t>(1, 4096 / sizeof(CDPKGState)));
    // The pool is shared by the whole process, so the counters are compared as differences from
    // here.
    const uint32_t allocations = pool->GetAllocations();
    const uint32_t releases = pool->GetReleases();
    delete NewState();
    // This block never becomes a state, so it goes back through Free and not through delete. With
    // the state above that makes two allocations and two releases.
    void* block = CDPKGState::Create();
    CDPKGState::Free(block);
    EXPECT_EQ(pool->GetAllocations(), allocations + 2);
    EXPECT_EQ(pool->GetReleases(), releases + 2);
}

TEST(GraphicsStateTest, PageStateStartsWithTheRotatedCtm)
{
    const DPKRect box{0, 792, 612, 0};
    // The box has the size of the page as displayed. At 90 a point (x, y) goes to (y, 792 - x), at
    // 180 to (612 - x, 792 - y), at 270 to (612 - y, x). Other angles keep the plain matrix, and
    // the stored angle is the remainder by 360 with its sign: 450 gives 90, -90 stays.
    const struct {
        int rotation;
        DPKMatrix ctm;
        int stored;
    } cases[] = {
        {0, {1, 0, 0, 1, 0, 0}, 0},        {90, {0, -1, 1, 0, 0, 792}, 90}, {180, {-1, 0, 0, -1, 612, 792}, 180},
        {270, {0, 1, -1, 0, 612, 0}, 270}, {45, {1, 0, 0, 1, 0, 0}, 45},    {450, {1, 0, 0, 1, 0, 0}, 90},
        {-90, {1, 0, 0, 1, 0, 0}, -90},
    };
    for (const auto& c : cases) {
        HeldState state(CDPKGState::Construct(CDPKGState::Create(), c.rotation, box));
        ASSERT_NE(state.state, nullptr);
        ExpectMatrix(*state->GetCTM(), c.ctm);
        ExpectMatrix(*state->GetBaseMatrix(), c.ctm);
        EXPECT_EQ(state->rotation, c.stored) << c.rotation;
        EXPECT_EQ(state->styleChanged, 1);
        EXPECT_EQ(state->changeFlags, 0u);
    }
    // The page box's own origin moves to the device origin.
    HeldState shifted(CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{10, 100, 50, 20}));
    // Left 10 and bottom 20 are subtracted, so the corner (10, 20) lands on (0, 0).
    ExpectMatrix(*shifted->GetCTM(), DPKMatrix{1, 0, 0, 1, -10, -20});
}

TEST(GraphicsStateTest, DefaultsAndResets)
{
    HeldState state(NewState());
    EXPECT_EQ(state->lineWidth, 1.0);
    EXPECT_EQ(state->miterLimit, 10.0);
    EXPECT_EQ(state->fillAlpha, 1.0);
    EXPECT_EQ(state->strokeAlpha, 1.0);
    EXPECT_EQ(state->fontSize, 1.0);
    EXPECT_EQ(state->dashArray, nullptr);
    // A fresh state holds 0, the number an unknown name gives, and not the 1 of "Normal".
    EXPECT_EQ(state->blendMode, 0);
    state->ResetParams(true, true);
    EXPECT_EQ(state->changeFlags, 0xFFFFFFFFu);
    state->ResetParams(false, false);
    EXPECT_EQ(state->changeFlags, 0u);

    state->changeFlags = 0x1;
    state->leading = 12;
    state->charSpacing = 2;
    state->fontSize = 9;
    // The first argument clears the text values and the second decides the text flag. Here the
    // flag is raised and leading stays 12; the next call drops the flag and clears the values. Bit
    // 0x1 survives both.
    state->Reset(false, true);
    EXPECT_EQ(state->changeFlags, 0x1u | kDPKChangeText);
    EXPECT_EQ(state->leading, 12);
    state->Reset(true, false);
    EXPECT_EQ(state->changeFlags, 0x1u);
    EXPECT_EQ(state->leading, 0);
    EXPECT_EQ(state->charSpacing, 0);
    // Font size goes back to 1, unlike leading and spacing, which go to 0.
    EXPECT_EQ(state->fontSize, 1.0);
}

TEST(GraphicsStateTest, BlendModeNames)
{
    const struct {
        const char* name;
        int number;
    } cases[] = {{"Normal", 1},
                 {"Multiply", 2},
                 {"Screen", 3},
                 {"Overlay", 4},
                 {"Darken", 5},
                 {"Lighten", 6},
                 {"ColorDodge", 7},
                 {"ColorBurn", 8},
                 {"HardLight", 9},
                 {"SoftLight", 10},
                 {"Difference", 11},
                 {"Exclusion", 12},
                 {"Hue", 13},
                 {"Saturation", 14},
                 {"Color", 15},
                 {"Luminosity", 16},
                 {"Compatible", 0},
                 {"multiply", 0},
                 {"", 0}};
    // One state serves the whole table, so "Compatible" after "Luminosity" shows that an unknown
    // name overwrites 16 with 0. Names are case-sensitive.
    HeldState state(NewState());
    for (const auto& c : cases) {
        state->SetBlendMode(c.name);
        EXPECT_EQ(state->blendMode, c.number) << c.name;
    }
    state->SetBlendMode("Screen");
    // Null is no unknown name: it leaves the mode at 3 where an unknown one would store 0.
    state->SetBlendMode(nullptr);
    EXPECT_EQ(state->blendMode, 3);
}

TEST(GraphicsStateTest, BlendModeBeyondNormalIsReportedToTheHost)
{
    g_features.clear();
    DPKFeatureCallback = RecordFeature;
    HeldState state(NewState());
    state->SetBlendMode("Normal");
    state->SetBlendMode("Bogus");
    EXPECT_TRUE(g_features.empty());
    state->SetBlendMode("Hue");
    // The callback is global, so it is taken out before the check and later tests record nothing.
    DPKFeatureCallback = nullptr;
    EXPECT_EQ(g_features, std::vector<int>{4});
}

TEST(GraphicsStateTest, CopyOwnsItsDashAndSharesCountedMembers)
{
    CDPKValue rgbName;
    rgbName.SetName(DPKNames::DeviceRGB);
    CDPKColorSpace* rgb = CDPKColorSpace::Create(rgbName);
    ASSERT_NE(rgb, nullptr);
    // Counts for rgb from here: 1 for the test, 2 with the source, 3 with the copy.
    rgb->AddRef();

    CDPKGState* source = NewState();
    const double dash[3] = {3, 1, 2};
    source->SetDash(dash, 3, 0.5);
    EXPECT_EQ(source->changeFlags & kDPKChangeDash, kDPKChangeDash);
    source->fillColorSpace = rgb;
    rgb->AddRef();
    DPKSegmentNode node;
    node.kind = kDPKSegmentNonzeroEnd;
    source->IntersectClip(&node);
    EXPECT_EQ(source->changeFlags & kDPKChangeClip, kDPKChangeClip);
    auto* mask = new DPKSoftMask;
    // This single reference belongs to the source. The test holds none, so mask may be read only
    // while the source or the copy lives.
    mask->refCount = 1;
    source->softMask = mask;

    CDPKGState* copy = CDPKGState::CopyFrom(CDPKGState::Create(), source);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->dashArray, source->dashArray);
    EXPECT_EQ(copy->clipState, source->clipState);
    EXPECT_EQ(copy->clipState->GetRefCount(), 2);
    EXPECT_EQ(mask->refCount, 2);
    EXPECT_EQ(copy->GetSaved(), nullptr);
    delete source;

    // The copy's dash and members outlive the source.
    ASSERT_EQ(copy->dashCount, 3);
    EXPECT_EQ(copy->dashArray[0], 3);
    EXPECT_EQ(copy->dashArray[2], 2);
    EXPECT_EQ(copy->dashPhase, 0.5);
    EXPECT_EQ(copy->clipState->GetRefCount(), 1);
    EXPECT_EQ(mask->refCount, 1);
    EXPECT_EQ(copy->fillColorSpace, rgb);
    // The source is gone, so the test and the copy hold 2 and this call makes 3. The Release below
    // takes it back.
    EXPECT_EQ(rgb->AddRef(), 3);
    rgb->Release();
    delete copy;
    EXPECT_EQ(rgb->Release(), 0);

    // A null source gives a state with defaults, while a null block gives null.
    HeldState fromNothing(CDPKGState::CopyFrom(CDPKGState::Create(), nullptr));
    EXPECT_EQ(fromNothing->lineWidth, 1.0);
    EXPECT_EQ(CDPKGState::CopyFrom(nullptr, fromNothing.state), nullptr);
}

TEST(GraphicsStateTest, PushAndPopRestoreTheState)
{
    CDPKGState* current = NewState();
    current->changeFlags = 0x5;
    current->lineWidth = 3;
    CDPKGState* pushed = CDPKGState::Push(current);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->GetSaved(), current);
    // The saved state keeps its flags 0x5; the new one starts with none, though it takes over the
    // line width.
    EXPECT_EQ(pushed->changeFlags, 0u);
    EXPECT_EQ(pushed->lineWidth, 3);
    pushed->ConcatMatrix(2, 0, 0, 2, 0, 0);
    pushed->lineWidth = 7;
    // Both flags are cleared by hand so that the 1 seen after Pop can come only from Pop.
    pushed->styleChanged = 0;
    current->styleChanged = 0;
    current = CDPKGState::Pop(pushed);
    ExpectMatrix(*current->GetCTM(), DPKMatrix{});
    EXPECT_EQ(current->lineWidth, 3);
    EXPECT_EQ(current->styleChanged, 1);
    // Q with nothing saved keeps the state.
    EXPECT_EQ(CDPKGState::Pop(current), current);
    delete current;
}

TEST(GraphicsStateTest, ConcatMatrixPutsTheOperandFirst)
{
    HeldState state(NewState());
    state->SetCTM(1, 0, 0, 1, 100, 200);
    state->ConcatMatrix(2, 0, 0, 3, 10, 20);
    // Operand first means e = 10 * 1 + 100 = 110. The other order would give 100 * 2 + 10 = 210.
    ExpectMatrix(*state->GetCTM(), DPKMatrix{2, 0, 0, 3, 110, 220});
    state->RestoreBaseMatrix();
    ExpectMatrix(*state->GetCTM(), DPKMatrix{});
}

TEST(GraphicsStateTest, ClipLevelsFollowPushAndPop)
{
    DPKSegmentNode first;
    first.kind = kDPKSegmentNonzeroEnd;
    DPKSegmentNode second;
    second.kind = kDPKSegmentEvenOddEnd;
    CDPKGState* current = NewState();
    current->IntersectClip(&first);
    CDPKGState* pushed = CDPKGState::Push(current);
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(pushed->clipState, current->clipState);
    pushed->IntersectClip(&second);
    const DPKSegmentNode* chain = pushed->clipState->GetClipPath();
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(chain->next, nullptr);
    EXPECT_EQ(chain->next->kind, kDPKSegmentEvenOddEnd);
    current = CDPKGState::Pop(pushed);
    // The chain is read again because the earlier pointer came from the popped state. The clip
    // added after Push is gone and the first one remains.
    chain = current->clipState->GetClipPath();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->kind, kDPKSegmentNonzeroEnd);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(current->clipState->GetRefCount(), 1);
    delete current;
}

TEST(GraphicsStateTest, DeepSaveChainIsRefusedAtTheLimitAndFreedWithoutRecursion)
{
    CDPKGState* current = NewState();
    int pushes = 0;
    // Ten rounds beyond the limit, so a missing limit would show as too many pushes. A refused
    // Push returns null and leaves current with the caller.
    for (int i = 0; i < CDPKGState::kMaxSaveDepth + 10; ++i) {
        CDPKGState* next = CDPKGState::Push(current);
        if (next == nullptr)
            break;
        current = next;
        ++pushes;
    }
    EXPECT_EQ(pushes, CDPKGState::kMaxSaveDepth);
    EXPECT_EQ(current->GetSaveDepth(), CDPKGState::kMaxSaveDepth);
    // One Pop gives back the room for one more q.
    current = CDPKGState::Pop(current);
    CDPKGState* again = CDPKGState::Push(current);
    ASSERT_NE(again, nullptr);
    // The whole chain goes with the innermost state.
    delete again;
}

TEST(GraphicsStateTest, CurrentFontIsCounted)
{
    CPdfDocumentDouble doc;
    const CDPKValue dict = doc.Dict({{"Subtype", doc.NameValue("Type1")}, {"BaseFont", doc.NameValue("Courier")}});
    CDPKFont* font = CDPKFont::Load(&doc, "F1", nullptr, 1, dict, dict);
    ASSERT_NE(font, nullptr);
    // Counts from here: 1 for the test, 2 with the state, 3 while the copy lives.
    font->AddRef(); // the test's
    {
        HeldState state(NewState());
        state->changeFlags = 0;
        state->SetFont(font, 12);
        EXPECT_EQ(font->GetRefCount(), 2);
        EXPECT_EQ(state->fontSize, 12);
        EXPECT_EQ(state->changeFlags, kDPKChangeText);
        state->SetFont(font, 10); // the same font again keeps one reference
        EXPECT_EQ(font->GetRefCount(), 2);
        {
            HeldState copy(CDPKGState::CopyFrom(CDPKGState::Create(), state.state));
            EXPECT_EQ(font->GetRefCount(), 3);
        }
        EXPECT_EQ(font->GetRefCount(), 2);
        state->Reset(true, false);
        EXPECT_EQ(state->font, nullptr);
        EXPECT_EQ(font->GetRefCount(), 1);
        // Set again after Reset dropped it, so that the state's destructor has a reference to give
        // back. The final 0 shows that it did.
        state->SetFont(font, 8);
    }
    EXPECT_EQ(font->Release(), 0);
}

}  // namespace ORVIA_UNITY_ID
