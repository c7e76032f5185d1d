// PDF text strings and the code-page service over hostile bytes. First byte:
// the code page (0, 1, 932, 936, 949, 950 and the two CID collections); the
// rest is the string.
//
// Decoding never gives more characters than bytes; the size queries of the
// multi-byte conversions agree with what they write and never write past the
// room they are given; UTF-16 read from the bytes that converts to UTF-32 and
// holds no surrogate converts back to the same units.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/CIDToUnicode.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Core/TextString.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Feeds one input through PDF text decoding and the code-page service and checks that their
// answers agree. The entry point sets the engine up once, takes a code page and an output room
// from the first two bytes, and reads the remaining bytes several ways: as a PDF text string, as
// multi-byte text for MultiByte, as little-endian codes, and as big-endian UTF-16 units for
// UtfRoundTrip. The order of this table decides which code page a first byte means, so stored
// inputs change meaning when it is reordered.
constexpr int kCodePages[] = {kCodePageLocale, kCodePageUTF8, kCodePageShiftJIS, kCodePageGBK,
                              kCodePageJohab,  kCodePageBig5, kDPKCodePageGB1,   kDPKCodePageCNS1};

// The text must hold no NUL, because the service gets it as a C string while the bounds here use
// text.size().
void MultiByte(CDPKCIDToUnicode& service, int codePage, const std::string& text, size_t room)
{
    int needed = service.MultiByteToUTF16LE(codePage, text.c_str(), nullptr, 0);
    // A byte yields at most one UTF-16 unit, so the byte count is even and 3 bytes of text need 6
    // at most.
    FUZZ_CHECK(needed >= 0 && needed % 2 == 0 && size_t(needed) <= 2 * text.size());
    int characters = service.MultiByteToUnicode(codePage, text.c_str(), nullptr, 0);
    FUZZ_CHECK(characters * 2 == needed);
    // A room of 0 asks for the size again.
    std::vector<uint8_t> buffer(room + 1, 0xA5);
    // The same room counts bytes here and 32-bit values in the next call: a room of 5 admits two
    // UTF-16 units but five values, so the last loop stops at the shorter result.
    int written = service.MultiByteToUTF16LE(codePage, text.c_str(), buffer.data(), int(room));
    std::vector<uint32_t> values(room + 1, 0xA5A5A5A5);
    int count = service.MultiByteToUnicode(codePage, text.c_str(), values.data(), int(room));
    FUZZ_CHECK(buffer[room] == 0xA5 && values[room] == 0xA5A5A5A5);
    if (room == 0) {
        FUZZ_CHECK(written == needed && count == characters);
        return;
    }
    FUZZ_CHECK(written >= 0 && written % 2 == 0 && size_t(written) <= room && written <= needed);
    if (room >= size_t(needed))
        FUZZ_CHECK(written == needed);
    FUZZ_CHECK(count >= 0 && size_t(count) <= room && count <= characters);
    // The same characters as the UTF-16 form.
    for (int i = 0; i < count && 2 * i + 1 < written; ++i)
        FUZZ_CHECK(values[size_t(i)] == uint32_t(buffer[size_t(2 * i)] | (buffer[size_t(2 * i + 1)] << 8)));
}

void UtfRoundTrip(CDPKCIDToUnicode& service, const std::vector<uint32_t>& units)
{
    int count = int(units.size());
    std::vector<uint32_t> utf32(units.size() + 1, 0xA5A5A5A5);
    int characters = service.UTF16ToUTF32(units.data(), count, utf32.data());
    FUZZ_CHECK(characters == service.UTF16ToUTF32(units.data(), count, nullptr));
    if (characters < 0)
        return;
    FUZZ_CHECK(size_t(characters) <= units.size() && utf32[size_t(characters)] == 0);
    bool surrogates = false;
    for (int i = 0; i < characters; ++i) {
        FUZZ_CHECK(utf32[size_t(i)] != 0 && utf32[size_t(i)] <= 0x10FFFF);
        surrogates = surrogates || (utf32[size_t(i)] >= 0xD800 && utf32[size_t(i)] <= 0xDFFF);
    }
    // A character above 0xFFFF takes two units, as 0x1F600 becomes 0xD83D 0xDE00, hence twice the
    // count and one element over.
    std::vector<uint32_t> back(2 * size_t(characters) + 1, 0xA5A5A5A5);
    int backUnits = service.UTF32ToUTF16(utf32.data(), characters, back.data());
    if (surrogates) {
        FUZZ_CHECK(backUnits == -1);
        return;
    }
    // The units up to the first 0 come back unchanged.
    size_t original = 0;
    while (original < units.size() && units[original] != 0)
        ++original;
    // A result of -1 turns into a huge size_t here, so a failure cannot pass as a length.
    FUZZ_CHECK(size_t(backUnits) == original);
    FUZZ_CHECK(std::equal(back.begin(), back.begin() + backUnits, units.begin()));
    CWideString text;
    FUZZ_CHECK(service.UTF32ToUTF16String(utf32.data(), characters, text) == backUnits);
    FUZZ_CHECK(text.GetLength() == backUnits);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A function-local static runs its initialiser on the first call alone, so the engine is set
    // up once per process and not per input.
    static const bool started = [] {
        std::string root = ORVIA_RESOURCE_DIR "/../";
        std::wstring wide(root.begin(), root.end());
        DPKInit(wide.c_str());
        return true;
    }();
    (void)started;

    FuzzInput in(data, size);
    uint8_t choice = in.Byte();
    int codePage = kCodePages[choice % 8];
    size_t room = in.Byte();
    std::vector<uint8_t> bytes(in.Rest(), in.Rest() + in.Left());
    CDPKCIDToUnicode* service = CDPKCIDToUnicode::Get();
    FUZZ_CHECK(service != nullptr);

    CWideString decoded;
    DPKDecodeTextString(bytes.data(), decoded, int(bytes.size()));
    FUZZ_CHECK(size_t(decoded.GetLength()) <= bytes.size());
    if (decoded.GetLength() > 0)
        FuzzGatePassed();
    std::string back;
    std::vector<uint32_t> characters;
    for (int i = 0; i < decoded.GetLength(); ++i)
        characters.push_back(uint32_t(decoded.GetAt(uint32_t(i))));
    service->UnicodeToMultiByte(codePage, characters.data(), int(characters.size()), back);
    FUZZ_CHECK(back.size() <= 2 * characters.size());

    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Cuts the text at its first NUL, so that size() is the length a C string reader sees: 'a', 0,
    // 'b' becomes one byte.
    text = text.c_str();
    MultiByte(*service, codePage, text, room);

    // The first 64 bytes give at most 32 codes, low byte first; an odd last byte is left out.
    for (size_t i = 0; i + 1 < bytes.size() && i < 64; i += 2) {
        uint16_t unicode = 0xA5A5;
        FUZZ_CHECK(service->CodeToUnicode(codePage, uint32_t(bytes[i] | (bytes[i + 1] << 8)), &unicode) == 2);
        uint16_t code = 0;
        int length = service->UnicodeToCode(codePage, unicode, &code);
        // Length 0 stands for no code found, and the output must then still be 0.
        FUZZ_CHECK(length >= 0 && length <= 2 && (length != 0 || code == 0));
    }

    std::vector<uint32_t> units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(uint32_t(bytes[i] << 8 | bytes[i + 1]));
    UtfRoundTrip(*service, units);
    std::string fromUnits;
    service->UTF16ToMultiByte(codePage, bytes.data(), int(bytes.size()), fromUnits);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
