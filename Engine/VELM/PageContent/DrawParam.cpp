/*
 * Holds a set of fill, stroke and line settings that can borrow missing ones from a base set, and
 * hands the result to a device's brush and pen. Loading leaves the base and the colour space as
 * IDs; Resolve turns them into pointers and works out the colours, so it has to run before the
 * getters can see them. The getters walk the base chain at each call, so a change in a base shows
 * at once in the sets built on it. Edits through the element change the set and mark it modified,
 * and Save writes only what the set holds itself.
 */
#include "Engine/VELM/PageContent/DrawParam.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/DrawPen.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/DrawParams.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kDrawParamInterfaceId = 34;
constexpr int kDrawParamEditorInterfaceId = 114;
constexpr double kDrawParamTolerance = 0.0001;
// The setters for join and cap take 0 to 2 and store 0 for other values, so 3 becomes 0.
constexpr int kLargestLineCode = 2;

// Lives as long as the program, so the OrDefault getters can return a reference to it when no
// colour is set.
const CColorValue kEmptyColor;

// The first set along the chain (only the set itself when ownOnly) that
// holds the setting. Bases are never allowed to lead back to a set, so the
// walk ends.
template <class Has>
const CXEKDrawParam* Holder(const CXEKDrawParam* param, bool ownOnly, Has has)
{
    // With ownOnly the step yields null, so the loop ends after the set itself.
    for (const CXEKDrawParam* p = param; p != nullptr; p = ownOnly ? nullptr : p->GetBase())
        if (has(*p))
            return p;
    return nullptr;
}

// A null slot means the setting is not held. The first value allocates the slot and later ones
// overwrite it in place; if the allocation fails the slot stays null and the setting remains
// unset.
template <class T>
void Store(T*& slot, T value)
{
    if (slot == nullptr)
        slot = new (std::nothrow) T(value);
    else
        *slot = value;
}

// The result tells an unset colour from a set one whose channels are all 0: the first gives 0, the
// second 1.
int ColorARGB(const CColorValue* color, int argb[4])
{
    if (color == nullptr) {
        std::fill(argb, argb + 4, 0);
        return 0;
    }
    color->GetARGB(&argb[0], &argb[1], &argb[2], &argb[3]);
    return 1;
}

// A set colour goes first, then the value the file gave, then the file's palette index. A colour
// that came as an index is therefore written as its text once Resolve has set it.
bool WriteColor(CXMLWriter& writer, const wchar_t* name, bool set, const CColorValue& color,
                const XEKColorEntry* pending)
{
    CWideString text;
    if (set) {
        XEKColorText(color, text);
    } else if (pending != nullptr && pending->value != nullptr) {
        // Having neither a value nor an index is no failure, so nothing is written and the result
        // is true. Index 0 is a real entry and gets written; only a negative one counts as absent.
        XEKColorText(*pending->value, text);
    } else if (pending == nullptr || pending->index < 0) {
        return true;
    }
    if (writer.StartElement(name) != EngineResult::kOk)
        return false;
    const int written = !text.IsEmpty() ? WriteTextAttribute(writer, L"Value", text)
                                        : WriteIntAttribute(writer, L"Index", pending->index);
    return written == EngineResult::kOk && writer.EndElement(name) == EngineResult::kOk;
}

bool WriteRealElement(CXMLWriter& writer, const wchar_t* name, double value)
{
    return writer.StartElement(name) == EngineResult::kOk && writer.WriteReal(value) == EngineResult::kOk &&
           writer.EndElement(name) == EngineResult::kOk;
}

bool WriteIntElement(CXMLWriter& writer, const wchar_t* name, int32_t value)
{
    return writer.StartElement(name) == EngineResult::kOk && writer.WriteInt(value) == EngineResult::kOk &&
           writer.EndElement(name) == EngineResult::kOk;
}

int ClampByte(int value) { return std::clamp(value, 0, 255); }

} // namespace

// The set owns its optional settings, where null means not held. m_base and m_colorSpace point at
// resources found elsewhere and are not freed here.
CXEKDrawParam::~CXEKDrawParam()
{
    delete colorSpace;
    delete fillColor;
    delete strokeColor;
    delete width;
    delete join;
    delete dash;
    delete cap;
    delete miterLimit;
}

CXEKElement* CXEKDrawParam::GetElement() { return EnsureElement(); }

CXEKDrawParamElement* CXEKDrawParam::EnsureElement() { return EnsureCompanion<CXEKDrawParamElement>(); }

// The editor interface is answered by the companion element, which in turn answers the draw
// parameter interface with its owner, so each can be reached from the other.
void* CXEKDrawParam::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKResourceInterfaceId || interfaceId == kDrawParamInterfaceId)
        return this;
    if (interfaceId == kDrawParamEditorInterfaceId)
        return EnsureElement();
    return CXEKIdObject::QueryInterface(interfaceId);
}

// Only the ID is dealt with here. The IDs of the base and the colour space stay unresolved until
// Resolve is given a container to search.
int CXEKDrawParam::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    return RegisterId(collection);
}

// True also when base is this set itself. Linking this set to a base for which this holds would
// close a loop, so both Resolve and SetBase ask here first.
bool CXEKDrawParam::IsInChainOf(const CXEKDrawParam* base) const
{
    for (const CXEKDrawParam* p = base; p != nullptr; p = p->m_base)
        if (p == this)
            return true;
    return false;
}

int CXEKDrawParam::Resolve(const CXEKResourceContainer* container)
{
    if (container == nullptr)
        return EngineResult::kFailed;
    // Cleared first, so that a set bound again does not keep its former base when the ID is now 0
    // or names nothing.
    m_base = nullptr;
    if (relative > 0) {
        // If sets 1 and 2 name each other and 1 is resolved first, 1 gets 2 as its base; resolving
        // 2 then finds 2 in the chain of 1, reports it and leaves 2 without a base.
        auto* found = dynamic_cast<CXEKDrawParam*>(FindResourceInChain(container, relative, kXEKKindDrawParam));
        // A set naming itself, or sets naming each other, would make every
        // lookup along the chain endless.
        if (found != nullptr && IsInChainOf(found))
            XEKReportModelError(this, kInvalidBase, nullptr, relative);
        else
            m_base = found;
    }
    // The colour space has to be looked up before the colours, because an indexed colour is
    // resolved against it.
    m_colorSpace = nullptr;
    if (colorSpace != nullptr && *colorSpace != 0)
        m_colorSpace =
            dynamic_cast<CXEKColorSpace*>(FindResourceInChain(container, *colorSpace, kXEKKindColorSpace));
    // The references stay: a part bound again resolves them the same way.
    if (fillColor != nullptr) {
        // Starting from an empty colour drops the result of an earlier binding. The flag is set
        // whatever the lookup yields, so a fill named by this set hides the one of its base.
        fill = CColorValue();
        XEKResolveIndexedColor(fillColor, &fill, m_colorSpace);
        fillSet = true;
    }
    if (strokeColor != nullptr) {
        stroke = CColorValue();
        XEKResolveIndexedColor(strokeColor, &stroke, m_colorSpace);
        strokeSet = true;
    }
    return EngineResult::kOk;
}

const CXEKColorSpace* CXEKDrawParam::GetColorSpace(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.m_colorSpace != nullptr; });
    return p != nullptr ? p->m_colorSpace : nullptr;
}

// The pointer leads into the set that holds the colour, perhaps a base, so it is good only while
// that set lives, and a later edit there shows through it.
const CColorValue* CXEKDrawParam::GetFillColor(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.fillSet; });
    return p != nullptr ? &p->fill : nullptr;
}

const CColorValue* CXEKDrawParam::GetStrokeColor(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.strokeSet; });
    return p != nullptr ? &p->stroke : nullptr;
}

const CColorValue& CXEKDrawParam::GetFillColorOrDefault(bool ownOnly) const
{
    const CColorValue* color = GetFillColor(ownOnly);
    return color != nullptr ? *color : kEmptyColor;
}

const CColorValue& CXEKDrawParam::GetStrokeColorOrDefault(bool ownOnly) const
{
    const CColorValue* color = GetStrokeColor(ownOnly);
    return color != nullptr ? *color : kEmptyColor;
}

int CXEKDrawParam::GetFillARGB(int argb[4], bool ownOnly) const { return ColorARGB(GetFillColor(ownOnly), argb); }

int CXEKDrawParam::GetStrokeARGB(int argb[4], bool ownOnly) const
{
    return ColorARGB(GetStrokeColor(ownOnly), argb);
}

// A held 0 ends the walk like any other value: over a base with width 2, a set holding 0 gives 0,
// while a set holding no width gives 2.
double CXEKDrawParam::GetLineWidth(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.width != nullptr; });
    return p != nullptr ? *p->width : 0.0;
}

int CXEKDrawParam::GetLineJoin(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.join != nullptr; });
    return p != nullptr ? *p->join : 0;
}

int CXEKDrawParam::GetLineCap(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.cap != nullptr; });
    return p != nullptr ? *p->cap : 0;
}

double CXEKDrawParam::GetMiterLimit(bool ownOnly) const
{
    const CXEKDrawParam* p =
        Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.miterLimit != nullptr; });
    return p != nullptr ? *p->miterLimit : kDefaultMiterLimit;
}

// A dash without lengths still counts as held and hides the dash of a base.
const BracketNumberArray* CXEKDrawParam::GetDash(bool ownOnly) const
{
    const CXEKDrawParam* p = Holder(this, ownOnly, [](const CXEKDrawParam& q) { return q.dash != nullptr; });
    return p != nullptr ? p->dash : nullptr;
}

// Refuses this set itself and any set already built on it, which keeps the chain walks finite. The
// ID follows the pointer, so that Save names the same base; null removes both.
int CXEKDrawParam::SetBase(CXEKDrawParam* base)
{
    if (base != nullptr && IsInChainOf(base))
        return EngineResult::kInvalidArgument;
    m_base = base;
    relative = base != nullptr ? base->id : 0;
    return EngineResult::kOk;
}

// An empty colour unsets the fill, which lets a base's fill show. Unlike SetFillColor this keeps
// the file's entry, so a later Resolve puts that colour back.
void CXEKDrawParam::SetShownFillColor(const CColorValue& color)
{
    fillSet = color.GetKind() != CColorValue::kNone;
    fill = fillSet ? color : CColorValue();
}

void CXEKDrawParam::SetShownStrokeColor(const CColorValue& color)
{
    strokeSet = color.GetKind() != CColorValue::kNone;
    stroke = strokeSet ? color : CColorValue();
}

// The copy is made before the file's entry is freed, so color may refer to the value inside that
// entry.
void CXEKDrawParam::SetFillColor(const CColorValue& color)
{
    if (&color != &fill)
        fill = color;
    fillSet = true;
    // An edit outlives the colour the file gave.
    delete fillColor;
    fillColor = nullptr;
}

void CXEKDrawParam::SetStrokeColor(const CColorValue& color)
{
    if (&color != &stroke)
        stroke = color;
    strokeSet = true;
    // With the entry gone, a later Resolve has nothing to replace the edit with. The pointer must
    // become null, as the destructor deletes it too.
    delete strokeColor;
    strokeColor = nullptr;
}

void CXEKDrawParam::SetLineWidth(double value) { Store(width, value); }

void CXEKDrawParam::SetLineJoin(int value)
{
    Store(join, value >= 0 && value <= kLargestLineCode ? value : 0);
}

void CXEKDrawParam::SetLineCap(int value) { Store(cap, value >= 0 && value <= kLargestLineCode ? value : 0); }

void CXEKDrawParam::SetMiterLimit(double value) { Store(miterLimit, value); }

// Null lengths or a count of 0 or less empty the list but keep the dash object, so the set still
// holds a dash.
void CXEKDrawParam::SetDash(double phase, const double* lengths, int count)
{
    // A vector must not be assigned from a range of its own elements.
    if (dash != nullptr && lengths == dash->values.data())
        return;
    try {
        if (dash == nullptr)
            dash = new BracketNumberArray();
        dash->offset = phase;
        if (lengths != nullptr && count > 0)
            dash->values.assign(lengths, lengths + count);
        else
            dash->values.clear();
    } catch (const std::bad_alloc&) {
    }
}

// Maps the stored IDs to those of the new context when it has an ID map; 0 and below name nothing
// and are left alone. The IDs are replaced in place, so a second call with a map would translate
// the translated ones. The resolved pointers do not change here; only Resolve makes them follow.
void CXEKDrawParamElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKDrawParam& param = Param();
    if (context != nullptr)
        if (const CXEKIDMap* map = context->GetIDMap()) {
            if (param.relative > 0)
                param.relative = map->Translate(param.relative);
            if (param.colorSpace != nullptr && *param.colorSpace > 0)
                *param.colorSpace = map->Translate(*param.colorSpace);
        }
    CXEKIdObjectElement::SetContext(context, copy);
}

void* CXEKDrawParamElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kDrawParamInterfaceId)
        return m_owner;
    if (interfaceId == kXEKIdElementInterfaceId || interfaceId == kDrawParamEditorInterfaceId)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// The caller must have opened the set's element. The ID and the base are attributes and so have to
// be written before the first child element. The first failure ends the save with the code of that
// step, leaving what was already written.
int CXEKDrawParamElement::Save(CXMLWriter* writer, int32_t, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKDrawParam& param = Param();
    if (const int result = WriteId(writer); result != EngineResult::kOk)
        return Propagate(result, kWriteId);
    // Taken from the ID and not from the resolved pointer, so a base that could not be found still
    // counts and its reference is kept.
    const bool hasBase = param.relative > 0;
    if (hasBase && WriteIntAttribute(*writer, L"Relative", param.relative) != EngineResult::kOk)
        return kWriteRelative;
    if (param.colorSpace != nullptr && *param.colorSpace > 0 &&
        !WriteIntElement(*writer, L"ColorSpace", *param.colorSpace))
        return kWriteColorSpace;
    if (!WriteColor(*writer, L"FillColor", param.fillSet, param.fill, param.fillColor))
        return kWriteFill;
    if (!WriteColor(*writer, L"StrokeColor", param.strokeSet, param.stroke, param.strokeColor))
        return kWriteStroke;
    // Zero is what a reader assumes when a setting is absent, unless a base
    // lends its own: then a zero the set holds must be written to stay.
    if (param.width != nullptr && (*param.width > 0 || (hasBase && *param.width == 0)) &&
        !WriteRealElement(*writer, L"Width", *param.width))
        return kWriteWidth;
    // A join of 0 is left out without a base, but written over a base whose join is 2, since the
    // reader would otherwise take the 2.
    if (param.join != nullptr && (*param.join != 0 || hasBase) &&
        !WriteIntElement(*writer, L"Join", XEKLineCodeToFile(*param.join)))
        return kWriteJoin;
    // The phase and the lengths go into a single text.
    if (param.dash != nullptr && !param.dash->values.empty()) {
        CWideString text;
        FormatDoubleList(param.dash->offset, param.dash->values.data(), static_cast<int>(param.dash->values.size()),
                         text);
        if (WriteTextElement(*writer, L"Dash", text) != EngineResult::kOk)
            return kWriteDash;
    }
    if (param.cap != nullptr && (*param.cap != 0 || hasBase) &&
        !WriteIntElement(*writer, L"Cap", XEKLineCodeToFile(*param.cap)))
        return kWriteCap;
    // Needs a new enough format and a limit above 0. A limit only 0.00005 off the default counts
    // as the default and is left out, unless there is a base whose own limit would take its place.
    if (version >= kXEKFormat12 && param.miterLimit != nullptr && *param.miterLimit > 0 &&
        (std::fabs(*param.miterLimit - CXEKDrawParam::kDefaultMiterLimit) > kDrawParamTolerance || hasBase) &&
        !WriteRealElement(*writer, L"MiterLimit", *param.miterLimit))
        return kWriteMiterLimit;
    return EngineResult::kOk;
}

// A refused base leaves the set as it was, so the element is not marked modified.
int CXEKDrawParamElement::SetBase(CXEKDrawParam* base)
{
    const int result = Param().SetBase(base);
    if (result == EngineResult::kOk)
        SetModified();
    return result;
}

// Channels are limited to 0 to 255 before they are stored: 300 becomes 255 and -5 becomes 0.
void CXEKDrawParamElement::SetFillColor(int a, int r, int g, int b)
{
    CColorValue color;
    color.SetARGB(ClampByte(a), ClampByte(r), ClampByte(g), ClampByte(b));
    Param().SetFillColor(color);
    SetModified();
}

void CXEKDrawParamElement::SetStrokeColor(int a, int r, int g, int b)
{
    CColorValue color;
    color.SetARGB(ClampByte(a), ClampByte(r), ClampByte(g), ClampByte(b));
    Param().SetStrokeColor(color);
    SetModified();
}

void CXEKDrawParamElement::SetLineWidth(double value)
{
    Param().SetLineWidth(value);
    SetModified();
}

void CXEKDrawParamElement::SetDash(double phase, const double* lengths, int count)
{
    Param().SetDash(phase, lengths, count);
    SetModified();
}

// Marks the element modified even when the value is the one already held, as the other value
// setters here do.
void CXEKDrawParamElement::SetLineJoin(int value)
{
    Param().SetLineJoin(value);
    SetModified();
}

void CXEKDrawParamElement::SetLineCap(int value)
{
    Param().SetLineCap(value);
    SetModified();
}

void CXEKDrawParamElement::SetMiterLimit(double value)
{
    Param().SetMiterLimit(value);
    SetModified();
}

void XEKApplyDrawParam(const CXEKDrawParam* param, IDrawDevice* device, float opacity, const CFloatMatrix& matrix)
{
    if (device == nullptr)
        return;
    // The length of the transformed x unit vector, used as the one scale for the pen: a = 3, b = 4
    // gives 5. Taking both terms keeps it right under rotation, where a = 0, b = 2 still gives 2.
    const double scale = std::sqrt(static_cast<double>(matrix.a) * matrix.a + static_cast<double>(matrix.b) * matrix.b);
    // Without a set, fill and stroke are opaque black, with width 0, no dash and the default miter
    // limit.
    if (param == nullptr) {
        CColorValue black;
        black.SetARGB(255, 0, 0, 0);
        ApplyDrawParams(device->GetBrush(), device->GetPen(), &black, &black, opacity, scale, 0.0, 0, nullptr, 0,
                        CXEKDrawParam::kDefaultMiterLimit);
        return;
    }
    // A colour that is not set goes on as null here and is not replaced by black.
    ApplyDrawParams(device->GetBrush(), device->GetPen(), param->GetFillColor(), param->GetStrokeColor(), opacity,
                    scale, param->GetLineWidth(), param->GetLineJoin(), param->GetDash(), param->GetLineCap(),
                    param->GetMiterLimit());
}

// Run this once the part's draw parameters are registered, since the sets are looked up by ID. A
// set may be resolved before its base is, because borrowed settings are read through the pointer
// only when asked for.
void XEKResolveDrawParams(CXEKResourcePart& part)
{
    const CXEKResourceIdIndex* params = part.GetResourceMap(kXEKKindDrawParam);
    if (params == nullptr)
        return;
    params->ForEach([&part](int32_t, CXEKIdObject* object) {
        if (auto* param = dynamic_cast<CXEKDrawParam*>(object))
            param->Resolve(&part);
    });
}
