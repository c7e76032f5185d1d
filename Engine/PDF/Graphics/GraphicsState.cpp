/*
 * Manages the graphics state and its stack of saved states. Create supplies raw pool storage,
 * which InitDefaults, Construct or CopyFrom turns into a state. Push copies the current state and
 * makes the copy own the original through m_saved; Pop detaches that original, deletes the copy
 * and returns the original. Copies share colour spaces, patterns, fonts, clip and soft mask by
 * reference count, but each has its own dash array. Setters change the values and most also record
 * the change in changeFlags or styleChanged.
 */
#include "Engine/PDF/Graphics/GraphicsState.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <new>

#include "Engine/Base/FixedBlockPool.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Graphics/ClipState.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/Render/Image/DrawBitmap.h"

namespace {

// Made during static initialisation, before any rendering thread starts.
FixedBlockPool g_statePool(sizeof(CDPKGState), L"CSLState", 0);

constexpr int kBlendFeature = 4;

// In table order: the index + 1 is the number.
constexpr const char* kBlendNames[] = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity",
};

double* CopyDash(const double* values, int count)
{
    // Null stands for no dash, whether the input was empty or memory ran out. Callers must then
    // set the count to 0 to match.
    if (values == nullptr || count < 1)
        return nullptr;
    auto* copy = new (std::nothrow) double[static_cast<size_t>(count)];
    if (copy != nullptr)
        std::memcpy(copy, values, sizeof(double) * static_cast<size_t>(count));
    return copy;
}

} // namespace

void DPKReleaseSoftMask(DPKSoftMask* mask)
{
    // The reference is dropped inside the condition, so only the last holder goes on to delete the
    // transfer function and release the group.
    if (mask == nullptr || --mask->refCount > 0)
        return;
    delete mask->transfer;
    if (mask->group != nullptr)
        mask->group->Release();
    delete mask;
}

void* CDPKGState::operator new(size_t size) { return g_statePool.Allocate(size); }

// Blocks go back to the same pool that Create and operator new draw from, so a state from either
// is destroyed with delete.
void CDPKGState::operator delete(void* block) { g_statePool.Free(block); }

void* CDPKGState::Create()
{
    // The pool throws for memory and for a size it does not serve; neither
    // may leave the engine.
    try {
        // Only storage is returned and no constructor has run: the block must go through one of
        // the building methods before it is used as a state.
        return g_statePool.Allocate(sizeof(CDPKGState));
    } catch (const std::exception&) {
        return nullptr;
    }
}

void CDPKGState::Free(void* block)
{
    if (block != nullptr)
        g_statePool.Free(block);
}

CDPKGState* CDPKGState::InitDefaults(void* block)
{
    if (block == nullptr)
        return nullptr;
    auto* state = new (block) CDPKGState();
    // The full reset overwrites pointers without releasing them, which suits only a state just
    // constructed.
    state->ResetParams(true, false);
    return state;
}

CDPKGState* CDPKGState::Construct(void* block, int rotation, const DPKRect& pageBox)
{
    CDPKGState* state = InitDefaults(block);
    if (state == nullptr)
        return nullptr;
    state->pageBox = pageBox;
    state->rotation = rotation % 360;
    // Device space has y down: each rotation maps the page box onto the
    // first quadrant with the page's top at y = 0.
    switch (rotation) {
    case 90:
        state->ctm = DPKMatrix{0, -1, 1, 0, -pageBox.left, pageBox.top};
        break;
    case 180:
        state->ctm = DPKMatrix{-1, 0, 0, -1, pageBox.right, pageBox.top};
        break;
    case 270:
        state->ctm = DPKMatrix{0, 1, -1, 0, pageBox.right, -pageBox.bottom};
        break;
    default:
        state->ctm = DPKMatrix{1, 0, 0, 1, -pageBox.left, -pageBox.bottom};
        break;
    }
    // SetCTM and ConcatMatrix change ctm alone, so baseMatrix keeps the page's starting matrix.
    state->baseMatrix = state->ctm;
    state->styleChanged = 1;
    return state;
}

CDPKGState* CDPKGState::CopyFrom(void* block, const CDPKGState* other)
{
    if (block == nullptr)
        return nullptr;
    if (other == nullptr)
        return InitDefaults(block);
    // The member-wise copy duplicates raw pointers, so each shared object below needs a reference
    // of its own: both states' destructors will release it.
    auto* state = new (block) CDPKGState(*other);
    if (state->fillColorSpace != nullptr)
        state->fillColorSpace->AddRef();
    if (state->strokeColorSpace != nullptr)
        state->strokeColorSpace->AddRef();
    if (state->fillPattern != nullptr)
        state->fillPattern->AddRef();
    if (state->strokePattern != nullptr)
        state->strokePattern->AddRef();
    if (state->clipState != nullptr)
        state->clipState->AddRef();
    RetainFont(state->font);
    // The destructor deletes the dash array, so sharing it would free it twice. If the copy fails,
    // the count falls to 0 and the state has no dash.
    state->dashArray = CopyDash(other->dashArray, other->dashCount);
    if (state->dashArray == nullptr)
        state->dashCount = 0;
    if (state->softMask != nullptr)
        ++state->softMask->refCount;
    // Only one state may own the saved chain. Keeping the copied link would let two destructors
    // delete the same states.
    state->m_saved = nullptr;
    state->m_depth = 0;
    state->m_serial = NextSerial();
    return state;
}

uint64_t CDPKGState::NextSerial()
{
    static std::atomic<uint64_t> next{1};
    // Relaxed order is enough because only distinct numbers are needed, also across threads; no
    // other data is published with them. Counting starts at 1.
    return next.fetch_add(1, std::memory_order_relaxed);
}

CDPKGState::~CDPKGState()
{
    delete[] dashArray;
    if (fillColorSpace != nullptr)
        fillColorSpace->Release();
    if (strokeColorSpace != nullptr)
        strokeColorSpace->Release();
    if (fillPattern != nullptr)
        fillPattern->Release();
    if (strokePattern != nullptr)
        strokePattern->Release();
    ReleaseFont(font);
    // The saved states go with this one, one after the other: a q chain
    // thousands deep must not recurse once per level.
    CDPKGState* saved = m_saved;
    m_saved = nullptr;
    while (saved != nullptr) {
        CDPKGState* next = saved->m_saved;
        // Detaching the link first means the nested destructor finds no chain to walk, so the
        // depth of calls stays constant.
        saved->m_saved = nullptr;
        delete saved;
        saved = next;
    }
    if (clipState != nullptr)
        clipState->Release();
    DPKReleaseSoftMask(softMask);
}

CDPKGState* CDPKGState::Push(CDPKGState* current)
{
    // On null, here or after a failed allocation, current is unchanged and still belongs to the
    // caller, who must not replace its pointer with the result.
    if (current == nullptr || current->m_depth >= kMaxSaveDepth)
        return nullptr;
    CDPKGState* state = CopyFrom(Create(), current);
    if (state == nullptr)
        return nullptr;
    // With both arguments false this only clears changeFlags, so the new state records changes
    // made since the push.
    state->ResetParams(false, false);
    state->m_saved = current;
    state->m_depth = current->m_depth + 1;
    if (state->clipState != nullptr)
        state->clipState->PushLevel();
    return state;
}

CDPKGState* CDPKGState::Pop(CDPKGState* current)
{
    if (current == nullptr)
        return nullptr;
    CDPKGState* state = current;
    if (current->m_saved != nullptr) {
        state = current->m_saved;
        // Without this, deleting current would also delete the state about to be returned. With
        // nothing saved, current itself survives and is returned.
        current->m_saved = nullptr;
        delete current;
    }
    if (state->clipState != nullptr)
        state->clipState->PopLevel();
    // The restored values may differ from those last in use, so the style is marked as changed.
    state->styleChanged = 1;
    return state;
}

void CDPKGState::SetCTM(double a, double b, double c, double d, double e, double f)
{
    ctm = DPKMatrix{a, b, c, d, e, f};
}

void CDPKGState::ConcatMatrix(double a, double b, double c, double d, double e, double f)
{
    const DPKMatrix operand{a, b, c, d, e, f};
    // DPKMultiplyMatrix must not write over an operand, hence the copy. The operand applies first:
    // moving by (10, 0) under a scale of 2 gives e = 10 * 2 = 20.
    const DPKMatrix old = ctm;
    DPKMultiplyMatrix(operand, old, ctm);
}

void CDPKGState::SetBlendMode(const char* name)
{
    if (name != nullptr) {
        // An unknown name leaves 0, while "Normal" gives 1 and "Multiply" 2. A null name keeps the
        // present mode, yet still reaches the callback test below.
        blendMode = 0;
        for (size_t i = 0; i < sizeof(kBlendNames) / sizeof(kBlendNames[0]); ++i)
            if (std::strcmp(name, kBlendNames[i]) == 0) {
                blendMode = static_cast<int32_t>(i) + 1;
                break;
            }
    }
    // One load into a local makes the null test and the call use the same pointer, even if another
    // thread changes the callback between them.
    const DPKFeatureCallbackFn callback = DPKFeatureCallback.load(std::memory_order_acquire);
    if (callback != nullptr && blendMode > kDPKBlendNormal)
        callback(kBlendFeature);
}

void CDPKGState::IntersectClip(const DPKSegmentNode* path)
{
    if (clipState == nullptr) {
        auto* made = new (std::nothrow) CDPKClipState;
        if (made == nullptr)
            return;
        made->AddClipPath(path);
        // This is the reference that the destructor releases.
        made->AddRef();
        clipState = made;
    } else {
        clipState->AddClipPath(path);
    }
    changeFlags |= kDPKChangeClip;
    styleChanged = 1;
}

void CDPKGState::ResetParams(bool resetValues, bool flagsOn)
{
    // Old pointers are overwritten, not released, so on a state already in use this would leak
    // them. The matrices and the saved chain are left alone.
    if (resetValues) {
        fillColorSpace = nullptr;
        strokeColorSpace = nullptr;
        fillPattern = nullptr;
        strokePattern = nullptr;
        clipState = nullptr;
        font = nullptr;
        softMask = nullptr;
        fillColor[0] = 0.0;
        strokeColor[0] = 0.0;
        fillAlpha = 1.0;
        strokeAlpha = 1.0;
        lineWidth = 1.0;
        dashArray = nullptr;
        dashCount = 0;
        dashPhase = 0.0;
        flatness = 0;
        lineJoin = 0;
        lineCap = 0;
        miterLimit = 10.0;
        for (double& side : scaledClipBox)
            side = 0.0;
        leading = 0.0;
        fontSize = 1.0;
        renderMode = 0;
        charSpacing = 0.0;
        wordSpacing = 0.0;
        textKnockout = 0;
        alphaIsShape = 0;
        blendMode = 0;
    }
    // The flags are replaced as a whole, unlike in Reset, which touches only the text bit.
    changeFlags = flagsOn ? kDPKChangeAll : 0;
}

void CDPKGState::Reset(bool resetText, bool flagsOn)
{
    if (resetText) {
        leading = 0.0;
        // A copied state holds a reference to its font: clearing the pointer
        // alone would leak it.
        ReleaseFont(font);
        font = nullptr;
        fontSize = 1.0;
        renderMode = 0;
        charSpacing = 0.0;
        wordSpacing = 0.0;
    }
    // Only the text bit is set or cleared, so pending clip and dash changes survive.
    if (flagsOn)
        changeFlags |= kDPKChangeText;
    else
        changeFlags &= ~kDPKChangeText;
}

void CDPKGState::SetDash(const double* values, int count, double phase)
{
    // The old array is freed before the copy is made, so values must not point into it. A null
    // array, a count below 1 or a failed allocation all end with no dash, though the phase is
    // still stored.
    delete[] dashArray;
    dashArray = CopyDash(values, count);
    dashCount = dashArray != nullptr ? count : 0;
    dashPhase = phase;
    changeFlags |= kDPKChangeDash;
    styleChanged = 1;
}

void CDPKGState::SetFont(CDPKFont* newFont, double size)
{
    // Retaining before releasing matters when newFont is already the current font: the other order
    // could drop its last reference and then retain a dead object.
    RetainFont(newFont);
    ReleaseFont(font);
    font = newFont;
    fontSize = size;
    changeFlags |= kDPKChangeText;
}
