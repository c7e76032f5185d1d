// The language-detection data: the Unicode block list and the trigram
// models. First byte: bits 0-2 take the block list, the English and the
// German model byte by byte as characters (else as raw UTF-8). Then 16-bit
// lengths and the block list and the English model; the German model is the
// rest. A fixed set of sample texts is then guessed, which must give one of
// the three answers.
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Layout/Text/GuessLanguage.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t* const kSamples[] = {
    L"the quick brown fox jumps over the lazy dog and then some more words",
    L"der schnelle braune fuchs springt \u00fcber den faulen hund und noch mehr",
    L"\u4e2d\u6587\u7684\u5b57\u7b26\u4e32\u6d4b\u8bd5\u4e2d\u6587\u7684\u5b57\u7b26\u4e32\u6d4b\u8bd5\u4e2d\u6587"
    L"\u7684\u5b57",
    L"\u00e4\u00f6\u00fc\u00df \u00e4\u00f6\u00fc\u00df \u00e4\u00f6\u00fc\u00df \u00e4\u00f6\u00fc\u00df "
    L"\u00e4\u00f6\u00fc",
    L"                                   ",
};

void Write(const std::string& name, const std::vector<uint8_t>& bytes, bool latin1)
{
    std::vector<uint8_t> file = LayoutResourceBytes(bytes.data(), bytes.size(), latin1);
    FUZZ_CHECK(WriteFuzzFile(LayoutResourceRoot() + "/Resource/GuessLanguage/" + name, file.data(), file.size()));
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t mode = in.Byte();
    std::vector<uint8_t> blocks = in.Take(in.U16());
    std::vector<uint8_t> english = in.Take(in.U16());
    std::vector<uint8_t> german = in.Take(in.Left());
    Write("Blocks.txt", blocks, mode & 1);
    Write("en.txt", english, mode & 2);
    Write("de.txt", german, mode & 4);

    UnloadLanguageData();
    if (InitLanguageData())
        FuzzGatePassed();
    for (const wchar_t* sample : kSamples) {
        const char* guess = GuessLanguage(sample, int(std::wcslen(sample)));
        FUZZ_CHECK(guess != nullptr);
        FUZZ_CHECK(std::strcmp(guess, "zh") == 0 || std::strcmp(guess, "en") == 0 || std::strcmp(guess, "de") == 0);
        std::wstring dominant;
        GetDominantBlocks(dominant, sample);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
