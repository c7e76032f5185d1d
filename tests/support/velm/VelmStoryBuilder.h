// Generated story parts for structure document tests, fuzz seeds and the
// story benchmark: a StructureRoot part of sections, groups (nested to a
// depth), paragraphs with one fragment each on a page taken from a list,
// pieces by block IDs and by reference lists, and markers; and the
// StyleTable part its style IDs name.
#pragma once

#include <string>
#include <vector>

struct VelmStorySpec {
    // Section s lies on pageIDs[s % size] (pages 100, 101... when empty).
    std::vector<int> pageIDs;
    int sections = 2;
    int groupsPerSection = 2;
    // Each group holds this many paragraphs and, above depth 1, one
    // sub-section that holds the same again.
    int paragraphsPerGroup = 3;
    int depth = 2;
    // The Styles element names "StyleTable.xml" when set.
    bool styles = true;
    int styleID = 40;
    // Sections are named prefix0, prefix1...; groups <section>.g<n>, with
    // ".sub" for each level below.
    std::string prefix = "story";
    // The second piece of each paragraph names its objects by a reference
    // list (a 1.2 element) when set, else by block IDs as the first does.
    bool referenceLists = true;
};

std::string VelmStructureRootXml(const VelmStorySpec& spec);
// The paragraphs the spec gives, in document order.
int VelmStoryParagraphCount(const VelmStorySpec& spec);
// The section tree as toc lines: two spaces per depth and the name.
std::vector<std::string> VelmStoryTreeNames(const VelmStorySpec& spec);
// A StyleTable part with styles of IDs first, first+1...
std::string VelmStyleTableXml(int count, int firstID);
