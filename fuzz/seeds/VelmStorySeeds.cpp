// Seeds of the story target: the generated stories of the structure
// document tests, with and without styles, broken off mid-part, and with
// edits after them.
#include <string>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "fuzz/seeds/SeedFolder.h"
#include "support/velm/VelmStoryBuilder.h"

namespace {

Bytes StoryInput(const std::string& story, const std::string& styles, const std::vector<uint8_t>& edits)
{
    FuzzInputWriter out;
    out.U16(uint16_t(story.size())).Append(std::vector<uint8_t>(story.begin(), story.end()));
    out.U16(uint16_t(styles.size())).Append(std::vector<uint8_t>(styles.begin(), styles.end()));
    out.Append(edits);
    return out.Bytes();
}

} // namespace

void VelmStorySeeds(SeedFolder& seeds)
{
    VelmStorySpec small;
    small.sections = 3;
    small.paragraphsPerGroup = 2;
    const std::string story = VelmStructureRootXml(small);
    const std::string styles = VelmStyleTableXml(2, 40);
    seeds.Add("parked", StoryInput(story, styles, {}));
    // Moves, a removal, additions at both ends, and a page range removal.
    seeds.Add("edits", StoryInput(story, styles, {0, 0, 2, 1, 1, 0, 2, 0, 0, 2, 9, 0, 3, 1, 3}));
    VelmStorySpec plain = small;
    plain.styles = false;
    plain.depth = 4;
    seeds.Add("deep", StoryInput(VelmStructureRootXml(plain), "", {0, 1, 0}));
    seeds.Add("broken", StoryInput(story.substr(0, story.size() / 2), styles, {2, 0, 0}));
    seeds.Add("empty", StoryInput("<?xml version='1.0'?><StructureRoot/>", "", {2, 0, 0}));
}
