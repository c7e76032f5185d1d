// PDF values for fixtures, built in code: reals, arrays, dictionaries,
// strings, and streams whose data the graphics loaders read through a
// stream access installed for the test. Arrays and dictionaries take an
// optional owner through which their references resolve (a
// CPdfDocumentDouble), keys are name handles (DPKNames::Domain, or a pool
// handle from the owner).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKObjectOwner;

CDPKValue PdfReal(double value);
// An array of numbers: integral values as integers, the rest as reals.
CDPKValue PdfNumbers(std::initializer_list<double> values, CDPKObjectOwner* owner = nullptr);
CDPKValue PdfNumbers(const std::vector<double>& values, CDPKObjectOwner* owner = nullptr);
CDPKValue PdfArrayOf(std::initializer_list<CDPKValue> values, CDPKObjectOwner* owner = nullptr);
CDPKValue PdfArrayOf(const std::vector<CDPKValue>& values, CDPKObjectOwner* owner = nullptr);
CDPKValue PdfDictOf(std::initializer_list<std::pair<const char*, CDPKValue>> entries, CDPKObjectOwner* owner = nullptr);
CDPKValue PdfStringOf(const std::vector<uint8_t>& bytes);
CDPKValue PdfStringOf(const std::string& bytes);

// A stream value over bytes with dict as its dictionary. Its data reach the
// loaders only while a PdfStreamAccessScope is alive.
CDPKValue PdfStreamOf(const CDPKValue& dict, std::vector<uint8_t> bytes);
CDPKValue PdfStreamOf(const CDPKValue& dict, const std::string& bytes);

// Installs the stream access that serves PdfStreamOf values (their data in
// a window over memory) for its lifetime. Streams it opens are counted.
class PdfStreamAccessScope final : public IDPKStreamAccess {
public:
    PdfStreamAccessScope() : m_previous(DPKSetStreamAccess(this)) {}
    ~PdfStreamAccessScope() { DPKSetStreamAccess(m_previous); }
    PdfStreamAccessScope(const PdfStreamAccessScope&) = delete;
    PdfStreamAccessScope& operator=(const PdfStreamAccessScope&) = delete;

    void GetDict(CDPKValue& out, const CDPKValue& stream) override;
    CDPKByteStream* OpenDecoded(const CDPKValue& stream) override;

    int opened = 0;

private:
    IDPKStreamAccess* m_previous;
};
