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

// A security segment of a protected document: its page ranges (the first
// makes the segment) and its components (kind words or part names).
struct VelmBookSegment {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    std::vector<std::wstring> components;
};

// A page written by the caller: the body of its Content element and of its
// resource part ("Res.xml" beside the page).
struct VelmBookPage {
    std::string content;
    std::string res;
    // The page's Template attribute ("3 4"), left out when empty.
    std::string templates;
};

// A template page of the document: its entry's ID and layering, the body
// of its Content element and of its resource part, written under
// "Tpls/Tpl_n/".
struct VelmBookTemplate {
    int id = 0;
    bool foreground = false;
    std::string content;
    std::string res;
    // The template page's own Template attribute, left out when empty.
    std::string templates;
};

// A part of the document given as bytes (a font cluster, an image), its
// path relative to the document's folder ("Res/photo.png").
struct VelmBookFile {
    std::wstring path;
    std::vector<uint8_t> data;
};

// Pages of the caller's own making. With pages the document has exactly
// these, under a plain Document part: DefaultUnit unit millimetres, every
// page width x height units, and one public resource part ("PublicRes.xml",
// the body publicRes) when publicRes is not empty.
struct VelmBookContent {
    double unit = 1.0;
    double width = 148;
    double height = 210;
    std::string publicRes;
    std::vector<VelmBookPage> pages;
    std::vector<VelmBookTemplate> templates;
    std::vector<VelmBookFile> files;
    // More of the Document part: the page sections ("<PageSections>...")
    // before the page set, and what follows the pages (outline, actions).
    std::string pageSections;
    std::string afterPages;
    // Not empty: the whole "StructureRoot.xml" part, which the Document
    // part then names (a story's fragments name pages by ID: the n-th page,
    // from 0, has VelmBookPageID(content, n)).
    std::string structureRoot;
};

// The ID the builder gives the n-th page (from 0) of a book of the
// caller's pages: VelmBookPageID(content, 0) + n. It reads every part of
// the content, so a caller naming many pages takes the first ID once.
int VelmBookPageID(const VelmBookContent& content, int n);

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
    // Every n-th page has an Area of its own; the others take the
    // document's page area.
    int ownAreaEvery = 1;
    // Above 0: a generated outline of this many entries (VelmDocumentXml).
    int outlineEntries = 0;
    // With protect set the document gets a password security with these
    // passwords and its parts are enciphered.
    bool protect = false;
    std::wstring ownerPassword;
    std::wstring userPassword;
    // Segments of the protected document; its pages are enciphered under
    // their segment's key.
    std::vector<VelmBookSegment> segments;
    // Not empty: these pages and parts instead of the generated ones (pages
    // is then ignored).
    VelmBookContent content;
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
