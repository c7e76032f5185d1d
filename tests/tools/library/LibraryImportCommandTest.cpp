/*
 * Drives the front end's library import and wifi commands as separate processes on a scratch
 * container and compares their lines, exit statuses and resulting files. Import cases run through
 * a fixture that collects the output up to the end of the command. The wifi cases need the command
 * alive while requests are sent, so a forked child is held behind a pipe: its first line gives the
 * address, curl posts to it, and an interrupt then ends it and releases the remaining output. Runs
 * within a test share one container, so later checks depend on what earlier runs left there.
 */
#include "tools/library/LibraryImportCommand.h"

#include "Platform/Foundation/FileManager.h"
#include "support/bytes/FileBytes.h"
#include "tests/support/bytes/RarWriter.h"
#include "tests/support/common/ScratchFolder.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

struct ImportRun {
    // Stays -1 for a command that could not be started or was ended by a signal.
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
        // Read to the end before pclose, which waits for the command: closing early could break
        // its writes.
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
    // The name is taken by now, so the second copy gets a number and the first is not overwritten.
    ImportRun again = Run("import '" + pdf + "'");
    EXPECT_EQ(again.out, "Imported: novel 2.pdf\nOpen: " + Documents("novel 2.pdf") + "\n");
    EXPECT_TRUE(pf::CFileManager::Exists(pdf));

    CZipWriter zip;
    // The members' folders are dropped on the way in: a/one.pdf arrives as one.pdf.
    zip.AddDeflated("a/one.pdf", std::vector<unsigned char>(book.begin(), book.end()));
    zip.AddDeflated("b/two.pdf", std::vector<unsigned char>(book.begin(), book.end()));
    zip.AddStored("tiny.txt", "too short to be a book");
    WriteFileBytes(folder.Join("two.zip"), zip.Finish());
    CRarWriter rar;
    rar.AddStored("inside/three.pdf", book);
    WriteFileBytes(folder.Join("one.rar"), rar.Finish());
    ImportRun archives = Run("import '" + folder.Join("two.zip") + "' '" + folder.Join("one.rar") + "'");
    // One skipped member is enough for status 1, though three books came in.
    EXPECT_EQ(archives.status, 1);
    // Lines follow the order of the arguments and of the members; Open comes once, for the last
    // book imported.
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
    // Cuts back from the end over the whole third entry, which is its deflated data, the 30 bytes
    // of a ZIP local header and the 9 letters of never.pdf, then over half of broken.pdf. That one
    // is stored, so its length is the book's: of 1000 bytes, 500 would remain. The sum holds only
    // while the bytes end with the third entry, so a changed member name or order must be carried
    // over here.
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
        // The scratch path is known only at run time, so the table holds a 9-letter placeholder
        // for it.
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
    // Compared as a whole list, so a half-written broken.pdf or a leftover working file would fail
    // here too.
    EXPECT_EQ(names, (std::vector<std::string>{"HowtoMake.velm", "Inbox", "whole.pdf"}));
    EXPECT_NE(Run("list").out.find("\twhole.pdf\t"), std::string::npos);
}

namespace {

// `orvia library wifi` running while the test acts as the browser: its
// address, then its lines once SIGINT ended it, and its status.
struct WifiRun {
    pid_t pid = -1;
    std::FILE* out = nullptr;
    std::string url;
    std::string rest;
    int status = -1;

    // Returns once the first line has arrived or the output has ended. If the start fails, url
    // stays empty, which the tests check before they send anything.
    WifiRun(const std::string& home, const std::string& options)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            // With exec the front end takes the shell's place, so pid is the front end itself and
            // the SIGINT of Stop reaches it.
            const std::string command = std::string("exec '") + ORVIA_FRONT_END + "' library --home '" + home +
                                        "' wifi " + options + " 2>/dev/null";
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            // Leaves without running the test process's exit handlers or flushing its copied
            // buffers.
            _exit(127);
        }
        // The parent's copy of the write end has to go, or the read loop in Stop would never see
        // the end of the output.
        close(fds[1]);
        out = fdopen(fds[0], "r");
        char line[256] = {};
        if (out && std::fgets(line, sizeof line, out))
            url = std::string(line, strcspn(line, "\n"));
    }
    void Stop()
    {
        // Makes a second call harmless, as when the destructor follows an explicit Stop, and keeps
        // kill from getting 0 or -1, which address whole groups of processes.
        if (pid <= 0)
            return;
        kill(pid, SIGINT);
        char buffer[4096];
        size_t n = 0;
        // Drained before waitpid: a child blocked on a full pipe would never exit.
        while (out && (n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
            rest.append(buffer, n);
        int raw = 0;
        waitpid(pid, &raw, 0);
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        if (out)
            std::fclose(out);
        out = nullptr;
        pid = -1;
    }
    ~WifiRun() { Stop(); }
};

// Gives the HTTP status as text and drops the body. Redirects are not followed, so a 302 is seen
// as such.
std::string Curl(const std::string& arguments)
{
    std::string answer;
    std::FILE* pipe = popen(("curl -s --noproxy '*' -o /dev/null -w '%{http_code}' " + arguments).c_str(), "r");
    char buffer[64];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        answer += buffer;
    if (pipe)
        pclose(pipe);
    return answer;
}

} // namespace

TEST_F(LibraryImportCommandTest, WifiTakesUploadedBooksIntoTheLibraryAndFontsBesideIt)
{
    EXPECT_EQ(Run("wifi extra").status, 2);
    EXPECT_EQ(Run("wifi --port 70000").status, 2);
    EXPECT_EQ(Run("watch --fonts").status, 2);
    // An address this machine does not have: nothing listens.
    const ImportRun nowhere = Run("wifi --bind 192.0.2.1 --port 0 --for 1");
    EXPECT_EQ(nowhere.status, 1);
    // The address line is printed only by a server that listens, so a failed bind leaves the
    // output empty.
    EXPECT_EQ(nowhere.out, "");

    // The capital extension checks that the type is matched without regard to case and the name is
    // kept as sent.
    const std::string pdf = folder.Join("Upload.PDF");
    ASSERT_EQ(pf::CFileManager::Copy(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", pdf), 0);
    folder.WriteFile("serif.ttf", std::string(400, 'f'));
    // A zip is taken by import but refused by wifi.
    folder.WriteFile("bundle.zip", "PK");
    {
        // Port 0 lets the system pick a free port, so the requests below need the address from the
        // first line.
        WifiRun books(folder.Join("home"), "--bind 127.0.0.1 --port 0 --for 60");
        ASSERT_EQ(books.url.rfind("http://127.0.0.1:", 0), 0u) << books.url;
        EXPECT_EQ(Curl("-F 'newfile=@" + pdf + "' " + books.url + "/files"), "302");
        EXPECT_EQ(Curl("-F 'newfile=@" + folder.Join("bundle.zip") + "' " + books.url + "/files"), "415");
        EXPECT_EQ(Curl("-F 'newfile=@" + folder.Join("serif.ttf") + "' " + books.url + "/files"), "415");
        // Both rest and status are filled by Stop, so it comes before the checks on them.
        books.Stop();
        EXPECT_EQ(books.status, 0);
        EXPECT_EQ(books.rest, "Uploading: Upload.PDF\nUploaded: Upload.PDF\n"
                              "Uploading: bundle.zip\nRefused: bundle.zip: not one of the types taken here\n"
                              "Uploading: serif.ttf\nRefused: serif.ttf: not one of the types taken here\n");
    }
    EXPECT_EQ(ScratchFolder::ReadFile(Documents("Upload.PDF")), ScratchFolder::ReadFile(pdf));
    EXPECT_NE(Run("list --group 1").out.find("\tUpload.PDF\t"), std::string::npos);
    {
        WifiRun fonts(folder.Join("home"), "--fonts --bind 127.0.0.1 --port 0 --for 60");
        ASSERT_EQ(fonts.url.rfind("http://127.0.0.1:", 0), 0u) << fonts.url;
        // The same file that got 415 from the book server is accepted under --fonts.
        EXPECT_EQ(Curl("-F 'newfile=@" + folder.Join("serif.ttf") + "' " + fonts.url + "/files"), "302");
        // Deletion is a form post with a _method field, since -d makes curl send a POST.
        EXPECT_EQ(Curl("-d _method=delete " + fonts.url + "/files/serif.ttf"), "302");
        fonts.Stop();
        EXPECT_EQ(fonts.status, 0);
        EXPECT_EQ(fonts.rest, "Uploading: serif.ttf\nUploaded: serif.ttf\nDeleted: serif.ttf\n");
    }
    // A font never becomes a book.
    EXPECT_EQ(Run("list").out.find("serif"), std::string::npos);
}

} // namespace ORVIA_UNITY_ID
