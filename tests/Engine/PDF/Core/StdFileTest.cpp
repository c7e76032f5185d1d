/*
 * Checks line reading, single characters, block transfers and seeking on a file wrapper. A helper
 * calls ReadLine until it answers 0, watching the edges of the buffer as it goes, and a table of
 * small files compares the pieces it collects. The other tests cover buffers without room, a file
 * that was never opened, and a second Open on a handle already in use.
 */
#include "Engine/PDF/Core/StdFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

// The lines ReadLine hands out, in order, up to the 0 that ends the file.
std::vector<std::string> Lines(const std::string& content, int bufferSize)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("lines.txt", content);
    CDPKStdFile file;
    EXPECT_EQ(file.Open(path.c_str(), "rb"), 1);
    std::vector<std::string> lines;
    // One byte more than ReadLine is told about, filled with '#', so that a write past the size
    // shows at index bufferSize.
    std::vector<char> buffer(size_t(bufferSize) + 1, '#');
    // The bound ends the loop should ReadLine never answer 0; the longest case below needs five
    // calls.
    for (int guard = 0; guard < 100; ++guard) {
        int n = file.ReadLine(buffer.data(), bufferSize);
        // The answer counts the bytes before the terminator, so it is also the terminator's index.
        EXPECT_EQ(buffer[size_t(n)], '\0');
        EXPECT_EQ(buffer[size_t(bufferSize)], '#'); // never past the size
        if (n == 0)
            break;
        lines.emplace_back(buffer.data(), size_t(n));
    }
    return lines;
}

TEST(StdFileTest, ReadLineKeepsTerminatorsAndSplitsLongLines)
{
    struct Case {
        const char* name;
        std::string content;
        int size;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF", std::string("a\r\nb"), 64, {"a\r\n", "b"}},
        {"LF", "one\ntwo\n", 64, {"one\n", "two\n"}},
        {"lone CR", "x\ry", 64, {"x\r", "y"}},
        {"CR at the end", "last\r", 64, {"last\r"}},
        {"long line", "0123456789", 4, {"012", "345", "678", "9"}},
        // No room for the LF after the CR: it starts the next piece.
        {"CR LF split", "ab\r\ncd", 4, {"ab\r", "\n", "cd"}},
        {"empty file", "", 64, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.content, c.size), c.lines) << c.name;
}

TEST(StdFileTest, TinyBuffersStoreNothing)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("a.txt", "abc");
    CDPKStdFile file;
    ASSERT_EQ(file.Open(path.c_str(), "rb"), 1);
    char buffer[2] = {'#', '#'};
    EXPECT_EQ(file.ReadLine(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], '#');
    EXPECT_EQ(file.ReadLine(buffer, 0), 0);
    EXPECT_EQ(file.ReadLine(buffer, -5), 0);
    EXPECT_EQ(file.ReadLine(nullptr, 10), 0);
    // The refused calls took nothing from the file: its first character is still the next one.
    EXPECT_EQ(file.GetChar(), 'a');
}

TEST(StdFileTest, ClosedFileAnswersQuietly)
{
    CDPKStdFile file;
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(file.GetChar(), -1);
    EXPECT_EQ(file.ReadLine(buffer, 8), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Write("ab", 1, 2), 0u);
    EXPECT_EQ(file.Seek(0, 0), -1);
    EXPECT_EQ(file.Rewind(), -1);
    EXPECT_EQ(file.Open("/nonexistent/folder/file", "rb"), 0);
    EXPECT_FALSE(file.IsOpen());
}

TEST(StdFileTest, ReadWriteSeekAndReopen)
{
    ScratchFolder folder;
    std::string path = folder.Join("rw.bin");
    CDPKStdFile file;
    ASSERT_EQ(file.Open(path.c_str(), "w+b"), 1);
    EXPECT_EQ(file.Write("hello world", 1, 11), 11u);
    // Origin 2 counts from the end: 11 - 5 = 6, where "world" begins.
    EXPECT_EQ(file.Seek(-5, 2), 0);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.Rewind(), 0);
    EXPECT_EQ(file.GetChar(), 'h');
    // Origin 1 counts from the current position. Reading 'h' left it at 1, so two more give 3, the
    // second 'l' of "hello".
    EXPECT_EQ(file.Seek(2, 1), 0);
    EXPECT_EQ(file.GetChar(), 'l');
    EXPECT_EQ(file.Seek(0, 7), -1);
    // Opening again replaces the handle.
    ASSERT_EQ(file.Open(path.c_str(), "rb"), 1);
    // Mode "rb" keeps the contents, where "w+b" would have emptied the file, and reading starts at
    // the beginning again.
    EXPECT_EQ(file.GetChar(), 'h');
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
