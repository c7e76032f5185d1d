// The seeds of the VELM font data target: width table texts, EU code table
// files and embedded font clusters, each behind its pick byte.
#include "fuzz/seeds/SeedFolder.h"

#include <string>
#include <vector>

#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "support/bytes/StreamFixtures.h"
#include "support/fonts/TestFonts.h"

namespace {

// Builds inputs for the font data target, whose first byte picks what the rest is: 0 for width
// table text, 1 for code table text, 2 for an embedded font cluster. Picked puts that byte in
// front of a payload. The cluster is assembled in a CEFCIndexFile, written to a memory stream and
// read back as bytes.
Bytes Picked(uint8_t pick, const Bytes& payload)
{
    Bytes out{pick};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

} // namespace

void VelmFontDataSeeds(SeedFolder& seeds)
{
    const char* widths[] = {"[1 [500 600 [7] 800]]", "[10 11 500 12 [600] 20 [700] ]", "[0 2000000000 5 10 [7 8]]",
                            "[100 [1000 500 -880 900 450 -800] 200 201 800 400 -700]", "[[1] 2 3]"};
    // Numbers the labels widths-0 to widths-4 in table order, so a text inserted in the middle
    // renames the later seeds.
    int n = 0;
    for (const char* text : widths)
        seeds.Add("widths-" + std::to_string(n++), Picked(0, Text(text)));
    seeds.Add("eu-table", Picked(1, Text("8140 B0A1;\r\n8150 A3C1;\r\nX")));
    seeds.Add("eu-one", Picked(1, Text("A1A1 A3C1;\r\n")));

    const std::vector<uint8_t> cjk = testfonts::CjkFont(true);
    const std::vector<uint8_t> latin = testfonts::LatinFont("Seed");
    const uint8_t junk[] = {0, 1, 0, 0, 0, 4, 'g', 'l', 'y', 'f'};
    CEFCIndexFile file;
    const EFCPair cjkPairs[] = {{0x3001, 2}, {0x4E2D, 1}};
    const EFCPair latinPairs[] = {{'A', 1}, {'B', 2}, {' ', 3}};
    int blob = 0, pairs = 0, number = 0;
    file.AddBlob({cjk.data(), uint32_t(cjk.size())}, &blob);
    file.AddPairArray({cjkPairs, 2, 1, 4}, &pairs);
    file.AddEntry(blob, pairs, &number);
    file.AddBlob({latin.data(), uint32_t(latin.size())}, &blob);
    file.AddPairArray({latinPairs, 3, 1, 2}, &pairs);
    file.AddEntry(blob, pairs, &number);
    // No pair array is added for the junk bytes: pairs is passed on as the Latin step left it.
    file.AddBlob({junk, sizeof(junk)}, &blob);
    file.AddEntry(blob, pairs, &number);
    CEosDynamicMemoryStream stream;
    file.Write(&stream);
    seeds.Add("cluster", Picked(2, ContentOf(&stream)));
}
