#include "tools/library/LibraryReadCommand.h"

#include "Platform/Foundation/FileManager.h"
#include "tests/support/common/ScratchFolder.h"
#include "tests/support/kit/KitPdfBooks.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

struct ReadRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `orvia library read` as a user runs it: the front end runs the kit's
// library program beside it, over a library of the build's sample books.
class LibraryReadCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pf::CFileManager::MakeFolder(folder.Join("Documents"), true);
        const std::string pages = ORVIA_RESOURCE_DIR "/../pages/";
        for (const char* name : {"sample.pdf", "sample.epub"})
            ASSERT_EQ(pf::CFileManager::Copy(pages + name, folder.Join(std::string("Documents/") + name)), 0) << name;
        ASSERT_EQ(
            pf::CFileManager::Copy(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", folder.Join("Documents/sample.txt")),
            0);
    }
    ReadRun Run(const std::string& arguments)
    {
        ReadRun result;
        const std::string errors = folder.Join("err.txt");
        const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + folder.Path() + "' " +
                                    arguments + " 2>'" + errors + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = ScratchFolder::ReadFile(errors);
        return result;
    }
    static bool Has(const ReadRun& run, const std::string& line)
    {
        return run.out.find(line + "\n") != std::string::npos;
    }

    ScratchFolder folder;
};

} // namespace

// A PDF page read through the library and its picture written; a second
// read, without a page, comes back to the page the first one left.
TEST_F(LibraryReadCommandTest, PdfPageRoundTrip)
{
    ASSERT_EQ(Run("scan").status, 0);
    const std::string png = folder.Join("page.png");
    const ReadRun first = Run("read sample.pdf --page 2 -o '" + png + "'");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(Has(first, "Book: sample.pdf")) << first.out;
    EXPECT_TRUE(Has(first, "Format: PDF"));
    EXPECT_TRUE(Has(first, "Page: 2"));
    EXPECT_TRUE(Has(first, "Pages: 2"));
    EXPECT_TRUE(Has(first, "Pagination: none"));
    EXPECT_TRUE(Has(first, "Image: " + png + " 640x960")) << first.out;
    EXPECT_EQ(ScratchFolder::ReadFile(png).substr(1, 3), "PNG");
    const ReadRun second = Run("read '" + folder.Join("Documents/sample.pdf") + "' --device tablet");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(Has(second, "Page: 2")) << second.out;
}

// A one-shot read neither waits for the pages loaded ahead beside the one
// shown nor writes its picture before leaving the book: its picture is the
// one a script's snapshot takes after all loads are in, byte for byte, and a
// picture that cannot be written fails the read without an Image line.
TEST_F(LibraryReadCommandTest, OneShotPictureIsTheSettledOne)
{
    ASSERT_EQ(Run("scan").status, 0);
    const std::string shot = folder.WriteFile("shot.script", "snapshot settled\n");
    for (const char* book : {"sample.pdf", "sample.epub"}) {
        SCOPED_TRACE(book);
        const std::string png = folder.Join("one-shot.png");
        const ReadRun once = Run(std::string("read ") + book + " --device tablet --page 2 -o '" + png + "'");
        ASSERT_EQ(once.status, 0) << once.err;
        EXPECT_TRUE(Has(once, "Image: " + png + " 768x1024")) << once.out;
        const ReadRun settled = Run(std::string("read ") + book + " --device tablet --page 2 --script '" + shot +
                                    "' --snapshot '" + folder.Path() + "'");
        ASSERT_EQ(settled.status, 0) << settled.err;
        const std::string picture = ScratchFolder::ReadFile(png);
        ASSERT_FALSE(picture.empty());
        EXPECT_TRUE(picture == ScratchFolder::ReadFile(folder.Join("settled.png")));
    }
    const std::string nowhere = folder.Join("missing/page.png");
    const ReadRun failed = Run("read sample.pdf --page 1 -o '" + nowhere + "'");
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(nowhere + ": cannot be written"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out.find("Image:"), std::string::npos) << failed.out;
    EXPECT_TRUE(Has(failed, "Page: 1")) << failed.out;
}

// TXT and EPUB books are paginated by the first read and take the cache at
// the next; a turn to landscape paginates that orientation once more.
TEST_F(LibraryReadCommandTest, ReflowedBooksPaginateOnce)
{
    ASSERT_EQ(Run("scan").status, 0);
    for (const char* book : {"sample.txt", "sample.epub"}) {
        const ReadRun first = Run(std::string("read ") + book + " --percent 50");
        ASSERT_EQ(first.status, 0) << book << first.err;
        EXPECT_TRUE(Has(first, "Pagination: made")) << book << "\n" << first.out;
        const ReadRun second = Run(std::string("read ") + book);
        EXPECT_TRUE(Has(second, "Pagination: cached")) << book << "\n" << second.out;
        // The page the first read reached, by the same pages.
        const size_t at = first.out.find("Page: ");
        ASSERT_NE(at, std::string::npos);
        EXPECT_TRUE(Has(second, first.out.substr(at, first.out.find('\n', at) - at))) << first.out << second.out;
        EXPECT_TRUE(Has(Run(std::string("read ") + book + " --landscape"), "Pagination: made")) << book;
    }
}

// A read stamps the wall clock's date on the book (the run's virtual time
// only paces it): "Last read:" is now, and the recent books list the one
// read last first.
TEST_F(LibraryReadCommandTest, ReadingKeepsTheWallClocksDate)
{
    ASSERT_EQ(Run("scan").status, 0);
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(Run("read sample.pdf").status, 0);
    // The stored dates count whole seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(Run("read sample.txt").status, 0);
    const std::time_t after = std::time(nullptr);
    for (const char* book : {"sample.pdf", "sample.txt"}) {
        const ReadRun info = Run(std::string("info ") + book);
        ASSERT_EQ(info.status, 0) << info.err;
        const size_t at = info.out.find("Last read: ");
        ASSERT_NE(at, std::string::npos) << info.out;
        std::tm stamp{};
        ASSERT_NE(strptime(info.out.c_str() + at + 11, "%Y-%m-%d %H:%M:%S", &stamp), nullptr) << info.out;
        const std::time_t read = timegm(&stamp);
        EXPECT_GE(read, before - 1) << book << "\n" << info.out;
        EXPECT_LE(read, after + 1) << book << "\n" << info.out;
    }
    const ReadRun recent = Run("list --group 0");
    ASSERT_EQ(recent.status, 0) << recent.err;
    const size_t txt = recent.out.find("sample.txt");
    ASSERT_NE(txt, std::string::npos) << recent.out;
    EXPECT_LT(txt, recent.out.find("sample.pdf")) << recent.out;
}

// A page that cannot be drawn is not a page read: the read names it and
// fails; the book's sound page reads as any other.
TEST_F(LibraryReadCommandTest, APageThatCannotBeDrawnFailsTheRead)
{
    folder.WriteFile("Documents/broken.pdf", KitPdfBookWithAPageMissing());
    ASSERT_EQ(Run("scan").status, 0);
    const ReadRun broken = Run("read broken.pdf --page 2");
    EXPECT_EQ(broken.status, 1) << broken.out;
    EXPECT_NE(broken.err.find("broken.pdf: page 2 cannot be read"), std::string::npos) << broken.err;
    const ReadRun sound = Run("read broken.pdf --page 1");
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_TRUE(Has(sound, "Page: 1")) << sound.out;
}

TEST_F(LibraryReadCommandTest, RefusesWhatIsNotALibraryBook)
{
    const ReadRun noLibrary = Run("read sample.pdf");
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_NE(noLibrary.err.find("orvia library import"), std::string::npos) << noLibrary.err;
    ASSERT_EQ(Run("scan").status, 0);
    folder.WriteFile("outside.txt", "Not recorded.\n");
    const ReadRun outside = Run("read '" + folder.Join("outside.txt") + "'");
    EXPECT_EQ(outside.status, 1);
    EXPECT_NE(outside.err.find("orvia library import"), std::string::npos) << outside.err;
    EXPECT_EQ(Run("read").status, 2);
    EXPECT_EQ(Run("read sample.pdf --page 0").status, 2);
    EXPECT_EQ(Run("read sample.pdf --page 2 --percent 5").status, 2);
}

// A protected book exits 3 through the library model's trial open without
// a password, or with a wrong one; the right one opens it.
TEST_F(LibraryReadCommandTest, ProtectedBookNeedsItsPassword)
{
    const std::string locked = folder.Join("Documents/locked.pdf");
    const std::string qpdf = "qpdf --encrypt user owner 128 --use-aes=y -- '" + folder.Join("Documents/sample.pdf") +
                             "' '" + locked + "' 2>/dev/null";
    if (std::system(qpdf.c_str()) != 0)
        GTEST_SKIP() << "qpdf is missing";
    ASSERT_EQ(Run("scan").status, 0);
    const ReadRun none = Run("read locked.pdf");
    EXPECT_EQ(none.status, 3) << none.err;
    EXPECT_NE(none.err.find("--password"), std::string::npos);
    EXPECT_EQ(Run("read locked.pdf --password wrong").status, 3);
    const ReadRun right = Run("read locked.pdf --password user --page 2");
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_TRUE(Has(right, "Page: 2")) << right.out;
}

// The library's reading hands the kit the library's database, as the
// application does: a bookmark added to a VELM book there is kept in the
// book at its close, and the next reading of it, by `orvia read` on the
// same container, finds the page bookmarked.
TEST_F(LibraryReadCommandTest, VelmBookmarkIsKept)
{
    ASSERT_EQ(pf::CFileManager::Copy(ORVIA_RESOURCE_DIR "/../pages/sample.velm", folder.Join("Documents/sample.velm")),
              0);
    ASSERT_EQ(Run("scan").status, 0);
    const std::string mark = folder.WriteFile("mark.script", "bookmark add\n");
    const ReadRun marked = Run("read sample.velm --page 1 --script '" + mark + "'");
    ASSERT_EQ(marked.status, 0) << marked.err;
    const std::string print = folder.WriteFile("print.script", "print\n");
    std::string out;
    const std::string command = std::string(ORVIA_FRONT_END) + " read '" + folder.Join("Documents/sample.velm") +
                                "' --home '" + folder.Path() + "' --strategy fixed --page 1 --script '" + print +
                                "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << out;
    EXPECT_NE(out.find("Has bookmark: yes\n"), std::string::npos) << out;
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

long PagesOf(const std::string& out)
{
    const size_t at = out.find("\nPages: ");
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 8, nullptr, 10);
}

// A library command run with its output and errors on one terminal, in the
// order written: its lines, split at line ends and carriage returns.
std::vector<std::string> RunOnATerminal(const std::string& command, int* status)
{
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while (child > 0 && (n = read(terminal, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    if (terminal >= 0)
        close(terminal);
    int waited = 0;
    *status = child > 0 && waitpid(child, &waited, 0) == child && WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c != '\r' && c != '\n') {
            line += c;
        } else if (!line.empty()) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

} // namespace

// The first read of a big TXT book shows its first page while the
// page-break pass runs on its thread, as the reading screen does: "Page: 1"
// and the picture come first, the pass's progress follows on the terminal,
// and "Pages:" comes once, when the pass has counted them all: the count
// the next read takes from the cache. Off a terminal no progress is
// written.
TEST_F(LibraryReadCommandTest, BigBookShowsItsFirstPageWhileThePassRuns)
{
    std::string text;
    for (int paragraph = 0; text.size() < (6u << 20); ++paragraph) {
        text += paragraph % 200 == 0 ? "Chapter " + std::to_string(paragraph / 200 + 1) + "\n\n" : "";
        for (int word = 0; word < 20 + paragraph % 90; ++word)
            text += "word" + std::to_string((paragraph * 7 + word * 13) % 1000) + (word % 11 == 10 ? ", " : " ");
        text += "end.\n\n";
    }
    folder.WriteFile("Documents/big.txt", text);
    ASSERT_EQ(Run("scan").status, 0);
    const std::string png = folder.Join("big.png");
    int status = -1;
    const std::vector<std::string> lines = RunOnATerminal(std::string(ORVIA_FRONT_END) + " library --home '" +
                                                              folder.Path() + "' read big.txt -o '" + png + "'",
                                                          &status);
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    ASSERT_EQ(status, 0) << all;
    const auto at = [&](const std::string& start) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& line) { return line.rfind(start, 0) == 0; }) -
               lines.begin();
    };
    const std::ptrdiff_t page = at("Page: "), pages = at("Pages: ");
    ASSERT_LT(pages, std::ptrdiff_t(lines.size())) << all;
    EXPECT_EQ(lines[size_t(page)], "Page: 1") << all;
    EXPECT_LT(page, pages) << all;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("Pages: ", 0) == 0; }),
              1)
        << all;
    // The pass still counting when the page was shown.
    int running = 0;
    for (std::ptrdiff_t n = page + 1; n < pages; ++n) {
        int percent = 100;
        if (std::sscanf(lines[size_t(n)].c_str(), "Paginating: %d%%", &percent) == 1 && percent < 100)
            ++running;
    }
    EXPECT_GT(running, 0) << all;
    EXPECT_NE(all.find("Pagination: made\n"), std::string::npos) << all;
    EXPECT_NE(all.find("Image: " + png + " 640x960\n"), std::string::npos) << all;
    EXPECT_EQ(ScratchFolder::ReadFile(png).substr(1, 3), "PNG");
    const long count = std::strtol(lines[size_t(pages)].c_str() + 7, nullptr, 10);
    EXPECT_GT(count, 1000) << all;
    const ReadRun again = Run("read big.txt");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(Has(again, "Pagination: cached")) << again.out;
    EXPECT_EQ(PagesOf(again.out), count) << again.out;
    const ReadRun piped = Run("read sample.txt");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_TRUE(Has(piped, "Pagination: made")) << piped.out;
    EXPECT_EQ(piped.err.find("Paginating"), std::string::npos) << piped.err;
}

// A setting changed while the book is open goes the settings root's road:
// stored, saved and forwarded, so the TXT book at line spacing 2.0 has
// fewer lines a page and more pages, and the next plain read opens it so.
// A name or value the file does not take is a usage error.
TEST_F(LibraryReadCommandTest, SettingsChangedOverTheOpenBook)
{
    ASSERT_EQ(Run("scan").status, 0);
    for (const std::string device : {"phone", "tablet"}) {
        SCOPED_TRACE(device);
        const std::string read = "read sample.txt --device " + device;
        // Back to 1.0 the reader's way, which drops the pages laid out before.
        const ReadRun plain = Run(read + " --set TXT.LineSpacing=1");
        ASSERT_EQ(plain.status, 0) << plain.err;
        const ReadRun wide = Run(read + " --set TXT.LineSpacing=2.0 --set general.ScreenRemainsLit=3");
        ASSERT_EQ(wide.status, 0) << wide.err;
        EXPECT_TRUE(Has(wide, "Set: TXT.LineSpacing=2.0")) << wide.out;
        EXPECT_TRUE(Has(wide, "Pagination: made")) << wide.out;
        EXPECT_GT(PagesOf(wide.out), PagesOf(plain.out)) << plain.out << wide.out;
        const ReadRun again = Run(read);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(PagesOf(again.out), PagesOf(wide.out)) << again.out;
        const ReadRun shown = Run("settings");
        EXPECT_NE(shown.out.find("TXT.LineSpacing\t2\n"), std::string::npos);
        EXPECT_NE(shown.out.find("general.ScreenRemainsLit\t3\n"), std::string::npos);
    }
    EXPECT_EQ(Run("read sample.txt --set TXT.NoSuchKey=1").status, 2);
    EXPECT_EQ(Run("read sample.txt --set TXT.LineSpacing=wide").status, 2);
    EXPECT_EQ(Run("read sample.txt --set =1").status, 2);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

// `library fonts` lists a slot's font list as its screen builds it, and
// `read --set-font` chooses from it through the settings root over the open
// book. A TXT, an EPUB and a PDF book (whose text names the font and
// carries no program of it) are drawn in the chosen font at once, as when
// they are opened next; the slot set back to the default font draws them
// as before, the TXT and EPUB books at once. The PDF names the very font,
// which stays known by that name for the life of the process once chosen,
// as an installed font would: the next opening draws it as before. A font file that is no font is listed and chosen
// like any, and the book keeps its default font.
TEST_F(LibraryReadCommandTest, FontsChosenOverTheOpenBook)
{
    const std::string fonts = folder.Join("Documents/Resources/Fonts");
    ASSERT_EQ(pf::CFileManager::MakeFolder(fonts, true), 0);
    // Nine letters, the length of the Helvetica the test PDF names, so the
    // PDF keeps its offsets when it names this font instead.
    const std::string serif = fonts + "/SerifBook.ttf";
    ASSERT_EQ(pf::CFileManager::Copy("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", serif), 0);
    folder.WriteFile("Documents/Resources/Fonts/Broken.TTF", "this is a text file, not a font\n");
    std::string pdf = KitPdfBook({PdfTestPage("BT /F1 24 Tf 10 40 Td (Hello Fonts) Tj ET")});
    pdf.replace(pdf.find("/BaseFont/Helvetica"), 19, "/BaseFont/SerifBook");
    folder.WriteFile("Documents/named.pdf", pdf);
    ASSERT_EQ(Run("scan").status, 0);

    const ReadRun listed = Run("fonts --slot 2");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out.substr(0, listed.out.find("system\t")),
              "user\tDefault font\t\t*\nuser\tBroken\t" + fonts + "/Broken.TTF\nuser\tSerifBook\t" + serif + "\n");
    EXPECT_TRUE(Has(Run("fonts --slot 2 --current SerifBook"), "user\tSerifBook\t" + serif + "\t*"));
    EXPECT_EQ(Run("fonts --slot 6").status, 2);

    const struct {
        const char* book;
        int slot;
        bool resetAtOnce;
    } cases[] = {{"sample.txt", 2, true}, {"sample.epub", 5, true}, {"named.pdf", 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.book);
        const std::string read = std::string("read ") + c.book + " -o '" + folder.Join("page.png") + "'";
        const std::string slot = " --set-font " + std::to_string(c.slot) + " ";
        auto picture = [&](const std::string& extra) {
            const ReadRun run = Run(read + extra);
            EXPECT_EQ(run.status, 0) << run.err;
            return ScratchFolder::ReadFile(folder.Join("page.png"));
        };
        const std::string plain = picture(slot + "default");
        const std::string chosen = picture(slot + "SerifBook");
        const std::string next = picture("");
        EXPECT_TRUE(next != plain) << "drawn in the chosen font";
        EXPECT_TRUE(chosen == next) << "drawn in the chosen font at once";
        EXPECT_EQ(picture(slot + "default") == plain, c.resetAtOnce);
        EXPECT_TRUE(picture("") == plain) << "the default font again";
        // The file that is no font: chosen and stored, drawn in the default.
        const ReadRun broken = Run(read + slot + "'" + fonts + "/Broken.TTF'");
        ASSERT_EQ(broken.status, 0) << broken.err;
        EXPECT_TRUE(Has(broken, "Font: " + std::to_string(c.slot) + " " + fonts + "/Broken.TTF"));
        EXPECT_TRUE(ScratchFolder::ReadFile(folder.Join("page.png")) == plain) << "still the default font";
        EXPECT_TRUE(picture("") == plain) << "opened with it";
        picture(slot + "default");
    }
    EXPECT_NE(Run("settings").out.find("TXT.FontName_CN\t\n"), std::string::npos);
    EXPECT_EQ(Run("read sample.txt --set-font 2 'No Such Family'").status, 2);
    EXPECT_EQ(Run("read sample.txt --set-font 9 default").status, 2);
}

} // namespace ORVIA_UNITY_ID
