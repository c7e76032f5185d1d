// Text operators of the rendering mode. The text object (resource kind 0)
// and the font lookup are made by the font code; where they are missing the
// handlers change only the graphics state, as they do outside BT and ET.
#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

void CDPKContentInterpreter::Op_BT(CDPKValue*, int) { GetCurrentObject(kDPKResourceFontText, kObjectNew); }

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
    if (current != nullptr)
        AddPaintedItem(&current, Snapshot());
}

void CDPKContentInterpreter::Op_ET_Record(CDPKValue*, int)
{
    DropUnowned(m_current);
    DropUnowned(m_setAsideText);
    m_current = nullptr;
    m_setAsideText = nullptr;
}

void CDPKContentInterpreter::Op_Tc(CDPKValue* operands, int)
{
    if (m_state != nullptr)
        m_state->charSpacing = DPKOperandNumber(operands[0]);
}

void CDPKContentInterpreter::Op_Tw(CDPKValue* operands, int)
{
    if (m_state != nullptr)
        m_state->wordSpacing = DPKOperandNumber(operands[0]);
}

void CDPKContentInterpreter::Op_TL(CDPKValue* operands, int)
{
    if (m_state != nullptr)
        m_state->leading = DPKOperandNumber(operands[0]);
}

void CDPKContentInterpreter::Op_Tr(CDPKValue* operands, int)
{
    if (m_state != nullptr)
        m_state->renderMode = DPKOperandInt(operands[0]);
}

// Horizontal scaling and rise live in the text object only.
void CDPKContentInterpreter::Op_Tz(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_Ts(CDPKValue*, int) {}

// The font lookup of the resources comes with the font code; a Tf whose font
// cannot be found keeps the previous font.
void CDPKContentInterpreter::Op_Tf(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_Tf_Fonts(CDPKValue*, int) {}

void CDPKContentInterpreter::Op_TD(CDPKValue* operands, int)
{
    if (m_state != nullptr && GetCurrentObject(kDPKResourceFontText, kObjectGet) != nullptr)
        m_state->leading = -DPKOperandNumber(operands[1]);
}

// Positioning and showing need a text object.
void CDPKContentInterpreter::Op_Td(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_Tm(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_TStar(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_Tj(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_TJ(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_Quote(CDPKValue*, int) {}
void CDPKContentInterpreter::Op_DQuote(CDPKValue*, int) {}

void CDPKContentInterpreter::Op_d0(CDPKValue* operands, int)
{
    m_type3Metrics[0] = DPKOperandNumber(operands[0]);
    m_type3Metrics[1] = DPKOperandNumber(operands[1]);
}

void CDPKContentInterpreter::Op_d1(CDPKValue* operands, int)
{
    for (int i = 0; i < 6; ++i)
        m_type3Metrics[i] = DPKOperandNumber(operands[i]);
}
