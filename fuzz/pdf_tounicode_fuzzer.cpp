// ToUnicode CMaps from hostile text (the whole input, NULs included): every
// one- and two-byte code is looked up afterwards; a lookup never gives more
// values than asked for, and codes past the table's capacity have none.
#include "Engine/PDF/Font/UnicodeTable.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfFontEngine.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfFontEngineOnce();
    CDPKUnicodeTable* table = CDPKUnicodeTable::CreateFromCMapBytes(reinterpret_cast<const char*>(data), size);
    FUZZ_CHECK(table != nullptr);
    FUZZ_CHECK(table->GetCapacity() <= CDPKUnicodeTable::kMaxCMapCode + 256 + 1);
    uint32_t values[CDPKUnicodeTable::kMaxSequence + 1];
    for (uint32_t code = 0; code <= table->GetCapacity(); ++code) {
        values[CDPKUnicodeTable::kMaxSequence] = 0xDEADBEEF;
        const int count = table->Lookup(code, values, CDPKUnicodeTable::kMaxSequence);
        FUZZ_CHECK(count >= 0 && count <= CDPKUnicodeTable::kMaxSequence);
        if (count > 0)
            FuzzGatePassed();
        FUZZ_CHECK(values[CDPKUnicodeTable::kMaxSequence] == 0xDEADBEEF);
        FUZZ_CHECK(table->Lookup(code, values, 1) <= 1);
        if (code == table->GetCapacity())
            FUZZ_CHECK(count == 0);
    }
    FUZZ_CHECK(table->Release() == 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
