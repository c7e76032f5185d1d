// Every object of a corpus PDF in a document double, for checks that need a
// document's objects before the engine opens files itself: qpdf's copy of
// the document without object streams (QpdfFlatDocumentPath), each object
// parsed by the engine's lexer and object parser at the offset qpdf reports.
// Stream data are read from that copy through windows. Header-only.
#pragma once

#include <string>
#include <vector>

#include "Engine/PDF/Object/PdfDict.h"
#include "support/PdfCorpusDocument.h"
#include "support/QpdfView.h"

class PdfFlatDocument {
public:
    // False when qpdf gives no copy or no object parses.
    bool Open(const std::string& document)
    {
        const std::string flat = QpdfFlatDocumentPath(document);
        if (flat.empty())
            return false;
        file = std::make_unique<PdfCorpusDocument>(flat);
        if (file->whole == nullptr)
            return false;
        entries = QpdfUncompressedObjects(flat);
        // Twice: stream lengths that are indirect objects parsed later are
        // known the second time.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QpdfXrefEntry& e : entries) {
                CDPKValue value = file->ParseAt(doc, e.offset, e.number, e.generation);
                if (!value.IsNone())
                    doc.Put(e.number, e.generation, value);
            }
        }
        return !entries.empty();
    }
    ~PdfFlatDocument() { doc.Clear(); }

    // The resolved object number, none when it is missing.
    CDPKValue Object(int number, int generation = 0)
    {
        CDPKValue value;
        doc.LoadObject(value, number, generation);
        return value;
    }

    CPdfDocumentDouble doc;
    std::unique_ptr<PdfCorpusDocument> file;
    std::vector<QpdfXrefEntry> entries;
};
