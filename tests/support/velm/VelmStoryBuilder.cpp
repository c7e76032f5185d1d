/*
 * Writes structure root and style table XML from a spec by joining strings, and works out
 * separately what a reader of that XML should find. VelmStructureRootXml descends through Group to
 * Paragraph and hands one counter down by reference, so paragraph numbers run on through the whole
 * part. The count and the tree names come from the spec alone, so a change to the nesting in Group
 * has to be repeated in both. Names go into the attributes unescaped, so a prefix must hold no
 * markup characters or apostrophes.
 */
#include "support/velm/VelmStoryBuilder.h"

#include <algorithm>

namespace {

std::string PageOf(const VelmStorySpec& spec, int section)
{
    return std::to_string(spec.pageIDs.empty() ? 100 + section
                                               : spec.pageIDs[static_cast<size_t>(section) % spec.pageIDs.size()]);
}

std::string Paragraph(const VelmStorySpec& spec, const std::string& page, int& counter)
{
    const std::string n = std::to_string(counter++);
    const std::string style = std::to_string(spec.styleID);
    return "<Paragraph Name='p" + n + "' StyleID='" + style + "'><Fragment PageID='" + page + "'><Piece StyleID='" +
           style + "'><ReferenceBlockList>[1 2]</ReferenceBlockList></Piece><Marker Type='Space' Value='1'/>" +
           (spec.referenceLists ? "<Piece Type='Text'><ReferenceObjList><ReferenceObj RefIDList='[3 " + n +
                                      "]'/></ReferenceObjList></Piece>"
                                : "<Piece Type='Text'><ReferenceBlockList>[3]</ReferenceBlockList></Piece>") +
           "<Marker Type='NewParagraph' Value='1'/></Fragment></Paragraph>";
}

// A group's own paragraphs come before its sub-section, so the numbers follow document order: with
// three paragraphs and depth 2 the first group holds p0 to p2 and its sub-section p3 to p5.
std::string Group(const VelmStorySpec& spec, const std::string& element, const std::string& name,
                  const std::string& page, int depth, int& counter)
{
    std::string xml = "<" + element + " Name='" + name + "'>";
    for (int p = 0; p < spec.paragraphsPerGroup; ++p)
        xml += Paragraph(spec, page, counter);
    if (depth > 1)
        xml += Group(spec, "SubSection", name + ".sub", page, depth - 1, counter);
    return xml + "</" + element + ">";
}

} // namespace

std::string VelmStructureRootXml(const VelmStorySpec& spec)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><StructureRoot>";
    if (spec.styles)
        xml += "<Styles>StyleTable.xml</Styles>";
    int counter = 0;
    for (int s = 0; s < spec.sections; ++s) {
        const std::string name = spec.prefix + std::to_string(s);
        xml += "<Story Name='" + name + "'>";
        for (int g = 0; g < spec.groupsPerSection; ++g)
            xml += Group(spec, "Section", name + ".g" + std::to_string(g), PageOf(spec, s), spec.depth, counter);
        xml += "</Story>";
    }
    return xml + "</StructureRoot>";
}

int VelmStoryParagraphCount(const VelmStorySpec& spec)
{
    // The clamp matches Group, which writes one level even for depth 0. The default spec gives 2 *
    // 2 * 3 * 2 = 24.
    return spec.sections * spec.groupsPerSection * spec.paragraphsPerGroup * std::max(spec.depth, 1);
}

std::vector<std::string> VelmStoryTreeNames(const VelmStorySpec& spec)
{
    std::vector<std::string> lines;
    for (int s = 0; s < spec.sections; ++s) {
        const std::string name = spec.prefix + std::to_string(s);
        lines.push_back(name);
        for (int g = 0; g < spec.groupsPerSection; ++g) {
            std::string group = name + ".g" + std::to_string(g);
            // Level d is indented by 2 * d blanks, the story itself by none: story0, then
            // story0.g0 after two and story0.g0.sub after four.
            for (int d = 1; d <= std::max(spec.depth, 1); ++d) {
                lines.push_back(std::string(static_cast<size_t>(d) * 2, ' ') + group);
                group += ".sub";
            }
        }
    }
    return lines;
}

std::string VelmStyleTableXml(int count, int firstID)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><StyleTable>";
    // Names count from 0 whatever the IDs: count 3 and firstID 40 give IDs 40 to 42 named s0 to
    // s2.
    for (int i = 0; i < count; ++i)
        xml += "<PieceStyle ID='" + std::to_string(firstID + i) + "' Name='s" + std::to_string(i) +
               "'><Text><Align>Justify</Align></Text></PieceStyle>";
    return xml + "</StyleTable>";
}
