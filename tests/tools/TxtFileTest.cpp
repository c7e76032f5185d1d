/*
 * Checks how plain text bytes are told apart as UTF-8, UTF-8 with a mark or GBK, and how they
 * decode, with line ends made uniform and bad bytes replaced. One table drives both the decoder
 * and the separate detector, which must agree; a second test reads real files and checks the error
 * messages.
 */
#include "tools/TxtFile.h"

#include <string>

#include <gtest/gtest.h>

#include "support/ScratchFolder.h"

namespace {

std::wstring Decode(const std::string& bytes, TxtEncoding* encoding)
{
    CWideString text;
    EXPECT_TRUE(DecodeTxtBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text, encoding));
    // The length is passed explicitly, so a NUL left in the text would show up in the comparison
    // instead of ending it.
    return std::wstring(text.GetString(), static_cast<size_t>(text.GetLength()));
}

const std::string kBom = "\xEF\xBB\xBF";
const std::string kZhongWenUtf8 = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
// Two bytes a character, against three in UTF-8, so substr(0, 2) below keeps just the first one.
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";

TEST(TxtFile, EncodingIsDetectedAndDecoded)
{
    // In the cut case, 5 bytes hold one whole character and two bytes of the next, and each
    // leftover byte becomes its own replacement character. The literal after "\xFF" is kept apart
    // because a hex escape would swallow a following b as another digit.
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
        {"late UTF-8", std::string(5000, 'a') + kZhongWenUtf8, TxtEncoding::kUTF8,
         std::wstring(5000, L'a') + L"中文"},
        // Bytes that decode in neither become replacement characters.
        {"bad GBK byte", kZhongWenGbk.substr(0, 2) + "\xFF" + "x", TxtEncoding::kGBK, L"中\uFFFDx"},
        {"bad byte after mark", kBom + "a\xFF" + "b", TxtEncoding::kUTF8Bom, L"a\uFFFDb"},
        {"line ends", "a\r\nb\rc\n\r", TxtEncoding::kUTF8, L"a\nb\nc\n\n"},
        {"NUL", std::string("a\0b", 3), TxtEncoding::kUTF8, L"a\uFFFDb"},
    };
    for (const Case& c : cases) {
        // Starts at a value outside the expected ones, so a decoder that never sets it fails the
        // check.
        auto encoding = static_cast<TxtEncoding>(-1);
        EXPECT_EQ(Decode(c.bytes, &encoding), c.text) << c.name;
        EXPECT_EQ(encoding, c.encoding) << c.name;
        EXPECT_EQ(DetectTxtEncoding(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.encoding)
            << c.name;
    }
}

TEST(TxtFile, ReadingReportsTheFileAndTheReason)
{
    ScratchFolder folder;
    const std::string book = folder.WriteFile("book.txt", "x " + kZhongWenGbk);
    CWideString text;
    // Starts as UTF-8 so that the GBK result below proves it was written.
    TxtEncoding encoding = TxtEncoding::kUTF8;
    std::string error;
    ASSERT_TRUE(ReadTxtFile(book, text, &encoding, &error)) << error;
    EXPECT_TRUE(text == L"x 中文");
    EXPECT_EQ(encoding, TxtEncoding::kGBK);

    // The folder's own path exists but is a directory, which must be refused with a different
    // reason from a missing file.
    const struct {
        std::string path;
        const char* reason;
    } failures[] = {
        {folder.Join("missing.txt"), "No such file"},
        {folder.Path(), "not a regular file"},
    };
    for (const auto& f : failures) {
        // Cleared so that a message from the previous case cannot satisfy the checks.
        error.clear();
        EXPECT_FALSE(ReadTxtFile(f.path, text, &encoding, &error));
        EXPECT_NE(error.find(f.path), std::string::npos) << error;
        EXPECT_NE(error.find(f.reason), std::string::npos) << error;
    }
}

} // namespace
