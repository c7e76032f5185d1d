/*
 * Builds the heap forms of scalar values and hands them out through CDPKValue handles. Each Create
 * makes an object with a null owner and a count of zero, then passes it to SetObject under the odd
 * handle tag, while GetType reports the even kind tag. When Release drops the last reference, the
 * Destroy override deletes the object.
 */
#include "Engine/PDF/Object/PdfScalars.h"

#include <new>

#include "Engine/PDF/Object/PdfValue.h"

CDPKInteger::CDPKInteger(int number, int generation, int32_t value)
    : CDPKObject(nullptr, 1, number, generation), m_value(value)
{
}

void CDPKInteger::Create(CDPKValue& out, int number, int generation, int32_t value)
{
    // A failed nothrow allocation yields null instead of an exception, and SetObject is still
    // called with it.
    out.SetObject(kDPKTagIntegerObject, new (std::nothrow) CDPKInteger(number, generation, value));
}

void CDPKInteger::Destroy() { delete this; }
int CDPKInteger::GetType() const { return kDPKTagInteger; }

// The number alone decides the indirect flag: -1 gives 0, while 12 gives 1.
CDPKReal::CDPKReal(int number, int generation, double value)
    : CDPKObject(nullptr, number != -1 ? 1 : 0, number, generation), m_value(value)
{
}

void CDPKReal::Create(CDPKValue& out, int number, int generation, double value)
{
    out.SetObject(kDPKTagRealObject, new (std::nothrow) CDPKReal(number, generation, value));
}

void CDPKReal::Destroy() { delete this; }
int CDPKReal::GetType() const { return kDPKTagReal; }

CDPKBool::CDPKBool(int number, int generation, bool value)
    : CDPKObject(nullptr, 1, number, generation), m_value(value ? 1 : 0)
{
}

void CDPKBool::Create(CDPKValue& out, int number, int generation, bool value)
{
    out.SetObject(kDPKTagBoolObject, new (std::nothrow) CDPKBool(number, generation, value));
}

void CDPKBool::Destroy() { delete this; }
int CDPKBool::GetType() const { return kDPKTagBool; }

// Keeps the pointer without copying the characters, so the name's text must outlive this object.
CDPKNameObject::CDPKNameObject(int number, int generation, const char* handle)
    : CDPKObject(nullptr, 1, number, generation), m_name(handle)
{
}

void CDPKNameObject::Create(CDPKValue& out, int number, int generation, const char* handle)
{
    out.SetObject(kDPKTagNameObject, new (std::nothrow) CDPKNameObject(number, generation, handle));
}

void CDPKNameObject::Destroy() { delete this; }
int CDPKNameObject::GetType() const { return kDPKTagName; }

CDPKRef::CDPKRef(uint8_t indirect, int number, int generation, int targetNumber, int targetGeneration)
    : CDPKObject(nullptr, indirect, number, generation), m_targetNumber(targetNumber),
      m_targetGeneration(targetGeneration)
{
}

void CDPKRef::CreateIndirect(CDPKValue& out, int number, int generation, int targetNumber, int targetGeneration)
{
    out.SetObject(kDPKTagRefObject, new (std::nothrow) CDPKRef(1, number, generation, targetNumber, targetGeneration));
}

void CDPKRef::Create(CDPKValue& out, int targetNumber, int targetGeneration)
{
    out.SetObject(kDPKTagRefObject, new (std::nothrow) CDPKRef(0, -1, 0, targetNumber, targetGeneration));
}

// Passes on the target, not the object's own identity: object 7 0 with the body 9 0 R reports 9
// and 0.
void CDPKRef::VisitRefs(CDPKRefVisitor* visitor) { CDPKValue::VisitRef(visitor, m_targetNumber, m_targetGeneration); }

void CDPKRef::Destroy() { delete this; }
int CDPKRef::GetType() const { return kDPKTagRef; }
