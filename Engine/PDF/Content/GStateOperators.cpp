// q, Q, cm, w, J, j, M, d, i, ri, gs, W and W*.
#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Content/OperandValues.h"
#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Graphics/ClipMask.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"

namespace {

// Applies the graphics-state operators of a content stream to the current state. Saving and
// restoring also go to the display list, when there is one, and to a recorder object that joins
// the painted items, so all of them follow the same nesting. The simple setters store their
// operand and raise styleChanged, which makes the display list build a new paint style for its
// next item instead of sharing the last one. The parameter dictionary of gs is spread over the
// same setters, with separate paths for its font and its soft mask, whose group is rendered as a
// painted item of its own.
constexpr uint32_t kChangeFlatness = 0x1000;
constexpr uint32_t kChangeLineJoin = 0x2000;
constexpr uint32_t kChangeLineCap = 0x4000;
constexpr uint32_t kChangeMiterLimit = 0x8000;

} // namespace

// The state is pushed first, and a failed push leaves the display list and the recorder untouched.
// The recorder is created at the first save that finds none and is then reused.
void CDPKContentInterpreter::Op_q(CDPKValue*, int)
{
    CDPKGState* pushed = CDPKGState::Push(m_state);
    if (pushed == nullptr)
        return;
    m_state = pushed;
    if (m_displayList != nullptr)
        m_displayList->PushState();
    if (m_recorder == nullptr) {
        m_recorder = static_cast<CDPKClipMask*>(CDPKResourceObject::Create(kDPKResourceClipMask));
        if (m_recorder == nullptr)
            return;
        m_recorder->AddRef();
    }
    m_recorder->RecordSave();
    // The call gets the address of a local copy, so it cannot change m_recorder itself.
    CDPKResourceObject* recorder = m_recorder;
    AddPaintedItem(&recorder, nullptr);
}

void CDPKContentInterpreter::Op_Q(CDPKValue*, int)
{
    // A Q without a matching q ends here, before the state or the display list is popped;
    // otherwise their depths would drift apart.
    if (m_recorder == nullptr || m_recorder->PushBit() == 0)
        return;
    CDPKGState* restored = CDPKGState::Pop(m_state);
    if (restored != nullptr)
        m_state = restored;
    if (m_displayList != nullptr)
        m_displayList->PopState();
    CDPKResourceObject* recorder = m_recorder;
    AddPaintedItem(&recorder, nullptr);
}

// Returns false only when there is no state. Six operands are read without a count, so the caller
// must supply them all.
bool CDPKContentInterpreter::ConcatOperandMatrix(CDPKValue* operands)
{
    if (m_state == nullptr)
        return false;
    m_state->ConcatMatrix(DPKOperandNumber(operands[0]), DPKOperandNumber(operands[1]), DPKOperandNumber(operands[2]),
                          DPKOperandNumber(operands[3]), DPKOperandNumber(operands[4]), DPKOperandNumber(operands[5]));
    return true;
}

void CDPKContentInterpreter::Op_cm(CDPKValue* operands, int)
{
    // Recorded line widths and dashes are scaled by the CTM, so a new matrix needs a new style:
    // width 2 under the identity is recorded as 2, and after 3 0 0 3 0 0 cm as 6.
    if (ConcatOperandMatrix(operands))
        m_state->styleChanged = 1;
}

void CDPKContentInterpreter::Op_w(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    m_state->lineWidth = DPKOperandNumber(operands[0]);
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::Op_J(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    m_state->lineCap = DPKOperandInt(operands[0]);
    // The bit is or-ed in so that earlier changes stay noted: M followed by J gives 0x8000 |
    // 0x4000 = 0xC000.
    m_state->changeFlags |= kChangeLineCap;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::Op_j(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    m_state->lineJoin = DPKOperandInt(operands[0]);
    m_state->changeFlags |= kChangeLineJoin;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::Op_M(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    m_state->miterLimit = DPKOperandNumber(operands[0]);
    m_state->changeFlags |= kChangeMiterLimit;
    m_state->styleChanged = 1;
}

void CDPKContentInterpreter::Op_i(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    m_state->flatness = DPKOperandInt(operands[0]);
    m_state->changeFlags |= kChangeFlatness;
    m_state->styleChanged = 1;
}

// The rendering intent is accepted and ignored; no state changes.
void CDPKContentInterpreter::Op_ri(CDPKValue*, int) {}

// An empty or missing array hands SetDash a count of 0. The phase is passed on unchanged.
void CDPKContentInterpreter::Op_d(CDPKValue* operands, int)
{
    if (m_state == nullptr)
        return;
    const CDPKArray* array = operands[0].GetArray();
    const int n = array != nullptr ? array->GetCount() : 0;
    std::vector<double> values;
    // A single length serves for both dash and gap, so [3] becomes 3, 3. If the element is not a
    // number the list stays empty.
    if (n == 1) {
        CDPKValue element;
        array->GetAt(element, 0);
        if (element.IsNumber())
            values.assign(2, element.GetNumber());
    } else if (n >= 2) {
        try {
            values.resize(static_cast<size_t>(n));
        } catch (const std::bad_alloc&) {
            // Without memory for the list the previous dash stays in force.
            return;
        }
        for (int i = 0; i < n; ++i) {
            CDPKValue element;
            array->GetAt(element, i);
            values[static_cast<size_t>(i)] = DPKOperandNumber(element);
        }
    }
    // Stored as written: the path drawing draws a negative, all-zero or
    // non-finite pattern as a solid line.
    m_state->SetDash(values.data(), static_cast<int>(values.size()), DPKOperandNumber(operands[1]));
}

// Only notes the request; the clip is not touched here. 1 stands for the nonzero rule and 2, set
// by W*, for even-odd; the later of the two operators wins.
void CDPKContentInterpreter::Op_W(CDPKValue*, int) { m_pendingClip = 1; }

void CDPKContentInterpreter::Op_WStar(CDPKValue*, int) { m_pendingClip = 2; }

void CDPKContentInterpreter::Op_gs(CDPKValue* operands, int)
{
    if (m_state == nullptr || m_resources == nullptr || !operands[0].IsName())
        return;
    CDPKValue dictValue;
    m_resources->Lookup(dictValue, kDPKResExtGState, operands[0].GetName());
    CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->GetByName(value, "BM");
    // Of an array of blend modes only the first entry counts: [/Multiply /Normal] gives Multiply.
    if (value.IsArray()) {
        CDPKValue first;
        value.GetArray()->GetAt(first, 0);
        value = first;
    }
    if (value.IsName())
        m_state->SetBlendMode(value.GetName());
    dict->GetByName(value, "AIS");
    if (value.IsBool())
        m_state->alphaIsShape = value.GetBool() ? 1 : 0;
    dict->GetByName(value, "SMask");
    // The mask group is rendered inside this call, so BM and AIS of this dictionary are already in
    // the state while TK, the alphas, the line entries and the font are not. Moving this step
    // changes what the group starts from. A name other than None leaves the mask alone.
    if (value.IsDict())
        SetSoftMask(value);
    else if (value.IsName() && std::string_view(value.GetName()) == "None")
        SetSoftMask(CDPKValue());
    dict->GetByName(value, "TK");
    if (value.IsBool())
        m_state->textKnockout = value.GetBool() ? 1 : 0;
    dict->GetByName(value, "ca");
    if (value.IsNumber())
        m_state->fillAlpha = value.GetNumber();
    dict->GetByName(value, "CA");
    if (value.IsNumber())
        m_state->strokeAlpha = value.GetNumber();
    // The line parameters, as their operators set them.
    static const struct {
        const char* key;
        void (CDPKContentInterpreter::*set)(CDPKValue*, int);
    } kLineEntries[] = {{"LW", &CDPKContentInterpreter::Op_w},
                        {"LC", &CDPKContentInterpreter::Op_J},
                        {"LJ", &CDPKContentInterpreter::Op_j},
                        {"ML", &CDPKContentInterpreter::Op_M}};
    for (const auto& entry : kLineEntries) {
        dict->GetByName(value, entry.key);
        // The setters do not check the operand type themselves, hence the test here. Each reads
        // just operands[0], so the address of one value serves as its operand array.
        if (value.IsNumber())
            (this->*entry.set)(&value, 1);
    }
    // D is [dash array, phase].
    dict->GetByName(value, "D");
    if (const CDPKArray* dash = value.GetArray(); dash != nullptr && dash->GetCount() == 2) {
        CDPKValue operandsOfD[2];
        dash->GetAt(operandsOfD[0], 0);
        dash->GetAt(operandsOfD[1], 1);
        // For example [[3 2] 0] reaches Op_d as the array [3 2] and the phase 0. Any other shape
        // leaves the dash as it was.
        if (operandsOfD[0].IsArray() && operandsOfD[1].IsNumber())
            Op_d(operandsOfD, 2);
    }
    SetFontFromExtGState(m_resources, *dict);
    // Needed here because the alphas above are written straight to the state, and they are part of
    // the paint style.
    m_state->styleChanged = 1;
}

// The text resources replace the others when present: a name they do not hold is not looked up
// again in m_resources.
void CDPKContentInterpreter::Op_gs_Text(CDPKValue* operands, int)
{
    // The text modes take only the font from the parameters.
    CDPKResources* resources = m_textResources != nullptr ? m_textResources : m_resources;
    if (m_state == nullptr || resources == nullptr || !operands[0].IsName())
        return;
    CDPKValue dictValue;
    resources->Lookup(dictValue, kDPKResExtGState, operands[0].GetName());
    if (CDPKDict* dict = dictValue.GetDict())
        SetFontFromExtGState(resources, *dict);
}

// Uses m_state unchecked, so callers must test it first, as both gs operators do.
void CDPKContentInterpreter::SetFontFromExtGState(CDPKResources* resources, CDPKDict& dict)
{
    // Font [font size]: the font as Tf sets it, for content that names its
    // font only here.
    CDPKValue value;
    dict.GetByName(value, "Font");
    const CDPKArray* array = value.GetArray();
    if (array == nullptr || array->GetCount() != 2 || resources == nullptr || resources->GetCache() == nullptr)
        return;
    CDPKValue font, size;
    // Read raw so that an indirect font reaches LoadFont still as a reference, not as the
    // dictionary behind it.
    array->GetAtRaw(font, 0);
    array->GetAt(size, 1);
    if (!size.IsNumber() || !(font.IsRef() || font.IsDict()))
        return;
    CDPKFont* loaded = resources->GetCache()->LoadFont(font, "ExtGStateFont", 0);
    if (loaded == nullptr)
        return;
    m_state->SetFont(loaded, size.GetNumber());
    m_state->changeFlags |= CDPKGState::kFontChangedFlag;
    // Gives back the reference that came from LoadFont, and only after the state has been given
    // the font.
    loaded->Release();
}

// Needs a valid m_state. For a mask dictionary, every exit before the new record is stored leaves
// the previous mask in force, so an unusable group changes nothing.
void CDPKContentInterpreter::SetSoftMask(const CDPKValue& maskValue)
{
    CDPKDict* mask = maskValue.GetDict();
    if (mask == nullptr) {
        // /None: the forms painted from here on are not masked.
        DPKReleaseSoftMask(m_state->softMask);
        m_state->softMask = nullptr;
        return;
    }
    CDPKValue group;
    mask->Get(group, DPKNames::G);
    if (!group.IsStream())
        return;
    CDPKValue groupDict;
    DPKStreamDict(groupDict, group);
    CDPKValue subtype;
    if (const CDPKDict* dict = groupDict.GetDict(); dict != nullptr)
        dict->Get(subtype, DPKNames::Subtype);
    // Only a form makes a mask group; anything else would paint the mask
    // itself onto the page.
    if (!subtype.IsName() || subtype.GetName() != DPKNames::Form)
        return;
    // A mask group that reaches its own graphics state again stops here.
    if (CBusyContentScope::IsBusy(group))
        return;
    // This function must dispose of the form on each failure below, until AddPaintedItem receives
    // it.
    auto* form = static_cast<CDPKForm*>(CDPKResourceObject::Create(kDPKResourceForm));
    if (form == nullptr)
        return;
    CDPKValue reference;
    mask->GetRaw(reference, DPKNames::G);
    form->SetResources(m_resources);
    form->SetSource(group, reference);
    if (!form->LoadWrapper(2)) {
        CDPKResourceObject::DeleteIfOwned(form);
        return;
    }
    auto* record = new (std::nothrow) DPKSoftMask;
    if (record == nullptr) {
        CDPKResourceObject::DeleteIfOwned(form);
        return;
    }
    CDPKValue kind;
    mask->Get(kind, DPKNames::S);
    // Alpha must be named explicitly; a missing or different S leaves the flag false.
    record->alpha = kind.IsName() && std::string_view(kind.GetName()) == "Alpha";
    CDPKValue transfer;
    mask->Get(transfer, DPKNames::TR);
    // A name such as Identity creates no function.
    if (transfer.IsDict() || transfer.IsStream())
        record->transfer = CDPKFunction::Create(transfer);
    ReadBackdrop(*record, *mask, groupDict);
    form->SetSharedGroup(record);
    DPKReleaseSoftMask(m_state->softMask);
    m_state->softMask = record;
    // Counts the state's hold on the record, which the form has been given as well. The old mask
    // had to be released before its pointer was overwritten.
    ++record->refCount;
    CDPKGState* snapshot = Snapshot();
    CDPKResourceObject* object = form;
    // On success the form and the snapshot both go to the painted item; on failure both are
    // disposed of here. In either case the record stays the state's mask.
    if (snapshot != nullptr && form->Render(m_target, snapshot, nullptr, DPK_MODE_RENDER)) {
        AddPaintedItem(&object, snapshot);
    } else {
        delete snapshot;
        CDPKResourceObject::DeleteIfOwned(form);
    }
}

// Converts the mask's BC colour to RGB through the colour space of the group's attributes. If
// either entry or the space is missing, the record keeps the backdrop it was created with.
void CDPKContentInterpreter::ReadBackdrop(DPKSoftMask& record, CDPKDict& mask, const CDPKValue& groupDict)
{
    const CDPKDict* dict = groupDict.GetDict();
    if (dict == nullptr || m_resources == nullptr)
        return;
    CDPKValue groupEntry;
    dict->Get(groupEntry, DPKNames::Group);
    CDPKValue backdrop;
    mask.Get(backdrop, DPKNames::BC);
    const CDPKDict* groupAttributes = groupEntry.GetDict();
    const CDPKArray* components = backdrop.GetArray();
    if (groupAttributes == nullptr || components == nullptr)
        return;
    CDPKValue spaceValue;
    groupAttributes->Get(spaceValue, DPKNames::CS);
    CDPKColorSpace* space = m_resources->GetColorSpaceFromValue(spaceValue);
    if (space == nullptr)
        return;
    double values[CDPKGState::kMaxColorComponents] = {};
    const int count = std::min(space->GetComponentCount(), CDPKGState::kMaxColorComponents);
    // Bounded by the space, the buffer and the array at once. Components the array lacks stay 0:
    // [0.5 0.5] in a three-component space gives 0.5, 0.5, 0.
    for (int i = 0; i < count && i < components->GetCount(); ++i) {
        CDPKValue element;
        components->GetAt(element, i);
        values[i] = DPKOperandNumber(element);
    }
    space->ToRGB(values, record.backdrop, 0);
    space->Release();
}
