// CS, cs, SC, sc, SCN, scn, G, g, RG, rg, K and k.
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/DisplayList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

constexpr uint32_t kChangeFillSpace = 0x1;
constexpr uint32_t kChangeStrokeSpace = 0x2;
constexpr uint32_t kChangeFillColor = 0x4;
constexpr uint32_t kChangeStrokeColor = 0x8;
constexpr uint32_t kChangeFillPattern = 0x10;
constexpr uint32_t kChangeStrokePattern = 0x20;

struct Side {
    CDPKColorSpace** space;
    double* components;
    CDPKResourceObject** pattern;
    uint32_t spaceBit;
    uint32_t colorBit;
    uint32_t patternBit;
};

Side SideOf(CDPKGState& state, bool stroke)
{
    if (stroke)
        return {&state.strokeColorSpace, state.strokeColor, &state.strokePattern, kChangeStrokeSpace,
                kChangeStrokeColor, kChangeStrokePattern};
    return {&state.fillColorSpace, state.fillColor, &state.fillPattern, kChangeFillSpace, kChangeFillColor,
            kChangeFillPattern};
}

// Replaces the side's colour space by space (its reference taken over).
void ReplaceSpace(const Side& side, CDPKColorSpace* space)
{
    if (*side.space != nullptr)
        (*side.space)->Release();
    *side.space = space;
}

} // namespace

void CDPKContentInterpreter::ClearPattern(bool stroke)
{
    if (m_state == nullptr)
        return;
    const Side side = SideOf(*m_state, stroke);
    if (*side.pattern != nullptr)
        (*side.pattern)->Release();
    *side.pattern = nullptr;
    m_state->changeFlags |= side.patternBit;
    if (m_displayList != nullptr) {
        if (stroke)
            m_displayList->ClearStrokePattern();
        else
            m_displayList->ClearFillPattern();
    }
}

void CDPKContentInterpreter::SetDeviceColor(bool stroke, const char* spaceName, CDPKValue* operands, int count)
{
    if (m_state == nullptr)
        return;
    ClearPattern(stroke);
    const Side side = SideOf(*m_state, stroke);
    ReplaceSpace(side, m_resources != nullptr ? m_resources->GetColorSpace(spaceName) : nullptr);
    m_state->changeFlags |= side.spaceBit;
    // Gray writes its one component only; the others are cleared.
    for (int i = 0; i < count; ++i)
        side.components[i] = DPKOperandNumber(operands[i]);
    if (count > 1)
        for (int i = count; i < CDPKGState::kMaxColorComponents; ++i)
            side.components[i] = 0;
    m_state->changeFlags |= side.colorBit;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::SetColorSpace(bool stroke, CDPKValue* operands)
{
    if (m_state == nullptr)
        return;
    ClearPattern(stroke);
    const Side side = SideOf(*m_state, stroke);
    CDPKColorSpace* space =
        m_resources != nullptr && operands[0].IsName() ? m_resources->GetColorSpace(operands[0].GetName()) : nullptr;
    if (space != nullptr) {
        ReplaceSpace(side, space);
        m_state->changeFlags |= side.spaceBit;
    }
    for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
        side.components[i] = 0;
    m_state->changeFlags |= side.colorBit;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::SetComponents(bool stroke, CDPKValue* operands, int count)
{
    if (m_state == nullptr)
        return;
    ClearPattern(stroke);
    const Side side = SideOf(*m_state, stroke);
    for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
        side.components[i] = i < count ? DPKOperandNumber(operands[i]) : 0;
    m_state->changeFlags |= side.colorBit;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::SetPatternColor(bool stroke, CDPKValue* operands, int count)
{
    if (m_state == nullptr)
        return;
    const Side side = SideOf(*m_state, stroke);
    const bool pattern = *side.space != nullptr && (*side.space)->GetFamily() == kDPKFamilyPattern;
    m_state->styleChanged = 1;
    if (!pattern) {
        ClearPattern(stroke);
        if (count >= 1) {
            for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
                side.components[i] = i < count && i < 4 ? DPKOperandNumber(operands[i]) : 0;
            m_state->changeFlags |= side.colorBit;
        }
        return;
    }
    // The colour of an uncoloured pattern comes before its name.
    if (count >= 2) {
        for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
            side.components[i] = i < count && i < 4 ? DPKOperandNumber(operands[i]) : 0;
        m_state->changeFlags |= side.colorBit;
    }
    // The pattern named last is a drawable of the Pattern resources; the
    // tiling pattern and shading classes draw it, and until they are here the
    // name finds nothing and the components alone are set.
}

void CDPKContentInterpreter::Op_CS(CDPKValue* operands, int) { SetColorSpace(true, operands); }
void CDPKContentInterpreter::Op_cs(CDPKValue* operands, int) { SetColorSpace(false, operands); }
void CDPKContentInterpreter::Op_SC(CDPKValue* operands, int count) { SetComponents(true, operands, count); }
void CDPKContentInterpreter::Op_sc(CDPKValue* operands, int count) { SetComponents(false, operands, count); }
void CDPKContentInterpreter::Op_SCN(CDPKValue* operands, int count) { SetPatternColor(true, operands, count); }
void CDPKContentInterpreter::Op_scn(CDPKValue* operands, int count) { SetPatternColor(false, operands, count); }
void CDPKContentInterpreter::Op_SCN_Record(CDPKValue* operands, int count) { SetPatternColor(true, operands, count); }
void CDPKContentInterpreter::Op_scn_Record(CDPKValue* operands, int count) { SetPatternColor(false, operands, count); }
void CDPKContentInterpreter::Op_G(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceGray", operands, count); }
void CDPKContentInterpreter::Op_g(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceGray", operands, count); }
void CDPKContentInterpreter::Op_RG(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceRGB", operands, count); }
void CDPKContentInterpreter::Op_rg(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceRGB", operands, count); }
void CDPKContentInterpreter::Op_K(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceCMYK", operands, count); }
void CDPKContentInterpreter::Op_k(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceCMYK", operands, count); }
