#include "Engine/PDF/Core/TextString.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "support/common/HexBytes.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Decode(const std::vector<unsigned char>& bytes, int length)
{
    CWideString out(L"stale");
    DPKDecodeTextString(bytes.empty() ? nullptr : bytes.data(), out, length);
    return std::wstring(out.GetString());
}

std::wstring Decode(const std::vector<unsigned char>& bytes) { return Decode(bytes, int(bytes.size())); }

TEST(TextStringTest, DecodesUnicodeAndPDFDocEncoding)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    struct Case {
        const char* hex;
        std::wstring text;
    };
    const Case cases[] = {
        {"FEFF 0041 4E2D", L"A\u4E2D"},
        {"FEFF", L""},
        {"FEFF 0041 4E", L"A\u4E00"},        // a last odd byte pairs with 0
        {"FEFF D83D DE00", L"\U0001F600"},   // a surrogate pair is one character
        {"FEFF D83D 0041", L"\xD83D" L"A"},  // an unpaired high surrogate stays as it is
        {"FEFF 0041 0000 0042", L"A"},       // a zero unit ends the text
        {"FFFE 4100 2D4E", L"A\u4E2D"},      // byte-order mark FF FE: little-endian
        {"FFFE 41", L"A"},
        {"4142 0043", L"AB"}, // ends at the first zero byte
        {"636166E9", L"caf\u00E9"},
        {"80 8D 8E 92 93", L"\u2022\u201C\u201D\u2122\uFB01"},
        {"A0 18 1F 09 0A", L"\u20AC\u02D8\u02DC\t\n"},
        {"FE", L"\u00FE"}, // one byte of a mark is a character
        {"", L""},
        // 0xAD has no PDFDocEncoding character: the whole string is GBK.
        {"D6D0 81AD", L"\u4E2D\u4F03"},
        {"41 7F 42", L"A\x7F"
                     L"B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(HexBytes(c.hex)), c.text) << c.hex;
}

TEST(TextStringTest, NeverReadsPastTheLength)
{
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    // No terminator after the two bytes.
    EXPECT_EQ(Decode(HexBytes("4142"), 2), L"AB");
    EXPECT_EQ(Decode(HexBytes("414243"), 2), L"AB");
    EXPECT_EQ(Decode(HexBytes("FEFF00410042"), 4), L"A");
    EXPECT_EQ(Decode(HexBytes("4142"), 0), L"");
    EXPECT_EQ(Decode(HexBytes("4142"), -3), L"");
    EXPECT_EQ(Decode({}, 5), L"");
}

TEST(TextStringTest, WithoutTheTableEveryStringIsGBK)
{
    ScratchFolder folder;
    PdfEngineScope engine(folder.Path() + "/");
    EXPECT_EQ(Decode(HexBytes("4142")), L"AB");
    EXPECT_EQ(Decode(HexBytes("D6D0CEC4")), L"\u4E2D\u6587");
    EXPECT_EQ(Decode(HexBytes("FEFF4E2D")), L"\u4E2D");
}

// Code points as a whole wide string: characters go in one for one; a
// surrogate, a 0 or a value beyond U+10FFFF refuses the lot and leaves the
// string as it was; no code points empty it.
TEST(TextStringTest, CodePointsAssignedAsWideText)
{
    const struct {
        std::vector<uint32_t> codes;
        bool assigned;
        const wchar_t* text;
    } kCases[] = {
        {{0x41, 0x1F600, 0xE9}, true, L"A\U0001F600\u00E9"},
        {{0x41, 0xD800}, false, L"kept"},
        {{0x41, 0}, false, L"kept"},
        {{0x110000}, false, L"kept"},
        {{}, true, L""},
    };
    for (const auto& c : kCases) {
        CWideString out(L"kept");
        EXPECT_EQ(DPKAssignCodePoints(c.codes.data(), static_cast<int>(c.codes.size()), out), c.assigned);
        EXPECT_TRUE(out == c.text) << c.codes.size();
        EXPECT_EQ(out.GetLength(), static_cast<int>(std::wcslen(c.text)));
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
