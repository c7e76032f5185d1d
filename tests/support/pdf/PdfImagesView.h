// pdfimages' view of a corpus document, for checking decoded images against
// it: the image list (pdfimages -list) and every image written as PNG
// (pdfimages -png), made once per document and cached beside the corpus
// documents, in <corpus>/pdfimages/<name>-<size>/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PdfImagesEntry {
    int page = 0;
    int number = 0;
    // "image", "stencil" or "smask".
    std::string type;
    int width = 0;
    int height = 0;
    // "gray", "rgb", "cmyk", "icc", "index", "-" ...
    std::string color;
    int components = 0;
    int bitsPerComponent = 0;
    // "image", "jpeg", "ccitt", "jpx" ...
    std::string encoding;
    // The image XObject's object number; -1 for inline images.
    int object = -1;
    // The PNG pdfimages wrote for it.
    std::string png;
};

// Every image pdfimages lists, in its order; empty when pdfimages is missing
// or fails.
std::vector<PdfImagesEntry> PdfImagesOf(const std::string& document);

// Pixels of a PNG file as 8-bit RGB triples, first row first.
struct PngRgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};
bool ReadPngRgb(const std::string& path, PngRgb& out);
