// Real documents through the lexer, the object parser and the writer: every
// object stored outside object streams is parsed at the offset qpdf gives
// and compared with qpdf's view of the whole document; written and parsed
// again it gives the same values; written as an update of a copy of the
// document it satisfies qpdf --check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueCompare.h"
#include "support/pdf/QpdfFixture.h"
#include "support/pdf/QpdfJsonCompare.h"
#include "support/pdf/QpdfView.h"

namespace ORVIA_UNITY_ID {

namespace {

using Json = nlohmann::json;

class ObjectCorpusTest : public PdfCorpusTest {
protected:
    CPdfDocumentDouble doc;
};

TEST_P(ObjectCorpusTest, ObjectsEqualQpdfsView)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, qpdf);
    const std::vector<QpdfXrefEntry>& entries = qpdf.entries;
    PutIntegerObjects(qpdf.Objects(), doc);
    const Json& objects = qpdf.Objects();

    PdfCorpusDocument document(path);
    ASSERT_NE(document.whole, nullptr);
    int compared = 0;
    int failures = 0;
    for (const QpdfXrefEntry& entry : entries) {
        const std::string key = "obj:" + std::to_string(entry.number) + " " + std::to_string(entry.generation) + " R";
        if (!objects.contains(key))
            continue;
        const Json& expected = objects[key];
        CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
        std::string why;
        bool same;
        if (expected.contains("stream"))
            same = PdfEqualsQpdfJson(value, expected["stream"], why, &expected["stream"]["dict"]);
        else
            same = PdfEqualsQpdfJson(value, expected["value"], why);
        ++compared;
        if (!same && ++failures <= 10)
            ADD_FAILURE() << key << " at " << entry.offset << ": " << why;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, 100);
}

// Three decimals, rounded; smaller reals keep three digits.
constexpr double kWrittenPrecision = 0.0005 + 1e-9;

TEST_P(ObjectCorpusTest, WrittenObjectsParseBackEqual)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, qpdf);
    const std::vector<QpdfXrefEntry>& entries = qpdf.entries;
    PutIntegerObjects(qpdf.Objects(), doc);

    PdfCorpusDocument document(path);
    ASSERT_NE(document.whole, nullptr);
    int failures = 0;
    for (const QpdfXrefEntry& entry : entries) {
        CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
        MemoryFileOp written({});
        const int count = value.Write(&written);
        EXPECT_EQ(count, int(written.Bytes().size()));
        CDPKFileStream* whole = CDPKFileStream::Create(nullptr, &written, 0, -1, int32_t(written.Bytes().size()),
                                                       CDPKValue::Null(), nullptr, CDPKFileStream::kSmallCapacity);
        whole->AddRef();
        std::string why;
        {
            CDPKValue again = ParseIndirectAt(whole, doc, 0, entry.number, entry.generation);
            if (value.GetTag() == kDPKTagNull)
                again.SetNull(); // a null body writes no frame
            if (!PdfWrittenValueEquals(value, again, kWrittenPrecision, &why) && ++failures <= 10)
                ADD_FAILURE() << entry.number << " " << entry.generation << ": " << why;
        }
        whole->Release();
    }
    EXPECT_EQ(failures, 0);
}

// Where the last cross-reference section of a file starts.
int64_t StartXref(const std::vector<uint8_t>& bytes)
{
    const std::string tail(bytes.end() - std::min<long>(long(bytes.size()), 1024), bytes.end());
    const size_t at = tail.rfind("startxref");
    return at == std::string::npos ? -1 : std::atoll(tail.c_str() + at + 9);
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int QpdfCheck(const std::string& path) { return RunQpdf({"--check", path}); }

// Every object outside object streams read from a copy of the document and
// written again at its end, in the document's own file (as a save does),
// with a cross-reference section of our making: no byte of the original
// changes, and qpdf finds the update sound and reads the objects from it.
TEST_P(ObjectCorpusTest, ObjectsWrittenAsAnUpdatePassQpdfCheck)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, qpdf);
    const std::vector<QpdfXrefEntry>& entries = qpdf.entries;
    PutIntegerObjects(qpdf.Objects(), doc);
    const Json& trailer = qpdf.Objects()["trailer"]["value"];

    ScratchFolder scratch;
    const std::string copy = scratch.Join("update.pdf");
    std::filesystem::copy_file(path, copy);
    const std::vector<uint8_t> original = ReadWhole(copy);
    const int64_t previous = StartXref(original);
    ASSERT_GT(previous, 0);

    std::vector<std::pair<const QpdfXrefEntry*, int64_t>> written;
    int64_t xref = 0;
    {
        PdfCorpusDocument document(copy, true);
        ASSERT_NE(document.whole, nullptr);
        IDPKCBFileOP& file = document.file;
        file.Seek(0, 2);
        file.Write("\n", 1);
        for (const QpdfXrefEntry& entry : entries) {
            CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
            // Reading moves the shared file: a save writes at the end.
            const int64_t offset = file.Seek(0, 2);
            if (value.GetObject() == nullptr || !value.GetObject()->IsIndirect())
                continue; // null bodies and the like need no new version
            const int count = value.Write(&file);
            EXPECT_EQ(file.Seek(0, 1), offset + count) << entry.number;
            written.push_back({&entry, offset});
        }
        xref = file.Seek(0, 2);
        std::string table = "xref\n";
        char line[64];
        for (const auto& [entry, offset] : written) {
            std::snprintf(line, sizeof line, "%d 1\n%010lld %05d n\r\n", entry->number, (long long)offset,
                          entry->generation);
            table += line;
        }
        table += "trailer\n";
        file.Write(table.data(), int32_t(table.size()));
        CDPKValue dict;
        CDPKDict::Create(dict, &doc, 0, 0, 0);
        int n = 0, g = 0;
        dict.GetDict()->Set(DPKNames::Size, PdfInteger(trailer["/Size"].get<int>()));
        // Object numbers may pass the 16 bits of an inline reference.
        CDPKValue ref;
        ASSERT_EQ(std::sscanf(trailer["/Root"].get<std::string>().c_str(), "%d %d R", &n, &g), 2);
        CDPKRef::Create(ref, n, g);
        dict.GetDict()->Set(DPKNames::Root, ref);
        if (trailer.contains("/Info") &&
            std::sscanf(trailer["/Info"].get<std::string>().c_str(), "%d %d R", &n, &g) == 2) {
            CDPKRef::Create(ref, n, g);
            dict.GetDict()->Set(DPKNames::Info, ref);
        }
        dict.GetDict()->Set(DPKNames::Prev, PdfInteger(int32_t(previous)));
        dict.Write(&file);
        const std::string end = "\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        file.Write(end.data(), int32_t(end.size()));
    }
    ASSERT_GT(written.size(), 10u);

    const std::vector<uint8_t> updated = ReadWhole(copy);
    ASSERT_GT(updated.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), updated.begin())) << "the original bytes changed";

    const int before = QpdfCheck(path);
    EXPECT_EQ(QpdfCheck(copy), before == 3 ? 3 : 0);
    // qpdf finds the objects where this update put them.
    const std::vector<QpdfXrefEntry> moved = QpdfUncompressedObjectsNow(copy);
    std::map<int, int64_t> where;
    for (const QpdfXrefEntry& entry : moved)
        where[entry.number] = entry.offset;
    for (const auto& [entry, offset] : written)
        EXPECT_EQ(where[entry->number], offset) << entry->number;
}

INSTANTIATE_TEST_SUITE_P(Documents, ObjectCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
