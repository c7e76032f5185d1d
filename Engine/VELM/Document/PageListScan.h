// The page count of a page set's content told without binding it.
#pragma once

#include <cstdint>
#include <string_view>

// Whether the content of a page set (the bytes between its start tag and
// its end tag) is in the plain form writers give it, and then how many
// pages it holds. Plain: whitespace, pages and nested page sets only, in
// ASCII; every tag well formed, its attributes quoted and named once, no
// character or entity references, comments, sections, instructions or
// text; every page names an ID and a BaseLoc, every set a Count. Content in
// that form binds to exactly the pages counted, so the count can stand for
// the list until the list is read; content in any other form is bound at
// once. false leaves *pages 0.
bool XEKCountPlainPages(std::string_view content, uint32_t* pages);
