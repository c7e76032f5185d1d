// The running text of an EPUB's chapters as paragraphs, for books made from
// real text (the reflow benchmark books and their correctness checks): each
// spine document in order is one chapter, each of its block elements
// (paragraphs, headings, list items, table cells, preformatted lines) with
// text one paragraph, its white space collapsed as a browser shows it.
#pragma once

#include <string>
#include <vector>

// Empty when the book cannot be read.
std::vector<std::vector<std::wstring>> EpubChapterParagraphs(const std::string& path);
