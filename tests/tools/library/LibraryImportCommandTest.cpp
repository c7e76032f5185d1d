#include "tools/library/LibraryImportCommand.h"

#include "Platform/Foundation/FileManager.h"
#include "support/bytes/FileBytes.h"
#include "tests/support/bytes/RarWriter.h"
#include "tests/support/common/ScratchFolder.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    ImportRun Run(const std::string& arguments)
    {
        ImportRun result;
        const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + folder.Join("home") + "' " +
                                    arguments + " 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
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
    EXPECT_EQ(archives.status, 1);
    EXPECT_EQ(archives.out, "Imported: one.pdf\nImported: two.pdf\nSkipped: tiny.txt: not a book (200 bytes or "
                            "fewer)\nImported: three.pdf\nOpen: " +
                                Documents("three.pdf") + "\n");
    EXPECT_FALSE(pf::CFileManager::Exists(Documents("tiny.txt")));

    // Every book is recorded.
    const ImportRun list = Run("list");
    for (const char* name : {"novel.pdf", "novel 2.pdf", "one.pdf", "two.pdf", "three.pdf"})
        EXPECT_NE(list.out.find(std::string("\t") + name + "\t"), std::string::npos) << name;

    EXPECT_EQ(Run("import '" + folder.Join("missing.pdf") + "'").status, 1);
    EXPECT_EQ(Run("import").status, 2);
}

TEST_F(LibraryImportCommandTest, WhatDoesNotComeInIsSkippedAndLeavesNothingBehind)
{
    const std::string book = ScratchFolder::ReadFile(ORVIA_RESOURCE_DIR "/../pages/sample.pdf");
    const std::vector<unsigned char> bytes(book.begin(), book.end());
    folder.WriteFile("notes.md", "# not a book\n");
    CZipWriter cut;
    cut.AddDeflated("whole.pdf", bytes);
    cut.AddStored("broken.pdf", book);
    cut.AddDeflated("never.pdf", bytes);
    std::vector<unsigned char> cutBytes = cut.Finish(false);
    cutBytes.resize(cutBytes.size() - RawDeflate(bytes).size() - 30 - 9 - book.size() / 2);
    WriteFileBytes(folder.Join("cut.zip"), cutBytes);
    WriteFileBytes(folder.Join("fake.zip"), std::vector<unsigned char>(1000, 'z'));
    const struct {
        const char* file;
        const char* out;
    } cases[] = {
        {"notes.md", "Skipped: notes.md: not a book\n"},
        {"cut.zip", "Imported: whole.pdf\nSkipped: broken.pdf: damaged member\n"
                    "Skipped: cut.zip: damaged archive, the rest not read\nOpen: DOCUMENTS/whole.pdf\n"},
        {"fake.zip", "Skipped: fake.zip: unreadable archive\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportRun run = Run(std::string("import '") + folder.Join(c.file) + "'");
        std::string out = c.out;
        const size_t at = out.find("DOCUMENTS");
        if (at != std::string::npos)
            out.replace(at, 9, folder.Join("home/Documents"));
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.status, 1);
    }
    // Documents holds the one book that came in, recorded, beside the
    // platform's Inbox and the help book, and nothing else.
    std::vector<std::string> names;
    pf::CFileManager::List(folder.Join("home/Documents"), names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HowtoMake.velm", "Inbox", "whole.pdf"}));
    EXPECT_NE(Run("list").out.find("\twhole.pdf\t"), std::string::npos);
}

}  // namespace ORVIA_UNITY_ID
