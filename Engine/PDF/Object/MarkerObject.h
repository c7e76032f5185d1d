// CDPKMarkerObject: the eleven process-wide heap forms of the marker codes
// 0-10. The lexer and the object parser work with the inline marker values
// (CDPKValue::Marker); these objects are only handed out by Get. Each is made
// once, holding one reference of its own, so releasing it never frees it.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfObject.h"

class CDPKMarkerObject final : public CDPKObject {
public:
    static constexpr int kCount = 11;

    // The marker object of code 0-10, made on first use (safe when two
    // threads arrive together); null for any other code.
    static CDPKMarkerObject* Get(int code);

    // Does nothing: the singletons live until the process ends.
    void Destroy() override;
    int GetType() const override;
    // Writes nothing and returns 0.
    int Write(IDPKCBFileOP* output) override;
    int GetCode() const { return m_code; }

private:
    explicit CDPKMarkerObject(int code);
    int32_t m_code;
};
