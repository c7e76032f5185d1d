// Encoding CMaps from hostile text: the input up to its first NUL is the
// CMap (with usecmap of the predefined files), the rest are codes decoded one
// after the other. Every decode uses at least one byte and never more than
// are left.
#include <cstring>
#include <string>

#include "Engine/PDF/Font/CMap.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfFontEngine.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfFontEngineOnce();
    const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textLength = end != nullptr ? size_t(end - data) : size;
    const std::string text(reinterpret_cast<const char*>(data), textLength);
    CDPKCMap* cmap = CDPKCMap::Create(nullptr, "Adobe-GB1", "Fuzz", text.c_str());
    FUZZ_CHECK(cmap != nullptr);
    FUZZ_CHECK(cmap->NodeCount() <= CDPKCMap::kMaxNodes);
    if (cmap->NodeCount() > 0)
        FuzzGatePassed();
    FUZZ_CHECK(cmap->GetCollection() == "Adobe-GB1");
    const uint8_t* codes = data + textLength;
    int left = int(size - textLength);
    while (left > 0) {
        int used = -1;
        cmap->Decode(codes, left, &used);
        FUZZ_CHECK(used >= 1 && used <= left && used <= CDPKCMap::kMaxCodeBytes);
        codes += used;
        left -= used;
    }
    FUZZ_CHECK(cmap->Release() == 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
