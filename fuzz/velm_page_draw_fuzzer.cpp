// A Res part and a page part drawn: the first byte picks the format version
// (bits 0-1: 1.0, 1.1, 1.2, 1.2) and turns the log off (bit 4); a 16-bit
// length and that many bytes are the Res part, the rest the page part. Both
// are bound through the real schemas, the page objects resolved against the
// part, the page drawn on a 64x64 buffer, hit-tested and walked, and the Res
// part written back.
//
// Hostile parts may miss or misname units, nest blocks deeply, carry
// matrices that are not numbers and IDs used twice: nothing of it may crash,
// hang or leak, and the write answers a status.
#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/DrawContext.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

template <class Object>
void BindOnto(Object* object, const CXEKElementDesc* root, CXEKDocContext& context, const uint8_t* data, size_t size)
{
    FUZZ_CHECK(root != nullptr);
    CXEKSaxHandler handler(root, object, &context.GetDiagLog());
    CXEKExpatPartParser parser;
    parser.SetHandler(&handler);
    parser.ParseBuffer(data, int64_t(size));
    parser.SetHandler(nullptr);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t drive = input.Byte();
    static const int32_t kVersions[] = {0x100, 0x101, 0x102, 0x102};
    CXEKDocContext context(L"/tmp");
    context.SetFormat(kVersions[drive & 3], 16);
    context.GetDiagLog().enabled = (drive & 16) == 0;
    CXEKSchemaSet* set = context.GetSchemaSet();
    FUZZ_CHECK(set != nullptr);

    const std::vector<uint8_t> resBytes = input.Take(input.U16());
    CXEKResourcePart res(nullptr, L"/Doc_0/Pages/Page_0/Res.xml");
    res.SetContext(&context);
    BindOnto(&res, set->GetResSchema(), context, resBytes.data(), resBytes.size());
    CXEKPage page;
    page.SetContext(&context);
    page.pageNumber = 1;
    BindOnto(&page, set->GetPageSchema(), context, input.Rest(), input.Left());
    if (page.content == nullptr || page.content->layer == nullptr)
        return 0;
    FuzzGatePassed();
    const std::vector<CXEKLayer*>* layers = page.content->layer;
    for (CXEKLayer* layer : *layers)
        layer->ResolveObjects(&res);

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
    {
        const CFloatMatrix page2device{0.5f, 0, 0, 0.5f, 0, 0};
        CXEKDrawContext drawing(&device, page2device);
        for (CXEKLayer* layer : *layers)
            layer->Draw(&device, page2device, &drawing, nullptr, false, nullptr);
    }

    CXEKPageObjectIterator it;
    it.Init(layers);
    it.SetIntoComposites(true);
    int walked = 0;
    while (it.Next() && walked < 100000) {
        CXEKPageObject* object = it.GetObject();
        FUZZ_CHECK(object != nullptr && object->GetUnit() != nullptr);
        const CFloatMatrix& m = it.GetTransform();
        (void)m;
        const CDoubleRect& box = object->GetBoundary();
        CXEKPageObject::HitTestAt(object, (box.left + box.right) / 2, (box.top + box.bottom) / 2);
        CXEKPageObject::HitTestAt(object, 1, 1);
        ++walked;
    }
    for (CXEKLayer* layer : *layers)
        layer->FindObjectInIndex(1);

    CEosDynamicMemoryStream stream;
    const int written = res.EnsureElement()->WriteRes(&stream, 16, kVersions[drive & 3]);
    FUZZ_CHECK(written >= 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
