// Abbreviated path data: the whole input is the text (each byte one
// character, up to the first zero). It is read into a path unit, bounded,
// turned into a device path under a matrix, written back as abbreviated
// data and as the 1.0 element form in both profiles.
//
// The written text reads back as the same operations, with numbers equal to
// three decimals; a size that rounds to nothing cannot read back and is left
// out of the comparison.
#include <cmath>
#include <memory>
#include <string>

#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Render/Device/DrawPath.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Whether the value written with three decimals reads back as near it.
bool Near(double a, double b)
{
    if (!std::isfinite(a) || std::fabs(a) > 1e12)
        return true;
    return std::fabs(a - b) <= 6e-4 + std::fabs(a) * 1e-9;
}

// A rectangle size or an ellipse radius that rounds to 0 or below.
bool RoundsAway(const CXEKPathUnit& unit)
{
    size_t value = 0;
    for (const uint8_t opcode : unit.GetOpcodes()) {
        const double* v = unit.GetValues().data() + value;
        if (opcode == kXEKPathOpRect && (!(v[2] >= 1e-3) || !(v[3] >= 1e-3)))
            return true;
        if (opcode == kXEKPathOpEllipse && !(v[2] >= 1e-3))
            return true;
        for (int i = 0; i < XEKPathValueCount(opcode); ++i)
            if (!std::isfinite(v[i]))
                return true;
        value += static_cast<size_t>(XEKPathValueCount(opcode));
    }
    return false;
}

void WriteElementForm(CXEKPathUnit& unit, int32_t profile)
{
    IEosStream* stream = nullptr;
    FUZZ_CHECK(CreateStream(&stream, 3, nullptr, 0) == 0);
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, nullptr));
        FUZZ_CHECK(writer != nullptr);
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        settings.noByteOrderMark = 1;
        FUZZ_CHECK(writer->WriteDeclaration(&settings) == 0);
        writer->StartElement(L"Path");
        const int result = unit.EnsureElement()->Save(writer.get(), profile, 0x100);
        FUZZ_CHECK(result == 0 || unit.GetOpCount() == 0);
        writer->EndElement(L"Path");
        writer->Close();
    }
    ReleaseStream(&stream);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text.push_back(static_cast<wchar_t>(data[i]));

    CXEKPathUnit unit;
    const int prepared = unit.SetAbbreviatedData(text.c_str());
    FUZZ_CHECK(unit.IsPrepared());
    FUZZ_CHECK(prepared == 0 || prepared >= 1060);
    double box[4];
    FUZZ_CHECK(unit.ComputeBounds(nullptr, box) == (unit.GetOpCount() > 0));
    CDrawPath path;
    FUZZ_CHECK(unit.BuildDevicePath(&path, CFloatMatrix{1.5f, 0.25f, -0.25f, 1.5f, 3, 3}) ==
               (unit.GetOpCount() > 0 ? 0 : 1));
    if (unit.GetOpCount() == 0)
        return 0;
    FuzzGatePassed();

    CWideString written;
    FUZZ_CHECK(unit.EnsureElement()->BuildAbbreviatedData(written) == 0);
    if (!RoundsAway(unit)) {
        CXEKPathUnit again;
        FUZZ_CHECK(again.SetAbbreviatedData(written.GetString()) == 0);
        FUZZ_CHECK(again.GetOpcodes() == unit.GetOpcodes());
        FUZZ_CHECK(again.GetValues().size() == unit.GetValues().size());
        for (size_t i = 0; i < unit.GetValues().size(); ++i)
            FUZZ_CHECK(Near(unit.GetValues()[i], again.GetValues()[i]));
    }
    WriteElementForm(unit, 16);
    WriteElementForm(unit, 1);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
