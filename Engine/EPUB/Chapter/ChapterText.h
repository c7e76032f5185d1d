// The plain text of a parsed chapter: its text runs in content order, a
// paragraph a line. What a reader copies out of a chapter, or a search
// reads through, without laying it out.
#pragma once

#include <string>

struct EPKChapterContent;

// The chapter's text: each block, list item, table part, float or line
// break ends a line; line ends kept by preformatted text stay line ends,
// tabs become spaces, carriage returns go. Spaces at either end of a line
// are dropped, and so are lines left empty; every line ends with '\n'.
std::wstring EPKChapterText(const EPKChapterContent& content);
