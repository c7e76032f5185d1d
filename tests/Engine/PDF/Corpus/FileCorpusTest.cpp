// Real documents opened by the file parser: every object qpdf lists loads
// and equals qpdf's view of the whole file (values, and stream data decoded
// as far as qpdf decodes it), for plain files, encrypted copies opened with
// the user and the owner password, damaged copies rebuilt from a scan, and a
// linearized copy whose hint table gives the pages qpdf lists. The document
// information equals what pdfinfo prints.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfOpenedFile.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/QpdfFixture.h"
#include "support/pdf/QpdfJsonCompare.h"
#include "support/pdf/QpdfView.h"

namespace ORVIA_UNITY_ID {

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

constexpr const char* kDocuments[] = {"fullrefman.pdf", "gri.pdf", "lshort-zh-cn.pdf", "cplusplus.pdf"};

// Totals of one comparison. The failures count goes on after the messages stop, so it can be
// larger than the number of mismatches printed.
struct Comparison {
    int objects = 0;
    int streams = 0;
    int failures = 0;
};

// Every object of qpdf's view loaded through the parser and compared.
Comparison CompareObjects(PdfOpenedFile& f, const Json& objects)
{
    Comparison result;
    for (const auto& [key, expected] : objects.items()) {
        int number = 0, generation = 0;
        // "obj:12 0 R" gives 12 and 0; keys of another form, such as "trailer", are passed over.
        if (std::sscanf(key.c_str(), "obj:%d %d R", &number, &generation) != 2)
            continue;
        const CDPKValue value = f.Load(number, generation);
        std::string why;
        bool same;
        // qpdf describes an object either by "stream", with a dictionary and data, or by "value".
        if (expected.contains("stream")) {
            const Json& stream = expected["stream"];
            same = PdfEqualsQpdfJson(value, stream, why, &stream["dict"]);
            // Data qpdf left encoded (images, fonts of other filters) is not
            // compared here.
            if (same && !stream["dict"].contains("/Filter")) {
                const Bytes ours = ReadStreamObject(value, 65536);
                const Bytes theirs = QpdfStreamBytes(stream);
                same = ours == theirs;
                // Replaces the text of the dictionary comparison, and is shown only on a mismatch.
                // Two equal lengths in it mean that the contents differ.
                why = std::to_string(ours.size()) + " bytes decoded, qpdf " + std::to_string(theirs.size());
                ++result.streams;
            }
        } else {
            same = PdfEqualsQpdfJson(value, expected["value"], why);
        }
        ++result.objects;
        // The counter moves only on a mismatch, as && stops at the first false operand. After ten
        // messages the rest are counted in silence, which keeps a broken document's output short.
        if (!same && ++result.failures <= 10)
            ADD_FAILURE() << key << ": " << why;
    }
    return result;
}

class FileCorpusTest : public PdfCorpusTest {};

TEST_P(FileCorpusTest, EveryObjectEqualsQpdfsView)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    PdfOpenedFile f(path);
    ASSERT_TRUE(f.parser.IsOk());
    const Comparison c = CompareObjects(f, view.Objects());
    EXPECT_EQ(c.failures, 0);
    // Lower bounds, because a view with no objects would also give zero failures.
    EXPECT_GT(c.objects, 500);
    EXPECT_GT(c.streams, 50);
    RecordProperty("objects", c.objects);
}

// pdfinfo's "Name: value" lines of the document information.
std::map<std::string, std::string> PdfinfoFields(const std::string& path)
{
    std::map<std::string, std::string> fields;
    // With -rawdates the dates come as the strings stored in the file, the form in which the
    // parser's texts are compared.
    FILE* pipe = popen(("pdfinfo -rawdates '" + path + "' 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return fields;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        // The first colon ends the name, so a value with colons of its own, such as a date
        // starting "D:", stays whole.
        const size_t colon = text.find(':');
        if (colon == std::string::npos)
            continue;
        // Skips the blanks pdfinfo puts in to line up its values.
        size_t value = colon + 1;
        while (value < text.size() && text[value] == ' ')
            ++value;
        fields[text.substr(0, colon)] = text.substr(value);
    }
    pclose(pipe);
    return fields;
}

// A null text becomes an empty string, which is also what the comparison expects for a field
// pdfinfo does not list.
std::string Utf8(const wchar_t* text) { return text != nullptr ? CWideString(text).GetMultiByte(1) : ""; }

TEST_P(FileCorpusTest, DocumentInformationEqualsPdfinfo)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    const std::map<std::string, std::string> expected = PdfinfoFields(path);
    if (expected.empty())
        GTEST_SKIP() << "pdfinfo gives nothing";
    PdfOpenedFile f(path);
    ASSERT_TRUE(f.parser.IsOk());
    // The caller owns the returned information and deletes it; it may be null, and then each text
    // counts as empty.
    std::unique_ptr<DPKDocInfo> info(f.parser.GetDocInfo());
    // The order must follow the slots of DPKDocInfo::texts, since one index is used for both.
    const char* const names[DPKDocInfo::kSlotCount] = {"Title",   "Author",   "Subject",      "Keywords",
                                                       "Creator", "Producer", "CreationDate", "ModDate"};
    int compared = 0;
    for (int slot = 0; slot < DPKDocInfo::kSlotCount; ++slot) {
        const std::string ours = info != nullptr ? Utf8(info->texts[slot]) : "";
        const auto it = expected.find(names[slot]);
        // pdfinfo leaves out what is missing or empty.
        EXPECT_EQ(ours, it != expected.end() ? it->second : "") << names[slot];
        compared += it != expected.end() ? 1 : 0;
    }
    // At least one field must come from pdfinfo, or the test would have compared nothing but empty
    // strings.
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Documents, FileCorpusTest, ::testing::ValuesIn(kDocuments), PdfCorpusTestName);

// ---------------------------------------------------------------------------
// Copies of gri.pdf

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override { DPKInit(nullptr); }
    void TearDown() override
    {
        // The provider is a global pointer. Clearing it here keeps a test that ends early from
        // leaving its callback to the next one.
        DPKPasswordProvider = nullptr;
        DPKDestroy();
    }
};

// Filled by the callback and read by the test, which has to clear it before each copy.
std::vector<int> g_attempts;
// Gives the same wrong password at every request and answers 1, so the parser goes on to try it.
// The attempt numbers recorded show how often it asks before it gives up.
int WrongPassword(DPKPasswordRequest* request, void*)
{
    g_attempts.push_back(request->attempt);
    std::strcpy(request->password, "wrong");
    return 1;
}

// Opens each encrypted copy three times: with the user password, with the owner password, and
// through a callback that supplies a wrong one. The expected view is made once, with the user
// password, and serves for both, because either must give the same objects.
TEST_F(FileCopyTest, EncryptedCopiesOpenWithEitherPassword)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "gri.pdf");
    const struct {
        const char* label;
        std::vector<std::string> args;
    } cases[] = {
        {"R2", {"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--"}},
        {"R3", {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}},
        {"R4", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--"}},
        {"R4-clear-metadata", {"--encrypt", "user", "owner", "128", "--use-aes=y", "--cleartext-metadata", "--"}},
        {"R5", {"--encrypt", "user", "owner", "256", "--force-R5", "--"}},
    };
    for (const auto& c : cases) {
        // An empty path means there is no copy to test. The skip leaves the whole test, so the
        // cases after it are not run either.
        const std::string copy = QpdfCachedCopy(path, c.label, c.args);
        if (copy.empty())
            GTEST_SKIP() << "qpdf made no " << c.label << " copy";
        const std::string jsonPath = QpdfJsonPath(copy, "user");
        ASSERT_FALSE(jsonPath.empty()) << c.label;
        const Json json = LoadQpdfJson(jsonPath);
        ASSERT_FALSE(json.is_discarded()) << c.label;
        for (const char* password : {"user", "owner"}) {
            PdfOpenedFile f(copy);
            ASSERT_TRUE(f.parser.IsStandardHandler()) << c.label;
            ASSERT_TRUE(f.Authenticate(password)) << c.label << " " << password;
            // qpdf's JSON holds an array of two under "qpdf": a header first, then the table of
            // objects.
            const Comparison result = CompareObjects(f, json["qpdf"][1]);
            EXPECT_EQ(result.failures, 0) << c.label << " " << password;
            EXPECT_GT(result.streams, 50) << c.label;
        }
        g_attempts.clear();
        DPKPasswordProvider = WrongPassword;
        PdfOpenedFile f(copy);
        // Requests numbered 0, 1 and 2 are made before this fails, and the parser is then no
        // longer usable.
        EXPECT_FALSE(f.parser.AuthenticateWithCallback(nullptr)) << c.label;
        EXPECT_FALSE(f.parser.IsOk()) << c.label;
        EXPECT_EQ(g_attempts, (std::vector<int>{0, 1, 2})) << c.label;
        DPKPasswordProvider = nullptr;
    }
}

TEST_F(FileCopyTest, DamagedCopiesRebuildToTheSameObjects)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "cplusplus.pdf");
    const std::string jsonPath = QpdfJsonPath(path);
    if (jsonPath.empty())
        GTEST_SKIP() << "qpdf gives no view";
    const Json json = LoadQpdfJson(jsonPath);
    const Bytes original = ReadFileBytes(path);
    ASSERT_GT(original.size(), 1000u);
    // Drops the last 200 bytes, and with them the startxref entry at the end that says where the
    // cross-reference data begins.
    Bytes cut(original.begin(), original.end() - 200);
    Bytes shifted = original;
    // Offset just after the header line: a nine-byte "%PDF-1.5" line with its newline gives 9.
    const size_t header = std::string(original.begin(), original.begin() + 20).find('\n') + 1;
    // Adds 13 bytes after the header, so that the offsets stored in the file fall 13 bytes short.
    // The last of them becomes a newline, which makes the insertion one comment line of 12 percent
    // signs and leaves the objects themselves unchanged.
    shifted.insert(shifted.begin() + long(header), 13, uint8_t('%'));
    shifted[header + 12] = '\n';
    for (const Bytes* damaged : {&cut, &shifted}) {
        const char* name = damaged == &cut ? "cut" : "shifted";
        PdfOpenedFile f(*damaged);
        ASSERT_TRUE(f.parser.IsOk()) << name;
        // Rebuilt: the free entry 0 of the table is not there.
        EXPECT_EQ(f.parser.GetXrefEntry(0)->type, DPKXrefEntry::kUnset) << name;
        // The expected objects come from the undamaged file, so the rebuilt table must lead to the
        // same values and stream data.
        const Comparison result = CompareObjects(f, json["qpdf"][1]);
        EXPECT_EQ(result.failures, 0) << name;
        EXPECT_GT(result.objects, 1000) << name;
    }
}

TEST_F(FileCopyTest, LinearizedCopyGivesQpdfsPages)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "gri.pdf");
    const std::string copy = QpdfCachedCopy(path, "linearized", {"--linearize"});
    if (copy.empty())
        GTEST_SKIP() << "qpdf made no linearized copy";
    const std::vector<int> pages = QpdfPageObjects(copy);
    ASSERT_GT(pages.size(), 10u);
    PdfOpenedFile f(copy);
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_TRUE(f.parser.IsLinearized());
    ASSERT_EQ(f.parser.GetPageCount(), int(pages.size()));
    ASSERT_NE(f.parser.GetPageObjectNumbers(), nullptr);
    // Copies pages.size() numbers from the parser's array, so the count and the pointer have to be
    // asserted first.
    const std::vector<int> ours(f.parser.GetPageObjectNumbers(), f.parser.GetPageObjectNumbers() + pages.size());
    EXPECT_EQ(ours, pages);
    // The plain file is not linearized.
    PdfOpenedFile plain(path);
    EXPECT_FALSE(plain.parser.IsLinearized());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
