/*
 * Builds PDF values in memory for tests and serves the data of stream values to code that reads
 * through the installed stream access. Scalars, arrays, dictionaries and strings are made with the
 * engine's own factories, while PdfStreamOf wraps its dictionary and bytes in a test-only stream
 * object. PdfStreamAccessScope recognises that object, returns its dictionary and opens a window
 * over its bytes. Other stream values are passed on to the engine's CDPKStream.
 */
#include "support/pdf/PdfValueBuilder.h"

#include <cmath>

#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "support/pdf/MemoryFileOp.h"

namespace {

// A stream object of the tests: its dictionary and its bytes, as a file the
// windows of PdfStreamAccessScope read.
class CPdfStreamDouble final : public CDPKObject {
public:
    CPdfStreamDouble(const CDPKValue& dict, std::vector<uint8_t> bytes)
        : CDPKObject(nullptr, 0, 0, 0), m_dict(dict), m_file(std::move(bytes))
    {
    }

    // Deletes the object itself, so instances must come from new, as in PdfStreamOf.
    void Destroy() override { delete this; }
    int GetType() const override { return kDPKTagStream; }
    int Write(IDPKCBFileOP*) override { return 0; }

    const CDPKValue& Dict() const { return m_dict; }
    MemoryFileOp& File() { return m_file; }

private:
    CDPKValue m_dict;
    MemoryFileOp m_file;
};

CPdfStreamDouble* StreamDouble(const CDPKValue& value)
{
    // Engine streams carry the same tag, so the tag only admits the cast and the dynamic type
    // tells the two kinds apart. An engine stream gives null here, which sends the callers on to
    // DocumentStream.
    return value.GetTag() == kDPKTagStreamObject ? dynamic_cast<CPdfStreamDouble*>(value.GetObject()) : nullptr;
}

} // namespace

CDPKValue PdfReal(double value)
{
    CDPKValue v;
    v.SetReal(value);
    return v;
}

CDPKValue PdfNumbers(const std::vector<double>& values, CDPKObjectOwner* owner)
{
    std::vector<CDPKValue> elements;
    for (double x : values) {
        CDPKValue v;
        // The range test keeps the int32_t cast defined: 3.0 becomes integer 3, while 2.5,
        // 2147483647.0 (the comparison is strict) and infinity stay reals. NaN fails the first
        // test and is a real too.
        if (std::trunc(x) == x && std::fabs(x) < 2147483647.0)
            v.SetInteger(int32_t(x));
        else
            v.SetReal(x);
        elements.push_back(v);
    }
    return PdfArrayOf(elements, owner);
}

CDPKValue PdfNumbers(std::initializer_list<double> values, CDPKObjectOwner* owner)
{
    return PdfNumbers(std::vector<double>(values), owner);
}

CDPKValue PdfArrayOf(const std::vector<CDPKValue>& values, CDPKObjectOwner* owner)
{
    CDPKValue out;
    CDPKArray::Create(out, owner, 0, 0, 0);
    for (const CDPKValue& v : values)
        out.GetArray()->Append(v);
    return out;
}

CDPKValue PdfArrayOf(std::initializer_list<CDPKValue> values, CDPKObjectOwner* owner)
{
    return PdfArrayOf(std::vector<CDPKValue>(values), owner);
}

CDPKValue PdfDictOf(std::initializer_list<std::pair<const char*, CDPKValue>> entries, CDPKObjectOwner* owner)
{
    CDPKValue out;
    CDPKDict::Create(out, owner, 0, 0, 0);
    for (const auto& [key, value] : entries)
        out.GetDict()->Set(key, value);
    return out;
}

CDPKValue PdfStringOf(const std::vector<uint8_t>& bytes)
{
    CDPKValue out;
    CDPKString::Create(out, nullptr, 0, 0, 0, bytes.data(), int(bytes.size()));
    return out;
}

CDPKValue PdfStringOf(const std::string& bytes)
{
    return PdfStringOf(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

CDPKValue PdfStreamOf(const CDPKValue& dict, std::vector<uint8_t> bytes)
{
    CDPKValue out;
    out.SetObject(kDPKTagStreamObject, new CPdfStreamDouble(dict, std::move(bytes)));
    return out;
}

CDPKValue PdfStreamOf(const CDPKValue& dict, const std::string& bytes)
{
    return PdfStreamOf(dict, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The document's own stream objects (over a file, as PdfStreamFile makes
// them) are read as the engine reads them.
CDPKStream* DocumentStream(const CDPKValue& value)
{
    return value.GetTag() == kDPKTagStreamObject ? dynamic_cast<CDPKStream*>(value.GetObject()) : nullptr;
}

void PdfStreamAccessScope::GetDict(CDPKValue& out, const CDPKValue& stream)
{
    const CPdfStreamDouble* s = StreamDouble(stream);
    // Each branch assigns out, so a value that is no stream, or a stream without a dictionary,
    // gives null and not what out held before.
    if (s != nullptr) {
        out = s->Dict();
    } else if (const CDPKStream* document = DocumentStream(stream); document != nullptr && document->GetDict()) {
        out = document->GetDictValue();
    } else {
        out = CDPKValue::Null();
    }
}

CDPKByteStream* PdfStreamAccessScope::OpenDecoded(const CDPKValue& stream)
{
    CPdfStreamDouble* s = StreamDouble(stream);
    if (s == nullptr) {
        CDPKStream* document = DocumentStream(stream);
        return document != nullptr ? document->OpenDecoded() : nullptr;
    }
    // Counts only streams made by PdfStreamOf, since engine streams have returned above. The count
    // rises before the window is created, so a failed creation is counted too.
    ++opened;
    // Handed out with the caller's one reference, as the document's streams
    // are.
    CDPKByteStream* data = CDPKFileStream::Create(nullptr, &s->File(), 0, -1, int32_t(s->File().GetSize()), s->Dict(),
                                                  nullptr, CDPKFileStream::kSmallCapacity);
    if (data != nullptr)
        data->AddRef();
    // The window was given a pointer to the file inside the stream object, not a copy, so the
    // stream value has to outlive the reading.
    return data;
}
