// CDPKGState: the PDF graphics state of one interpreter run: the CTM, colours
// and colour spaces, line parameters, text-state values, alphas, blend mode,
// soft mask and clip, and the state that q saved. States are fixed-size
// blocks of one engine-wide pool ("CSLState"); they are copied as one block
// and share their large members by reference count, only the dash array is
// duplicated.
//
// Lifecycle: Create takes a raw block, Construct / InitDefaults / CopyFrom
// build a state in it, delete runs the destructor and gives the block back,
// Free gives back a block that holds no state. The interpreter writes most
// fields directly (w, J, j, M, i, d, TL, Tc, Tw, Tf, Tr, the colour operators
// and gs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/PDF/Graphics/Geometry.h"

class CDPKClipState;
class CDPKColorSpace;
class CDPKFont;
class CDPKFunction;
class CDPKResourceObject;
struct DPKSegmentNode;

// Change-flag bits (the interpreter owns the others).
constexpr uint32_t kDPKChangeDash = 0x00000E00; // bits 9-11
constexpr uint32_t kDPKChangeClip = 0x00010000; // bit 16
constexpr uint32_t kDPKChangeText = 0x007E0000; // bits 17-22
constexpr uint32_t kDPKChangeAll = 0xFFFFFFFF;

// Blend-mode numbers as SetBlendMode assigns them; 0 for an unknown name.
constexpr int kDPKBlendNormal = 1;
constexpr int kDPKBlendMultiply = 2;
constexpr int kDPKBlendExclusion = 12;
constexpr int kDPKBlendLuminosity = 16;

// The soft mask a gs operator sets, shared by the states copied from the one
// it was set in. Both objects are owned and go when the count reaches 0.
struct DPKSoftMask {
    int32_t refCount = 0;
    // BC as red, green and blue, 0 to 1.
    double backdrop[3] = {0, 0, 0};
    // TR, or none.
    CDPKFunction* transfer = nullptr;
    // S /Alpha: the group's alpha is the mask; otherwise its luminosity over
    // the backdrop.
    bool alpha = false;
    // The soft-mask group the gs operator made, one reference held; or none.
    CDPKResourceObject* group = nullptr;
    // The group as last drawn, reduced to one value a pixel (0..255, the
    // transfer function applied) over a device box (left, top, right,
    // bottom); outside is the value wherever the group does not reach. Not
    // drawn until the group has been drawn once.
    int box[4] = {0, 0, 0, 0};
    std::vector<uint8_t> values;
    uint8_t outside = 0;
    bool drawn = false;
};

// Decrements the count; at 0 deletes the transfer function, releases the
// group and deletes the record (made with new). Nothing for null.
void DPKReleaseSoftMask(DPKSoftMask* mask);

class CDPKGState {
public:
    // A q chain deeper than this is refused: hostile content could otherwise
    // hold millions of states.
    static constexpr int kMaxSaveDepth = 4096;
    static constexpr int kMaxColorComponents = 8;

    // A raw state-sized block from the pool; null when the pool refuses.
    static void* Create();
    // Gives back a block without running a destructor; nothing for null.
    static void Free(void* block);

    // A page's first state in block: every default, the CTM of the page box
    // under the rotation (90, 180, 270; anything else upright) and the base
    // matrix equal to it. Null for a null block.
    static CDPKGState* Construct(void* block, int rotation, const DPKRect& pageBox);
    // Every default, identity CTM and base matrix, zero page box, rotation 0.
    static CDPKGState* InitDefaults(void* block);
    // A copy of other sharing its counted members, with its own dash array and
    // no saved state; a null other gives InitDefaults.
    static CDPKGState* CopyFrom(void* block, const CDPKGState* other);

    // q: a new current state copied from current, which it saves. Null (and
    // current unchanged) when the depth limit is reached or no block is left.
    static CDPKGState* Push(CDPKGState* current);
    // Q: deletes current and answers the state it saved; a state that saved
    // nothing stays current.
    static CDPKGState* Pop(CDPKGState* current);

    virtual ~CDPKGState();
    virtual void Reserved() {}

    static void* operator new(size_t size);
    static void* operator new(size_t, void* block) noexcept { return block; }
    static void operator delete(void* block);
    static void operator delete(void*, void*) noexcept {}

    DPKMatrix* GetCTM() { return &ctm; }
    DPKMatrix* GetBaseMatrix() { return &baseMatrix; }
    void SetCTM(double a, double b, double c, double d, double e, double f);
    // cm: CTM := operand x CTM.
    void ConcatMatrix(double a, double b, double c, double d, double e, double f);
    void RestoreBaseMatrix() { ctm = baseMatrix; }
    // The number of the name, 0 for an unknown name; null keeps the number.
    void SetBlendMode(const char* name);
    // Adds the chain to the clip state (made on first use), sets the clip
    // change bit and the style-changed byte.
    void IntersectClip(const DPKSegmentNode* path);
    // resetValues: every parameter to its default, counted members cleared
    // without release (fresh states only). Then all change flags on or off.
    void ResetParams(bool resetValues, bool flagsOn);
    // resetText: leading, font, size, render mode and spacings to defaults.
    // Then the text change bits on or off.
    void Reset(bool resetText, bool flagsOn);
    // d: replaces the dash array with a copy of count values (none for a
    // count below 1), sets the dash change bits and the style-changed byte.
    void SetDash(const double* values, int count, double phase);

    // Tf: the current font (the state takes a reference, the previous font
    // loses the state's) and its size.
    void SetFont(CDPKFont* newFont, double size);

    // A number no other state of this process has had: made states and
    // copies get a new one, so it tells states apart even where the pool
    // hands a freed state's block out again.
    uint64_t GetSerial() const { return m_serial; }

    // Saved states below this one.
    int GetSaveDepth() const { return m_depth; }
    CDPKGState* GetSaved() const { return m_saved; }

    // What changed since the last painted item; kFontChangedFlag a font.
    static constexpr uint32_t kFontChangedFlag = 0x40000;
    uint32_t changeFlags = 0;
    DPKMatrix ctm;
    DPKMatrix baseMatrix;
    DPKRect pageBox;
    int32_t rotation = 0;
    uint8_t patternCell = 0;
    uint8_t type3Glyph = 0;
    CDPKColorSpace* fillColorSpace = nullptr;
    CDPKColorSpace* strokeColorSpace = nullptr;
    double fillColor[kMaxColorComponents] = {};
    double strokeColor[kMaxColorComponents] = {};
    CDPKResourceObject* fillPattern = nullptr;
    CDPKResourceObject* strokePattern = nullptr;
    double fillAlpha = 1.0;
    double strokeAlpha = 1.0;
    double lineWidth = 1.0;
    // Owned, new[]; dashCount doubles.
    double* dashArray = nullptr;
    int32_t dashCount = 0;
    double dashPhase = 0.0;
    int32_t flatness = 0;
    int32_t lineJoin = 0;
    int32_t lineCap = 0;
    double miterLimit = 10.0;
    CDPKClipState* clipState = nullptr;
    double scaledClipBox[4] = {};
    double leading = 0.0;
    CDPKFont* font = nullptr;
    double fontSize = 1.0;
    int32_t renderMode = 0;
    double charSpacing = 0.0;
    double wordSpacing = 0.0;
    uint8_t textKnockout = 0;
    uint8_t alphaIsShape = 0;
    int32_t blendMode = 0;
    DPKSoftMask* softMask = nullptr;
    uint8_t styleChanged = 1;

private:
    CDPKGState() = default;
    CDPKGState(const CDPKGState&) = default;
    CDPKGState& operator=(const CDPKGState&) = delete;

    // The font's reference counting (in Font/Font.cpp, beside the count).
    static void RetainFont(CDPKFont* font);
    static void ReleaseFont(CDPKFont* font);

    static uint64_t NextSerial();

    CDPKGState* m_saved = nullptr;
    int32_t m_depth = 0;
    uint64_t m_serial = NextSerial();
};
