// XML text of the parts of small generated VELM books, valid for the format
// version asked ("1.0", "1.1" or "1.2"): only what that version has is
// written, so a generated book binds without diagnostics. Shared by the
// binding tests, the part fuzzer's seeds and the binding benchmark.
#pragma once

#include <string>

// A Document part with common data, a page tree of `pages` pages in three
// nested page sets, page sections, an outline with actions and an
// extension. Pages are "Pages/Page_<n>/Content.xml".
std::string VelmDocumentXml(const std::string& version, int pages);
// The same with an outline of outlineEntries entries instead (when above 0):
// chapters of ten, each a top entry with nine below it, entry k going to
// page k % pages + 1.
std::string VelmDocumentXml(const std::string& version, int pages, int outlineEntries);

struct VelmPageShape {
    int layers = 2;
    int blocksPerLayer = 2;
    int nesting = 3;         // blocks inside each layer block
    int objectsPerBlock = 4; // page objects in the innermost block
    int clipsPerObject = 1;
    bool actions = true;
    bool timeLine = true; // written only from 1.2
    bool area = true;     // false: no Area, the boxes fall back to the page area
};

// A Page part of the shape.
std::string VelmPageXml(const std::string& version, const VelmPageShape& shape = VelmPageShape());
