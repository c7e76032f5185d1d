// CDPKArray: the PDF array object. Elements are CDPKValue handles in array
// order; the array holds one reference to every heap element. References
// stay references in storage: GetAt resolves them through the owner (the
// document's parser) on every read, GetAtRaw hands them out as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKArray final : public CDPKObject {
public:
    // out = a new empty array (tag 19) holding the caller's one reference.
    static void Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);

    // Visits each element that is not empty, only when a visitor is given.
    void VisitRefs(CDPKRefVisitor* visitor) override;
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;

    int GetCount() const { return static_cast<int>(m_elements.size()); }
    // out = the element, a reference resolved through the owner; null when
    // index is negative or not below the count.
    void GetAt(CDPKValue& out, int index) const;
    // The same without resolving.
    void GetAtRaw(CDPKValue& out, int index) const;
    // The element as a number (references resolved); 0 for anything else.
    double GetNumberAt(int index) const;
    // Appends a copy of value: 1, or 0 (array unchanged) when the array is
    // full or memory runs out.
    int Append(const CDPKValue& value);
    // Appends count values, moved out of values (left empty), with one
    // allocation: 1, or 0 (array unchanged, values kept) when the array
    // would be too long or memory runs out.
    int AppendMoved(CDPKValue* values, size_t count);
    // Removes the element at index, later elements moving down one place;
    // nothing for an index outside the array.
    void RemoveAt(int index);
    // Releases every element and frees the storage.
    void ClearElements();

private:
    CDPKArray(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);
    ~CDPKArray() override;

    std::vector<CDPKValue> m_elements;
};
