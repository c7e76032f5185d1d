/*
 * Exercises CDPKStdFileStream through its seek, read, write, size and path calls, first over real
 * files in a scratch folder and then over each entry of kStreamKinds. A stream starts read only;
 * SetAccess(1) reopens it for writing, so the write checks come after that call. One position is
 * shared by reads, writes and seeks, and most steps depend on where the previous one left it, so
 * inserting or reordering calls changes the expected numbers. File contents are compared on disk
 * only after Close.
 */
#include "Engine/PDF/Parser/StdFileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "support/bytes/StreamKinds.h"
#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Each byte becomes one wchar_t, with no decoding, so this is right only for ASCII paths. The code
// page test builds its wide path another way for that reason.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

TEST(StdFileStreamTest, MissingFileAnswersZero)
{
    ScratchFolder folder;
    CDPKStdFileStream file(folder.WideJoin("missing.pdf").c_str());
    EXPECT_FALSE(file.IsOpen());
    char buffer[8];
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Seek(5, 0), 0);
    EXPECT_EQ(file.Read(buffer, 8), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    // Asking for read access succeeds even with no file open, while write access has to open the
    // path and fails.
    EXPECT_EQ(file.SetAccess(0), 1);
    EXPECT_EQ(file.SetAccess(1), 0);
    // Filled beforehand so the check proves that GetPath writes an empty string rather than
    // leaving the buffer alone.
    wchar_t path[8] = L"stale";
    file.GetPath(path, 8);
    EXPECT_STREQ(path, L"");
    // The cast picks the path constructor; the class can also be built from an engine stream.
    CDPKStdFileStream none(static_cast<const wchar_t*>(nullptr));
    EXPECT_FALSE(none.IsOpen());
}

TEST(StdFileStreamTest, SeekReadAndSize)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("doc.pdf", "%PDF-1.4\nbody\n%%EOF\n");
    CDPKStdFileStream* file = CDPKStdFileStream::Create(Wide(path).c_str());
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->IsOpen());
    // AddRef and Release both answer 0 and Release does not destroy the object: it stays in use
    // below and is freed by the delete.
    EXPECT_EQ(file->AddRef(), 0);
    EXPECT_EQ(file->Release(), 0);
    EXPECT_EQ(file->Seek(9, 0), 9);
    // The three lines take 9 + 5 + 6 = 20 bytes, which also puts "body" at offset 9.
    EXPECT_EQ(file->GetSize(), 20);
    EXPECT_EQ(file->Seek(0, 1), 9); // the size query keeps the position
    char buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "body");
    // From the end, 20 - 6 = 14; the next seek adds 3 to give 17, leaving 3 bytes for the read
    // that asks for 8.
    EXPECT_EQ(file->Seek(-6, 2), 14);
    EXPECT_EQ(file->Seek(3, 1), 17);
    EXPECT_EQ(file->Seek(100, 3), 0); // no such origin
    EXPECT_EQ(file->Seek(0, 1), 17);  // and the file did not move
    EXPECT_EQ(file->Read(buffer, 8), 3);
    EXPECT_EQ(file->Read(buffer, 0), 0);
    EXPECT_EQ(file->Read(nullptr, 4), 0);
    file->Close();
    EXPECT_FALSE(file->IsOpen());
    EXPECT_EQ(file->GetSize(), 0);
    delete file;
}

TEST(StdFileStreamTest, SetAccessReopensForWritingAtTheSamePlace)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("doc.pdf", "0123456789");
    CDPKStdFileStream file(Wide(path).c_str());
    EXPECT_EQ(file.Write("x", 1), 0); // read only
    EXPECT_EQ(file.SetAccess(0), 1);
    EXPECT_EQ(file.Seek(4, 0), 4);
    EXPECT_EQ(file.SetAccess(1), 1);
    EXPECT_EQ(file.GetAccess(), 1);
    EXPECT_EQ(file.Seek(0, 1), 4);
    EXPECT_EQ(file.SetAccess(1), 1);
    EXPECT_EQ(file.SetAccess(2), 0);
    EXPECT_EQ(file.SetAccess(0), 0); // no way back
    EXPECT_EQ(file.Seek(0, 2), 10);
    EXPECT_EQ(file.Write("ab", 2), 2);
    file.BeginStreamData();
    // Stream data continues at the current position: "ab" fills offsets 10 and 11, "cd" 12 and 13,
    // for a size of 14.
    EXPECT_EQ(file.WriteStreamData("cd", 2), 2);
    file.EndStreamData();
    EXPECT_EQ(file.GetSize(), 14);
    file.Close();
    EXPECT_EQ(ScratchFolder::ReadFile(path), "0123456789abcd");
}

TEST(StdFileStreamTest, ReadsAndWritesInterleave)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("doc.pdf", "0123456789");
    CDPKStdFileStream file(Wide(path).c_str());
    ASSERT_EQ(file.SetAccess(1), 1);
    char buffer[4] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4);
    // Already there: the seek costs nothing, and the write still lands here.
    EXPECT_EQ(file.Seek(4, 0), 4);
    EXPECT_EQ(file.Write("ab", 2), 2);
    EXPECT_EQ(file.Seek(0, 1), 6);
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "67");
    // A write directly after a read, with no seek by the caller. It replaces the "8" at offset 8
    // and moves to 9, so stepping back one reads "c9" and then hits the end.
    EXPECT_EQ(file.Write("c", 1), 1);
    EXPECT_EQ(file.Seek(-1, 1), 8);
    EXPECT_EQ(file.Read(buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "c9");
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Seek(0, 1), 10);
    file.Close();
    EXPECT_EQ(ScratchFolder::ReadFile(path), "0123ab67c9");
}

TEST(StdFileStreamTest, SetAccessOnAFileThatWentAway)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("gone.pdf", "abc");
    CDPKStdFileStream file(Wide(path).c_str());
    ASSERT_TRUE(file.IsOpen());
    // The open stream does not help here: switching access goes back to the path, and the failure
    // leaves the object closed.
    std::remove(path.c_str());
    EXPECT_EQ(file.SetAccess(1), 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST(StdFileStreamTest, PathsOfAnyLength)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("a.pdf", "x");
    CDPKStdFileStream file(Wide(path).c_str());
    wchar_t buffer[512];
    file.GetPath(buffer, 512);
    EXPECT_EQ(std::wstring(buffer), Wide(path));

    // A longer path than the first one is kept whole.
    std::wstring longer = Wide(path) + std::wstring(300, L'z');
    file.SetPath(longer.c_str());
    file.GetPath(buffer, 512);
    EXPECT_EQ(std::wstring(buffer), longer);
    // The caller's buffer bounds the copy.
    file.GetPath(buffer, 4);
    // A size of 4 leaves room for three characters and the terminator.
    EXPECT_EQ(std::wstring(buffer), longer.substr(0, 3));
    file.SetPath(L"");
    file.GetPath(buffer, 512);
    EXPECT_STREQ(buffer, L"");
    // Null arguments have no result to compare; the test only needs both calls to return.
    file.SetPath(nullptr);
    file.GetPath(nullptr, 5);
}

TEST(StdFileStreamTest, PathsInTheLocaleCodePage)
{
    ScratchFolder folder;
    // Tests run under C.UTF-8: the file's name is the path's UTF-8 form.
    folder.WriteFile("\xE4\xB9\xA6.pdf", "%PDF");
    // U+4E66 is the character whose UTF-8 bytes E4 B9 A6 name the file written above.
    std::wstring wide = folder.WidePath() + L"/\u4E66.pdf";
    CDPKStdFileStream file(wide.c_str());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetSize(), 4);
}

// The file callbacks over each kind of engine stream: what a window's
// refills and the document's open and save ask of them.
class StdFileStreamKindTest : public testing::TestWithParam<StreamKind> {};

TEST_P(StdFileStreamKindTest, SeeksReadsAndRefusesAsTheWindowsExpect)
{
    const Bytes content = SampleText(3000, 9);
    const int32_t n = static_cast<int32_t>(content.size());
    // Declared before the stream, so it is destroyed after it.
    StreamKeep keep;
    CDPKStdFileStream file(GetParam().make(&keep, content));
    ASSERT_TRUE(file.IsOpen());
    // Kinds that cannot tell their length in advance answer 0 until a read has reached the end.
    EXPECT_EQ(file.GetSize(), GetParam().sizeKnownBeforeEnd ? n : 0);

    Bytes got(16);
    EXPECT_EQ(file.Seek(1000, 0), 1000);
    EXPECT_EQ(file.Read(got.data(), 10), 10);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 10, content.begin() + 1000));
    EXPECT_EQ(file.Seek(0, 1), 1010);
    EXPECT_EQ(file.Seek(-10, 1), 1000); // back, also over a decoder
    EXPECT_EQ(file.Read(got.data(), 1), 1);
    EXPECT_EQ(got[0], content[1000]);

    // A short read at the end, then nothing.
    EXPECT_EQ(file.Seek(n - 3, 0), n - 3);
    EXPECT_EQ(file.Read(got.data(), 8), 3);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 3, content.end() - 3));
    EXPECT_EQ(file.Read(got.data(), 8), 0);
    EXPECT_EQ(file.GetSize(), n); // known once the end is reached

    // A position past the end is kept and reads nothing; a negative one, an
    // unknown origin and bad arguments change nothing.
    EXPECT_EQ(file.Seek(n + 50, 0), n + 50);
    EXPECT_EQ(file.Read(got.data(), 8), 0);
    // Two refusals with different answers: a negative target returns the unchanged position, an
    // unknown origin returns 0.
    EXPECT_EQ(file.Seek(-1, 0), n + 50);
    EXPECT_EQ(file.Seek(0, 3), 0);
    EXPECT_EQ(file.Seek(0, 1), n + 50);
    EXPECT_EQ(file.Seek(-4, 2), n - 4);
    EXPECT_EQ(file.Read(nullptr, 4), 0);
    EXPECT_EQ(file.Read(got.data(), 0), 0);
    EXPECT_EQ(file.Seek(0, 1), n - 4);

    // Read only until SetAccess; kinds that cannot be written refuse it
    // and leave the object without a stream.
    EXPECT_EQ(file.Write("x", 1), 0);
    EXPECT_EQ(file.SetAccess(1), GetParam().readWrite ? 1 : 0);
    if (!GetParam().readWrite) {
        EXPECT_FALSE(file.IsOpen());
        return;
    }
    EXPECT_EQ(file.Seek(0, 2), n);
    EXPECT_EQ(file.Write("tail", 4), 4);
    EXPECT_EQ(file.GetSize(), n + 4);
    // From n + 4 back 6 is n - 2, so the read returns the last two content bytes and then "tail",
    // which starts at index 2.
    EXPECT_EQ(file.Seek(-6, 1), n - 2);
    EXPECT_EQ(file.Read(got.data(), 8), 6);
    EXPECT_EQ(std::string(got.begin() + 2, got.begin() + 6), "tail");
    EXPECT_TRUE(file.Truncate(n));
    EXPECT_EQ(file.GetSize(), n);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, StdFileStreamKindTest, testing::ValuesIn(kStreamKinds),
                         [](const testing::TestParamInfo<StreamKind>& info) { return std::string(info.param.name); });

TEST(StdFileStreamTest, WritesPastTheEndFillWithZeros)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("doc.pdf", "abc");
    CDPKStdFileStream file(Wide(path).c_str());
    ASSERT_EQ(file.SetAccess(1), 1);
    EXPECT_EQ(file.Seek(5, 0), 5);
    EXPECT_EQ(file.Write("z", 1), 1);
    file.Close();
    // The explicit length 6 keeps the zeros at offsets 3 and 4; without it the string would end at
    // "abc".
    EXPECT_EQ(ScratchFolder::ReadFile(path), std::string("abc\0\0z", 6));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
