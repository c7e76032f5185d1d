// Whole VELM books for tests, fuzz seeds, benchmarks and the sample: a
// package with its root part, each document's metadata, Document part, pages
// (path and text units in their resource parts) and, for a protected
// document, a "Sec.xml" whose passwords unwrap the key its parts are
// enciphered with. Books are written through the engine's own writers.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct VelmBookDoc {
    std::wstring docID; // empty: a fixed one made from the document's index
    std::wstring title;
    std::wstring author;
    std::wstring subject;
    std::wstring keywords;
    std::wstring creator;
    std::wstring creationDate;
    std::wstring modDate;
    std::wstring docType;
    std::vector<std::pair<std::wstring, std::wstring>> custom;
    int pages = 1;
    // With protect set the document gets a password security with these
    // passwords and its parts are enciphered.
    bool protect = false;
    std::wstring ownerPassword;
    std::wstring userPassword;
};

struct VelmBookSpec {
    int version = 0x102; // 0x100, 0x101, 0x102
    int profile = 16;    // 1, 8 or 16
    std::vector<VelmBookDoc> documents{VelmBookDoc()};
};

// The DocID the builder gives document n when the spec names none.
std::wstring VelmBookDocID(int n);

// The book as a package file: 0, or the engine's code.
int WriteVelmBook(const VelmBookSpec& spec, const std::string& path);
// The book's bytes: 0, or the engine's code.
int BuildVelmBook(const VelmBookSpec& spec, std::vector<uint8_t>& out);

// Parts stored as given (deflated, never enciphered): a package of any
// content, for hostile-input tests.
struct VelmRawPart {
    std::wstring path;
    std::string data;
};
int PackVelmParts(const std::vector<VelmRawPart>& parts, int version, std::vector<uint8_t>& out);
