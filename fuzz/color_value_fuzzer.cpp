// Colour values in their text forms ("[R 255 0 0]", "AR #80 0 0 #ff",
// "C 0 0 0 1", ...). First byte: bit 0 four bytes per character, bits 1-5 the
// component bits of a recomputation. The rest is the text.
//
// A colour written out parses again, and the integer kinds keep their
// drawing colour through the round trip.
#include <string>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/WideString.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzText.h"

namespace ORVIA_UNITY_ID {

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t mode = in.Byte();
    int bits = (mode >> 1) & 31;
    std::wstring text = TakeWideText(in, mode & 1);

    CColorValue color;
    if (!ParseColorValue(text.c_str(), &color))
        return 0;
    FuzzGatePassed();
    FUZZ_CHECK(color.GetKind() >= CColorValue::kGray && color.GetKind() <= CColorValue::kAlphaCMYK);
    FUZZ_CHECK(size_t(color.GetCount()) == color.GetIntComponents().size() + color.GetRealComponents().size());

    CWideString written;
    color.ToString(written);
    if (!written.IsEmpty()) {
        CColorValue again;
        FUZZ_CHECK(ParseColorValue(written.GetString(), &again) == &again);
        FUZZ_CHECK(again.GetKind() == color.GetKind());
        if (color.GetKind() == CColorValue::kRGB || color.GetKind() == CColorValue::kARGB)
            FUZZ_CHECK(again.GetColorWord() == color.GetColorWord());
    }

    CColorValue other;
    other.SetARGB(0x80, 300, -5, 7);
    ColorDifferenceValue difference;
    ColorDifference(&difference, color, other);
    CColorValue moved;
    ColorAddDifference(&moved, other, difference);
    // other plus (color - other) is color again, channel by channel.
    FUZZ_CHECK(moved.GetColorWord() == color.GetColorWord());

    color.UpdateRGB(bits);
    int a, r, g, b;
    color.GetARGB(&a, &r, &g, &b);
    FUZZ_CHECK(a >= 0 && a <= 255 && r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
