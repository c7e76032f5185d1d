/*
 * XML is turned into schema-coded bytes by the codec, and the SXC stream must give the same XML
 * back when read and produce the same bytes when written. The fixture registers the stream type,
 * writes a book schema into a scratch folder and builds the codec from it; readers and writers
 * name that same schema file. A reader sits on a memory stream of encoded bytes, a writer on a
 * file that is then compared with the codec's own output. Leftover temporary files are looked for
 * in the whole scratch folder, so one placed beside the temporary folder is found too.
 */
#include "Engine/VELM/SXC/SXCStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"

namespace ORVIA_UNITY_ID {

namespace {

using namespace EngineResult;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kBook = "<Book id=\"42\" lang=\"en\"><Title>T</Title><Pair>x</Pair><Pair>y</Pair></Book>";

class SXCStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before a stream of type kEosStreamSXC is requested. It runs again for each
        // test and is not undone in TearDown, so repeated registration has to work.
        RegisterSXCStreamType();
        std::filesystem::create_directories(m_scratch.Join("tmp"));
        // The schema file has to exist before the codec is created from m_schemaPath, which names
        // this same file.
        m_scratch.WriteFile("book.bsg", SxcBookSchema(nullptr, SxcTestId(7)).Bytes());
        CreateSXCCodec(&m_codec, m_schemaPath.c_str());
    }
    void TearDown() override { DestroySXCCodec(&m_codec); }

    // Encodes from file to file and returns a copy of the result, so a later call may overwrite
    // doc.xml and doc.sxc without changing bytes handed out earlier.
    SxcBytes EncodeXml(const std::string& xml)
    {
        m_scratch.WriteFile("doc.xml", xml);
        // Success is 1 here, unlike the stream calls, where it is 0.
        EXPECT_EQ(EncodeSXCFile(&m_codec, m_scratch.WideJoin("doc.xml").c_str(), m_scratch.WideJoin("doc.sxc").c_str()),
                  1);
        const std::string bytes = ScratchFolder::ReadFile(m_scratch.Join("doc.sxc"));
        return SxcBytes(bytes.begin(), bytes.end());
    }

    // A type 4 stream over a memory stream of the bytes (which the test keeps).
    int OpenReader(SxcBytes& bytes, IEosStream** out)
    {
        EosMemoryStreamParam memory{bytes.data(), static_cast<int64_t>(bytes.size()),
                                    static_cast<int64_t>(bytes.size())};
        IEosStream* inner = nullptr;
        EXPECT_EQ(CreateStream(&inner, kEosStreamMemory, &memory, kEosOpenNone), 0);
        // The parameter holds bare pointers into m_schemaPath and m_temp, so both strings must
        // outlive the call. The tests release the outer stream and do not touch inner again.
        EosSXCStreamParam param{inner, m_schemaPath.c_str(), m_temp.c_str()};
        return CreateStream(out, kEosStreamSXC, &param, kEosOpenRead);
    }

    // A type 4 writer over the file "inner.bin".
    int OpenWriter(IEosStream** out)
    {
        EosFileStreamParam file{m_innerPath.c_str(), 1};
        IEosStream* inner = nullptr;
        EXPECT_EQ(CreateStream(&inner, kEosStreamFile, &file, kEosOpenNone), 0);
        EosSXCStreamParam param{inner, m_schemaPath.c_str(), m_temp.c_str()};
        return CreateStream(out, kEosStreamSXC, &param, kEosOpenWrite);
    }

    // Reads with a single call into a 1 MiB buffer, far more than the documents read here need.
    // Getting fewer bytes than asked for still counts as success (result 0), and got starts at 0,
    // so a failed read that delivers nothing gives an empty string.
    static std::string ReadAll(IEosStream* stream, int* result)
    {
        std::string out(1 << 20, '\0');
        int64_t got = 0;
        *result = stream->Read(out.data(), static_cast<int64_t>(out.size()), &got);
        out.resize(static_cast<size_t>(got));
        return out;
    }

    // Temporary files left anywhere in the scratch folder.
    int Leftovers() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_scratch.Path()))
            count += entry.path().filename().string().find("~~SXC") != std::string::npos ? 1 : 0;
        return count;
    }

    // Has to stay the first member: members are initialised in declaration order, and the path
    // initialisers below call m_scratch.
    ScratchFolder m_scratch;
    std::wstring m_schemaPath = m_scratch.WideJoin("book.bsg");
    std::wstring m_temp = m_scratch.WideJoin("tmp"); // no trailing '/'
    std::wstring m_innerPath = m_scratch.WideJoin("inner.bin");
    CSXCCodec* m_codec = nullptr;
};

TEST_F(SXCStreamTest, ReaderShowsTheXmlAndDecodesOnce)
{
    SxcBytes bytes = EncodeXml(kBook);
    IEosStream* reader = nullptr;
    ASSERT_EQ(OpenReader(bytes, &reader), 0);
    EXPECT_EQ(reader->GetType(), kEosStreamSXC);
    int result = -1;
    EXPECT_EQ(ReadAll(reader, &result), kDeclaration + kBook);
    EXPECT_EQ(result, 0);
    // The size is that of the decoded XML, 38 + 75 = 113 characters, not that of the stored bytes.
    EXPECT_EQ(reader->GetSize(), static_cast<int64_t>(kDeclaration.size() + kBook.size()));
    // Checked while the reader is still open: the temporary files are gone once decoding is done,
    // not just after release.
    EXPECT_EQ(Leftovers(), 0);
    // The stored bytes are spoilt: a second decoding would fail, but the
    // rewound reader serves what it decoded.
    std::fill(bytes.begin(), bytes.end(), 0);
    ASSERT_EQ(reader->SeekToBegin(), 0);
    EXPECT_EQ(ReadAll(reader, &result), kDeclaration + kBook);
    IEosStream* clone = reader->Clone();
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetType(), kEosStreamSXC);
    ReleaseStream(&clone);
    ReleaseStream(&reader);
}

TEST_F(SXCStreamTest, EmptyAndCorruptParts)
{
    // One byte of storage gives the parameter a real address, while the length of 0 below makes
    // the part empty.
    SxcBytes empty{0};
    IEosStream* reader = nullptr;
    EosMemoryStreamParam none{empty.data(), 1, 0};
    IEosStream* inner = nullptr;
    ASSERT_EQ(CreateStream(&inner, kEosStreamMemory, &none, kEosOpenNone), 0);
    EosSXCStreamParam param{inner, m_schemaPath.c_str(), m_temp.c_str()};
    ASSERT_EQ(CreateStream(&reader, kEosStreamSXC, &param, kEosOpenRead), 0);
    int result = -1;
    // An empty part gives empty text without even an XML declaration, and is no error.
    EXPECT_EQ(ReadAll(reader, &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(reader->GetSize(), 0);
    ReleaseStream(&reader);

    // A damaged part reports the failure at the first read and at a peek.
    SxcBytes corrupt = EncodeXml(kBook);
    // XOR with a value other than 0 is certain to change the byte.
    corrupt[12] ^= 0x55;
    // Opening succeeds on damaged bytes because decoding waits for the first access.
    ASSERT_EQ(OpenReader(corrupt, &reader), 0);
    EXPECT_EQ(ReadAll(reader, &result), "");
    EXPECT_EQ(result, kStreamDecodeFailed);
    ReleaseStream(&reader);
    // A fresh reader makes the peek the first access, so it has to trigger the decoding itself.
    ASSERT_EQ(OpenReader(corrupt, &reader), 0);
    int byte = 0;
    EXPECT_EQ(reader->PeekByte(&byte), kStreamDecodeFailed);
    ReleaseStream(&reader);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(SXCStreamTest, WriterEncodesEverythingWrittenAtEachFlush)
{
    // A document of exactly 64 KiB, written whole and in 100 pieces.
    std::string doc = "<Note>";
    // "<Note>" takes 6 characters and "</Note>" 7, so 65523 letters fill the rest.
    doc += std::string(65536 - doc.size() - 7, 'n');
    doc += "</Note>";
    ASSERT_EQ(doc.size(), 65536u);
    const SxcBytes expected = EncodeXml(doc);
    for (int pieces : {1, 100}) {
        IEosStream* writer = nullptr;
        ASSERT_EQ(OpenWriter(&writer), 0);
        size_t at = 0;
        for (int i = 0; i < pieces; ++i) {
            // The last piece takes the remainder: 65536 / 100 is 655, so 99 pieces carry 64845
            // bytes and the last one 691.
            const size_t n = i + 1 == pieces ? doc.size() - at : doc.size() / static_cast<size_t>(pieces);
            ASSERT_EQ(writer->Write(doc.data() + at, static_cast<int64_t>(n)), 0);
            at += n;
        }
        ASSERT_EQ(writer->Flush(), 0);
        ReleaseStream(&writer);
        const std::string inner = ScratchFolder::ReadFile(m_scratch.Join("inner.bin"));
        EXPECT_EQ(SxcBytes(inner.begin(), inner.end()), expected) << pieces;
    }

    // A flush in the middle of the document cannot encode it; the bytes
    // stay, and the next flush encodes all of them.
    IEosStream* writer = nullptr;
    ASSERT_EQ(OpenWriter(&writer), 0);
    // The first 20 characters end just after the opening quote of the lang value, so the text is
    // not well-formed yet.
    ASSERT_EQ(writer->Write(kBook.data(), 20), 0);
    EXPECT_EQ(writer->Flush(), kStreamEncodeFailed);
    ASSERT_EQ(writer->Write(kBook.data() + 20, static_cast<int64_t>(kBook.size() - 20)), 0);
    EXPECT_EQ(writer->Flush(), 0);
    // A flush with nothing new succeeds, and the comparison below shows that it does not add a
    // second copy to the file.
    EXPECT_EQ(writer->Flush(), 0);
    ReleaseStream(&writer);
    const std::string inner = ScratchFolder::ReadFile(m_scratch.Join("inner.bin"));
    EXPECT_EQ(SxcBytes(inner.begin(), inner.end()), EncodeXml(kBook));
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(SXCStreamTest, TemporaryFilesGoInsideTheFolder)
{
    // A folder named without a trailing '/' whose name is so long that a
    // file name glued to it would exceed what one path component may hold:
    // only files made inside the folder can be created.
    const std::string longName(240, 'd');
    // The name alone is valid where a component may hold 255 characters, but leaves only 15 for
    // anything glued to it.
    std::filesystem::create_directories(m_scratch.Join(longName));
    // Has to be set before OpenReader, which passes m_temp on.
    m_temp = m_scratch.WideJoin(longName);
    SxcBytes bytes = EncodeXml(kBook);
    IEosStream* reader = nullptr;
    ASSERT_EQ(OpenReader(bytes, &reader), 0);
    int result = -1;
    EXPECT_EQ(ReadAll(reader, &result), kDeclaration + kBook);
    EXPECT_EQ(result, 0);
    ReleaseStream(&reader);
    EXPECT_EQ(Leftovers(), 0);
}

// Unusable paths are refused when the stream is created, whereas damaged content shows up at the
// first read. In each row just one of the two paths is bad.
TEST_F(SXCStreamTest, ConstructionFailures)
{
    struct Case {
        const char* label;
        const wchar_t* schema;
        const wchar_t* folder;
    };
    const Case cases[] = {
        {"null schema path", nullptr, L"/tmp"},
        {"null folder", L"/x.bsg", nullptr},
        {"empty schema path", L"", L"/tmp"},
    };
    for (const Case& c : cases) {
        SxcBytes bytes{1, 2, 3};
        EosMemoryStreamParam memory{bytes.data(), 3, 3};
        IEosStream* inner = nullptr;
        ASSERT_EQ(CreateStream(&inner, kEosStreamMemory, &memory, kEosOpenNone), 0);
        EosSXCStreamParam param{inner, c.schema, c.folder};
        IEosStream* out = nullptr;
        EXPECT_EQ(CreateStream(&out, kEosStreamSXC, &param, kEosOpenRead), kStreamTypeNotSupported) << c.label;
        // The output pointer stays null on failure, so there is nothing to release.
        EXPECT_EQ(out, nullptr);
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
