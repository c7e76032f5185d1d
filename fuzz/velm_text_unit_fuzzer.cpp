// Text units from hostile input: the first byte picks the format version
// (bits 0-1: 1.0, 1.1, 1.2, 1.2); the rest is the content of a Texts
// cluster (Text elements with their glyph transforms, runs and kerning)
// bound through the real schemas into a Res part whose fonts are DejaVu
// Sans (ID 1) and WenQuanYi Zen Hei (ID 2). Every unit is finished by the
// binding, laid out, drawn on a 64x64 buffer, queried (characters at
// points, glyph positions, transforms, gaps, text with spaces, subset
// characters) and the part written back.
//
// Nothing of it may crash, hang, leak or read outside what was read: glyph
// groups that claim more glyphs than they list, kerning at the ends of a
// run, lone surrogates and directions that are no quarter turns included.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/PageContent/Fonts/FontHost.h"
#include "Engine/VELM/PageContent/Fonts/FontSubsetter.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Counts what a subset would keep.
class CountingSubsetter final : public CXEKFontSubsetter {
public:
    CountingSubsetter() : CXEKFontSubsetter(nullptr) {}
    bool HasFont(int32_t fontId) const override { return fontId == 1 || fontId == 2; }
    void AddGlyph(int32_t, uint32_t) override { ++glyphs; }
    void AddCharacter(int32_t, uint32_t) override { ++chars; }
    size_t glyphs = 0;
    size_t chars = 0;
};

// Runs queried per unit; later runs are still laid out and drawn.
constexpr int kQueriedRuns = 64;

void Query(CXEKTextUnit& unit)
{
    double bounds[4] = {0, 0, 0, 0};
    FUZZ_CHECK(unit.ComputeBounds(nullptr, bounds));
    int run = 0;
    int index = 0;
    const CFloatMatrix zoom{2, 0, 0, 2, 3, 4};
    for (const CFloatMatrix* matrix : {static_cast<const CFloatMatrix*>(nullptr), &zoom}) {
        FUZZ_CHECK(unit.HitTestChar((bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2, matrix, &run, &index) ==
                   0);
        FUZZ_CHECK(run >= -1 && run < unit.GetTextCodeCount());
    }
    unit.HitTest(bounds[0], bounds[1], nullptr, nullptr);
    const int runs = unit.GetTextCodeCount() < kQueriedRuns ? unit.GetTextCodeCount() : kQueriedRuns;
    for (int n = 0; n < runs; ++n) {
        const CXEKTextCode* code = unit.GetTextCode(n);
        FUZZ_CHECK(code != nullptr);
        XEKTextCodeInfo info;
        FUZZ_CHECK(unit.GetTextCodeInfo(n, &info) == 0);
        if (info.charEdges != nullptr) {
            for (int32_t i = 0; i < code->GetLength(); ++i)
                unit.CharIndexInRun(info.charEdges[i], code->y, code, true, true);
        }
        double* positions = nullptr;
        uint32_t count = 0;
        const int placed = unit.GetGlyphPositions(n, &positions, &count);
        FUZZ_CHECK(placed == 0 || placed == 1);
        FUZZ_CHECK(count <= code->GetGlyphCount());
        CXEKTextUnit::FreeGlyphPositions(positions);
        XEKPositionEntry* entries = nullptr;
        if (unit.GetPositionEntries(n, &entries, &count) == 0) {
            for (uint32_t i = 0; i < count; ++i)
                FUZZ_CHECK(entries[i].charIndex > 0 && entries[i].charIndex < code->GetLength());
        }
        CXEKTextUnit::FreePositionEntries(entries);
        XEKTransformInfo* transforms = nullptr;
        if (unit.GetTransforms(n, &transforms, &count) == 0)
            CXEKTextUnit::FreeTransforms(transforms, count);
        CWideString text;
        unit.GetTextWithSpaces(code, text);
        FUZZ_CHECK(text.GetLength() == unit.GetTextLength(code));
    }
    CountingSubsetter subsetter;
    unit.CollectSubsetChars(&subsetter);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t drive = input.Byte();
    static const int32_t kVersions[] = {0x100, 0x101, 0x102, 0x102};
    const int32_t version = kVersions[drive & 3];
    CXEKDocContext context(L"/tmp");
    context.SetFormat(version, 16);
    context.GetDiagLog().enabled = false;
    context.SetFontHost(XEKFontCacheHost());
    FUZZ_CHECK(context.CreateFontManager() == 0);
    CXEKSchemaSet* set = context.GetSchemaSet();
    FUZZ_CHECK(set != nullptr);

    std::string part = "<?xml version='1.0' encoding='UTF-8'?><Res BaseLoc='Res'><Fonts>"
                       "<Font ID='1' FontName='DejaVu Sans'/><Font ID='2' FontName='WenQuanYi Zen Hei'/></Fonts>"
                       "<Texts>";
    part.append(reinterpret_cast<const char*>(input.Rest()), input.Left());
    part += "</Texts></Res>";
    CXEKResourcePart res(nullptr, L"/Doc_0/Res.xml");
    res.SetContext(&context);
    {
        CXEKSaxHandler handler(set->GetResSchema(), &res, &context.GetDiagLog());
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        parser.ParseBuffer(reinterpret_cast<const uint8_t*>(part.data()), int64_t(part.size()));
        parser.SetHandler(nullptr);
    }

    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{};
    buffer.nDpi = 96;
    buffer.nWidth = 64;
    buffer.nHeight = 64;
    buffer.nStride = 64 * 4;
    buffer.nFormat = kBitmapFormatOpaque;
    buffer.pData = reinterpret_cast<unsigned char*>(pixels.data());
    CDrawDevice device;
    FUZZ_CHECK(device.AttachTarget(1, &buffer, 0, nullptr, nullptr));

    for (int i = 0; i < res.GetResourceCount(); ++i) {
        auto* unit = dynamic_cast<CXEKTextUnit*>(res.GetResourceAt(i));
        if (unit == nullptr)
            continue;
        FuzzGatePassed();
        Query(*unit);
        const CFloatMatrix page2device{0.5f, 0, 0, 0.5f, 0, 0};
        unit->Draw(&device, page2device, nullptr);
        unit->Draw(nullptr, page2device, nullptr);
    }

    CEosDynamicMemoryStream stream;
    const int written = res.EnsureElement()->WriteRes(&stream, 16, version);
    FUZZ_CHECK(written >= 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
