// A corpus document opened as the engine opens it (the stdio file object and
// the whole-file window), with the indirect object at an offset parsed by the
// lexer and the object parser, and qpdf's JSON view of it loaded.
// Header-only: the PDF test executables link the PDF library themselves.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/PdfDocumentDouble.h"
#include "support/QpdfView.h"

class PdfCorpusDocument {
public:
    explicit PdfCorpusDocument(const std::string& path) : m_wide(path.begin(), path.end()), file(m_wide.c_str())
    {
        if (file.IsOpen())
            whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), nullptr,
                                           CDPKFileStream::kSmallCapacity);
        if (whole != nullptr)
            whole->AddRef();
    }
    ~PdfCorpusDocument()
    {
        if (whole != nullptr)
            whole->Release();
    }
    PdfCorpusDocument(const PdfCorpusDocument&) = delete;
    PdfCorpusDocument& operator=(const PdfCorpusDocument&) = delete;

    // The indirect object at offset, read from "n g obj" on; none when the
    // header is not there or names another object.
    CDPKValue ParseAt(CPdfDocumentDouble& doc, int64_t offset, int number, int generation)
    {
        CDPKValue value;
        CDPKRawStream* window = whole->OpenWindow(int32_t(offset), -1);
        CDPKLexer* lexer = CDPKLexer::Create(window, doc.GetNamePool());
        CDPKObjectParser parser(&doc, lexer);
        if (parser.GetCurrent().GetInteger() == number && parser.GetNext().GetInteger() == generation) {
            parser.Advance();
            parser.Advance();
            if (parser.GetCurrent().GetMarker() == kDPKMarkerObj) {
                parser.Advance();
                parser.ParseObject(value, nullptr, 1, number, generation);
            }
        }
        return value;
    }

    // Parses every object of entries into doc's table, so that what refers
    // to other objects (a stream's Length above all) resolves as in the
    // document; the streams among them come back in streams when given.
    void LoadObjects(CPdfDocumentDouble& doc, const std::vector<QpdfXrefEntry>& entries,
                     std::vector<std::pair<QpdfXrefEntry, CDPKValue>>* streams = nullptr)
    {
        std::vector<QpdfXrefEntry> pending;
        for (const QpdfXrefEntry& entry : entries) {
            CDPKValue value = ParseAt(doc, entry.offset, entry.number, entry.generation);
            if (value.IsNone() || value.GetTag() == kDPKTagError)
                pending.push_back(entry);
            else
                doc.Put(entry.number, entry.generation, value);
        }
        // Streams whose Length is an object that comes after them.
        for (const QpdfXrefEntry& entry : pending)
            doc.Put(entry.number, entry.generation, ParseAt(doc, entry.offset, entry.number, entry.generation));
        if (streams == nullptr)
            return;
        for (const QpdfXrefEntry& entry : entries) {
            CDPKValue value;
            doc.LoadObject(value, entry.number, entry.generation);
            if (value.IsStream())
                streams->push_back({entry, value});
        }
    }

private:
    std::wstring m_wide;

public:
    CDPKStdFileStream file;
    CDPKFileStream* whole = nullptr;
};

// qpdf's JSON view of a document (QpdfJsonPath); discarded when it does not
// parse.
inline nlohmann::json LoadQpdfJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return nlohmann::json::parse(in, nullptr, false);
}
