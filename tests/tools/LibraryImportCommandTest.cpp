/*
 * Runs the built front end through a shell and checks the library's import: the lines printed, the
 * exit statuses and the files left behind. Each command uses a home inside the fixture's scratch
 * folder, so imports within a test build on one another and the later list must name all the
 * earlier books.
 */
#include "tools/LibraryImportCommand.h"

#include "Platform/Foundation/FileManager.h"
#include "support/bytes/FileBytes.h"
#include "tests/support/bytes/RarWriter.h"
#include "tests/support/common/ScratchFolder.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

namespace {

struct ImportRun {
    int status = -1;
    std::string out;
};

// `orvia library import` as a user runs it, over a scratch container.
class LibraryImportCommandTest : public ::testing::Test {
protected:
    // The shell splits the command, so paths in arguments need their own single quotes and may not
    // contain one.
    ImportRun Run(const std::string& arguments)
    {
        ImportRun result;
        const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + folder.Join("home") + "' " +
                                    arguments + " 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        // Output is drained before pclose, since a child still writing to a closed pipe would end
        // with a different status.
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        // A failed popen leaves -1 here, which WIFEXITED does not take for a normal exit, so the
        // result stays -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
    std::string Documents(const std::string& name) { return folder.Join("home/Documents/" + name); }

    ScratchFolder folder;
};

} // namespace

TEST_F(LibraryImportCommandTest, BooksAndArchivesComeInAndTheGivenFilesStay)
{
    const std::string pdf = folder.Join("novel.pdf");
    ASSERT_EQ(pf::CFileManager::Copy(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", pdf), 0);
    const std::string book = ScratchFolder::ReadFile(pdf);

    ImportRun first = Run("import '" + pdf + "'");
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "Imported: novel.pdf\nOpen: " + Documents("novel.pdf") + "\n");
    ImportRun again = Run("import '" + pdf + "'");
    // The name is already taken in Documents, so the copy gets a number before its extension.
    EXPECT_EQ(again.out, "Imported: novel 2.pdf\nOpen: " + Documents("novel 2.pdf") + "\n");
    EXPECT_TRUE(pf::CFileManager::Exists(pdf));

    CZipWriter zip;
    zip.AddDeflated("a/one.pdf", std::vector<unsigned char>(book.begin(), book.end()));
    zip.AddDeflated("b/two.pdf", std::vector<unsigned char>(book.begin(), book.end()));
    zip.AddStored("tiny.txt", "too short to be a book");
    WriteFileBytes(folder.Join("two.zip"), zip.Finish());
    CRarWriter rar;
    rar.AddStored("inside/three.pdf", book);
    WriteFileBytes(folder.Join("one.rar"), rar.Finish());
    ImportRun archives = Run("import '" + folder.Join("two.zip") + "' '" + folder.Join("one.rar") + "'");
    EXPECT_EQ(archives.status, 0);
    // Folders inside the archives are dropped from the names, tiny.txt gets no line, and Open
    // names only the last book.
    EXPECT_EQ(archives.out, "Imported: one.pdf\nImported: two.pdf\nImported: three.pdf\nOpen: " +
                                Documents("three.pdf") + "\n");
    EXPECT_FALSE(pf::CFileManager::Exists(Documents("tiny.txt")));

    // Every book is recorded.
    const ImportRun list = Run("list");
    // The tabs on both sides make the name match a whole column.
    for (const char* name : {"novel.pdf", "novel 2.pdf", "one.pdf", "two.pdf", "three.pdf"})
        EXPECT_NE(list.out.find(std::string("\t") + name + "\t"), std::string::npos) << name;

    EXPECT_EQ(Run("import '" + folder.Join("missing.pdf") + "'").status, 1);
    EXPECT_EQ(Run("import").status, 2);
}

}  // namespace ORVIA_UNITY_ID
