// The corpus PDF documents for tests that compare the engine with qpdf: the
// list of documents and a test fixture over them, qpdf's view of one, and a
// document opened as the engine opens it (the stdio file object and the
// whole-file window) with the indirect object at an offset parsed by the
// lexer and the object parser. Header-only: the PDF test executables link
// the PDF library themselves.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfIndirectObjects.h"
#include "support/pdf/QpdfView.h"

class PdfCorpusDocument {
public:
    // forWriting: opened read-write, as a save opens it.
    explicit PdfCorpusDocument(const std::string& path, bool forWriting = false)
        : m_wide(path.begin(), path.end()), file(m_wide.c_str())
    {
        if (forWriting && file.SetAccess(1) != 1)
            return;
        if (file.IsOpen())
            whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(), nullptr,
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

    CDPKValue ParseAt(CPdfDocumentDouble& doc, int64_t offset, int number, int generation)
    {
        return ParseIndirectAt(whole, doc, offset, number, generation);
    }

private:
    std::wstring m_wide;

public:
    CDPKStdFileStream file;
    CDPKFileStream* whole = nullptr;
};

// Stream lengths are often indirect integer objects, some of them inside
// object streams: the document double answers them from qpdf's view.
inline void PutIntegerObjects(const nlohmann::json& objects, CPdfDocumentDouble& doc)
{
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        int number = 0, generation = 0;
        if (std::sscanf(it.key().c_str(), "obj:%d %d R", &number, &generation) != 2)
            continue;
        const nlohmann::json& value = it.value();
        if (value.contains("value") && value["value"].is_number_integer()) {
            CDPKValue integer;
            CDPKInteger::Create(integer, number, generation, value["value"].get<int32_t>());
            doc.Put(number, generation, integer);
        }
    }
}

// A stream's data in qpdf's JSON ("data", base64); empty when there is none.
inline std::vector<uint8_t> QpdfStreamBytes(const nlohmann::json& stream)
{
    const std::string text = stream.value("data", std::string());
    if (text.empty())
        return {};
    unsigned char* out = nullptr;
    int length = 0;
    if (CBase64Codec().Decode(text.c_str(), int(text.size()), &out, &length) != 0)
        return {};
    std::vector<uint8_t> bytes(out, out + length);
    delete[] out;
    return bytes;
}

// A whole file's bytes.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// qpdf's view of a corpus document: where its uncompressed objects lie and
// the JSON of them all.
struct QpdfCorpusView {
    std::vector<QpdfXrefEntry> entries;
    nlohmann::json json;
    // The objects by "obj:n g R".
    const nlohmann::json& Objects() const { return json["qpdf"][1]; }
};

// False when qpdf gives no view (missing, failing) or its JSON is unreadable.
inline bool LoadQpdfView(const std::string& document, QpdfCorpusView& view)
{
    view.entries = QpdfUncompressedObjects(document);
    const std::string jsonPath = QpdfJsonPath(document);
    if (view.entries.empty() || jsonPath.empty())
        return false;
    view.json = LoadQpdfJson(jsonPath);
    return !view.json.is_discarded();
}

inline constexpr const char* kPdfCorpusDocuments[] = {
    "lshort-zh-cn.pdf",
    "cnbook.pdf",
    "texproposal.pdf",
    "ctex-faq.pdf",
    "asymptote-manual-zh-cn.pdf",
    "asymptote-by-example-zh-cn.pdf",
    "cplusplus.pdf",
    "gri.pdf",
    "fullrefman.pdf",
};

// A test over every corpus document, with the PDF engine started.
class PdfCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { DPKInit(nullptr); }
    void TearDown() override { DPKDestroy(); }
};

// The document's name as a test name.
inline std::string PdfCorpusTestName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(uint8_t(c)))
            c = '_';
    return name;
}

// Reads the documents and qpdf's view of one into the test's variables, or
// skips the test when either is missing.
#define ORVIA_QPDF_VIEW_OR_SKIP(path, view)                                                                            \
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());                                                                   \
    QpdfCorpusView view;                                                                                               \
    if (!LoadQpdfView(path, view))                                                                                     \
    GTEST_SKIP() << "qpdf gives no view of " << path
