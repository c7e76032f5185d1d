// The seeds of the layout engine's resource readers: lines of the shipped
// hyphenation patterns and language data.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>

#include "fuzz/FuzzInput.h"

namespace {

// Lines first to last (from 1) of one of the engine's layout resource files,
// without its byte-order mark; the targets add their own.
Bytes ResourceLines(const std::string& relative, size_t first, size_t last)
{
    // If the file cannot be opened, the first getline fails and the result is empty; callers add
    // their seed all the same.
    std::ifstream in(std::string(ORVIA_SOURCE_DIR) + "/Resource/" + relative, std::ios::binary);
    std::string line, out;
    // Both ends are included, so 400 to 500 gives 101 lines. Lines are counted from the start of
    // the file even when they are skipped.
    for (size_t n = 1; std::getline(in, line) && n <= last; ++n) {
        // The search is held to position 0, so the mark is removed only at the very start of the
        // file.
        if (n == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (n >= first)
            out += line + "\n";
    }
    return Text(out);
}

} // namespace

void HyphenSeeds(SeedFolder& seeds)
{
    const std::string words = "hyphenation academy acro-nym computer Silbentrennung Schifffahrt a";
    struct Variant {
        const char* label;
        uint8_t mode;
        const char* patterns;
        // The two English variants read different parts of the same file and differ in mode.
        size_t first, last;
    } variants[] = {{"en", 0x00, "Hyphen/en.pattern", 1, 160},
                    {"de", 0x04, "Hyphen/de.pattern", 1, 120},
                    {"de-traditional", 0x08, "Hyphen/de-traditional.pattern", 400, 500},
                    {"en-by-name", 0x0C, "Hyphen/en.pattern", 2000, 2100}};
    for (const Variant& v : variants) {
        // Exceptions and words are each preceded by a 16-bit length, so neither may exceed 65,535
        // bytes. The patterns come last without a length and run to the end of the input.
        Bytes exceptions = ResourceLines("Hyphen/en.pattern.exception", 1, 40);
        seeds.Add(v.label, FuzzInputWriter()
                               .Byte(v.mode)
                               .U16(uint16_t(exceptions.size()))
                               .Append(exceptions)
                               .U16(uint16_t(words.size()))
                               .Append(Text(words))
                               .Append(ResourceLines(v.patterns, v.first, v.last))
                               .Bytes());
    }
}

void LanguageDataSeeds(SeedFolder& seeds)
{
    // The same layout at two sizes. The first two sections carry 16-bit lengths, so raising the
    // line count must keep each within 65,535 bytes; the German text has no length and must stay
    // last.
    for (size_t last : {size_t(40), size_t(400)}) {
        Bytes blocks = ResourceLines("GuessLanguage/Blocks.txt", 1, last);
        Bytes english = ResourceLines("GuessLanguage/en.txt", 1, last);
        seeds.Add("lines" + std::to_string(last), FuzzInputWriter()
                                                      .Byte(0)
                                                      .U16(uint16_t(blocks.size()))
                                                      .Append(blocks)
                                                      .U16(uint16_t(english.size()))
                                                      .Append(english)
                                                      .Append(ResourceLines("GuessLanguage/de.txt", 1, last))
                                                      .Bytes());
    }
}
