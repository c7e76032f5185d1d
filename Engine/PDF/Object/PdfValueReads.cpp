// The readers of CDPKValue that look into its heap kinds: typed views,
// payloads of the scalar objects and the page test. They stand apart from
// the handle itself, which the kinds build on to hand their values out, so
// that the kinds sit below the one place that knows them all.
#include "Engine/PDF/Object/PdfValue.h"

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"

CDPKArray* CDPKValue::GetArray() const
{
    return m_tag == kDPKTagArrayObject ? static_cast<CDPKArray*>(m_payload.object) : nullptr;
}

CDPKDict* CDPKValue::GetDict() const
{
    return m_tag == kDPKTagDictObject ? static_cast<CDPKDict*>(m_payload.object) : nullptr;
}

CDPKString* CDPKValue::GetString() const
{
    return m_tag == kDPKTagStringObject ? static_cast<CDPKString*>(m_payload.object) : nullptr;
}

int32_t CDPKValue::GetInteger() const
{
    if (m_tag == kDPKTagInteger)
        return m_payload.word;
    if (m_tag == kDPKTagIntegerObject && m_payload.object)
        return static_cast<const CDPKInteger*>(m_payload.object)->GetValue();
    return 0;
}

double CDPKValue::GetReal() const
{
    if (m_tag == kDPKTagReal)
        return m_payload.real;
    if (m_tag == kDPKTagRealObject && m_payload.object)
        return static_cast<const CDPKReal*>(m_payload.object)->GetValue();
    return 0;
}

double CDPKValue::GetNumber() const { return IsInteger() ? GetInteger() : GetReal(); }

bool CDPKValue::GetBool() const
{
    if (m_tag == kDPKTagBool)
        return m_payload.boolean != 0;
    if (m_tag == kDPKTagBoolObject && m_payload.object)
        return static_cast<const CDPKBool*>(m_payload.object)->GetValue();
    return false;
}

const char* CDPKValue::GetName() const
{
    if (m_tag == kDPKTagName)
        return m_payload.name;
    if (m_tag == kDPKTagNameObject && m_payload.object)
        return static_cast<const CDPKNameObject*>(m_payload.object)->GetName();
    return nullptr;
}

bool CDPKValue::GetRef(int& number, int& generation) const
{
    if (m_tag == kDPKTagRef) {
        number = m_payload.ref.number;
        generation = m_payload.ref.generation;
        return true;
    }
    if (m_tag == kDPKTagRefObject && m_payload.object) {
        const auto* ref = static_cast<const CDPKRef*>(m_payload.object);
        number = ref->GetTargetNumber();
        generation = ref->GetTargetGeneration();
        return true;
    }
    return false;
}

bool CDPKValue::IsPageDict() const
{
    const CDPKDict* dict = GetDict();
    if (!dict)
        return false;
    CDPKValue type;
    dict->Get(type, DPKNames::Type);
    return type.IsName() && type.GetName() == DPKNames::Page;
}
