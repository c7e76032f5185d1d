// PDF shadings from hostile dictionaries and mesh streams: the input is a
// document of PdfValueDrive (objects for references, then the shading
// value), followed by a byte that picks the matrix the shading is drawn
// under on a 64 x 64 page of the PDF drawing device. Every shading that
// loads must draw without undefined behaviour and in bounded time.
#include <memory>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfValueDrive.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kPageSize = 64;

// Page-to-device matrices: plain, scaled up, rotated and skewed, nearly
// singular, and huge.
const DPKMatrix kMatrices[] = {
    {1, 0, 0, -1, 0, kPageSize},  {8, 0, 0, -8, -32, 300}, {0, 1, 1, 0, 0, 0},
    {0.7, 0.7, -0.7, 0.7, 32, 0}, {1e-3, 0, 0, 1e-3, 0, 0}, {1e9, 0, 0, -1e9, 0, 0},
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    CPdfDocumentDouble doc;
    PdfStreamAccessScope access;
    const CDPKValue value = PdfValueDrive::ReadDocument(in, doc);
    const DPKMatrix& matrix = kMatrices[in.Byte() % (sizeof(kMatrices) / sizeof(kMatrices[0]))];

    CDPKByteStream* stream = value.IsStream() ? DPKOpenStreamData(value) : nullptr;
    CDPKShading* shading = CDPKShading::Create(value, stream);
    if (stream != nullptr)
        stream->Release();
    if (shading == nullptr)
        return 0;
    shading->AddRef();
    FuzzGatePassed();
    FUZZ_CHECK(shading->GetKind() == kDPKResourceShading);

    uint32_t pixels[kPageSize * kPageSize] = {};
    __EK_BITMAPBUFFER_DEV buffer{kPageSize, kPageSize, kBitmapFormatOpaque, kPageSize * 4, 72,
                                 reinterpret_cast<unsigned char*>(pixels)};
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &buffer, nullptr, nullptr);
    CDPKGState* state =
        CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, double(kPageSize), double(kPageSize), 0});
    FUZZ_CHECK(state != nullptr);
    FUZZ_CHECK(shading->Draw(&device, canvas, matrix, nullptr, 4, state, nullptr, nullptr) == 1);
    double out[CDPKShading::kMaxFunctions + 8];
    shading->EvalFunctionsA(0.5, out);
    shading->EvalFunctionsB(0.5, out);
    delete state;
    device.ReleaseCanvas(canvas);
    shading->Release();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
