/*
 * Hands out one shared marker object per code, built on the first valid request, so equal codes
 * give the same pointer.
 */
#include "Engine/PDF/Object/MarkerObject.h"

#include "Engine/PDF/Object/PdfValue.h"

// This reference stands for the static table itself, beside those that holders add.
CDPKMarkerObject::CDPKMarkerObject(int code) : CDPKObject(nullptr, 0, 0, 0), m_code(code) { AddRef(); }

CDPKMarkerObject* CDPKMarkerObject::Get(int code)
{
    if (code < 0 || code >= kCount)
        return nullptr;
    // Function-local statics are constructed once, under the compiler's
    // initialisation guard.
    static CDPKMarkerObject markers[kCount] = {CDPKMarkerObject(0), CDPKMarkerObject(1), CDPKMarkerObject(2),
                                               CDPKMarkerObject(3), CDPKMarkerObject(4), CDPKMarkerObject(5),
                                               CDPKMarkerObject(6), CDPKMarkerObject(7), CDPKMarkerObject(8),
                                               CDPKMarkerObject(9), CDPKMarkerObject(10)};
    return &markers[code];
}

// The markers have static storage and must not be deleted, so destruction leaves the object in
// place.
void CDPKMarkerObject::Destroy() {}
int CDPKMarkerObject::GetType() const { return kDPKTagMarker; }
int CDPKMarkerObject::Write(IDPKCBFileOP*) { return 0; }
