// Indirect objects of a real document without the engine's file parser: the
// object at an offset parsed by the lexer and the object parser, and a whole
// document's objects put into a document double from qpdf's view (those
// outside object streams parsed where they lie, the others from qpdf's
// JSON). Header-only and free of GoogleTest, for the tests and the
// benchmarks alike.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfJsonValue.h"
#include "support/pdf/QpdfView.h"

// The indirect object at offset of the file whole reads, from "n g obj" on;
// none when the header is not there or names another object.
inline CDPKValue ParseIndirectAt(CDPKFileStream* whole, CPdfDocumentDouble& doc, int64_t offset, int number,
                                 int generation)
{
    CDPKValue value;
    CDPKRawStream* window = whole->OpenWindow(int32_t(offset), -1, CDPKValue::Null());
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

// A stream whose Subtype is Image.
inline bool IsImageXObject(const CDPKValue& value)
{
    if (!value.IsStream())
        return false;
    CDPKValue subtype;
    static_cast<CDPKStream*>(value.GetObject())->GetDict()->Get(subtype, DPKNames::Subtype);
    return subtype.IsName() && std::string(subtype.GetName()) == "Image";
}

// qpdf's JSON view of a document (QpdfJsonPath); discarded when it does not
// parse.
inline nlohmann::json LoadQpdfJson(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return nlohmann::json::parse(in, nullptr, false);
}

// Every object of the document into doc, read through whole: false when qpdf
// gives no view. entries receives the objects outside object streams.
inline bool PutDocumentObjects(const std::string& document, CDPKFileStream* whole, CPdfDocumentDouble& doc,
                               std::vector<QpdfXrefEntry>* entries = nullptr)
{
    const std::vector<QpdfXrefEntry> uncompressed = QpdfUncompressedObjects(document);
    const std::string jsonPath = QpdfJsonPath(document);
    if (uncompressed.empty() || jsonPath.empty() || whole == nullptr)
        return false;
    const nlohmann::json json = LoadQpdfJson(jsonPath);
    if (json.is_discarded())
        return false;
    CDPKValue trailer;
    LoadQpdfObjects(json["qpdf"][1], doc, trailer);
    for (const QpdfXrefEntry& entry : uncompressed) {
        CDPKValue value = ParseIndirectAt(whole, doc, entry.offset, entry.number, entry.generation);
        if (!value.IsNone())
            doc.Put(entry.number, entry.generation, value);
    }
    if (entries)
        *entries = uncompressed;
    return true;
}
