// A whole PDF file made of numbered object bodies (object 1 the catalog,
// one classic cross-reference table), and the engine's document opened over
// such bytes in memory through a file object, as a book that is not a file
// is opened. For the tests of outlines, actions, annotations and saves.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfFileBuilder.h"

// The objects in number order, a table over 0 .. the largest number, and a
// trailer with Size, Root 1 0 R and the extra entries.
inline std::string PdfFileOfObjects(const std::map<int, std::string>& objects, const std::string& trailerExtra = "",
                                    const std::string& header = "%PDF-1.7\n")
{
    PdfFileBuilder b(header);
    int size = 1;
    for (const auto& [number, body] : objects) {
        b.Object(number, body);
        size = number + 1;
    }
    const int64_t xref = b.XrefTable(size);
    b.Trailer("/Size " + std::to_string(size) + "/Root 1 0 R" + trailerExtra);
    b.StartXref(xref);
    return b.Text();
}

// Page dictionaries "3 0 R ..." of a Pages node 2 whose kids are objects
// first .. first + count - 1, each <</Type/Page/Parent 2 0 R/MediaBox[0 0
// 600 800]/Contents c 0 R/Resources<<>> extra>> with one shared empty
// content stream c.
inline void AddPdfPages(std::map<int, std::string>& objects, int first, int count, int contents,
                        const std::map<int, std::string>& extraByIndex = {})
{
    std::string kids;
    for (int i = 0; i < count; ++i)
        kids += std::to_string(first + i) + " 0 R ";
    objects[2] = "<</Type/Pages/Count " + std::to_string(count) + "/Kids[" + kids + "]>>";
    for (int i = 0; i < count; ++i) {
        const auto extra = extraByIndex.find(i);
        objects[first + i] = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 600 800]/Contents " + std::to_string(contents) +
                             " 0 R/Resources<<>>" + (extra != extraByIndex.end() ? extra->second : "") + ">>";
    }
    objects[contents] = "<</Length 0>>stream\n\nendstream";
}

// The engine started (without resources) while the object lives.
class PdfEngineHolder {
public:
    PdfEngineHolder() : m_started(DPKInit(nullptr) == 0) {}
    ~PdfEngineHolder()
    {
        if (m_started)
            DPKDestroy();
    }
    PdfEngineHolder(const PdfEngineHolder&) = delete;
    PdfEngineHolder& operator=(const PdfEngineHolder&) = delete;

private:
    bool m_started;
};

// The engine started for one document opened over bytes in memory.
class PdfMemoryDocument {
public:
    explicit PdfMemoryDocument(const std::string& bytes)
        : file(std::vector<uint8_t>(bytes.begin(), bytes.end())), document(std::make_unique<CDPKDoc>())
    {
        opened = document->OpenFromFileOp(&file, 0, 0) == 1;
    }
    ~PdfMemoryDocument() { document.reset(); }
    PdfMemoryDocument(const PdfMemoryDocument&) = delete;
    PdfMemoryDocument& operator=(const PdfMemoryDocument&) = delete;

private:
    PdfEngineHolder m_engine;

public:
    MemoryFileOp file;
    std::unique_ptr<CDPKDoc> document;
    bool opened = false;
};
