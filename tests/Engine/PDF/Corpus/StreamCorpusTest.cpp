// Real documents through the decode chain and the stream writer: every
// stream stored outside object streams, parsed at the offset qpdf gives,
// decodes to the bytes qpdf decodes it to (JPEG images to what libjpeg
// makes of them); and streams written as an update of a copy of a document
// leave every byte of the original in place and read back alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/Base64Codec.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "support/Corpus.h"
#include "support/ImageSamples.h"
#include "support/PdfCorpusDocument.h"
#include "support/PdfStreamFile.h"
#include "support/QpdfView.h"
#include "support/ScratchFolder.h"

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

const char* const kDocuments[] = {
    "lshort-zh-cn.pdf", "cnbook.pdf",     "texproposal.pdf", "ctex-faq.pdf",   "asymptote-manual-zh-cn.pdf",
    "asymptote-by-example-zh-cn.pdf", "cplusplus.pdf", "gri.pdf", "fullrefman.pdf",
};

Bytes FromBase64(const std::string& text)
{
    if (text.empty())
        return {};
    unsigned char* out = nullptr;
    int length = 0;
    if (CBase64Codec().Decode(text.c_str(), int(text.size()), &out, &length) != 0)
        return {};
    Bytes bytes(out, out + length);
    delete[] out;
    return bytes;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads the document's objects into doc's table: stream dictionaries whose
// Length (or parameters) are indirect objects resolve them from there. The
// objects that are streams come back in streams.
void LoadObjects(PdfCorpusDocument& document, CPdfDocumentDouble& doc, const std::vector<QpdfXrefEntry>& entries,
                 std::vector<std::pair<QpdfXrefEntry, CDPKValue>>& streams)
{
    std::vector<std::pair<QpdfXrefEntry, CDPKValue>> pending;
    for (const QpdfXrefEntry& entry : entries) {
        CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
        if (value.IsNone() || value.GetTag() == kDPKTagError)
            pending.push_back({entry, value});
        else
            doc.Put(entry.number, entry.generation, value);
    }
    // Streams whose Length is an object placed after them.
    for (auto& [entry, value] : pending) {
        value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
        doc.Put(entry.number, entry.generation, value);
    }
    for (const QpdfXrefEntry& entry : entries) {
        CDPKValue value;
        doc.LoadObject(value, entry.number, entry.generation);
        if (value.IsStream())
            streams.push_back({entry, value});
    }
}

std::string TestName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(uint8_t(c)))
            c = '_';
    return name;
}

class StreamCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { DPKInit(nullptr); }
    void TearDown() override { DPKDestroy(); }
};

TEST_P(StreamCorpusTest, DecodedStreamsEqualQpdfs)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    const std::vector<QpdfXrefEntry> entries = QpdfUncompressedObjects(path);
    const std::string jsonPath = QpdfJsonPath(path);
    if (entries.empty() || jsonPath.empty())
        GTEST_SKIP() << "qpdf gives no view of " << path;
    const Json view = LoadQpdfJson(jsonPath);
    ASSERT_FALSE(view.is_discarded());
    const Json& objects = view["qpdf"][1];

    PdfCorpusDocument document(path);
    ASSERT_NE(document.whole, nullptr);
    CPdfDocumentDouble doc;
    std::vector<std::pair<QpdfXrefEntry, CDPKValue>> streams;
    LoadObjects(document, doc, entries, streams);
    int decoded = 0;
    int images = 0;
    int failures = 0;
    for (const QpdfXrefEntry& entry : entries) {
        const std::string key = "obj:" + std::to_string(entry.number) + " " + std::to_string(entry.generation) + " R";
        if (!objects.contains(key) || !objects[key].contains("stream"))
            continue;
        const Json& stream = objects[key]["stream"];
        const Bytes data = FromBase64(stream.value("data", std::string()));
        CDPKValue value;
        doc.LoadObject(value, entry.number, entry.generation);
        if (!value.IsStream()) {
            if (++failures <= 10)
                ADD_FAILURE() << key << " is no stream";
            continue;
        }
        Bytes expected;
        if (!stream["dict"].contains("/Filter")) {
            // qpdf decoded it (or there was nothing to decode).
            expected = data;
            ++decoded;
        } else if (stream["dict"]["/Filter"] == "/DCTDecode") {
            expected = ImageSamples::DecodeJpeg(data);
            ++images;
        } else {
            continue;
        }
        const Bytes ours = ReadStreamObject(value, 65536);
        if (ours != expected && ++failures <= 10)
            ADD_FAILURE() << key << " at " << entry.offset << ": " << ours.size() << " bytes decoded, qpdf "
                          << expected.size();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(decoded, 50);
    RecordProperty("decoded", decoded);
    RecordProperty("jpeg", images);
    streams.clear();
    doc.Clear();
}

TEST_P(StreamCorpusTest, WrittenStreamsLeaveTheOriginalAlone)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    const std::vector<QpdfXrefEntry> entries = QpdfUncompressedObjects(path);
    if (entries.empty())
        GTEST_SKIP() << "qpdf gives no view of " << path;
    const Bytes original = ReadFile(path);
    ScratchFolder folder;
    const std::string copy = folder.Join("copy.pdf");
    std::filesystem::copy_file(path, copy);

    CPdfDocumentDouble doc;
    std::vector<CDPKValue> written;
    std::vector<int64_t> offsets;
    {
        PdfCorpusDocument document(copy);
        ASSERT_NE(document.whole, nullptr);
        std::vector<std::pair<QpdfXrefEntry, CDPKValue>> streams;
        LoadObjects(document, doc, entries, streams);
        ASSERT_NE(document.file.SetAccess(1), 0);
        // Streams from all over the file, small and large, written as new
        // objects at its end one after the other.
        for (size_t i = 0; i < streams.size() && written.size() < 40; i += 1 + streams.size() / 40) {
            CDPKValue value = streams[i].second;
            value.GetObject()->SetIdentity(1, 100000 + int(written.size()), 0);
            offsets.push_back(document.file.Seek(0, 2));
            int count = value.Write(&document.file);
            EXPECT_EQ(int64_t(count), int64_t(document.file.Seek(0, 2)) - offsets.back());
            written.push_back(value);
        }
        ASSERT_GT(written.size(), 5u);
    }
    const Bytes after = ReadFile(copy);
    ASSERT_GT(after.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), after.begin())) << "the original bytes changed";

    // Each written object reads back as a stream with the same decoded data.
    PdfCorpusDocument reread(copy);
    for (size_t i = 0; i < written.size(); ++i) {
        const int number = 100000 + int(i);
        CDPKValue back = reread.ParseAt(doc, offsets[i], number, 0);
        ASSERT_TRUE(back.IsStream()) << "object " << number;
        EXPECT_EQ(ReadStreamObject(back, 65536), ReadStreamObject(written[i], 65536)) << "object " << number;
    }
    written.clear();
    doc.Clear();
}

INSTANTIATE_TEST_SUITE_P(Documents, StreamCorpusTest, ::testing::ValuesIn(kDocuments), TestName);

} // namespace
