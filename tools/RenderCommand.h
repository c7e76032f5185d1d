// "orvia render": the first pages of a plain-text book as PNG files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct RenderArgs {
    std::string book;
    int width = 600;
    int height = 800;
    double fontSize = 16;
    int firstPage = 1;
    int lastPage = 1;
    std::string output = "page-%d.png";
    std::string font; // one font file for all text; empty: the default pair
};

// The arguments after "render". False with a message on a usage error.
bool ParseRenderArgs(const std::vector<std::string>& args, RenderArgs& parsed, std::string& error);

// The output file of a page: each "%d" of the pattern becomes the page
// number and "%%" a percent sign. Empty for a pattern with any other '%'.
std::string PageFileName(const std::string& pattern, int page);

// Runs the command: 0 when every requested page that the book has was
// written, 2 on a usage error, 1 when the book, a font or an output file
// fails. Progress goes to out, messages to err.
int RunRenderCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

extern const char kRenderUsage[];
