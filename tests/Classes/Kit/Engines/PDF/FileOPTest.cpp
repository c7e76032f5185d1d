/*
 * Exercises one file object from opening to writing, against real files in a scratch folder that
 * each test makes for itself. Test names and contents are UTF-8 and are turned into wide strings
 * for the constructor. Read, Seek and Write share one position, so the calls within a test depend
 * on the ones before them. The closed state and the handing out of paths have tests of their own.
 */
#include "Classes/Kit/Engines/PDF/FileOP.h"

#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

std::wstring WideOf(const std::string& utf8) { return pf::ToWide(pf::FromUTF8(utf8)); }

std::string ReadAll(COVKFileOP& file)
{
    // GetSize leaves the position alone, so the seek to 0 is what makes this read the whole file.
    // Afterwards the position stands at the end, and a caller that wants to go on elsewhere has to
    // seek first.
    std::string bytes(size_t(file.GetSize()), '\0');
    file.Seek(0, 0);
    bytes.resize(size_t(file.Read(bytes.data(), int32_t(bytes.size()))));
    return bytes;
}

} // namespace

TEST(KitFileOPTest, ReadsSeeksAndCounts)
{
    ScratchFolder folder;
    const std::wstring path = WideOf(folder.WriteFile("book.pdf", "0123456789"));
    COVKFileOP file(path.c_str(), 7);
    ASSERT_EQ(file.IsOpen(), 1);
    EXPECT_EQ(file.Flags(), 7);
    EXPECT_EQ(file.AccessMode(), 0);
    EXPECT_EQ(file.GetSize(), 10);
    // The seeks run in order on one file of 10 bytes: 4 from the start, 4 + 2 = 6 from there, 10 -
    // 3 = 7 from the end. The unknown origin 9 answers 0.
    const struct {
        int32_t offset;
        int whence, position;
    } kSeeks[] = {{4, 0, 4}, {2, 1, 6}, {-3, 2, 7}, {1, 9, 0}};
    for (const auto& s : kSeeks)
        EXPECT_EQ(file.Seek(s.offset, s.whence), s.position) << s.offset << " from " << s.whence;
    file.Seek(7, 0);
    EXPECT_EQ(file.GetSize(), 10); // and the position stays
    char buffer[8] = {};
    // Only 3 of the 10 bytes lie past position 7, so a request for 8 gives a short count.
    EXPECT_EQ(file.Read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(nullptr, 8), 0);
    EXPECT_EQ(file.Read(buffer, -1), 0);
    EXPECT_EQ(file.AddRef(), 1);
    EXPECT_EQ(file.AddRef(), 2);
    EXPECT_EQ(file.Release(), 1);
    // Read-only: a write changes nothing.
    EXPECT_EQ(file.Write("xx", 2), 0);
    EXPECT_EQ(ReadAll(file), "0123456789");

    // Made writable at its position, then written.
    file.Seek(3, 0);
    EXPECT_EQ(file.SetAccess(0), 1);
    EXPECT_EQ(file.SetAccess(1), 1);
    EXPECT_EQ(file.AccessMode(), 1);
    // The position 3 survives both SetAccess calls, so the two bytes replace "34" and nothing is
    // inserted: the size stays 10.
    EXPECT_EQ(file.WriteStreamData("ab", 2), 2);
    EXPECT_EQ(file.Write(nullptr, 2), 0);
    EXPECT_EQ(ReadAll(file), "012ab56789");
    EXPECT_EQ(file.SetAccess(1), 1);
}

TEST(KitFileOPTest, ClosedObjectAnswersNothing)
{
    ScratchFolder folder;
    const std::wstring missing = WideOf(folder.Join("none.pdf"));
    for (const wchar_t* path : {missing.c_str(), static_cast<const wchar_t*>(nullptr), L""}) {
        COVKFileOP file(path, 0);
        EXPECT_EQ(file.IsOpen(), 0);
        EXPECT_EQ(file.GetSize(), 0);
        EXPECT_EQ(file.Seek(1, 0), 0);
        char byte = 0;
        EXPECT_EQ(file.Read(&byte, 1), 0);
        EXPECT_EQ(file.Write("x", 1), 0);
        // The first character is set beforehand, so an empty answer shows that GetPath wrote the
        // terminator.
        wchar_t buffer[COVKFileOP::kPathCapacity] = {L'x'};
        file.GetPath(buffer, COVKFileOP::kPathCapacity);
        EXPECT_EQ(buffer[0], L'\0');
        EXPECT_EQ(file.SetAccess(1), 0);
    }
}

TEST(KitFileOPTest, LongPathsAndCharactersBeyondTheBasicPlane)
{
    ScratchFolder folder;
    // A path of more than 260 characters opens the file it names; the path
    // handed out is cut to 259 characters and the terminator.
    std::string deep = folder.Path();
    // Each round adds 61 characters, and each folder name stays at 60, so only the path as a whole
    // is long.
    while (deep.size() < 400)
        deep += "/" + std::string(60, 'd');
    std::filesystem::create_directories(deep);
    const std::string longFile = deep + "/book.pdf";
    {
        std::FILE* out = std::fopen(longFile.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("long", out);
        std::fclose(out);
    }
    const std::wstring longPath = WideOf(longFile);
    COVKFileOP file(longPath.c_str(), 0);
    ASSERT_EQ(file.IsOpen(), 1);
    EXPECT_EQ(ReadAll(file), "long");
    // The buffer is larger than the capacity and filled with a marker. The marker still standing
    // at index kPathCapacity shows that GetPath stops there even when told of more room.
    wchar_t buffer[COVKFileOP::kPathCapacity + 40];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    file.GetPath(buffer, COVKFileOP::kPathCapacity + 40);
    EXPECT_EQ(std::wstring(buffer), longPath.substr(0, COVKFileOP::kPathCapacity - 1));
    EXPECT_EQ(buffer[COVKFileOP::kPathCapacity], L'#');
    wchar_t small[8];
    file.GetPath(small, 8);
    EXPECT_EQ(std::wstring(small), longPath.substr(0, 7));
    file.SetPath(L"/other");
    file.GetPath(buffer, COVKFileOP::kPathCapacity);
    EXPECT_EQ(std::wstring(buffer), L"/other");

    // U+1F600 in 16 bits would be U+F600: another file.
    const std::string wide = folder.WriteFile("\xF0\x9F\x98\x80.pdf", "smile");
    // Both files exist, so a shortened character would open this one and read "other" instead of
    // failing to open.
    folder.WriteFile("\xEF\x98\x80.pdf", "other");
    const std::wstring smile = WideOf(wide);
    COVKFileOP beyond(smile.c_str(), 0);
    ASSERT_EQ(beyond.IsOpen(), 1);
    EXPECT_EQ(ReadAll(beyond), "smile");
}

}  // namespace ORVIA_UNITY_ID
