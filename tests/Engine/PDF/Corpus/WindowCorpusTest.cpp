// Real documents read through the stdio file object and window streams:
// every byte as the file holds it, whole-file and in windows, and a line
// walk over the whole file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfCorpusDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

// Reads with plain stdio, apart from the stream classes under test, to have something independent
// to compare with. A file that cannot be opened gives an empty vector, which both tests reject.
std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    uint8_t piece[65536];
    // Only a read of 0 bytes ends the loop; a short read still adds its n bytes.
    for (size_t n; (n = std::fread(piece, 1, sizeof piece, f)) > 0;)
        bytes.insert(bytes.end(), piece, piece + n);
    std::fclose(f);
    return bytes;
}

// The lines a ReadLine walk must give: CR, LF and CR LF end a line and are
// dropped; a longer line comes in pieces of size - 1 bytes.
std::vector<std::string> ExpectedLines(const std::vector<uint8_t>& bytes, int size)
{
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < bytes.size()) {
        std::string line;
        // The limit leaves room for the closing NUL: with size 256 a piece holds 255 bytes. A line
        // of exactly 255 bytes fills its piece before the line end is seen, so that line end then
        // gives an empty line of its own.
        while (i < bytes.size() && line.size() < size_t(size - 1)) {
            uint8_t c = bytes[i++];
            if (c == '\n')
                break;
            if (c == '\r') {
                // CR LF counts as one line end; the bounds test covers a CR that is the file's
                // last byte.
                if (i < bytes.size() && bytes[i] == '\n')
                    ++i;
                break;
            }
            line.push_back(char(c));
        }
        // Also keeps a last line without a line end, while a file ending in one gets no extra
        // empty line: "ab" and LF give one entry.
        lines.push_back(line);
    }
    return lines;
}

class WindowCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { DPKInit(nullptr); }
    // Runs after the test body has returned, so the file object declared there is gone before the
    // engine's globals are.
    void TearDown() override { DPKDestroy(); }
};

TEST_P(WindowCorpusTest, WindowsDeliverTheFilesBytes)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    std::vector<uint8_t> bytes = ReadWhole(path);
    ASSERT_GT(bytes.size(), 1000u);
    // Widens byte by byte, which gives the right name only for ASCII paths.
    std::wstring wide(path.begin(), path.end());
    CDPKStdFileStream file(wide.c_str());
    ASSERT_TRUE(file.IsOpen());
    ASSERT_EQ(file.GetSize(), int64_t(bytes.size()));
    // The arguments 0 and -1 together with the file size make a stream over the whole file, as the
    // length check below confirms.
    CDPKFileStream* whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(),
                                                   nullptr, CDPKFileStream::kSmallCapacity);
    ASSERT_NE(whole, nullptr);
    whole->AddRef();
    whole->Reset();
    EXPECT_EQ(whole->GetLength(), int32_t(bytes.size()));

    // The whole file byte by byte.
    size_t at = 0;
    // The break skips the increment, so at stays on the first wrong byte. The bounds test comes
    // first so that a stream running past the file's end does not index beyond the vector.
    for (int c; (c = whole->NextByte()) != -1; ++at) {
        if (at >= bytes.size() || c != bytes[at]) {
            ADD_FAILURE() << "byte " << at << " differs";
            break;
        }
    }
    EXPECT_EQ(at, bytes.size());
    EXPECT_TRUE(whole->AtEnd());

    // A long window in the middle in 4 KiB reads, and its last kilobyte
    // through a negative seek on the whole-file window.
    int32_t start = int32_t(bytes.size() / 3);
    int32_t length = int32_t(bytes.size() / 2);
    auto* window = static_cast<CDPKFileStream*>(whole->OpenWindow(start, length, CDPKValue::Null()));
    ASSERT_NE(window, nullptr);
    window->AddRef();
    window->Reset();
    std::vector<uint8_t> got;
    uint8_t piece[4096];
    int32_t count = 0;
    // Read answers 1 while it fills the piece; the call that ends the loop leaves its shorter
    // count for the insert below. A window of 10000 bytes gives two reads of 4096 and a rest of
    // 1808.
    while (window->Read(piece, sizeof piece, &count) == 1)
        got.insert(got.end(), piece, piece + count);
    got.insert(got.end(), piece, piece + count);
    EXPECT_TRUE(got == std::vector<uint8_t>(bytes.begin() + start, bytes.begin() + start + length));
    window->Restore();
    window->Release();

    // A negative offset counts back from the end.
    whole->Seek(-1024);
    EXPECT_EQ(whole->Tell(), int32_t(bytes.size()) - 1024);
    std::string tail;
    // Here the short last read is taken inside the loop: ten reads of 100 bytes, one of 24, then
    // one of 0 that ends it.
    while (whole->Read(piece, 100, &count) == 1 || count > 0)
        tail.append(reinterpret_cast<char*>(piece), size_t(count));
    // Searched for rather than expected at the very end, since bytes may follow the marker.
    EXPECT_NE(tail.find("%%EOF"), std::string::npos);
    whole->Release();
}

TEST_P(WindowCorpusTest, LineWalk)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    std::vector<uint8_t> bytes = ReadWhole(path);
    std::wstring wide(path.begin(), path.end());
    CDPKStdFileStream file(wide.c_str());
    CDPKFileStream* whole = CDPKFileStream::Create(nullptr, &file, 0, -1, int32_t(file.GetSize()), CDPKValue::Null(),
                                                   nullptr, CDPKFileStream::kSmallCapacity);
    ASSERT_NE(whole, nullptr);
    whole->AddRef();
    whole->Reset();
    constexpr int kLineSize = 256;
    std::vector<std::string> expected = ExpectedLines(bytes, kLineSize);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected[0].substr(0, 5), "%PDF-");
    char buffer[kLineSize];
    size_t index = 0;
    // Surplus lines stop at the bounds test, and missing ones show in the count after the loop.
    for (; whole->ReadLine(buffer, kLineSize) != nullptr; ++index) {
        // A line holding a NUL reads as its part before it.
        if (index >= expected.size() || std::string(buffer) != expected[index].c_str()) {
            ADD_FAILURE() << "line " << index << " differs";
            break;
        }
    }
    EXPECT_EQ(index, expected.size());
    whole->Release();
}

INSTANTIATE_TEST_SUITE_P(Documents, WindowCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             // gtest allows only letters, digits and underscores in these names
                             // and needs them distinct, so two documents must differ before their
                             // first dot. For example, asymptote-manual-zh-cn.pdf becomes
                             // asymptote_manual_zh_cn.
                             for (const char* p = info.param; *p != '\0' && *p != '.'; ++p)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
                             return name;
                         });

} // namespace

}  // namespace ORVIA_UNITY_ID
