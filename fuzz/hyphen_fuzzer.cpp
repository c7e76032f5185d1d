// The hyphenation pattern and exception loaders and the hyphenation they
// drive. First byte: bit 0 patterns, bit 1 exceptions taken byte by byte as
// characters (else as raw UTF-8), bits 2-3 the language (English, German,
// traditional German, English chosen by name). Then a 16-bit length and the
// exception list, a 16-bit length and the words to hyphenate (separated by
// spaces, one byte per character); the rest is the pattern file.
#include <string>
#include <vector>

#include "Engine/Layout/Text/Hyphenator.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kMaxWords = 64;

void WriteResource(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    FUZZ_CHECK(WriteFuzzFile(LayoutResourceRoot() + "/" + relative, bytes.data(), bytes.size()));
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    uint8_t mode = in.Byte();
    std::vector<uint8_t> exceptions = in.Take(in.U16());
    std::vector<uint8_t> words = in.Take(in.U16());
    int language = (mode >> 2) & 3;
    // Every language gets the same patterns, so no file of an earlier input
    // is ever read.
    std::vector<uint8_t> patterns = LayoutResourceBytes(in.Rest(), in.Left(), mode & 1);
    for (const char* file : {"en.pattern", "de.pattern", "de-traditional.pattern"})
        WriteResource(std::string("Resource/Hyphen/") + file, patterns);
    WriteResource("Resource/Hyphen/en.pattern.exception",
                  LayoutResourceBytes(exceptions.data(), exceptions.size(), mode & 2));

    CHyphenator hyphenator;
    const int codes[] = {kHyphenEnglish, kHyphenGerman, kHyphenGermanTraditional};
    bool selected = language == 3 ? hyphenator.SelectLanguageByName("EN") : hyphenator.SelectLanguage(codes[language]);
    FUZZ_CHECK(selected == (hyphenator.GetPatternCount() > 0));
    FUZZ_CHECK(hyphenator.GetFilesRead() <= 1);
    if (selected)
        FuzzGatePassed();

    std::wstring text(words.begin(), words.end());
    size_t start = 0, done = 0;
    std::vector<uint8_t> flags;
    while (start <= text.size() && done++ < kMaxWords) {
        size_t end = text.find(L' ', start);
        if (end == std::wstring::npos)
            end = text.size();
        int length = int(end - start);
        hyphenator.Hyphenate(flags, text.c_str() + start, length);
        // The layout reads a flag for every position of the word.
        FUZZ_CHECK(flags.size() == size_t(length) + 1);
        start = end + 1;
    }
    // Selecting again takes the loaded patterns, not the file.
    hyphenator.SelectLanguage(kHyphenEnglish);
    hyphenator.SelectLanguage(kHyphenGerman);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
