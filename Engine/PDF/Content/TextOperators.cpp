// Text operators of the rendering mode. Between BT and ET the current object
// is a text object; every showing operator queues its strings there, finishes
// it as a painted item and goes on with a copy of it, so each Tj, TJ, ' and "
// becomes one painted item. Outside a text object the operators change only
// the graphics-state parameters they set.
#include <cstdint>
#include <string_view>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {


void ClearPendingAdjustment(CDPKFontResource& text)
{
    text.adjustmentPending = 0;
    text.pendingAdjustment = 0;
}

} // namespace

CDPKFontResource* CDPKContentInterpreter::CurrentText()
{
    return CDPKFontResource::FromObject(GetCurrentObject(kDPKResourceFontText, kObjectGet));
}

CDPKFontResource* CDPKContentInterpreter::TextOrStart()
{
    CDPKFontResource* text = CurrentText();
    // Writers that leave out BT still mean their text to be shown: a
    // positioning or showing operator with no object under way starts the
    // text object BT would have started.
    if (text == nullptr && m_current == nullptr) {
        StartTextObject(kObjectNew);
        text = CurrentText();
    }
    return text;
}

void CDPKContentInterpreter::StartTextObject(int objectMode)
{
    CDPKFontResource* text = CDPKFontResource::FromObject(GetCurrentObject(kDPKResourceFontText, objectMode));
    if (text == nullptr)
        return;
    text->horizontalScaling = m_savedText.horizontalScaling / 100;
    text->rise = m_savedText.rise;
    text->textMatrix = DPKMatrix{};
    text->StartLine(0, 0);
    if (m_state != nullptr) {
        text->charSpacing = m_state->charSpacing;
        text->wordSpacing = m_state->wordSpacing;
        text->leading = m_state->leading;
        text->renderMode = m_state->renderMode;
    }
}

void CDPKContentInterpreter::Op_BT(CDPKValue*, int) { StartTextObject(kObjectNew); }

void CDPKContentInterpreter::SaveTextParameters(const CDPKFontResource& text)
{
    m_savedText.charSpacing = text.charSpacing;
    m_savedText.horizontalScaling = text.horizontalScaling * 100;
    m_savedText.leading = text.leading;
    m_savedText.rise = text.rise;
    m_savedText.wordSpacing = text.wordSpacing;
    m_savedText.renderMode = text.renderMode;
}

void CDPKContentInterpreter::Op_ET(CDPKValue*, int)
{
    CDPKResourceObject* current = m_current;
    m_current = nullptr;
    // A path left unpainted inside the text object is dropped, and the text
    // object it set aside ends here.
    if (current != nullptr && current->GetKind() != kDPKResourceFontText) {
        DropUnowned(current);
        current = m_setAsideText;
        m_setAsideText = nullptr;
    }
    if (CDPKFontResource* text = CDPKFontResource::FromObject(current)) {
        SaveTextParameters(*text);
        // Marked before the item is finished: an item nobody keeps is gone
        // after that.
        text->EndText();
    }
    if (current != nullptr)
        AddPaintedItem(&current, Snapshot());
}

void CDPKContentInterpreter::Op_ET_Record(CDPKValue*, int)
{
    CDPKFontResource* text = CDPKFontResource::FromObject(m_current);
    if (text == nullptr && m_current == nullptr)
        text = CDPKFontResource::FromObject(m_setAsideText);
    if (text != nullptr) {
        SaveTextParameters(*text);
        // A clip made of glyphs changes what later items are drawn under.
        if (text->renderMode > 3 && m_state != nullptr)
            m_state->styleChanged = 1;
        text->EndText();
    }
    DropUnowned(m_current);
    DropUnowned(m_setAsideText);
    m_current = nullptr;
    m_setAsideText = nullptr;
}

void CDPKContentInterpreter::SetTextSpacing(double CDPKFontResource::*textField, double CDPKGState::*stateField,
                                            const CDPKValue& operand)
{
    const double value = DPKOperandNumber(operand);
    if (CDPKFontResource* text = CurrentText())
        text->*textField = value;
    if (m_state != nullptr)
        m_state->*stateField = value;
}

void CDPKContentInterpreter::Op_Tc(CDPKValue* operands, int)
{
    SetTextSpacing(&CDPKFontResource::charSpacing, &CDPKGState::charSpacing, operands[0]);
}

void CDPKContentInterpreter::Op_Tw(CDPKValue* operands, int)
{
    SetTextSpacing(&CDPKFontResource::wordSpacing, &CDPKGState::wordSpacing, operands[0]);
}

void CDPKContentInterpreter::Op_TL(CDPKValue* operands, int)
{
    SetTextSpacing(&CDPKFontResource::leading, &CDPKGState::leading, operands[0]);
}

void CDPKContentInterpreter::Op_Tr(CDPKValue* operands, int)
{
    const int32_t value = DPKOperandInt(operands[0]);
    if (CDPKFontResource* text = CurrentText())
        text->renderMode = value;
    if (m_state != nullptr)
        m_state->renderMode = value;
}

// Horizontal scaling and rise live in the text object only.
void CDPKContentInterpreter::Op_Tz(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = CurrentText())
        text->horizontalScaling = DPKOperandNumber(operands[0]) * 0.01;
}

void CDPKContentInterpreter::Op_Ts(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = CurrentText())
        text->rise = DPKOperandNumber(operands[0]);
}

// A Tf whose font cannot be found keeps the previous font.
CDPKFont* CDPKContentInterpreter::SelectFont(CDPKResources* resources, CDPKValue* operands)
{
    if (resources == nullptr || m_state == nullptr || !operands[0].IsName())
        return nullptr;
    CDPKFont* font = resources->GetFont(operands[0].GetName(), 0);
    if (font == nullptr)
        return nullptr;
    m_state->SetFont(font, DPKOperandNumber(operands[1]));
    m_state->changeFlags |= CDPKGState::kFontChangedFlag;
    font->Release();
    return m_state->font;
}

void CDPKContentInterpreter::Op_Tf(CDPKValue* operands, int) { SelectFont(m_resources, operands); }

// The font table's Tf only loads the font into the text resources.
void CDPKContentInterpreter::Op_Tf_Fonts(CDPKValue* operands, int)
{
    if (m_textResources == nullptr || !operands[0].IsName())
        return;
    if (CDPKFont* font = m_textResources->GetFont(operands[0].GetName(), 0))
        font->Release();
}

CDPKFontResource* CDPKContentInterpreter::MoveTextLine(CDPKValue* operands)
{
    CDPKFontResource* text = TextOrStart();
    if (text != nullptr)
        text->StartLine(text->lineX + DPKOperandNumber(operands[0]), text->lineY + DPKOperandNumber(operands[1]));
    return text;
}

void CDPKContentInterpreter::Op_Td(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = MoveTextLine(operands))
        ClearPendingAdjustment(*text);
}

void CDPKContentInterpreter::SetLeadingAndMove(CDPKValue* operands, int count, DPKOperatorHandler moveLine)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr)
        return;
    const double leading = -DPKOperandNumber(operands[1]);
    text->leading = leading;
    if (m_state != nullptr)
        m_state->leading = leading;
    (this->*moveLine)(operands, count);
}

void CDPKContentInterpreter::Op_TD(CDPKValue* operands, int count)
{
    SetLeadingAndMove(operands, count, &CDPKContentInterpreter::Op_Td);
}

CDPKFontResource* CDPKContentInterpreter::SetTextMatrix(CDPKValue* operands)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr)
        return nullptr;
    text->textMatrix =
        DPKMatrix{DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]), DPKOperandNumber(operands[2]),
                  DPKOperandNumber(operands[3]), DPKOperandNumber(operands[4]), DPKOperandNumber(operands[5])};
    text->StartLine(0, 0);
    return text;
}

void CDPKContentInterpreter::Op_Tm(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = SetTextMatrix(operands))
        ClearPendingAdjustment(*text);
}

// The pending adjustment stays.
void CDPKContentInterpreter::Op_TStar(CDPKValue*, int)
{
    if (CDPKFontResource* text = TextOrStart())
        text->StartLine(text->lineX, text->lineY - text->leading);
}

bool CDPKContentInterpreter::PrepareShow(CDPKFontResource& text)
{
    if (m_state == nullptr || m_state->font == nullptr)
        return false;
    text.font = m_state->font;
    text.fontSize = m_state->fontSize;
    text.type3 = m_state->font->GetKind() == kDPKFontType3 ? 1 : 0;
    return true;
}

void CDPKContentInterpreter::ShowText(CDPKFontResource& text, const CDPKString& string, double adjustment)
{
    if (string.GetLength() < 1)
        return;
    text.SetResources(m_resources);
    text.ShowString(string.GetBytes(), string.GetLength(), m_state, adjustment);
}

void CDPKContentInterpreter::FinishShownText(CDPKFontResource* text)
{
    auto* next = CDPKFontResource::FromObject(CDPKResourceObject::Create(kDPKResourceFontText));
    if (next == nullptr) {
        FinishCurrentObject();
        return;
    }
    next->CopyFrom(text);
    // Held across the finishing: an item nobody keeps is deleted there, and
    // the copy must then not continue from it.
    text->AddRef();
    FinishCurrentObject();
    if (text->Release() == 0)
        next->CopyFrom(nullptr);
    m_current = next;
}

void CDPKContentInterpreter::Op_Tj(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr || !PrepareShow(*text))
        return;
    if (const CDPKString* string = operands[0].IsString() ? operands[0].GetString() : nullptr)
        ShowText(*text, *string, 0);
    FinishShownText(text);
}

void CDPKContentInterpreter::Op_TJ(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr || !PrepareShow(*text) || !operands[0].IsArray())
        return;
    const CDPKArray* array = operands[0].GetArray();
    // Numbers in a row add up; a number after the last string still moves
    // the text that follows, through the text object's pending adjustment.
    double adjustment = 0;
    bool pending = false;
    const int count = array != nullptr ? array->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        const CDPKString* string = element.IsString() ? element.GetString() : nullptr;
        if (element.IsNumber()) {
            adjustment += element.GetNumber();
            pending = true;
        } else if (string != nullptr && string->GetLength() > 0) {
            if (text->adjustmentPending != 0) {
                adjustment += text->pendingAdjustment;
                ClearPendingAdjustment(*text);
            }
            ShowText(*text, *string, adjustment);
            adjustment = 0;
            pending = false;
        }
    }
    if (pending && adjustment != 0) {
        text->pendingAdjustment = (text->adjustmentPending != 0 ? text->pendingAdjustment : 0) + adjustment;
        text->adjustmentPending = 1;
    }
    FinishShownText(text);
}

void CDPKContentInterpreter::NextLineAndShow(CDPKValue* operands, int count, DPKOperatorHandler show)
{
    if (TextOrStart() == nullptr)
        return;
    Op_TStar(operands, count);
    (this->*show)(operands, count);
}

void CDPKContentInterpreter::Op_Quote(CDPKValue* operands, int count)
{
    NextLineAndShow(operands, count, &CDPKContentInterpreter::Op_Tj);
}

void CDPKContentInterpreter::SpaceAndQuote(CDPKValue* operands, int count, DPKOperatorHandler quote)
{
    CDPKFontResource* text = TextOrStart();
    if (text == nullptr)
        return;
    text->wordSpacing = DPKOperandNumber(operands[0]);
    text->charSpacing = DPKOperandNumber(operands[1]);
    (this->*quote)(operands + 2, count - 2);
}

void CDPKContentInterpreter::Op_DQuote(CDPKValue* operands, int count)
{
    SpaceAndQuote(operands, count, &CDPKContentInterpreter::Op_Quote);
}

void CDPKContentInterpreter::Op_d0(CDPKValue* operands, int)
{
    m_type3Metrics[0] = DPKOperandNumber(operands[0]);
    m_type3Metrics[1] = DPKOperandNumber(operands[1]);
}

void CDPKContentInterpreter::Op_d1(CDPKValue* operands, int)
{
    for (int i = 0; i < 6; ++i)
        m_type3Metrics[i] = DPKOperandNumber(operands[i]);
    m_type3Uncoloured = true;
}
