#include "Engine/PDF/Annot/NoteAnnots.h"

#include <cstring>
#include <iterator>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

constexpr const char* kTextIcons[] = {"Note", "Key", "Comment", "Help", "NewParagraph", "Paragraph", "Insert"};
constexpr const char* kStampIcons[] = {
    "Draft", "Approved", "Experimental", "NotApproved", "AsIs", "Expired", "NotForPublicRelease",
    "Confidential", "Final", "Sold", "Departmental", "ForComment", "TopSecret", "ForPublicRelease",
};
constexpr const char* kCaretSymbols[] = {"None", "P"};

// Text State strings, compared as bytes, with the state and its model.
struct StateEntry {
    const char* text;
    int state;
    int model;
};
constexpr StateEntry kStates[] = {
    {"Marked", 7, 2},   {"Unmarked", 6, 2},  {"Accepted", 2, 1}, {"Rejected", 3, 1},
    {"Cancelled", 4, 1}, {"Completed", 5, 1}, {"None", 1, 1},
};

constexpr int kQuaddingRight = 2;

} // namespace

void DPKReadRectDifferences(const CDPKDict& dict, DPKRect& differences)
{
    CDPKValue value;
    dict.Get(value, DPKNames::RD);
    const CDPKArray* rd = value.GetArray();
    if (rd == nullptr || rd->GetCount() < 4)
        return;
    differences.left = rd->GetNumberAt(0);
    differences.top = rd->GetNumberAt(1);
    differences.right = rd->GetNumberAt(2);
    differences.bottom = rd->GetNumberAt(3);
}

void* CDPKTextAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceText)
        return static_cast<IDPKTextAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

void CDPKTextAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadNameCode(*dict, DPKNames::Name, kTextIcons, m_icon);
    CDPKValue value;
    dict->Get(value, DPKNames::Open);
    if (value.IsBool())
        m_open = value.GetBool();
    dict->Get(value, DPKNames::State);
    if (const CDPKString* state = value.GetString(); state != nullptr) {
        for (const StateEntry& entry : kStates) {
            const auto length = static_cast<int>(std::strlen(entry.text));
            if (state->GetLength() == length && std::memcmp(state->GetBytes(), entry.text, size_t(length)) == 0) {
                m_state = entry.state;
                m_stateModel = entry.model;
                break;
            }
        }
    }
}

void* CDPKFreeTextAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceFreeText)
        return static_cast<IDPKFreeTextAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKFreeTextAnnot::GetCalloutLine(const double** points)
{
    if (points != nullptr)
        *points = m_callout.empty() ? nullptr : m_callout.data();
    return static_cast<int>(m_callout.size() / 2);
}

void CDPKFreeTextAnnot::GetRectDifferences(DPKRect* differences)
{
    if (differences != nullptr)
        *differences = m_differences;
}

void CDPKFreeTextAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    m_defaultAppearance = DPKReadTextEntry(*dict, DPKNames::DA);
    CDPKValue value;
    dict->Get(value, DPKNames::Q);
    if (value.IsInteger() && value.GetInteger() >= 0 && value.GetInteger() <= kQuaddingRight)
        m_quadding = value.GetInteger();
    dict->Get(value, DPKNames::CL);
    if (const CDPKArray* cl = value.GetArray(); cl != nullptr)
        DPKReadCalloutLine(*cl, m_callout);
    dict->Get(value, DPKNames::LE);
    if (const CDPKArray* le = value.GetArray(); le != nullptr)
        DPKReadLineEndings(*le, m_lineStart, m_lineEnd);
    dict->Get(value, DPKNames::BS);
    if (const CDPKDict* bs = value.GetDict(); bs != nullptr)
        DPKReadBorderStyle(*bs, m_borderWidth, m_dash);
    dict->Get(value, DPKNames::BE);
    if (const CDPKDict* be = value.GetDict(); be != nullptr)
        DPKReadBorderEffect(*be, m_cloudy, m_intensity);
    DPKReadRectDifferences(*dict, m_differences);
}

void* CDPKCaretAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceCaret)
        return static_cast<IDPKCaretAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

void CDPKCaretAnnot::GetRectDifferences(DPKRect* differences)
{
    if (differences != nullptr)
        *differences = m_differences;
}

void CDPKCaretAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadRectDifferences(*dict, m_differences);
    DPKReadNameCode(*dict, DPKNames::Sy, kCaretSymbols, m_symbol);
}

void* CDPKStampAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceStamp)
        return static_cast<IDPKStampAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

void CDPKStampAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    if (const CDPKDict* dict = m_dictionary.GetDict(); dict != nullptr)
        DPKReadNameCode(*dict, DPKNames::Name, kStampIcons, m_icon);
}
