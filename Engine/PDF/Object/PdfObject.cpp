/*
 * Gives heap values their shared identity and reference count, with defaults that visit and free
 * nothing.
 */
#include "Engine/PDF/Object/PdfObject.h"

CDPKObject::CDPKObject(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
    : m_indirect(indirect), m_owner(owner), m_number(number), m_generation(generation)
{
}

CDPKObject::~CDPKObject() = default;

void CDPKObject::VisitRefs(CDPKRefVisitor*) {}

CDPKObjectOwner* CDPKObject::GetOwner() const { return m_owner; }

void CDPKObject::Destroy() {}

int CDPKObject::Release()
{
    // The count goes into a local because Destroy may delete this object, after which no member
    // can be read.
    const int count = --m_refCount;
    if (count == 0)
        Destroy();
    return count;
}

void CDPKObject::SetIdentity(uint8_t indirect, int number, int generation)
{
    m_indirect = indirect;
    m_number = number;
    m_generation = generation;
}
