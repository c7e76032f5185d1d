// The books of the VELM reflow benchmarks and of their correctness check,
// made by one generator: the paragraphs of the benchmarks' reflow story
// (English and our Chinese sample text) and, when the corpus holds it, the
// chapters of live-manual.en.epub. Each becomes a reflowable VELM book in
// DejaVu Sans at 12 points and an XHTML twin with the same paragraphs and
// CSS for mutool.
#pragma once

#include <string>
#include <vector>

#include "tools/gen/books/VelmReflowBook.h"

struct VelmReflowBenchBook {
    std::string name;
    // Chapters of paragraphs (plain text, no line breaks).
    std::vector<std::vector<std::wstring>> chapters;
};

constexpr double kVelmReflowBenchFontPoints = 12;

// The reflow story's paragraphs, images left out, in chapters of 100.
const VelmReflowBenchBook& VelmReflowStoryBook();
// live-manual.en.epub's chapters; null when the corpus lacks it.
const VelmReflowBenchBook* VelmLiveManualBook();
// The story book, then the live manual when there is one.
std::vector<const VelmReflowBenchBook*> VelmReflowBenchBooks();

VelmReflowBookSpec VelmReflowBenchSpec(const VelmReflowBenchBook& book);
int WriteVelmReflowBenchBook(const VelmReflowBenchBook& book, const std::string& path);
bool WriteVelmReflowBenchXhtml(const VelmReflowBenchBook& book, const std::string& path);
