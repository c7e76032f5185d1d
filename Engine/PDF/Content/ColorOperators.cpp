// CS, cs, SC, sc, SCN, scn, G, g, RG, rg, K and k.
#include <new>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Graphics/SpecialColorSpace.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// Applies the colour operators of a content stream to the current graphics state. Each operator
// passes its operands to one of four setters with a flag for stroke or fill, and SideOf turns that
// flag into pointers, so one body serves both sides. A setter updates the colour space, components
// or pattern and records in changeFlags what it touched. Choosing a tiling pattern goes further:
// RecordTilingCell records its cell on first use, under a pushed state that is popped afterwards.
constexpr uint32_t kChangeFillSpace = 0x1;
constexpr uint32_t kChangeStrokeSpace = 0x2;
constexpr uint32_t kChangeFillColor = 0x4;
constexpr uint32_t kChangeStrokeColor = 0x8;
constexpr uint32_t kChangeFillPattern = 0x10;
constexpr uint32_t kChangeStrokePattern = 0x20;

// One side, stroke or fill, of a graphics state. The pointers lead into that state and own
// nothing, so a Side must be fetched again once m_state points to another state.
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
    // The state holds one reference to its space. The old one is given up here and none is added
    // for the new one, so a caller that shares a space must call AddRef first.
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
    // Set even when there was no pattern to release, and the display list is told in that case
    // too.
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
    // The new space is stored even when it is null, as it is without resources, so the side never
    // keeps its former space with the new numbers.
    ReplaceSpace(side, m_resources != nullptr ? m_resources->GetColorSpace(spaceName) : nullptr);
    m_state->changeFlags |= side.spaceBit;
    // Gray writes its one component only; the others are cleared.
    for (int i = 0; i < count; ++i)
        side.components[i] = DPKOperandNumber(operands[i]);
    // With three operands the components from index 3 on become 0. With a single operand this is
    // skipped, and the components after the first keep their old values.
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
    // The first operand is read without a look at the count, so the array must hold at least one
    // value.
    CDPKColorSpace* space =
        m_resources != nullptr && operands[0].IsName() ? m_resources->GetColorSpace(operands[0].GetName()) : nullptr;
    // A name that gives no space leaves the current one in place, but the components are still
    // reset below.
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
    // Three operands fill components 0 to 2 and zero the rest. Operands beyond kMaxColorComponents
    // are not read. The count is not compared with the current space.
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
    // The current space decides how the operands are read. After "/Pattern cs", the operand of
    // "/P1 scn" is looked up as a pattern; in any other space the operands are taken as numbers.
    const bool pattern = *side.space != nullptr && (*side.space)->GetFamily() == kDPKFamilyPattern;
    // Set before the branches, so the early returns below leave it set as well.
    m_state->styleChanged = 1;
    if (!pattern) {
        ClearPattern(stroke);
        // With no operands the pattern is still cleared, but the colour stays. At most four
        // operands are used here: six of them fill components 0 to 3 and the rest become 0.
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
    // The name is the last operand. The pattern is not cleared beforehand, so a missing name or a
    // failed lookup leaves the earlier one selected, even though the components may have changed
    // already.
    if (count < 1 || !operands[count - 1].IsName() || m_resources == nullptr)
        return;
    CDPKResourceObject* found = m_resources->GetDrawable(kDPKResPattern, operands[count - 1].GetName(), 2);
    if (found == nullptr)
        return;
    // The old pattern is released only once the new one has been found. The reference from the
    // lookup passes to the state, which is why no AddRef follows.
    if (*side.pattern != nullptr)
        (*side.pattern)->Release();
    *side.pattern = found;
    m_state->changeFlags |= side.patternBit;
    if (found->GetKind() == kDPKResourceTilingPattern)
        RecordTilingCell(static_cast<CDPKTilingPattern*>(found), stroke);
}

void CDPKContentInterpreter::RecordTilingCell(CDPKTilingPattern* pattern, bool stroke)
{
    // Work goes on in a pushed state so that the space swapped in below does not replace the
    // caller's Pattern space. If the push fails, m_state is unchanged and there is nothing to pop.
    CDPKGState* pushed = CDPKGState::Push(m_state);
    if (pushed == nullptr)
        return;
    m_state = pushed;
    // Fetched after m_state has moved, so that the pointers lead into the pushed state.
    const Side side = SideOf(*m_state, stroke);
    // An uncoloured cell paints in the pattern space's underlying space.
    if (pattern->GetPaintType() == CDPKTilingPattern::kUncolored && *side.space != nullptr &&
        (*side.space)->GetFamily() == kDPKFamilyPattern) {
        const auto* patternSpace = dynamic_cast<const CDPKPatternColorSpace*>(*side.space);
        const CDPKColorSpace* underlying = patternSpace != nullptr ? patternSpace->GetUnderlying() : nullptr;
        if (CDPKColorSpace* clone = underlying != nullptr ? underlying->Clone() : nullptr; clone != nullptr) {
            // ReplaceSpace takes over a reference without adding one, so the clone gets its own
            // here.
            clone->AddRef();
            ReplaceSpace(side, clone);
            m_state->changeFlags |= side.spaceBit;
        }
    }
    // The cell is drawn once, with the colours of its first use.
    if (pattern->GetRecordedCell() == nullptr) {
        CDPKGState* cellState = CDPKGState::InitDefaults(CDPKGState::Create());
        auto* list = new (std::nothrow) CDPKResourceUseList;
        // Both objects are needed. If just one could be made, the deletes at the end free it, and
        // the cell stays unrecorded, so a later use tries again.
        if (cellState != nullptr && list != nullptr) {
            for (bool strokeSide : {false, true}) {
                const Side from = SideOf(*m_state, strokeSide);
                const Side to = SideOf(*cellState, strokeSide);
                // Two states will now hold the same space and each releases its own reference,
                // hence the extra one before the hand-over.
                if (*from.space != nullptr)
                    (*from.space)->AddRef();
                // By now an uncoloured pattern's side holds the clone of the underlying space, if
                // there was one, so the cell state gets that and not Pattern.
                ReplaceSpace(to, *from.space);
                for (int i = 0; i < CDPKGState::kMaxColorComponents; ++i)
                    to.components[i] = from.components[i];
            }
            // Both spaces and both colours were just copied, so they are marked as changed; the
            // pattern bits are left out because no pattern was copied.
            cellState->changeFlags |= kChangeFillSpace | kChangeStrokeSpace | kChangeFillColor | kChangeStrokeColor;
            cellState->patternCell = 1;
            // The cell is painted in the page's default space, whatever the
            // CTM where the pattern was selected.
            cellState->baseMatrix = m_state->baseMatrix;
            cellState->ctm = m_state->baseMatrix;
            pattern->Record(list, cellState);
            pattern->SetRecordedCell(list);
            // The pattern holds the list from here on. Clearing the pointer keeps the delete below
            // from freeing it, and cellState is cleared for the same reason once the painted item
            // has it.
            list = nullptr;
            CDPKResourceObject* object = pattern;
            AddPaintedItem(&object, cellState);
            cellState = nullptr;
        }
        delete cellState;
        delete list;
    }
    // Reached on every path after a successful push, which keeps pushes and pops paired. A new
    // early return above would leave the caller on the wrong state.
    m_state = CDPKGState::Pop(m_state);
}

// The operand count is dropped for CS and cs, as SetColorSpace reads just the first operand.
void CDPKContentInterpreter::Op_CS(CDPKValue* operands, int) { SetColorSpace(true, operands); }
void CDPKContentInterpreter::Op_cs(CDPKValue* operands, int) { SetColorSpace(false, operands); }
void CDPKContentInterpreter::Op_SC(CDPKValue* operands, int count) { SetComponents(true, operands, count); }
void CDPKContentInterpreter::Op_sc(CDPKValue* operands, int count) { SetComponents(false, operands, count); }
void CDPKContentInterpreter::Op_SCN(CDPKValue* operands, int count) { SetPatternColor(true, operands, count); }
void CDPKContentInterpreter::Op_scn(CDPKValue* operands, int count) { SetPatternColor(false, operands, count); }
// The device operators name their space themselves and still look it up through the resources, so
// GetColorSpace decides which space the name stands for.
void CDPKContentInterpreter::Op_G(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceGray", operands, count); }
void CDPKContentInterpreter::Op_g(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceGray", operands, count); }
void CDPKContentInterpreter::Op_RG(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceRGB", operands, count); }
void CDPKContentInterpreter::Op_rg(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceRGB", operands, count); }
void CDPKContentInterpreter::Op_K(CDPKValue* operands, int count) { SetDeviceColor(true, "DeviceCMYK", operands, count); }
void CDPKContentInterpreter::Op_k(CDPKValue* operands, int count) { SetDeviceColor(false, "DeviceCMYK", operands, count); }
