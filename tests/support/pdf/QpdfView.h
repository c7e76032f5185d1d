// qpdf's view of a corpus document, for checking the PDF engine against it:
// where each object outside object streams lies (qpdf --show-xref), and the
// whole document as qpdf's JSON (version 2, stream data decoded as far as
// qpdf's generalized level, inline as base64). Each is made once per
// document by one qpdf process and cached beside the corpus documents, in
// <corpus>/qpdf/, keyed by the document's name and size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QpdfXrefEntry {
    int number;
    int generation;
    int64_t offset;
};

// The objects stored uncompressed in the document, in qpdf's order; empty
// when qpdf is missing or fails.
std::vector<QpdfXrefEntry> QpdfUncompressedObjects(const std::string& document);
// The same for a file of a test's own, not cached.
std::vector<QpdfXrefEntry> QpdfUncompressedObjectsNow(const std::string& path);
// The path of the cached JSON of the document; "" when qpdf is missing or
// fails. With a password: the view of an encrypted document opened with it.
std::string QpdfJsonPath(const std::string& document);
std::string QpdfJsonPath(const std::string& document, const std::string& password);
// A copy of the document that qpdf writes with args (the options before
// the input and output files: --encrypt ..., --linearize), cached beside
// the corpus under label; "" when qpdf is missing or fails.
std::string QpdfCachedCopy(const std::string& document, const std::string& label, const std::vector<std::string>& args);
// The object numbers of the document's pages, in page order, as qpdf
// --show-pages lists them; empty when qpdf fails.
std::vector<int> QpdfPageObjects(const std::string& document);
