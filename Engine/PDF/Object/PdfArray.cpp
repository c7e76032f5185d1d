/*
 * Keeps the elements in a vector and reads them by position. GetNumberAt builds on GetAt, which
 * builds on GetAtRaw and adds the resolving of a reference through the owner. Both appends turn a
 * failed allocation into a 0 result.
 */
#include "Engine/PDF/Object/PdfArray.h"

#include <cstddef>
#include <limits>
#include <new>
#include <utility>

CDPKArray::CDPKArray(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
    : CDPKObject(owner, indirect, number, generation)
{
}

CDPKArray::~CDPKArray() { ClearElements(); }

void CDPKArray::Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation)
{
    out.SetObject(kDPKTagArrayObject, new (std::nothrow) CDPKArray(owner, indirect, number, generation));
}

void CDPKArray::VisitRefs(CDPKRefVisitor* visitor)
{
    if (!visitor)
        return;
    // By index: a visitor may load objects that change this array.
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (!m_elements[i].IsNone()) {
            // The visitor works on a copy, which stays valid if the vector reallocates or this
            // element is removed meanwhile.
            const CDPKValue element(m_elements[i]);
            element.VisitRefs(visitor);
        }
    }
}

void CDPKArray::Destroy() { delete this; }
int CDPKArray::GetType() const { return kDPKTagArray; }

void CDPKArray::GetAt(CDPKValue& out, int index) const
{
    GetAtRaw(out, index);
    if (out.IsRef())
        CDPKValue::Resolve(out, out, m_owner);
}

void CDPKArray::GetAtRaw(CDPKValue& out, int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size()) {
        out = CDPKValue::Null();
        return;
    }
    out = m_elements[static_cast<size_t>(index)];
}

int CDPKArray::Append(const CDPKValue& value)
{
    if (m_elements.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
        return 0;
    try {
        m_elements.push_back(value);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CDPKArray::AppendMoved(CDPKValue* values, size_t count)
{
    // Subtracting from the limit avoids the overflow that adding a huge count to the size could
    // cause.
    if (count > static_cast<size_t>(std::numeric_limits<int>::max()) - m_elements.size())
        return 0;
    try {
        // Reserving first means no push_back below has to allocate, so running out of memory is
        // noticed before any value has been moved.
        m_elements.reserve(m_elements.size() + count);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (size_t i = 0; i < count; ++i)
        m_elements.push_back(std::move(values[i]));
    return 1;
}

void CDPKArray::RemoveAt(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size())
        return;
    // Removing index 1 of a, b, c, d first gives a, c, d, d; pop_back then drops the spare last
    // element.
    for (size_t i = static_cast<size_t>(index); i + 1 < m_elements.size(); ++i)
        m_elements[i] = m_elements[i + 1];
    m_elements.pop_back();
}

void CDPKArray::ClearElements()
{
    // After the swap the array is already empty when the local vector releases the elements, and
    // the storage goes with it; clear() would keep the capacity.
    std::vector<CDPKValue> elements;
    elements.swap(m_elements);
}

double CDPKArray::GetNumberAt(int index) const
{
    CDPKValue element;
    GetAt(element, index);
    return element.IsNumber() ? element.GetNumber() : 0.0;
}
