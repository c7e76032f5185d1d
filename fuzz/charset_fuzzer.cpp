// Character-set conversion of narrow text of any origin. First byte: the
// code page (of 0, 1, 932, 936, 949, 950) and the layout encoding; second
// byte: the room of the bounded conversions in characters. The rest is the
// narrow text.
//
// The fast UTF-8 decoder must agree with the table's UTF-8 converter on every
// input: same result, same error, same characters, same stopping point; and
// the widening of whole texts with the decoder.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kCodePages[] = {kCodePageLocale, kCodePageUTF8,  kCodePageShiftJIS,
                              kCodePageGBK,    kCodePageJohab, kCodePageBig5};

void CompareUtf8Decoders(const std::string& text, size_t room)
{
    std::vector<wchar_t> fast(room + 1, L'\xFFFF');
    std::vector<wchar_t> table(room + 1, L'\xFFFF');

    const char* in1 = text.data();
    size_t inLeft1 = text.size();
    wchar_t* out1 = fast.data();
    size_t outLeft1 = room;
    errno = 0;
    int r1 = DecodeUTF8(&in1, &inLeft1, &out1, &outLeft1);
    int e1 = r1 == -1 ? errno : 0;

    const char* in2 = text.data();
    size_t inLeft2 = text.size();
    char* out2 = reinterpret_cast<char*>(table.data());
    size_t outLeft2 = room * sizeof(wchar_t);
    errno = 0;
    int r2 = CodeConvert(kConvUTF8ToWide, &in2, &inLeft2, &out2, &outLeft2);
    int e2 = r2 == -1 ? errno : 0;

    FUZZ_CHECK((r1 == -1) == (r2 == -1));
    FUZZ_CHECK(e1 == e2);
    FUZZ_CHECK(in1 - text.data() == in2 - text.data());
    size_t produced = size_t(out1 - fast.data());
    FUZZ_CHECK(produced * sizeof(wchar_t) == size_t(out2 - reinterpret_cast<char*>(table.data())));
    FUZZ_CHECK(std::memcmp(fast.data(), table.data(), produced * sizeof(wchar_t)) == 0);
    // Nothing written past the room.
    FUZZ_CHECK(fast[room] == L'\xFFFF');
}

// Widening in the room of one more character than the bytes gives what the
// decoder gives, stops where it stops, and writes nothing past that room.
void CompareWidening(const std::string& text)
{
    std::vector<wchar_t> decoded(text.size() + 1);
    const char* in = text.data();
    size_t inLeft = text.size();
    wchar_t* out = decoded.data();
    size_t outLeft = text.size();
    DecodeUTF8(&in, &inLeft, &out, &outLeft);
    const size_t produced = size_t(out - decoded.data());

    std::vector<wchar_t> widened(text.size() + 2, L'\xFFFF');
    const wchar_t* end = WidenUTF8To(widened.data(), text.size() + 1, text.data(), text.size());
    FUZZ_CHECK(size_t(end - widened.data()) == produced);
    FUZZ_CHECK(std::memcmp(widened.data(), decoded.data(), produced * sizeof(wchar_t)) == 0);
    FUZZ_CHECK(*end == 0);
    FUZZ_CHECK(widened[text.size() + 1] == L'\xFFFF');
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t choice = in.Byte();
    int codePage = kCodePages[(choice & 15) % 6];
    int encoding = (choice >> 4) & 3;
    size_t room = in.Byte();
    std::string bytes(reinterpret_cast<const char*>(in.Rest()), in.Left());
    std::string text(bytes.c_str());

    CompareUtf8Decoders(bytes, room);
    CompareUtf8Decoders(bytes, bytes.size());
    CompareWidening(bytes);

    wchar_t* path = NarrowToWidePath(text.c_str(), codePage);
    if (path) {
        FUZZ_CHECK(std::wcslen(path) <= text.size());
        char* back = WideToNarrowPath(path, codePage);
        delete[] back;
        delete[] path;
    }

    wchar_t* wide = nullptr;
    int length = UTF8ToWideAlloc(&wide, bytes.data(), int(bytes.size()));
    FUZZ_CHECK((length < 0) == (wide == nullptr));
    if (wide) {
        FuzzGatePassed();
        FUZZ_CHECK(size_t(length) <= bytes.size());
        bool unicode = true;
        for (int i = 0; i < length; ++i)
            unicode = unicode && uint32_t(wide[i]) <= 0x10FFFF;
        char* utf8 = nullptr;
        int back = WideToUTF8Alloc(&utf8, wide, length);
        // Text that decoded without error encodes back to the same bytes
        // (the long forms beyond Unicode are read, but not written).
        if (unicode)
            FUZZ_CHECK(back == int(bytes.size()) && std::memcmp(utf8, bytes.data(), bytes.size()) == 0);
        delete[] utf8;
        delete[] wide;
    }

    std::vector<wchar_t> bounded(room + 1, L'\xFFFF');
    ConvertMultiByteToWide(bytes.data(), int(bytes.size()), bounded.data(), int(room), codePage);
    FUZZ_CHECK(bounded[room] == L'\xFFFF');

    wchar_t* layout = MultiByteToWideAlloc(text.c_str(), encoding);
    if (layout) {
        char* back = WideToMultiByteAlloc(layout, encoding);
        delete[] back;
        delete[] layout;
    }

    CWideString s(text.c_str(), codePage);
    s.GetMultiByte(codePage);
    CWideString utf16;
    utf16.SetFromUTF16(reinterpret_cast<const uint16_t*>(bytes.data()), int(bytes.size() & ~size_t(1)));
    FUZZ_CHECK(size_t(utf16.GetLength()) <= bytes.size() / 2);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
