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
#include "support/Corpus.h"
#include "support/MemoryFileOp.h"
#include "support/PdfCorpusDocument.h"
#include "support/PdfDocumentDouble.h"
#include "support/PdfValueCompare.h"
#include "support/QpdfFixture.h"
#include "support/QpdfView.h"
#include "support/ScratchFolder.h"

namespace {

using Json = nlohmann::json;

// Reals as qpdf reads them against ours (seven fraction digits).
constexpr double kRealTolerance = 1e-6;

std::string Utf8(uint32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    return out;
}

// The UTF-8 qpdf gives a text string: UTF-16 with its byte order mark,
// explicit UTF-8, or PDFDocEncoding.
std::string TextOf(const std::string& bytes)
{
    const auto b = [&bytes](size_t i) { return uint32_t(uint8_t(bytes[i])); };
    if (bytes.size() >= 2 && ((b(0) == 0xFE && b(1) == 0xFF) || (b(0) == 0xFF && b(1) == 0xFE))) {
        const bool big = b(0) == 0xFE;
        std::string out;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t unit = big ? (b(i) << 8 | b(i + 1)) : (b(i + 1) << 8 | b(i));
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t low = big ? (b(i + 2) << 8 | b(i + 3)) : (b(i + 3) << 8 | b(i + 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            out += Utf8(unit);
        }
        return out;
    }
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        return bytes.substr(3);
    CWideString wide;
    DPKDecodeTextString(reinterpret_cast<const uint8_t*>(bytes.data()), wide, int(bytes.size()));
    std::string out;
    for (int i = 0; i < wide.GetLength(); ++i)
        out += Utf8(uint32_t(wide.GetString()[i]));
    return out;
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char pair[3];
    for (char c : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", unsigned(uint8_t(c)));
        out += pair;
    }
    return out;
}

// A name as qpdf writes it: "/" and the bytes, or "n:/" and the bytes with
// #xx escapes when they are not UTF-8.
std::string NameOf(const std::string& json)
{
    if (json.rfind("n:/", 0) != 0)
        return json.rfind('/', 0) == 0 ? json.substr(1) : "\x01not a name";
    std::string out;
    for (size_t i = 3; i < json.size(); ++i) {
        if (json[i] == '#' && i + 2 < json.size()) {
            out += char(std::strtol(json.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

struct Entries {
    std::vector<std::pair<std::string, CDPKValue>> list;
};

int CollectEntry(const char* key, CDPKValue* value, void* user)
{
    // qpdf treats a key whose value is null as absent.
    if (!value->IsNull())
        static_cast<Entries*>(user)->list.push_back({key, *value});
    return 1;
}

// Keys qpdf leaves out of a stream's dictionary: Length always, the filter
// entries when it has decoded the data.
bool Compare(const CDPKValue& v, const Json& j, std::string& why, const Json* streamDict = nullptr);

bool CompareDict(CDPKDict* dict, const Json& j, std::string& why, bool isStream)
{
    Entries entries;
    dict->ForEach(CollectEntry, &entries);
    size_t matched = 0;
    for (const auto& [key, value] : entries.list) {
        if (isStream && (key == "Length" || ((key == "Filter" || key == "DecodeParms") && !j.contains("/Filter") &&
                                             !j.contains("/DecodeParms"))))
            continue;
        const Json* found = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (NameOf(it.key()) == key) {
                found = &it.value();
                break;
            }
        }
        if (found == nullptr) {
            why = "/" + key + " is not in qpdf's view";
            return false;
        }
        if (!Compare(value, *found, why)) {
            why = "/" + key + ": " + why;
            return false;
        }
        ++matched;
    }
    size_t expected = 0;
    for (auto it = j.begin(); it != j.end(); ++it)
        expected += it.value().is_null() ? 0 : 1;
    if (matched != expected) {
        why = "qpdf has " + std::to_string(expected) + " keys, we match " + std::to_string(matched);
        return false;
    }
    return true;
}

bool Compare(const CDPKValue& v, const Json& j, std::string& why, const Json* streamDict)
{
    if (streamDict != nullptr) {
        if (v.GetTag() != kDPKTagStreamObject) {
            why = "no stream (tag " + std::to_string(v.GetTag()) + ")";
            return false;
        }
        const auto* stream = static_cast<const CDPKStream*>(v.GetObject());
        CDPKDict* dict = stream->GetDict();
        if (dict == nullptr) {
            why = "a stream without dictionary";
            return false;
        }
        // A well-made file's Length is right: the check after it changes
        // nothing.
        CDPKValue length;
        dict->Get(length, DPKNames::Length);
        if (stream->GetDataLength() != length.GetInteger()) {
            why = "data length " + std::to_string(stream->GetDataLength()) + " for Length " +
                  std::to_string(length.GetInteger());
            return false;
        }
        return CompareDict(dict, *streamDict, why, true);
    }
    switch (j.type()) {
    case Json::value_t::null:
        why = "not null";
        return v.IsNull();
    case Json::value_t::boolean:
        why = "boolean";
        return v.IsBool() && v.GetBool() == j.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        why = "integer " + j.dump() + " against " + std::to_string(v.GetInteger());
        return v.IsInteger() && int64_t(v.GetInteger()) == j.get<int64_t>();
    case Json::value_t::number_float:
        why = "real " + j.dump() + " against " + std::to_string(v.GetNumber());
        return v.IsNumber() && std::fabs(v.GetNumber() - j.get<double>()) <= kRealTolerance;
    case Json::value_t::string: {
        const std::string s = j.get<std::string>();
        why = "string value " + s.substr(0, 80);
        if (s.rfind("u:", 0) == 0 || s.rfind("b:", 0) == 0) {
            const CDPKString* string = v.GetString();
            if (string == nullptr)
                return false;
            const std::string bytes(reinterpret_cast<const char*>(string->GetBytes()), size_t(string->GetLength()));
            return s[0] == 'u' ? TextOf(bytes) == s.substr(2) : Hex(bytes) == s.substr(2);
        }
        int number = 0, generation = 0;
        if (std::sscanf(s.c_str(), "%d %d R", &number, &generation) == 2 && s.back() == 'R') {
            int n = -1, g = -1;
            return v.GetRef(n, g) && n == number && g == generation;
        }
        return v.IsName() && NameOf(s) == v.GetName();
    }
    case Json::value_t::array: {
        const CDPKArray* array = v.GetArray();
        if (array == nullptr || array->GetCount() != int(j.size())) {
            why = "array of " + std::to_string(j.size());
            return false;
        }
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue element;
            array->GetAtRaw(element, i);
            if (!Compare(element, j[size_t(i)], why)) {
                why = "[" + std::to_string(i) + "] " + why;
                return false;
            }
        }
        return true;
    }
    case Json::value_t::object:
        if (v.GetDict() == nullptr) {
            why = "no dictionary";
            return false;
        }
        return CompareDict(v.GetDict(), j, why, false);
    default:
        why = "unexpected JSON";
        return false;
    }
}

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
            same = Compare(value, expected["stream"], why, &expected["stream"]["dict"]);
        else
            same = Compare(value, expected["value"], why);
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
