// Seeds of the text unit target: the units of the text unit tests, a
// vertical Chinese unit, a hostile one and empty runs, one per version.
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/seeds/SeedFolder.h"

// Turns a local table into one seed per row: each row's drive byte and XML are packed into a fresh
// writer, and the bytes are added under the row's label.
void VelmTextUnitSeeds(SeedFolder& seeds)
{
    const struct {
        const char* label;
        // Becomes the first byte of the seed and goes with the version ending the label: 2 for
        // 1.2, 1 for 1.1, 0 for 1.0.
        uint8_t drive;
        // May hold several Text elements in a row, as "directions-1.2" does. A doubled backslash
        // puts a literal one in the XML, so \\D83D arrives as five characters, not as an encoded
        // surrogate.
        const char* texts;
    } units[] = {
        {"runs-1.2", 2,
         "<Text ID='5' Font='1' Size='12'><CGTransform CodePosition='0' CodeCount='2'><Glyphs>[12 34 ]</Glyphs>"
         "<AdvancedPosition>[1 -2 3 4]</AdvancedPosition></CGTransform><TextCode x='1.5' y='20'>fi A"
         "<Kerning>100</Kerning><Kerning>50</Kerning>B C</TextCode><TextCode y='40' CharSpace='0.25' "
         "WordSpace='1'>next line</TextCode></Text>"},
        {"directions-1.2", 2,
         "<Text ID='6' Font='2' Size='10' ReadDirection='90' CharDirection='270' Stroke='true' HScale='0.8'>"
         "<TextCode x='30' y='2' CharDistance='9'>\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97</TextCode></Text>"
         "<Text ID='7' Font='1' Size='9' ReadDirection='180'><TextCode x='60' y='30'>back</TextCode></Text>"},
        {"hostile-1.1", 1,
         "<Text ID='8' Font='9' Size='-3' ReadDirection='45'><CGTransform CodePosition='0' GlyphCount='2'>"
         "<Glyphs>[7]</Glyphs><AdvancedPosition>[1 50 5 5]</AdvancedPosition></CGTransform>"
         "<CGTransform CodePosition='9'/><TextCode><Kerning>4</Kerning>a\\D83D</TextCode>"
         "<TextCode>\\D83D\\DE00b<Kerning>3</Kerning></TextCode></Text>"},
        {"empty-1.0", 0,
         "<Text ID='9' Font='1' Size='5'><TextCode x='0' y='0'></TextCode><TextCode>x</TextCode></Text>"},
    };
    for (const auto& unit : units) {
        // Made anew for each row, so no bytes carry over from the row before.
        FuzzInputWriter input;
        input.Byte(unit.drive).Append(Text(unit.texts));
        seeds.Add(unit.label, input.Bytes());
    }
}
