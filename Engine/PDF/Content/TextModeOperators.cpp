// Handlers of the text modes. The text-only mode follows the text state
// exactly as the rendering mode does, but instead of queuing strings on the
// text object for drawing it hands every shown glyph, with its origin in
// device space and its advance, to the page text. Forms are entered in the
// same mode; images are never decoded.
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Font/CIDToUnicode.h"
#include "Engine/PDF/Font/CodeTable.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Font/FontResource.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/InlineImageStream.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/PDF/Text/TextPage.h"

namespace {

// The change bit of a new font.
constexpr uint32_t kFontChanged = 0x40000;
constexpr int kGbkCodePage = 936;
constexpr uint8_t kSpace = 32;

// Forms entered on behalf of one form at page level, counting every form
// inside it: a form that uses another twice, which uses another twice, and so
// on, would otherwise multiply the work with each level.
constexpr int kMaxFormRuns = 4096;

// The forms being entered on this thread, outermost first, and how many
// forms the current page-level form has entered so far.
thread_local std::vector<const void*> g_busyForms;
thread_local int g_formRuns = 0;

// The Latin ligatures of the presentation forms, spelt out: the page text is
// searched and copied letter by letter, and "file" must find a word set with
// an fi ligature.
int SpellLigature(uint32_t* codes, int count)
{
    static constexpr const char* kLetters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (count != 1 || codes[0] < 0xFB00 || codes[0] > 0xFB06)
        return count;
    const char* letters = kLetters[codes[0] - 0xFB00];
    int n = 0;
    for (; letters[n] != '\0' && n < CDPKFont::kMaxUnicode; ++n)
        codes[n] = static_cast<uint8_t>(letters[n]);
    return n;
}

uint16_t SwapBytes(uint32_t code) { return static_cast<uint16_t>(((code & 0xFF) << 8) | ((code >> 8) & 0xFF)); }

// The text of a glyph of a font in one of the EU encodings: the code turned
// into GBK, full-width punctuation into ASCII.
uint32_t EUCodeToUnicode(uint32_t code, CDPKCIDToUnicode* service)
{
    CDPKCodeConverter* converter = CDPKCodeConverter::Get();
    if (converter == nullptr || service == nullptr)
        return 0;
    const uint32_t c1 = converter->Convert(SwapBytes(code));
    uint32_t c2 = CDPKCodeConverter::FullWidthToAscii(c1);
    if (c2 == 0)
        c2 = c1 > 128 ? SwapBytes(c1) : c1;
    uint16_t value = 0;
    service->CodeToUnicode(kGbkCodePage, c2 & 0xFFFF, &value);
    return value;
}

} // namespace

CDPKFontResource* CDPKContentInterpreter::TextModeObject()
{
    return CDPKFontResource::FromObject(GetCurrentObject(kDPKResourceFontText, kObjectGet));
}

void CDPKContentInterpreter::BeginTextModeRun(const DPKRect& renderBox)
{
    // The rendering set-up maps the page onto the first quadrant; text
    // coordinates put the page's top at y = 0.
    if (m_state != nullptr)
        m_state->ctm.f -= renderBox.top - renderBox.bottom;
}

void CDPKContentInterpreter::EndTextModeRun()
{
    if (m_state == nullptr)
        return;
    while (m_state->GetSaveDepth() > 0) {
        CDPKGState* restored = CDPKGState::Pop(m_state);
        if (restored == nullptr || restored == m_state)
            break;
        m_state = restored;
    }
    m_state->RestoreBaseMatrix();
    // The text object of a BT without its ET must not carry into the next
    // run.
    DropUnowned(m_current);
    m_current = nullptr;
}

void CDPKContentInterpreter::Op_BT_Text(CDPKValue*, int) { StartTextObject(kObjectGetOrCreate); }

// Nothing is saved: scaling and rise start again from the saved values at the
// next BT, while the spacings and the leading go on in the graphics state.
void CDPKContentInterpreter::Op_ET_Text(CDPKValue*, int)
{
    DropUnowned(m_current);
    m_current = nullptr;
}

void CDPKContentInterpreter::Op_Tc_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->charSpacing = DPKOperandNumber(operands[0]);
    if (m_state != nullptr)
        m_state->charSpacing = text->charSpacing;
}

void CDPKContentInterpreter::Op_Tw_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->wordSpacing = DPKOperandNumber(operands[0]);
    if (m_state != nullptr)
        m_state->wordSpacing = text->wordSpacing;
}

void CDPKContentInterpreter::Op_TL_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->leading = DPKOperandNumber(operands[0]);
    if (m_state != nullptr)
        m_state->leading = text->leading;
}

void CDPKContentInterpreter::Op_Tz_Text(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = TextModeObject())
        text->horizontalScaling = DPKOperandNumber(operands[0]) * 0.01;
}

void CDPKContentInterpreter::Op_Ts_Text(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = TextModeObject())
        text->rise = DPKOperandNumber(operands[0]);
}

void CDPKContentInterpreter::Op_Tm_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->textMatrix =
        DPKMatrix{DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]), DPKOperandNumber(operands[2]),
                  DPKOperandNumber(operands[3]), DPKOperandNumber(operands[4]), DPKOperandNumber(operands[5])};
    text->StartLine(0, 0);
}

void CDPKContentInterpreter::Op_Td_Text(CDPKValue* operands, int)
{
    if (CDPKFontResource* text = TextModeObject())
        text->StartLine(text->lineX + DPKOperandNumber(operands[0]), text->lineY + DPKOperandNumber(operands[1]));
}

void CDPKContentInterpreter::Op_TD_Text(CDPKValue* operands, int count)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->leading = -DPKOperandNumber(operands[1]);
    if (m_state != nullptr)
        m_state->leading = text->leading;
    Op_Td_Text(operands, count);
}

void CDPKContentInterpreter::Op_TStar_Text(CDPKValue*, int)
{
    if (CDPKFontResource* text = TextModeObject())
        text->StartLine(text->lineX, text->lineY - text->leading);
}

void CDPKContentInterpreter::SelectTextModeFont(CDPKValue* operands, int loadMode)
{
    // The text-only mode reads the text resources; a form without its own
    // resources runs on its parent's.
    CDPKResources* resources = m_textResources != nullptr ? m_textResources : m_resources;
    if (resources == nullptr || m_state == nullptr || !operands[0].IsName())
        return;
    CDPKFont* font = resources->GetFont(operands[0].GetName(), loadMode);
    if (font == nullptr)
        return;
    m_state->SetFont(font, DPKOperandNumber(operands[1]));
    m_state->changeFlags |= kFontChanged;
    font->Release();
}

// Fonts are shared by reference through the document's cache, which the
// rendering mode reads as well: a font loaded for text only would then draw
// nothing, so both modes load fonts in full.
void CDPKContentInterpreter::Op_Tf_Text(CDPKValue* operands, int) { SelectTextModeFont(operands, 0); }

void CDPKContentInterpreter::Op_Tf_TextMC(CDPKValue* operands, int) { SelectTextModeFont(operands, 0); }

bool CDPKContentInterpreter::PrepareTextModeShow(CDPKFontResource& text)
{
    if (m_state == nullptr || m_state->font == nullptr)
        return false;
    text.font = m_state->font;
    text.fontSize = m_state->fontSize;
    text.type3 = m_state->font->GetKind() == kDPKFontType3 ? 1 : 0;
    return true;
}

void CDPKContentInterpreter::ShowTextOnly(CDPKFontResource& text, const CDPKString& string)
{
    const uint8_t* bytes = string.GetBytes();
    int left = string.GetLength();
    if (bytes == nullptr || left < 1 || m_textPage == nullptr || m_state == nullptr)
        return;
    CDPKFont* font = text.font;
    const bool vertical = font->IsVertical() != 0;
    double riseX = 0;
    double riseY = 0;
    text.TransformVector(0, text.rise, &riseX, &riseY);
    const bool eu = CDPKCodeConverter::IsEUEncoding(font->GetEncodingName().c_str());
    CDPKCIDToUnicode* service = eu ? CDPKCIDToUnicode::Get() : nullptr;
    const double deviceSize = eu ? text.GetDeviceFontSize(m_state) : 0;
    const double fs = m_state->fontSize;

    m_textPage->BeginRun(m_state, &text);
    while (left > 0) {
        uint32_t code = 0;
        uint32_t unicode[CDPKFont::kMaxUnicode] = {};
        int count = 0;
        double w0 = 0, w1 = 0, px = 0, py = 0;
        const int used = font->MapCode(bytes, left, &code, unicode, CDPKFont::kMaxUnicode, &count, &w0, &w1, &px, &py,
                                       nullptr, nullptr);
        if (used < 1 || used > left)
            break;
        if (vertical)
            w1 = fs * w1 + text.charSpacing;
        else
            w0 = fs * w0 + text.charSpacing;
        // Word spacing goes to a one-byte space only, never to a two-byte
        // code that happens to be 32.
        if (used == 1 && bytes[0] == kSpace) {
            if (vertical)
                w1 += text.wordSpacing;
            else
                w0 += text.wordSpacing;
        }
        w0 *= text.horizontalScaling;
        double advanceX = 0, advanceY = 0, vx = 0, vy = 0;
        text.TransformVector(w0, w1, &advanceX, &advanceY);
        text.TransformVector(fs * px, fs * py, &vx, &vy);
        double x = 0, y = 0;
        DPKTransformPoint(text.positionX + riseX - vx, text.positionY + riseY - vy, x, y, m_state->ctm);
        if (eu) {
            const uint32_t converted = EUCodeToUnicode(code, service);
            uint16_t plain = 0;
            if (service != nullptr)
                service->CodeToUnicode(kGbkCodePage, code & 0xFFFF, &plain);
            unicode[0] = converted != 0 ? converted : plain;
            unicode[1] = 0;
            count = converted != 0 ? 1 : (plain != 0 ? 1 : 0);
            // These fonts advance full-width glyphs by a whole em; the text
            // reads better with half of it and a little space.
            if (std::fabs(advanceX - deviceSize) < 0.1 * deviceSize)
                advanceX = 0.5 * advanceX + 0.15 * deviceSize;
        }
        count = SpellLigature(unicode, count);
        m_textPage->AddGlyph(m_state, x, y, advanceX, advanceY, unicode, count);
        text.AdvancePosition(advanceX, advanceY);
        bytes += used;
        left -= used;
    }
    m_textPage->EndRun();
}

void CDPKContentInterpreter::Op_Tj_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr || !PrepareTextModeShow(*text))
        return;
    if (const CDPKString* string = operands[0].IsString() ? operands[0].GetString() : nullptr)
        ShowTextOnly(*text, *string);
}

void CDPKContentInterpreter::Op_TJ_Text(CDPKValue* operands, int)
{
    CDPKFontResource* text = TextModeObject();
    const CDPKArray* array = operands[0].IsArray() ? operands[0].GetArray() : nullptr;
    if (text == nullptr || array == nullptr || !PrepareTextModeShow(*text))
        return;
    const int count = array->GetCount();
    // A lone element is shown when it is a string; a lone number moves
    // nothing.
    if (count == 1) {
        CDPKValue element;
        array->GetAt(element, 0);
        if (element.IsString())
            ShowTextOnly(*text, *element.GetString());
        return;
    }
    const int vertical = text->font->IsVertical();
    for (int i = 0; i < count; ++i) {
        CDPKValue element;
        array->GetAt(element, i);
        if (element.IsString())
            ShowTextOnly(*text, *element.GetString());
        else if (element.IsNumber())
            text->AdvanceByAmount(-element.GetNumber() * 0.001 * std::fabs(text->fontSize), vertical);
    }
}

void CDPKContentInterpreter::Op_Quote_Text(CDPKValue* operands, int count)
{
    if (TextModeObject() == nullptr)
        return;
    Op_TStar_Text(operands, count);
    Op_Tj_Text(operands, count);
}

void CDPKContentInterpreter::Op_DQuote_Text(CDPKValue* operands, int count)
{
    CDPKFontResource* text = TextModeObject();
    if (text == nullptr)
        return;
    text->wordSpacing = DPKOperandNumber(operands[0]);
    text->charSpacing = DPKOperandNumber(operands[1]);
    Op_Quote_Text(operands + 2, count - 2);
}

void CDPKContentInterpreter::Op_q_Text(CDPKValue*, int)
{
    if (CDPKGState* pushed = CDPKGState::Push(m_state))
        m_state = pushed;
}

void CDPKContentInterpreter::Op_Q_Text(CDPKValue*, int)
{
    if (CDPKGState* restored = CDPKGState::Pop(m_state))
        m_state = restored;
}

void CDPKContentInterpreter::Op_cm_Text(CDPKValue* operands, int)
{
    if (m_state != nullptr)
        m_state->ConcatMatrix(DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]),
                              DPKOperandNumber(operands[2]), DPKOperandNumber(operands[3]),
                              DPKOperandNumber(operands[4]), DPKOperandNumber(operands[5]));
}

void CDPKContentInterpreter::Op_Do_Text(CDPKValue* operands, int)
{
    const bool textOnly = m_runMode == DPK_MODE_TEXT;
    CDPKResources* resources = textOnly && m_textResources != nullptr ? m_textResources : m_resources;
    if (resources == nullptr)
        resources = m_textResources;
    if (!operands[0].IsName() || resources == nullptr || m_state == nullptr)
        return;
    CDPKValue form;
    resources->Lookup(form, kDPKResXObject, operands[0].GetName());
    if (!form.IsStream())
        return;
    CDPKValue dictionary;
    DPKStreamDict(dictionary, form);
    CDPKDict* dict = dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue subtype;
    dict->GetByName(subtype, "Subtype");
    if (!DPKIsNameValue(subtype, "Form"))
        return;
    // A form that reaches itself is not entered again.
    const void* key = form.GetObject();
    for (const void* busy : g_busyForms)
        if (busy == key)
            return;
    if (g_busyForms.empty())
        g_formRuns = 0;
    if (++g_formRuns > kMaxFormRuns)
        return;

    std::unique_ptr<CDPKGState> state(CDPKGState::CopyFrom(CDPKGState::Create(), m_state));
    if (state == nullptr)
        return;
    CDPKValue matrix;
    dict->GetByName(matrix, "Matrix");
    if (const CDPKArray* values = matrix.IsArray() ? matrix.GetArray() : nullptr; values && values->GetCount() == 6) {
        double m[6];
        for (int i = 0; i < 6; ++i) {
            CDPKValue element;
            values->GetAt(element, i);
            m[i] = DPKOperandNumber(element);
        }
        state->ConcatMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    g_busyForms.push_back(key);
    {
        CDPKContentInterpreter nested;
        nested.SetTextPage(m_textPage);
        nested.Run(nullptr, m_document, form, state.get(), resources->GetCache(), resources,
                   textOnly ? DPK_MODE_TEXT : DPK_MODE_TEXT_MARKED);
    }
    g_busyForms.pop_back();
}

void CDPKContentInterpreter::Op_BI_Text(CDPKValue*, int)
{
    CDPKInlineImageStream* raw = nullptr;
    CDPKByteStream* stream = ParseInlineImage(&raw);
    if (stream == nullptr)
        return;
    stream->AddRef();
    // The image's data are passed over up to the "EI" that ends them, so
    // that what follows is read as operators again.
    if (raw != nullptr) {
        uint8_t buffer[4096];
        int32_t got = 0;
        while (raw->Read(buffer, static_cast<int32_t>(sizeof buffer), &got) != 0 && got > 0) {
        }
    }
    stream->Release();
}
