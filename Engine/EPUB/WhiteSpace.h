// White space of package and chapter text collapsed as a reader shows it.
#pragma once

#include <cstddef>

// The mode of CollapseWhiteSpace that keeps line ends.
constexpr int kCollapseKeepLineEnds = 5;

// Collapses white space of a text in place ("blanks" are the characters 1 to
// 32): a run of blanks becomes one space, a run at the start is dropped
// unless *endedVisible says the text before ended with a visible character,
// and soft hyphens go. In mode kCollapseKeepLineEnds line feeds and carriage returns are kept as
// they are. With endedVisible, it is set to whether the result ends with a
// visible character (unless the result is empty). The new length.
int CollapseWhiteSpace(wchar_t* text, int mode, bool* endedVisible);
// The same for UTF-8 text (a soft hyphen is its two bytes) of length bytes
// and a zero after them (an earlier zero ends it too); the new length in
// bytes.
int CollapseWhiteSpaceUtf8(char* text, size_t length, int mode, bool* endedVisible);
