// Real documents through the decode chain and the stream writer: every
// stream stored outside object streams, parsed at the offset qpdf gives,
// decodes to the bytes qpdf decodes it to (JPEG images to what libjpeg
// makes of them); and streams written as an update of a copy of a document
// leave every byte of the original in place and read back alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "support/common/Corpus.h"
#include "support/common/ScratchFolder.h"
#include "support/images/ImageSamples.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/QpdfView.h"

namespace ORVIA_UNITY_ID {

namespace {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

class StreamCorpusTest : public PdfCorpusTest {};

TEST_P(StreamCorpusTest, DecodedStreamsEqualQpdfs)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    PdfCorpusDocument document(path);
    ASSERT_NE(document.whole, nullptr);
    CPdfDocumentDouble doc;
    PutIntegerObjects(view.Objects(), doc);

    int decoded = 0;
    int images = 0;
    int failures = 0;
    for (const QpdfXrefEntry& entry : view.entries) {
        CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
        const std::string key = "obj:" + std::to_string(entry.number) + " " + std::to_string(entry.generation) + " R";
        static const Json kAbsent;
        const Json& object = view.Objects().contains(key) ? view.Objects()[key] : kAbsent;
        if (!object.contains("stream"))
            continue;
        const Json& stream = object["stream"];
        if (!value.IsStream()) {
            if (++failures <= 10)
                ADD_FAILURE() << key << " is no stream";
            continue;
        }
        const Bytes data = QpdfStreamBytes(stream);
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
}

TEST_P(StreamCorpusTest, WrittenStreamsLeaveTheOriginalAlone)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    const Bytes original = ReadFileBytes(path);
    ScratchFolder folder;
    const std::string copy = folder.Join("copy.pdf");
    std::filesystem::copy_file(path, copy);

    std::vector<Bytes> decoded;
    std::vector<int64_t> offsets;
    {
        PdfCorpusDocument document(copy);
        ASSERT_NE(document.whole, nullptr);
        CPdfDocumentDouble doc;
        PutIntegerObjects(view.Objects(), doc);
        std::vector<CDPKValue> streams;
        for (const QpdfXrefEntry& entry : view.entries) {
            CDPKValue value = document.ParseAt(doc, entry.offset, entry.number, entry.generation);
            if (value.IsStream())
                streams.push_back(value);
        }
        ASSERT_NE(document.file.SetAccess(1), 0);
        // Streams from all over the file, small and large, written as new
        // objects at its end one after the other.
        for (size_t i = 0; i < streams.size() && decoded.size() < 40; i += 1 + streams.size() / 40) {
            CDPKValue value = streams[i];
            decoded.push_back(ReadStreamObject(value, 65536));
            value.GetObject()->SetIdentity(1, 100000 + int(offsets.size()), 0);
            offsets.push_back(document.file.Seek(0, 2));
            int count = value.Write(&document.file);
            EXPECT_EQ(int64_t(count), int64_t(document.file.Seek(0, 2)) - offsets.back());
        }
        ASSERT_GT(offsets.size(), 5u);
        // The objects hold windows on the file: they go first.
        streams.clear();
    }
    const Bytes after = ReadFileBytes(copy);
    ASSERT_GT(after.size(), original.size());
    EXPECT_TRUE(std::equal(original.begin(), original.end(), after.begin())) << "the original bytes changed";

    // Each written object reads back as a stream with the same decoded data.
    PdfCorpusDocument reread(copy);
    CPdfDocumentDouble doc;
    // Lengths written as references resolve to the document's objects.
    PutIntegerObjects(view.Objects(), doc);
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int number = 100000 + int(i);
        CDPKValue back = reread.ParseAt(doc, offsets[i], number, 0);
        ASSERT_TRUE(back.IsStream()) << "object " << number;
        EXPECT_TRUE(ReadStreamObject(back, 65536) == decoded[i]) << "object " << number;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, StreamCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
