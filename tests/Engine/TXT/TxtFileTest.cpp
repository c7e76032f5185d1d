#include "Engine/TXT/TxtFile.h"

#include <string>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

std::wstring Decode(const std::string& bytes, TxtEncoding* encoding)
{
    CWideString text;
    EXPECT_TRUE(DecodeTxtBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, encoding));
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";

TEST(TxtFile, EncodingIsDetectedAndDecoded)
{
    const struct Case {
        const char* name;
        std::string bytes;
        TxtEncoding encoding;
        std::wstring text;
    } cases[] = {
        {"empty", "", TxtEncoding::kUTF8, L""},
        {"ASCII", "Plain text.\n", TxtEncoding::kUTF8, L"Plain text.\n"},
        {"UTF-8", "A " + kZhongWenUtf8 + " b", TxtEncoding::kUTF8, L"A 中文 b"},
        {"UTF-8 with mark", kBom + kZhongWenUtf8, TxtEncoding::kUTF8Bom, L"中文"},
        {"mark only", kBom, TxtEncoding::kUTF8Bom, L""},
        {"GBK", kZhongWenGbk, TxtEncoding::kGBK, L"中文"},
        {"GBK with Latin", "abc " + kZhongWenGbk + "\r\n", TxtEncoding::kGBK, L"abc 中文\n"},
        // A file cut off inside its last character is still UTF-8.
        {"UTF-8 cut short", kZhongWenUtf8.substr(0, 5), TxtEncoding::kUTF8, L"中\uFFFD\uFFFD"},
        // UTF-8 beyond the first few thousand characters decides as well.
        {"late GBK", std::string(5000, 'a') + kZhongWenGbk, TxtEncoding::kGBK, std::wstring(5000, L'a') + L"中文"},
        {"late UTF-8", std::string(5000, 'a') + kZhongWenUtf8, TxtEncoding::kUTF8, std::wstring(5000, L'a') + L"中文"},
        // Bytes that decode in neither become replacement characters.
        {"bad GBK byte", kZhongWenGbk.substr(0, 2) + "\xFF" + "x", TxtEncoding::kGBK, L"中\uFFFDx"},
        {"bad byte after mark", kBom + "a\xFF" + "b", TxtEncoding::kUTF8Bom, L"a\uFFFDb"},
        {"line ends", "a\r\nb\rc\n\r", TxtEncoding::kUTF8, L"a\nb\nc\n\n"},
        {"NUL", std::string("a\0b", 3), TxtEncoding::kUTF8, L"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        auto encoding = static_cast<TxtEncoding>(-1);
        EXPECT_EQ(Decode(c.bytes, &encoding), c.text) << c.name;
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_EQ(DetectTxtEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.encoding)
            << c.name;
    }
}

TEST(TxtFile, ControlBytesAreCounted)
{
    const struct {
        std::string bytes;
        double share;
    } cases[] = {
        {"", 0},
        {"plain text\twith tab\r\nand\fform feed\vand \x1B[1mescape\n", 0},
        {std::string("a\0b\0", 4), 0.5},
        {"\x01\x02\x7F\x1A", 1},
        {"\x80\xFF\xD6\xD0", 0}, // high bytes are GBK or UTF-8, not control bytes
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(TxtControlShare(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.share)
            << c.bytes;
    }
}

TEST(TxtFile, OpeningReadsTheBook)
{
    ScratchFolder folder;
    const std::string book = folder.WriteFile("book.txt", "x " + kZhongWenGbk);
    CTxtFile file;
    std::string error;
    ASSERT_EQ(file.Open(book, &error), 0) << error;
    EXPECT_TRUE(file.GetText() == L"x 中文");
    EXPECT_EQ(file.GetEncoding(), TxtEncoding::kGBK);
    EXPECT_EQ(file.GetFileSize(), 6u);
}

TEST(TxtFile, FilesThatAreNotTextAreRefusedWithTheirCode)
{
    ScratchFolder folder;
    std::string fewControls(1000, 'a');
    fewControls[10] = '\0';
    fewControls[500] = '\x1A';
    std::string binary(1000, 'a');
    for (size_t i = 0; i < binary.size(); i += 25) {
        binary[i] = '\0'; // 4 per cent
    }
    const struct Case {
        const char* name;
        std::string path;
        int code;
        const char* reason;
    } cases[] = {
        {"missing", folder.Join("missing.txt"), 20090010, "No such file"},
        {"folder", folder.Path(), 20090012, "not a regular file"},
        {"binary", folder.WriteFile("binary.txt", binary), 20090020,
         "not a text file (4% of its bytes are control characters)"},
        {"all NUL", folder.WriteFile("nul.txt", std::string(64, '\0')), 20090020, "not a text file (100% of its bytes"},
        {"UTF-16LE",
         folder.WriteFile("le.txt", std::string("\xFF\xFE"
                                                "a\0b\0",
                                                6)),
         20090021, "UTF-16 or UTF-32 text is not read yet"},
        {"UTF-16BE", folder.WriteFile("be.txt", std::string("\xFE\xFF\0a", 4)), 20090021, "UTF-16"},
        {"UTF-32BE", folder.WriteFile("be32.txt", std::string("\0\0\xFE\xFF\0\0\0a", 8)), 20090021, "UTF-16"},
    };
    for (const Case& c : cases) {
        CTxtFile file;
        std::string error;
        EXPECT_EQ(file.Open(c.path, &error), c.code) << c.name;
        EXPECT_EQ(error.rfind("cannot read " + c.path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_TRUE(file.GetText().IsEmpty()) << c.name;
        EXPECT_EQ(file.GetFileSize(), 0u) << c.name;
    }

    // Two stray control bytes in a thousand are still text.
    CTxtFile file;
    std::string error;
    ASSERT_EQ(file.Open(folder.WriteFile("few.txt", fewControls), &error), 0) << error;
    EXPECT_EQ(file.GetText().GetLength(), 1000);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
