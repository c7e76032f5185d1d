// A reflowable VELM book for tests, fuzz seeds, benchmarks and the sample:
// every paragraph of the story is one text unit in a page block of its own,
// several paragraphs to a fixed page, and the StructureRoot story names the
// blocks in order, one section per chapter.
#pragma once

#include <string>
#include <vector>

#include "tools/gen/books/VelmBook.h"

struct VelmReflowBookSpec {
    // The paragraphs of each chapter (section) in order.
    std::vector<std::vector<std::wstring>> chapters;
    int paragraphsPerPage = 4;
    // The text units' font name and size (document units).
    std::string fontName = "Test Latin";
    double size = 12;
    // Page object n answers to the anchor name "p<n>".
    bool anchorNames = false;
    // Above 0: each chapter's first paragraph is a heading, laid out in a
    // piece style of the style table in bold at this size.
    double headingSize = 0;
};

// The piece style ID of the headings.
constexpr int kVelmReflowHeadingStyle = 9000;

// The book's content: pages, their blocks and the story part.
VelmBookContent VelmReflowBookContent(const VelmReflowBookSpec& spec);
// The story's text as the reflow items read it: each paragraph followed by
// a line feed.
std::wstring VelmReflowStoryText(const VelmReflowBookSpec& spec);
