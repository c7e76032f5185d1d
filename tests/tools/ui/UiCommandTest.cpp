// `orvia ui`: the application's words of the script language, and the
// application run headless by the front end on a phone and a tablet.
#include "tests/tools/common/FrontEndFixture.h"
#include "tests/tools/common/PythonHttpServer.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "support/common/ScriptedHttpServer.h"
#include "support/render/PageCompare.h"
#include "tools/common/ReadScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

struct UiRun {
    int status = -1;
    std::string out;
};

UiRun RunOrviaUi(const std::string& arguments, const char* command = "ui")
{
    UiRun run;
    const std::string line = std::string(ORVIA_FRONT_END) + " " + command + " " + arguments + " 2>&1";
    std::FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A host of the book's steps only: the application's words are not its own.
class BookOnlyHost : public IReadScriptHost {
public:
    void Tap(CReadPoint) override {}
    void DoubleTap(CReadPoint) override {}
    void LongPress(CReadPoint) override {}
    void Drag(CReadPoint, CReadPoint, bool) override {}
    void Pinch(CReadPoint, double) override {}
    void Wait(double) override {}
    void Goto(const std::vector<std::pair<std::string, std::string>>&) override {}
    bool Strategy(const std::string&) override { return true; }
    void AddBookmark() override {}
    void DeleteBookmark(int) override {}
    void Update() override {}
    void Print() override {}
    void Crops(int, CReadRect, CReadRect, bool) override {}
    bool PageImage(int, double, double, const std::string&) override { return true; }
    void Search(const std::string&) override {}
    void Paginate() override {}
    void AfterStep(size_t, const CReadStep&) override {}
};

} // namespace

TEST(UiScriptTest, ApplicationWordsParse)
{
    const std::string script = "tap-tag 6002\n"
                               "type two words\n"
                               "alert 1\n"
                               "sheet 0\n"
                               "rotate 3\n"
                               "background\n"
                               "foreground\n"
                               "snapshot shelf-1\n"
                               "dump tree_2.txt\n"
                               "quit\n";
    std::vector<CReadStep> steps;
    std::string error;
    ASSERT_TRUE(ParseReadScript(script, steps, error)) << error;
    ASSERT_EQ(steps.size(), 10u);
    EXPECT_EQ(steps[0].kind, CReadStep::EKind::kTapTag);
    EXPECT_EQ(steps[0].value, 6002);
    EXPECT_EQ(steps[1].text, "two words");
    EXPECT_EQ(steps[2].kind, CReadStep::EKind::kAlert);
    EXPECT_EQ(steps[2].value, 1);
    EXPECT_EQ(steps[3].kind, CReadStep::EKind::kSheet);
    EXPECT_EQ(steps[4].value, 3);
    EXPECT_EQ(steps[7].text, "shelf-1");
    EXPECT_EQ(steps[8].kind, CReadStep::EKind::kDump);
    EXPECT_EQ(steps[9].kind, CReadStep::EKind::kQuit);
    // A host without them refuses them by their line.
    BookOnlyHost host;
    EXPECT_FALSE(RunReadScript(steps, host, error));
    EXPECT_EQ(error, "line 1: not a step of this command");
}

// The settings' words: a general option's row, a format screen's option
// screen with and without its caller number; what they do not take.
TEST(UiScriptTest, OptionWordsParse)
{
    std::vector<CReadStep> steps;
    std::string error;
    ASSERT_TRUE(ParseReadScript("option 5\noption-screen LineSpacingController 2\noption-screen X\n", steps, error))
        << error;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].kind, CReadStep::EKind::kOption);
    EXPECT_EQ(steps[0].value, 5);
    EXPECT_EQ(steps[1].kind, CReadStep::EKind::kOptionScreen);
    EXPECT_EQ(steps[1].text, "LineSpacingController");
    EXPECT_EQ(steps[1].value, 2);
    EXPECT_EQ(steps[2].value, -1);
    for (const char* bad : {"option\n", "option x\n", "option 1 2\n", "option-screen\n", "option-screen A 1 2\n"})
        EXPECT_FALSE(ParseReadScript(bad, steps, error)) << bad;
}

TEST(UiScriptTest, BadApplicationWordsAreRefusedByTheirLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"tap-tag\n", "line 1: expected tap-tag TAG"},
        {"tap-tag 1.5\n", "line 1: expected tap-tag TAG"},
        {"tap-tag 99999999999\n", "line 1: expected tap-tag TAG"},
        {"type\n", "line 1: expected type TEXT"},
        {"alert -1\n", "line 1: expected alert N (the button's index)"},
        {"sheet x\n", "line 1: expected sheet N (the button's index)"},
        {"rotate 0\n", "line 1: expected rotate 1-4"},
        {"rotate 5\n", "line 1: expected rotate 1-4"},
        {"background now\n", "line 1: background takes nothing"},
        {"quit 1\n", "line 1: quit takes nothing"},
        {"snapshot ../escape\n", "line 1: expected snapshot NAME (letters, digits, '.', '-', '_')"},
        {"snapshot /tmp/x\n", "line 1: expected snapshot NAME (letters, digits, '.', '-', '_')"},
        {"dump .hidden\n", "line 1: expected dump NAME (letters, digits, '.', '-', '_')"},
        {"dump a b\n", "line 1: expected dump NAME (letters, digits, '.', '-', '_')"},
        {"open\n", "line 1: expected open BOOK"},
        {"handin\n", "line 1: expected handin FILE"},
        {"return now\n", "line 1: return takes nothing"},
    };
    for (const auto& [script, expected] : cases) {
        std::vector<CReadStep> steps;
        std::string error;
        EXPECT_FALSE(ParseReadScript(script, steps, error)) << script;
        EXPECT_EQ(error, expected) << script;
    }
}

TEST(UiCommandTest, RunsTheLibraryOnPhoneAndTablet)
{
    ScratchFolder folder;
    // Phones keep the library upright; a tablet turns it once the first
    // launch's help is behind it.
    auto scriptTurning = [&](const char* orientation) {
        return folder.WriteFile(std::string("ui-") + orientation + ".script", std::string("# the library screen\n"
                                                                                          "snapshot start\n"
                                                                                          "dump start\n"
                                                                                          "rotate ") +
                                                                                  orientation +
                                                                                  "\n"
                                                                                  "snapshot turned\n"
                                                                                  "dump turned\n"
                                                                                  "background\n"
                                                                                  "foreground\n"
                                                                                  "quit\n");
    };
    const std::string first = folder.WriteFile("first.script", "quit\n");
    for (const char* device : {"phone", "tablet"}) {
        const bool tablet = std::string(device) == "tablet";
        const std::string home = folder.Join(std::string("home-") + device);
        const std::string out = folder.Join(std::string("out-") + device);
        std::filesystem::create_directories(home + "/Documents");
        folder.WriteFile(std::string("home-") + device + "/Documents/a.txt", "A book on the shelf.\n");
        folder.WriteFile(std::string("home-") + device + "/Documents/b.txt", "Another one.\n");
        ASSERT_EQ(RunOrviaUi("--home '" + home + "' --device " + device + " --script '" + first + "'").status, 0);
        const UiRun run = RunOrviaUi("--home '" + home + "' --device " + device + " --script '" +
                                     scriptTurning(tablet ? "3" : "1") + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("Log: initialize orviakit successful."), std::string::npos) << run.out;
        // Entering the foreground reports the settings and the shelf.
        EXPECT_NE(run.out.find("Event: MANAGER_SHELF"), std::string::npos) << run.out;
        const std::string start = ScratchFolder::ReadFile(out + "/start.png");
        EXPECT_EQ(start.substr(0, 4), "\x89PNG");
        EXPECT_EQ(ScratchFolder::ReadFile(out + "/turned.png").substr(0, 4), "\x89PNG");
        const std::string dump = ScratchFolder::ReadFile(out + "/start.txt");
        // The books stand on the first shelf: tablet covers 120 x 160 in
        // columns of 166 (185 once turned), phone covers 66 x 88.
        EXPECT_NE(dump.find(tablet ? "BookShelfBookBody tag=0 frame=241,38,120,160"
                                   : "BookShelfBookBody tag=0 frame=122,18,66,88"),
                  std::string::npos)
            << dump;
        if (tablet) {
            EXPECT_NE(ScratchFolder::ReadFile(out + "/turned.txt").find("BookShelfBookBody tag=0 frame=269,38,120,160"),
                      std::string::npos);
        }
        EXPECT_EQ(dump.rfind(tablet ? "0 IdlingWindow tag=0 frame=0,0,768,1024 shown=yes alpha=1\n"
                                    : "0 IdlingWindow tag=0 frame=0,0,320,480 shown=yes alpha=1\n",
                             0),
                  0u)
            << dump;
        EXPECT_NE(dump.find(tablet ? "CNavigationBar tag=6001" : "CNavigationBar tag=6002"), std::string::npos);
        EXPECT_NE(dump.find("BookMgrNavigationBarView"), std::string::npos);
        EXPECT_EQ(dump.find("BookMgrCustomGroupView") != std::string::npos, tablet) << dump;
        // The settings bundle's default of the reopen preference was stored.
        const std::string defaults = ScratchFolder::ReadFile(home + "/Library/Preferences/UserDefaults.plist");
        EXPECT_NE(defaults.find("<key>openRecentBook</key>\n\t<true/>"), std::string::npos) << defaults;
        // Leaving wrote the last-book record into the container.
        EXPECT_NE(ScratchFolder::ReadFile(home + "/Library/UserData/History/oppointed.plist").find("KLastBookGroupID"),
                  std::string::npos);
    }
}

// A protected PDF opened through the library screen's road: the prompt's
// secure input (or, before platform 7, the prompt's own field) takes the
// typed password; the right one opens the reading screen, a wrong one
// brings up the refusal and the book stays shut, as it does on cancel.
TEST(UiCommandTest, PasswordTypedIntoThePromptOpensTheBook)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Join("home/Documents"));
    const std::string locked = folder.Join("home/Documents/locked.pdf");
    const std::string qpdf = "qpdf --encrypt user owner 128 --use-aes=y -- '" ORVIA_RESOURCE_DIR
                             "/../pages/sample.pdf' '" +
                             locked + "' 2>/dev/null";
    if (std::system(qpdf.c_str()) != 0)
        GTEST_SKIP() << "qpdf is missing";
    const std::string home = " --home '" + folder.Join("home") + "'";
    // The first launch's help is behind us.
    ASSERT_EQ(RunOrviaUi(home + " --script '" + folder.WriteFile("first.script", "quit\n") + "'").status, 0);
    const struct {
        const char* name;
        const char* os;
        const char* steps;
        bool opens;
    } cases[] = {
        {"right", "7", "type user\nalert 1\n", true},
        {"right, old platform", "6", "type user\nalert 1\n", true},
        {"wrong", "7", "type nope\nalert 1\nalert 0\n", false},
        {"cancel", "7", "type user\nalert 0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder.Join(std::string("out-") + c.name);
        const std::string script =
            folder.WriteFile("open.script", std::string("open locked.pdf\n") + c.steps + "wait 1\ndump after\n");
        const UiRun run = RunOrviaUi(home + " --os " + c.os + " --script '" + script + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string dump = ScratchFolder::ReadFile(out + "/after.txt");
        ASSERT_FALSE(dump.empty());
        EXPECT_EQ(dump.find("CMKReadingFixedDocView") != std::string::npos, c.opens) << dump;
    }
}

// A long press on a book shows its details; --zone gives the time zone the
// dates are shown in. The book was recorded at the wall clock's date of the
// first run, not at the virtual clock's start.
TEST(UiCommandTest, TheDetailScreenShowsItsDatesInTheZoneAsked)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    std::filesystem::create_directories(home + "/Documents");
    folder.WriteFile("home/Documents/a.txt", "A book on the shelf.\n");
    const std::string first = folder.WriteFile("first.script", "quit\n");
    const pf::CDate before = pf::CDate(static_cast<double>(std::time(nullptr)));
    ASSERT_EQ(RunOrviaUi("--home '" + home + "' --device phone-tall --script '" + first + "'").status, 0);
    const pf::CDate after = pf::CDate(static_cast<double>(std::time(nullptr)));
    const std::string script = folder.WriteFile("detail.script", "long-press 80,150\nwait 1\ndump detail\nquit\n");
    for (const char* zone : {"UTC", "Asia/Shanghai"}) {
        const std::string out = folder.Join(std::string("out-") + (zone[0] == 'U' ? "utc" : "cn"));
        const UiRun run = RunOrviaUi("--home '" + home + "' --device phone-tall --zone " + zone + " --script '" +
                                     script + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string dump = ScratchFolder::ReadFile(out + "/detail.txt");
        // The minute of the recording, in the zone asked (the run may cross
        // a minute's end).
        const pf::CDateFormatter minute(u"yyyy-MM-dd HH:mm", zone);
        ASSERT_TRUE(minute.IsValid());
        const std::string early = "text=\"" + pf::ToUTF8(minute.Format(before));
        const std::string late = "text=\"" + pf::ToUTF8(minute.Format(after));
        EXPECT_TRUE(dump.find(early) != std::string::npos || dump.find(late) != std::string::npos)
            << zone << " " << early << "\n"
            << dump;
        EXPECT_EQ(dump.find("text=\"1970-"), std::string::npos) << dump;
        EXPECT_NE(dump.find("text=\"Read\""), std::string::npos) << dump;
    }
}

// The list's search field takes typing right after the toolbar's list
// button, whether tapped where the list draws it or by its tag, and the
// list then shows the matching book alone.
TEST(UiCommandTest, TypingIntoTheListsSearchFieldFiltersTheList)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    std::filesystem::create_directories(home + "/Documents");
    folder.WriteFile("home/Documents/walk.txt", "A walk by the river.\n");
    folder.WriteFile("home/Documents/stay.txt", "Staying in.\n");
    ASSERT_EQ(
        RunOrviaUi("--home '" + home + "' --device phone --script '" + folder.WriteFile("first.script", "quit\n") + "'")
            .status,
        0);
    for (const char* aim : {"tap 160,146", "tap-tag 4001"}) {
        SCOPED_TRACE(aim);
        const std::string out = folder.Join(std::string("out-") + (aim[3] == '-' ? "tag" : "point"));
        const std::string script = folder.WriteFile("type.script", std::string("tap 70,458\nwait 1\n") + aim +
                                                                       "\ntype walk\nwait 1\ndump typed\nquit\n");
        const UiRun run =
            RunOrviaUi("--home '" + home + "' --device phone --script '" + script + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string dump = ScratchFolder::ReadFile(out + "/typed.txt");
        EXPECT_NE(dump.find("text=\"walk\""), std::string::npos) << dump;
        EXPECT_EQ(dump.find("text=\"stay\""), std::string::npos) << dump;
    }
}

// A page turned on the reading screen is kept when the run ends by `quit`
// and when SIGTERM ends it in the middle of a script: the application goes
// inactive and into the background before it ends.
TEST(UiCommandTest, QuitAndSigtermKeepTheReadingPlace)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Join("home/Documents"));
    std::filesystem::copy_file(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", folder.Join("home/Documents/sample.pdf"));
    const std::string home = "--home '" + folder.Join("home") + "'";
    ASSERT_EQ(RunOrviaUi(home + " --script '" + folder.WriteFile("first.script", "quit\n") + "'").status, 0);
    const std::string turn = "wait 2\nopen sample.pdf\nwait 3\ntap 160,240\nwait 1\ndrag 300,240 20,240\nwait 2\n";
    const auto page = [&] {
        const std::string info = RunOrviaUi(home + " info sample.pdf", "library").out;
        const size_t at = info.find("\nPage: ");
        return at == std::string::npos ? std::string("none") : info.substr(at + 7, info.find('\n', at + 1) - at - 7);
    };

    const UiRun quit = RunOrviaUi(home + " --script '" + folder.WriteFile("quit.script", turn + "quit\n") + "'");
    ASSERT_EQ(quit.status, 0) << quit.out;
    EXPECT_EQ(page(), "2");

    ASSERT_EQ(RunOrviaUi(home + " clear-history", "library").status, 0);
    ASSERT_EQ(page(), "none");
    // Snapshots after the turn keep the run going until the signal comes.
    std::string slow = turn + "dump turned\n";
    for (int i = 0; i < 3000; ++i)
        slow += "snapshot s\n";
    const std::string script = folder.WriteFile("slow.script", slow);
    const std::string snapshots = folder.Join("out");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string log = folder.Join("ui.log");
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
        execl(ORVIA_FRONT_END, ORVIA_FRONT_END, "ui", "--home", folder.Join("home").c_str(), "--snapshot",
              snapshots.c_str(), "--script", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 600 && !std::filesystem::exists(snapshots + "/turned.txt"); ++i)
        usleep(50000);
    EXPECT_TRUE(std::filesystem::exists(snapshots + "/turned.txt"));
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(page(), "2");
}

// With the bars shown, the page box follows a turn however it is made: a
// tap on the page's edge or a drag.
TEST(UiCommandTest, ThePageBoxFollowsEveryTurn)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Join("home/Documents"));
    std::filesystem::copy_file(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", folder.Join("home/Documents/sample.pdf"));
    const std::string home = "--home '" + folder.Join("home") + "'";
    ASSERT_EQ(RunOrviaUi(home + " --script '" + folder.WriteFile("first.script", "quit\n") + "'").status, 0);
    for (const char* turn : {"tap 305,300", "drag 300,300 20,300"}) {
        SCOPED_TRACE(turn);
        ASSERT_EQ(RunOrviaUi(home + " clear-history", "library").status, 0);
        const std::string out = folder.Join(std::string("out-") + turn[0]);
        const std::string script = folder.WriteFile(
            "turn.script", std::string("wait 2\nopen sample.pdf\nwait 3\ntap 160,240\nwait 1\ndump shown\n") + turn +
                               "\nwait 2\ndump turned\nquit\n");
        const UiRun run = RunOrviaUi(home + " --script '" + script + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string shown = ScratchFolder::ReadFile(out + "/shown.txt");
        EXPECT_NE(shown.find("text=\"1 / 2\""), std::string::npos) << shown;
        const std::string turned = ScratchFolder::ReadFile(out + "/turned.txt");
        EXPECT_NE(turned.find("text=\"2 / 2\""), std::string::npos) << turned;
        EXPECT_EQ(turned.find("text=\"1 / 2\""), std::string::npos) << turned;
    }
}

// A reflowed book read some pages in: `orvia library info` gives the page
// and the page count the reading screen's line shows ("N / M"), not the
// stored chapter (EPUB) or file offset (TXT) the place is kept by.
TEST(UiCommandTest, LibraryInfoGivesThePageTheReaderShows)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    std::filesystem::create_directories(home + "/Documents");
    std::filesystem::copy_file(ORVIA_RESOURCE_DIR "/../pages/sample.epub", home + "/Documents/sample.epub");
    std::filesystem::copy_file(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", home + "/Documents/sample.txt");
    ASSERT_EQ(RunOrviaUi("--home '" + home + "' --script '" + folder.WriteFile("first.script", "quit\n") + "'").status,
              0);
    // Turns far enough to leave the first chapter of the EPUB book.
    for (const auto& [book, turns] : {std::pair<const char*, int>{"sample.epub", 12}, {"sample.txt", 6}}) {
        SCOPED_TRACE(book);
        std::string steps = std::string("wait 1\nopen ") + book + "\nwait 3\n";
        for (int i = 0; i < turns; ++i)
            steps += "tap 300,240\nwait 0.5\n";
        steps += "tap 160,240\nwait 2\ndump bars\nquit\n";
        const std::string out = folder.Join("out");
        const UiRun run = RunOrviaUi("--home '" + home + "' --snapshot '" + out + "' --script '" +
                                     folder.WriteFile("read.script", steps) + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string dump = ScratchFolder::ReadFile(out + "/bars.txt");
        const size_t slash = dump.find(" / ");
        ASSERT_NE(slash, std::string::npos) << dump;
        const size_t open = dump.rfind('"', slash);
        const std::string page = dump.substr(open + 1, slash - open - 1);
        const std::string count = dump.substr(slash + 3, dump.find('"', slash) - slash - 3);
        EXPECT_GT(std::stoi(page), 1) << dump;
        const UiRun info = RunOrviaUi("--home '" + home + "' info " + book, "library");
        ASSERT_EQ(info.status, 0) << info.out;
        EXPECT_NE(info.out.find("\nPages: " + count + "\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\nPage: " + page + "\n"), std::string::npos) << "shown " << page << "\n" << info.out;
    }
}

// Every screen the library reaches, on a phone and on a tablet, in English
// and in Chinese: no text of the form STRING_... in any dump (a key shown for
// want of its translation), and no label or button title cut short (the
// dump marks it "cut"). Book titles are the reader's own data, cut with an
// ellipsis where they are long: they are left out of the look for cuts. The
// library holds 39 books, so that counts take two digits.
TEST(UiCommandTest, TheScreensShowNoStringKeysNorCutLabels)
{
    ScratchFolder folder;
    const struct {
        const char* device;
        std::vector<std::pair<const char*, std::string>> screens;
    } devices[] = {
        {"phone",
         {
             {"shelf", ""},
             {"list", "tap 60,458\n"},
             {"groups", "tap 160,42\n"},
             {"details", "long-press 155,130\n"},
             {"edit", "tap 285,41\n"},
             {"settings", "tap 248,458\n"},
             {"store", "tap 36,42\n"},
             {"reading", "open sample.txt\nwait 3\ntap 160,240\n"},
             // The reading toolbar's buttons (the third has nothing for a TXT book).
             {"contents", "open sample.txt\nwait 3\ntap 160,240\nwait 2\ntap 27,455\n"},
             {"panel-2", "open sample.txt\nwait 3\ntap 160,240\nwait 2\ntap 80,455\n"},
             {"panel-4", "open sample.txt\nwait 3\ntap 160,240\nwait 2\ntap 187,455\n"},
             {"panel-5", "open sample.txt\nwait 3\ntap 160,240\nwait 2\ntap 240,455\n"},
             {"panel-6", "open sample.txt\nwait 3\ntap 160,240\nwait 2\ntap 293,455\n"},
         }},
        {"tablet",
         {
             {"shelf", ""},
             {"list", "tap 70,1001\n"},
             {"groups", "tap 384,50\n"},
             {"details", "long-press 300,195\n"},
             {"edit", "tap 722,50\n"},
             {"settings", "tap 657,50\n"},
             {"store", "tap 55,50\n"},
             {"reading", "open sample.txt\nwait 3\ntap 384,512\n"},
             {"contents", "open sample.txt\nwait 3\ntap 384,512\nwait 2\ntap 64,999\n"},
             {"panel-5", "open sample.txt\nwait 3\ntap 384,512\nwait 2\ntap 576,999\n"},
             {"panel-6", "open sample.txt\nwait 3\ntap 384,512\nwait 2\ntap 704,999\n"},
         }},
    };
    for (const auto& device : devices) {
        const std::string base = folder.Join(std::string("base-") + device.device);
        std::filesystem::create_directories(base + "/Documents");
        std::filesystem::copy_file(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt", base + "/Documents/sample.txt");
        for (int i = 1; i <= 37; ++i)
            folder.WriteFile("base-" + std::string(device.device) + "/Documents/b" + std::to_string(i) + ".txt",
                             "Book " + std::to_string(i) + ".\n");
        ASSERT_EQ(RunOrviaUi("--home '" + base + "' --device " + device.device + " --script '" +
                             folder.WriteFile("first.script", "quit\n") + "'")
                      .status,
                  0);
        std::vector<std::string> titles;
        const UiRun list = RunOrviaUi("--home '" + base + "' list", "library");
        for (size_t at = 0; at < list.out.size();) {
            const size_t end = list.out.find('\n', at);
            const std::string line = list.out.substr(at, end - at);
            size_t field = 0;
            for (int tabs = 0; tabs < 2 && field != std::string::npos; ++tabs)
                field = line.find('\t', field + (tabs ? 1 : 0));
            if (field != std::string::npos)
                titles.push_back(line.substr(field + 1, line.find('\t', field + 1) - field - 1));
            at = end == std::string::npos ? list.out.size() : end + 1;
        }
        ASSERT_EQ(titles.size(), 39u) << list.out;
        for (const char* language : {"en", "zh-Hans"}) {
            std::string shelf;
            for (const auto& [name, steps] : device.screens) {
                SCOPED_TRACE(std::string(device.device) + " " + language + " " + name);
                // Each screen from the same library: a run leaves its book
                // open and its display for the next launch.
                const std::string home = folder.Join("home");
                std::filesystem::remove_all(home);
                std::filesystem::copy(base, home, std::filesystem::copy_options::recursive);
                const std::string script =
                    folder.WriteFile("screen.script", "wait 1\n" + steps + "wait 2\ndump " + name + "\nquit\n");
                const UiRun run =
                    RunOrviaUi("--home '" + home + "' --device " + device.device + " --language " + language +
                               " --snapshot '" + folder.Join("out") + "' --script '" + script + "'");
                ASSERT_EQ(run.status, 0) << run.out;
                const std::string dump = ScratchFolder::ReadFile(folder.Join(std::string("out/") + name + ".txt"));
                EXPECT_EQ(dump.find("\"STRING_"), std::string::npos) << dump;
                for (size_t at = dump.find("\" cut\n"); at != std::string::npos; at = dump.find("\" cut\n", at + 1)) {
                    const size_t text = dump.rfind(" text=\"", at) + 7;
                    const std::string cut = dump.substr(text, at - text);
                    EXPECT_NE(std::find(titles.begin(), titles.end(), cut), titles.end()) << "cut: " << cut;
                }
                if (shelf.empty())
                    shelf = dump;
                else
                    EXPECT_NE(dump, shelf) << "the screen did not come up";
            }
        }
    }
}

TEST(UiCommandTest, ExitCodes)
{
    ScratchFolder folder;
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"--os 3", 2, "orvia ui: --os takes 4, 5, 6 or 7"},
        {"--device watch", 2, "orvia ui: unknown device 'watch'"},
        {"--frobnicate", 2, "orvia ui: unknown option '--frobnicate'"},
        {"--script '" + folder.WriteFile("bad.script", "tap-tag x\n") + "'", 2, "line 1: expected tap-tag TAG"},
        {"--script '" + folder.Join("missing.script") + "'", 1, "cannot be read"},
        {"--home '" + folder.Join("h1") + "' --snapshot '" + folder.Join("o1") + "' --script '" +
             folder.WriteFile("tag.script", "snapshot a\ntap-tag 424242\n") + "'",
         1, "line 2: no view tagged 424242"},
        {"--home '" + folder.Join("h2") + "' --snapshot '" + folder.Join("o2") + "' --script '" +
             folder.WriteFile("alert.script", "alert 0\n") + "'",
         1, "line 1: no alert is up"},
        {"--home '" + folder.Join("h3") + "' --snapshot '" + folder.Join("o3") + "' --script '" +
             folder.WriteFile("book.script", "goto page=2\n") + "'",
         1, "line 1: no book is open in orvia ui"},
        {"--home '" + folder.Join("h4") + "' --snapshot '" + folder.Join("o4") + "' --script '" +
             folder.WriteFile("open.script", "open nothing.pdf\n") + "'",
         1, "line 1: no library book nothing.pdf"},
        {"--home '" + folder.Join("h5") + "' --snapshot '" + folder.Join("o5") + "' --script '" +
             folder.WriteFile("handin.script", "handin " + folder.Join("missing.epub") + "\n") + "'",
         1, "missing.epub: no such file"},
        {"--home '" + folder.Join("h6") + "' --open '" + folder.Join("missing.epub") + "'", 1,
         "missing.epub: no such file"},
        {"--home '" + folder.Join("h7") + "' --snapshot '" + folder.Join("o7") + "' --script '" +
             folder.WriteFile("menu.script", "menu STRING_READING_ANNOTATION_TOOL_SHARE\n") + "'",
         1, "line 1: no edit menu on show"},
        {"--home '" + folder.Join("h8") + "' --snapshot '" + folder.Join("o8") + "' --script '" +
             folder.WriteFile("return.script", "return\n") + "'",
         1, "line 1: nothing takes the return key"},
    };
    for (const auto& c : cases) {
        const UiRun run = RunOrviaUi(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.arguments << "\n" << run.out;
    }
}

// A book open on a phone: the contents box from its button, a search typed
// and run to its hits, one chosen, then a word selected and shared and
// searched through the kit's edit menu; the log shows the shared text and
// the search events with their labels.
TEST(UiCommandTest, ReadingPanelsAndTheSelectionMenu)
{
    ScratchFolder folder;
    std::filesystem::create_directories(folder.Join("home/Documents"));
    std::filesystem::copy_file(ORVIA_SOURCE_DIR "/Resource/Sample/sample.txt",
                               folder.Join("home/Documents/sample.txt"));
    const std::string script = folder.WriteFile("panels.script", "wait 2\n"
                                                                 "open sample.txt\n"
                                                                 "wait 3\n"
                                                                 "# the help picture, then the controls\n"
                                                                 "tap 160,240\n"
                                                                 "wait 1\n"
                                                                 "tap 160,240\n"
                                                                 "wait 2\n"
                                                                 "tap 27,455\n"
                                                                 "wait 2\n"
                                                                 "dump contents\n"
                                                                 "tap 36,44\n"
                                                                 "wait 2\n"
                                                                 "tap 246,50\n"
                                                                 "wait 2\n"
                                                                 "type the\n"
                                                                 "return\n"
                                                                 "wait 3\n"
                                                                 "dump search\n"
                                                                 "tap 160,170\n"
                                                                 "wait 2\n"
                                                                 "dump chosen\n"
                                                                 "long-press 100,200\n"
                                                                 "wait 1\n"
                                                                 "dump menu\n"
                                                                 "menu STRING_READING_ANNOTATION_TOOL_SHARE\n"
                                                                 "wait 1\n"
                                                                 "long-press 100,200\n"
                                                                 "wait 1\n"
                                                                 "menu STRING_READING_ANNOTATION_TOOL_SEARCH\n"
                                                                 "wait 3\n"
                                                                 "dump selection\n");
    const UiRun run = RunOrviaUi("--home '" + folder.Join("home") + "' --device phone --snapshot '" +
                                 folder.Join("out") + "' --script '" + script + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto read = [&](const char* name) {
        std::ifstream file(folder.Join(std::string("out/") + name + ".txt"));
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    EXPECT_NE(read("contents").find("tag=20001"), std::string::npos);
    EXPECT_NE(read("search").find("SearchViewCell"), std::string::npos);
    EXPECT_NE(read("selection").find("SearchViewCell"), std::string::npos);
    EXPECT_NE(run.out.find("Event: TXT_SEARCH label=iPhone From search button"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Log: Share: [sample] "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Event: TXT_SEARCH label=iPhone From selection"), std::string::npos) << run.out;
}

// The group screen driven on a phone, the library's groups read back with
// `orvia library groups` after each script: two groups added in the list
// (the keyboard capitalises their names), one renamed in editing mode (a
// quote in the name), dragged above the other, locked with a passcode typed
// twice, the other deleted by its round minus and the Delete button, two
// books moved into the locked group (no passcode asked), and the locked
// group chosen, which asks for its passcode.
TEST(UiCommandTest, TheGroupScreenAddsRenamesReordersLocksDeletesAndTakesBooks)
{
    ScratchFolder folder;
    const std::string home = folder.Join("home");
    std::filesystem::create_directories(home + "/Documents");
    folder.WriteFile("home/Documents/a.txt", "A book on the shelf.\n");
    folder.WriteFile("home/Documents/b.txt", "Another one.\n");
    const std::string at = "--home '" + home + "' ";
    ASSERT_EQ(RunOrviaUi(at + "--script '" + folder.WriteFile("first.script", "quit\n") + "'").status, 0);
    // Phone, 320 x 480: the group button at 160,42; the group screen's Edit
    // and Done at 285,43, its add button at 160,370; section 1's rows 2 and
    // 3 at y 239 and 283 (name fields from x 70 while editing, lock buttons
    // at x 252, grips at x 295, the minus at x 32, the Delete button at x 264).
    const std::string open = "tap 160,42\nwait 1\n";
    const std::string edit = "tap 285,43\nwait 1\n";
    const struct {
        const char* name;
        std::string steps;
        const char* groups;
    } scripts[] = {
        {"add", open + "tap 160,370\ntype plays\nreturn\nwait 1\ntap 160,370\ntype notes\nreturn\nwait 1\n",
         "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n3\tPlays\t0\t-\t0\n4\tNotes\t0\t-\t0\n"},
        {"rename", open + edit + "tap 140,242\ntype 'n'songs\n" + edit,
         "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n3\tPlays'n'songs\t0\t-\t0\n4\tNotes\t0\t-\t0\n"},
        {"reorder", open + edit + "drag 295,283 295,239\nwait 1\n" + edit,
         "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n4\tNotes\t0\t-\t0\n3\tPlays'n'songs\t0\t-\t0\n"},
        {"lock", open + edit + "tap 252,283\nwait 1\ntype 1234\nwait 1\ntype 1234\nwait 1\n" + edit,
         "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n4\tNotes\t0\t-\t0\n3\tPlays'n'songs\t0\tlocked\t0\n"},
        {"delete", open + edit + "tap 32,239\nwait 1\ndump confirm\ntap 264,239\nwait 1\n" + edit,
         "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n3\tPlays'n'songs\t0\tlocked\t0\n"},
        // The library's Edit, two covers, Move, then the locked group (row
        // 2 of the move list) without a passcode.
        {"move", "tap 285,41\nwait 1\ntap 63,150\ntap 155,150\nwait 1\ntap 55,41\nwait 1\ntap 160,185\nwait 1\n",
         "1\tLocal\t0\t-\t1\n2\tDownloads\t0\t-\t0\n3\tPlays'n'songs\t0\tlocked\t2\n"},
        {"choose", open + "tap 160,239\nwait 1\ndump asked\ntype 1234\nwait 1\ndump chosen\n",
         "1\tLocal\t0\t-\t1\n2\tDownloads\t0\t-\t0\n3\tPlays'n'songs\t0\tlocked\t2\n"},
    };
    const std::string out = folder.Join("out");
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        const std::string file = folder.WriteFile(std::string(script.name) + ".script", script.steps + "quit\n");
        const UiRun run = RunOrviaUi(at + "--script '" + file + "' --snapshot '" + out + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const UiRun groups = RunOrviaUi(at + "groups", "library");
        ASSERT_EQ(groups.status, 0) << groups.out;
        EXPECT_EQ(groups.out, script.groups);
    }
    // The minus showed the row's Delete button; the chosen locked group
    // asked for its passcode and is the one the library shows.
    EXPECT_NE(ScratchFolder::ReadFile(out + "/confirm.txt")
                  .find("CButton tag=0 frame=218,7,72,30 shown=yes alpha=1 text=\"Delete\""),
              std::string::npos);
    EXPECT_NE(ScratchFolder::ReadFile(out + "/asked.txt").find("text=\"Enter the passcode\""), std::string::npos);
    EXPECT_NE(ScratchFolder::ReadFile(out + "/chosen.txt")
                  .find("CLabel tag=0 frame=30,6,120,18 shown=yes alpha=1 text=\"Plays'n'songs\""),
              std::string::npos);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// The option screens over an open book, opened as the settings root opens
// them: their rows and the check mark on the stored value; on a phone a
// tap moves the mark and the root stores it, back returns to the root, and
// Done closes the whole settings. A tablet shows them in its popover.
TEST(UiCommandTest, OptionScreensOverAnOpenBook)
{
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        ScratchFolder folder;
        std::filesystem::create_directories(folder.Join("home/Documents"));
        std::filesystem::copy_file(ORVIA_RESOURCE_DIR "/../pages/sample.pdf", folder.Join("home/Documents/sample.pdf"));
        const std::string home = "--home '" + folder.Join("home") + "'";
        ASSERT_EQ(RunOrviaUi(home + " settings set general.PageAnimation 1", "library").status, 0);
        const std::string out = folder.Join("out");
        std::string steps = "wait 2\nopen sample.pdf\nwait 3\noption 0\nwait 1\ndump animation\n";
        if (!tablet) {
            // Row 2 of the table that starts at 65 under the grouped inset.
            steps += "tap 160,185\nwait 1\ndump slide\ntap 36,43\nwait 1\ndump back\n"
                     "option 5\nwait 1\ndump idle\ntap 283,43\nwait 1\ndump done\n";
        }
        steps += "option-screen LineSpacingController 1\nwait 1\ndump spacing\nquit\n";
        const std::string device = tablet ? "--device tablet " : "";
        const UiRun run = RunOrviaUi(device + home + " --snapshot '" + out + "' --script '" +
                                     folder.WriteFile("options.script", steps) + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string check = tablet ? "picture=13x13" : "picture=26x26";
        const std::string animation = ScratchFolder::ReadFile(out + "/animation.txt");
        for (const char* row : {"text=\"None\"", "text=\"Flip\"", "text=\"Slide\"", "text=\"Page turning\""})
            EXPECT_NE(animation.find(row), std::string::npos) << row << "\n" << animation;
        EXPECT_EQ(CountOf(animation, check), 1u) << animation;
        // The phone's Done button at the right of the header.
        EXPECT_EQ(animation.find("frame=257,28,53,31 shown=yes alpha=1 text=\"Done\"") != std::string::npos, !tablet);
        const std::string spacing = ScratchFolder::ReadFile(out + "/spacing.txt");
        EXPECT_NE(spacing.find("text=\"1.25\""), std::string::npos) << spacing;
        EXPECT_EQ(spacing.find("text=\"The book's own\""), std::string::npos) << "no reserved row for TXT";
        if (tablet)
            continue;
        const std::string slide = ScratchFolder::ReadFile(out + "/slide.txt");
        EXPECT_EQ(CountOf(slide, check), 1u) << slide;
        EXPECT_LT(slide.find("text=\"Slide\""), slide.rfind(check)) << "the mark on the third row";
        const std::string shown = RunOrviaUi(home + " settings", "library").out;
        EXPECT_NE(shown.find("general.PageAnimation\t2\n"), std::string::npos) << shown;
        const std::string back = ScratchFolder::ReadFile(out + "/back.txt");
        EXPECT_EQ(back.find("text=\"Slide\""), std::string::npos) << back;
        const std::string idle = ScratchFolder::ReadFile(out + "/idle.txt");
        EXPECT_NE(idle.find("text=\"6 minutes\""), std::string::npos) << idle;
        const std::string done = ScratchFolder::ReadFile(out + "/done.txt");
        EXPECT_EQ(done.find("text=\"6 minutes\""), std::string::npos) << done;
        EXPECT_NE(done.find("CMKReadingFixedDocView"), std::string::npos) << "back on the book";
    }
}

// The store from the library on a phone, against a static store site:
// the rows read, an OPDS catalogue added through the add-shop screens and
// the same address refused, a wrong sign-in to the built-in library store
// (the alert, the saved password cleared), the guest's sign-in; a second
// run signs in with an organisation code, the password remembered. A
// tablet shows the same list.
TEST(UiCommandTest, TheStoreListAddsShopsAndSignsIn)
{
    ScratchFolder folder;
    ScratchFolder site;
    std::filesystem::create_directories(site.Join("opds"));
    std::filesystem::create_directories(site.Join("lib/bad"));
    std::filesystem::create_directories(site.Join("lib/abc"));
    std::filesystem::create_directories(site.Join("guest"));
    site.WriteFile("opds/root.xml", "<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><id>urn:s</id>"
                                    "<title>Static Shelf</title><content>Free</content></feed>");
    site.WriteFile("lib/bad/mobile.mvc", "<Return Code=\"5\" Message=\"wrong password\"/>");
    site.WriteFile("lib/abc/mobile.mvc", "<token>T-abc</token>");
    site.WriteFile("guest/mobile.mvc", "<token>T-guest</token>");
    PythonHttpServer server(site.Path());
    ASSERT_GT(server.Port(), 0) << "python3 -m http.server did not start";
    const std::string services = folder.WriteFile(
        "Services.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>LibraryStoreHost</key><string>" +
                              server.Url("/lib") + "</string><key>GuestHost</key><string>" + server.Url("/guest") +
                              "</string><key>GuestUser</key><string>reader</string><key>GuestPassword</key>"
                              "<string>reader</string></dict></plist>\n");
    const std::string address = server.Url("/opds/root.xml").substr(std::string("http://").size());
    // Phone places: the store button, the header's right and left
    // buttons, the OPDS kind row, the address field, the add button, the
    // library-store row (third row once a shop is listed), the login
    // form's fields, its box and buttons.
    const std::string addShop = "tap 288,43\ntap 160,192\ntap 160,268\ntype " + address + "\nreturn\ntap 245,320\n";
    const std::string phone = folder.WriteFile(
        "store.script", "tap 36,42\ndump store\nsnapshot store\n" + addShop + "dump added\nsnapshot added\n" + addShop +
                            "dump refused\nalert 0\ntap 32,43\n"
                            "tap 160,248\ntap 195,135\ntype bad\ntap 195,179\ntype ann\ntap 195,223\ntype pw\n"
                            "snapshot login\ntap 225,342\ndump failed\nalert 0\n"
                            "tap 160,248\ndump again\ntap 95,342\ndump guest\nquit\n");
    const std::string home = folder.Join("home");
    const std::string out = folder.Join("out");
    const std::string first = folder.WriteFile("first.script", "quit\n");
    const std::string common = " --services '" + services + "' --home '" + home + "' --device phone";
    ASSERT_EQ(RunOrviaUi(common + " --script '" + first + "'").status, 0);
    const UiRun run = RunOrviaUi(common + " --script '" + phone + "' --snapshot '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto dump = [&](const std::string& name) { return ScratchFolder::ReadFile(out + "/" + name + ".txt"); };
    const std::string store = dump("store");
    EXPECT_NE(store.find("BookStoreHeaderView tag=0 frame=0,21,320,44"), std::string::npos) << store;
    const size_t shucang = store.find("text=\"Shucang\""), orvia = store.find("text=\"Orvia Library\"");
    ASSERT_NE(shucang, std::string::npos) << store;
    ASSERT_NE(orvia, std::string::npos) << store;
    EXPECT_NE(dump("added").find("text=\"Static Shelf\""), std::string::npos) << dump("added");
    EXPECT_NE(dump("refused").find("alert title=\"Add a shop\" message=\"This shop is in the list already.\""),
              std::string::npos)
        << dump("refused");
    EXPECT_NE(dump("failed").find("message=\"wrong password\""), std::string::npos) << dump("failed");
    // The failed sign-in kept the code and the user, not the password.
    const std::string again = dump("again");
    EXPECT_NE(again.find("CTextField tag=0 frame=80,10,170,30 shown=yes alpha=1 text=\"bad\""), std::string::npos)
        << again;
    EXPECT_NE(again.find("text=\"ann\""), std::string::npos) << again;
    // Signed in, the store's tab bar is pushed over the list.
    const auto pushed = [](const std::string& tree) {
        // The store's tab bar on top of the store's stack (its tabs are
        // the library store's screens, which register when they are built).
        return tree.find("\n3 CTabBar tag=0") != std::string::npos;
    };
    EXPECT_FALSE(pushed(dump("added")));
    EXPECT_TRUE(pushed(dump("guest"))) << dump("guest");
    EXPECT_EQ(dump("guest").find("alert title"), std::string::npos) << dump("guest");
    for (const char* shot : {"store", "added", "login"})
        EXPECT_EQ(ScratchFolder::ReadFile(out + "/" + shot + ".png").substr(0, 4), "\x89PNG") << shot;
    const std::string shops = ScratchFolder::ReadFile(home + "/Library/UserData/Setting/CustomOnlineShop.plist");
    EXPECT_NE(shops.find(server.Url("/opds/root.xml")), std::string::npos);

    // The organisation's sign-in, the box ticked: the password is kept.
    const std::string signIn = folder.WriteFile(
        "signin.script", "tap 36,42\ntap 160,248\ntap 195,135\ntype abc\ntap 195,179\ntype ann\ntap 195,223\ntype pw\n"
                         "tap 70,273\ntap 225,342\ndump signed\nquit\n");
    ::unlink((home + "/Library/UserData/Setting/orviaSetting.plist").c_str());
    const UiRun second = RunOrviaUi(common + " --script '" + signIn + "' --snapshot '" + out + "'");
    ASSERT_EQ(second.status, 0) << second.out;
    EXPECT_TRUE(pushed(dump("signed"))) << dump("signed");
    const std::string account = ScratchFolder::ReadFile(home + "/Library/UserData/Setting/orviaSetting.plist");
    EXPECT_NE(account.find("<string>abc</string>"), std::string::npos) << account;
    EXPECT_NE(account.find("cHc="), std::string::npos) << account;

    const std::string tabletHome = folder.Join("tablet");
    const std::string tablet = folder.WriteFile("tablet.script", "tap 55,50\ndump tablet\nquit\n");
    const std::string tabletCommon = " --services '" + services + "' --home '" + tabletHome + "' --device tablet";
    ASSERT_EQ(RunOrviaUi(tabletCommon + " --script '" + first + "'").status, 0);
    const UiRun onTablet = RunOrviaUi(tabletCommon + " --script '" + tablet + "' --snapshot '" + out + "'");
    ASSERT_EQ(onTablet.status, 0) << onTablet.out;
    EXPECT_NE(dump("tablet").find("BookStoreHeaderView tag=0 frame=0,21,768,58"), std::string::npos) << dump("tablet");
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

// The pixels that differ between two snapshots inside a rectangle.
size_t DifferingPixels(const std::string& a, const std::string& b, int x0, int y0, int x1, int y1)
{
    ColourPicture first, second;
    if (!ReadPngPicture(a, first) || !ReadPngPicture(b, second) || first.width != second.width ||
        first.height != second.height)
        return 0;
    size_t differing = 0;
    for (int y = y0; y < std::min(y1, first.height); ++y)
        for (int x = x0; x < std::min(x1, first.width); ++x)
            differing += first.At(x, y) != second.At(x, y) ? 1 : 0;
    return differing;
}

std::string SettingOf(const std::string& home, const std::string& name)
{
    const std::string shown = RunOrviaUi(home + " settings", "library").out;
    const size_t at = shown.find(name + "\t");
    if (at == std::string::npos)
        return "(missing)";
    const size_t start = at + name.size() + 1;
    return shown.substr(start, shown.find('\n', start) - start);
}

// A plain-text book of many lines, in a container of its own.
std::string LongTxtHome(ScratchFolder& folder)
{
    std::string text;
    for (int i = 0; i < 400; ++i)
        text += "Line " + std::to_string(i) + " of a plain text book that fills the pages with words.\n";
    std::filesystem::create_directories(folder.Join("home/Documents"));
    folder.WriteFile("home/Documents/long.txt", text);
    const std::string home = "--home '" + folder.Join("home") + "'";
    // Recorded before the application starts, so that `open` finds it.
    RunOrviaUi(home + " scan", "library");
    return home;
}

} // namespace

// In the tablet's settings popover a tap on a row of an option screen is
// stored and, over the open book, applied to it: the animation row marks
// "Slide" and stores 2; the TXT line spacing reached through the TXT
// screen stores 2.0 and lays the book out again behind the popover.
TEST(UiCommandTest, TabletPopoverTapsAreStoredAndApplied)
{
    ScratchFolder folder;
    const std::string home = LongTxtHome(folder);
    const std::string out = folder.Join("out");
    // The popover's rows: x 593; the table's second row at y 641, the
    // fourth at y 685 (the popover at 351,465, its table 56 lower).
    const std::string steps = "wait 2\nopen long.txt\nwait 3\noption 0\nwait 1\ntap 593,641\nwait 1\ndump slide\n"
                              "option-screen LineSpacingController\nwait 1\nsnapshot before\ntap 593,685\nwait 3\n"
                              "dump spacing\nsnapshot after\nquit\n";
    const UiRun run = RunOrviaUi("--device tablet " + home + " --snapshot '" + out + "' --script '" +
                                 folder.WriteFile("popover.script", steps) + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string slide = ScratchFolder::ReadFile(out + "/slide.txt");
    EXPECT_EQ(CountOf(slide, "picture=13x13"), 1u) << slide;
    EXPECT_LT(slide.find("text=\"Slide\""), slide.rfind("picture=13x13")) << "the mark on the third row";
    EXPECT_EQ(SettingOf(home, "general.PageAnimation"), "2");
    const std::string spacing = ScratchFolder::ReadFile(out + "/spacing.txt");
    EXPECT_LT(spacing.find("text=\"2.0\""), spacing.rfind("picture=13x13")) << spacing;
    EXPECT_EQ(SettingOf(home, "TXT.LineSpacing"), "2");
    // The page left of the popover shows the text laid out again.
    EXPECT_GT(DifferingPixels(out + "/before.png", out + "/after.png", 0, 40, 340, 460), 1000u);
}

// The TXT screen and its font list driven by touch on a phone: the rows'
// values; an installed family, a user font of Documents/Resources/Fonts
// and the default font chosen, each stored and the book drawn in it; a
// user font that another slot uses deleted by a swipe, which sends that
// slot back to the default font.
TEST(UiCommandTest, FormatScreenAndFontListByTouch)
{
    ScratchFolder folder;
    const std::string home = LongTxtHome(folder);
    std::filesystem::create_directories(folder.Join("home/Documents/Resources/Fonts"));
    const std::string serif = folder.Join("home/Documents/Resources/Fonts/MySerif.ttf");
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", serif);
    const std::string out = folder.Join("out");
    // The format screen's rows from y 97 in steps of 44 (the font row
    // first); the font list's add row at 97, the default entry at 173, the
    // user font at 217, the first installed family at 293; Back 36,43,
    // Done 283,43.
    const std::string open = "wait 2\nopen long.txt\nwait 3\nformat-screen\nwait 1\n";
    const std::string fonts = RunOrviaUi(home + " fonts --slot 2", "library").out;
    const size_t system = fonts.find("system\t");
    ASSERT_NE(system, std::string::npos) << fonts;
    const std::string family = fonts.substr(system + 7, fonts.find('\t', system + 7) - system - 7);
    const struct {
        const char* name;
        std::string steps;
        std::string fontName;
    } scripts[] = {
        {"system",
         open + "dump format\ntap 160,97\nwait 1\ndump fonts\ntap 160,293\nwait 1\ntap 36,43\nwait 1\n"
                "dump chosen\ntap 283,43\nwait 2\nsnapshot system\n",
         family},
        {"user", open + "tap 160,97\nwait 1\ntap 160,217\nwait 1\ntap 283,43\nwait 2\nsnapshot user\n", "MySerif"},
        {"default", open + "tap 160,97\nwait 1\ntap 160,173\nwait 1\ntap 283,43\nwait 2\nsnapshot default\n", ""},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        const UiRun run =
            RunOrviaUi(home + " --snapshot '" + out + "' --script '" +
                       folder.WriteFile(std::string(script.name) + ".script", script.steps + "quit\n") + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(SettingOf(home, "TXT.FontName_CN"), script.fontName);
        const std::string path = SettingOf(home, "TXT.FontPath_CN");
        if (script.fontName == "MySerif")
            EXPECT_EQ(path, "/Documents/Resources/Fonts/MySerif.ttf") << "kept relative to the container";
        else
            EXPECT_EQ(path.empty(), script.fontName.empty()) << path;
    }
    const std::string format = ScratchFolder::ReadFile(out + "/format.txt");
    for (const char* row : {"text=\"Font\"", "text=\"Default font\"", "text=\"Alignment\"", "text=\"Line spacing\"",
                            "text=\"Blank lines\"", "text=\"First-line indent\"", "text=\"Hyphenation\""})
        EXPECT_NE(format.find(row), std::string::npos) << row << "\n" << format;
    const std::string list = ScratchFolder::ReadFile(out + "/fonts.txt");
    for (const std::string row :
         {"text=\"Add fonts\"", "text=\"My fonts\"", "text=\"MySerif\"", "text=\"System fonts\""})
        EXPECT_NE(list.find(row), std::string::npos) << row;
    EXPECT_NE(ScratchFolder::ReadFile(out + "/chosen.txt").find("text=\"" + family + "\""), std::string::npos);
    // The book in the user font is drawn otherwise than in the default one.
    EXPECT_GT(DifferingPixels(out + "/user.png", out + "/default.png", 0, 40, 640, 900), 1000u);

    // MySerif as the PDF font, then deleted from the TXT font list by a
    // swipe and its Delete button.
    ASSERT_EQ(RunOrviaUi(home + " settings set PDF.DefaultFontName_CN MySerif", "library").status, 0);
    ASSERT_EQ(RunOrviaUi(home + " settings set PDF.DefaultFontPath_CN '" + serif + "'", "library").status, 0);
    const std::string swipe = open + "tap 160,97\nwait 1\ndrag 280,217 150,217\nwait 1\ntap 264,217\nwait 1\n";
    const UiRun run = RunOrviaUi(home + " --snapshot '" + out + "' --script '" +
                                 folder.WriteFile("delete.script", swipe + "quit\n") + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_FALSE(std::filesystem::exists(serif));
    EXPECT_EQ(SettingOf(home, "PDF.DefaultFontName_CN"), "");
    EXPECT_EQ(SettingOf(home, "PDF.DefaultFontPath_CN"), "");
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

// The first book cell of a dump, with everything inside it.
std::string FirstBookCell(const std::string& dump)
{
    const size_t at = dump.find(" BookShelfBookBody ");
    if (at == std::string::npos)
        return {};
    const size_t start = dump.rfind('\n', at) + 1;
    const int depth = std::atoi(dump.c_str() + start);
    size_t end = dump.find('\n', at);
    while (end != std::string::npos && end + 1 < dump.size() && std::atoi(dump.c_str() + end + 1) > depth)
        end = dump.find('\n', end + 1);
    return dump.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// A store download cut at 40% waits in the queue; at the next start its
// cell on the downloads shelf shows it paused. A tap resumes it, a tap
// while the server holds the transfer pauses it, the next tap resumes it
// to its end, and then the cell opens the book.
TEST(UiCommandTest, TheShelfCellPausesAndResumesADownload)
{
    ScratchFolder folder;
    std::string book;
    for (int i = 0; book.size() < 1000000; ++i)
        book += "Line " + std::to_string(i) + " of the downloaded book.\n";
    book.resize(1000000);
    CScriptedHttpServer server;
    CScriptedAnswer cut;
    cut.body = book;
    cut.dropAfter = 400000;
    server.SetAnswer("/book.txt", cut);
    const std::string home = " --home '" + folder.Join("home") + "'";
    ASSERT_EQ(RunOrviaUi(home + " --device phone --script '" + folder.WriteFile("first.script", "quit\n") + "'").status,
              0);
    const UiRun started = RunOrviaUi(home + " download --kind opds --id shelf-book --type 7 --title 'Shelf Book' " +
                                         server.Url("/book.txt"),
                                     "library");
    ASSERT_EQ(started.status, 1) << started.out;
    const std::string temporary = folder.Join("home/Library/Caches/OnlineShop/OPDS/Books/TXT/shelf-book.txt.temp");
    ASSERT_EQ(ScratchFolder::ReadFile(temporary).size(), 400000u);

    // The first resume gets 300,000 bytes, then a byte a second (longer
    // than a step waits for the network, never quiet long enough to time
    // out); the second gets the rest.
    CScriptedAnswer held = cut;
    held.dropAfter = 300000;
    held.trickleAfterDrop = 60;
    server.SetAnswer("/book.txt", held);
    // Phone places: the group title, the downloads row, the first cover.
    const std::string cover = "tap 63,136\n";
    const std::string script =
        folder.WriteFile("shelf.script", "tap 160,42\ntap 100,198\ndump restored\n" + cover + "dump running\n" + cover +
                                             "dump paused\nsnapshot paused\n" + cover + "dump finished\n" + cover +
                                             "wait 1\ndump opened\n");
    const std::string out = folder.Join("out");
    const UiRun run = RunOrviaUi(home + " --device phone --script '" + script + "' --snapshot '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto cell = [&](const std::string& name) {
        return FirstBookCell(ScratchFolder::ReadFile(out + "/" + name + ".txt"));
    };
    // The pause sign in the cover's highlight, a quarter of its size, and
    // the progress bar under the cover.
    const std::string pauseShown = "frame=24.5,32.5,17,23 shown=yes";
    const std::string bar = "CProgressView tag=0 frame=9,70,48,11 shown=yes";
    const struct {
        const char* dump;
        bool paused;
        bool downloading;
    } states[] = {
        {"restored", true, true},
        {"running", false, true},
        {"paused", true, true},
        {"finished", false, false},
    };
    for (const auto& s : states) {
        SCOPED_TRACE(s.dump);
        const std::string shown = cell(s.dump);
        ASSERT_FALSE(shown.empty()) << ScratchFolder::ReadFile(out + "/" + s.dump + ".txt");
        EXPECT_EQ(shown.find(pauseShown) != std::string::npos, s.paused) << shown;
        EXPECT_EQ(shown.find(bar) != std::string::npos, s.downloading) << shown;
    }
    EXPECT_NE(ScratchFolder::ReadFile(out + "/opened.txt").find("CMKReadingReflowDocView"), std::string::npos);
    // Each resume continued where the file ended.
    const std::vector<std::string> heads = server.Heads();
    ASSERT_EQ(heads.size(), 3u);
    EXPECT_EQ(heads[0].find("Range:"), std::string::npos);
    EXPECT_NE(heads[1].find("Range: bytes=400000-"), std::string::npos) << heads[1];
    // The pause kept what arrived: the 300,000 bytes and the trickle's few.
    const size_t range = heads[2].find("Range: bytes=");
    ASSERT_NE(range, std::string::npos) << heads[2];
    const long long resumedAt = std::atoll(heads[2].c_str() + range + 13);
    EXPECT_GE(resumedAt, 700000);
    EXPECT_LT(resumedAt, 700060);
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("home/Library/Caches/OnlineShop/OPDS/Books/TXT/shelf-book.txt")),
              book);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    // The queue is empty; the book stands in the downloads group with its
    // store title.
    EXPECT_EQ(RunOrviaUi(home + " downloads", "library").out, "");
    EXPECT_NE(RunOrviaUi(home + " list --group 2", "library").out.find("\tShelf Book\t"), std::string::npos);
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

namespace {

// The store list's row titles of a dump, top row first.
std::vector<std::string> StoreRows(const std::string& dump)
{
    std::vector<std::pair<double, std::string>> rows;
    size_t at = 0;
    while ((at = dump.find(" BookStoreListViewCell ", at)) != std::string::npos) {
        const size_t frame = dump.find("frame=", at) + 6;
        const double y = std::atof(dump.c_str() + dump.find(',', frame) + 1);
        const size_t next = dump.find(" BookStoreListViewCell ", at + 1);
        const size_t text = dump.find("text=\"", at);
        std::string title;
        if (text != std::string::npos && text < next)
            title = dump.substr(text + 6, dump.find('"', text + 6) - text - 6);
        rows.emplace_back(y, title);
        at = next == std::string::npos ? dump.size() : next;
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row.second);
    return titles;
}

// The stores on 127.0.0.1 and a container on the device given, its first
// launch (with its help) behind it.
struct StoreShopsSite {
    ScratchFolder site;
    std::unique_ptr<PythonHttpServer> server;
    std::string services;
    std::string home;
    std::string common;
    bool ready = false;

    StoreShopsSite(ScratchFolder& folder, const std::string& device)
    {
        for (const char* sub : {"opds", "cloud/bookstore", "lib/abc", "guest"})
            std::filesystem::create_directories(site.Join(sub));
        const auto feed = [](const char* id, const char* title) {
            return std::string("<?xml version=\"1.0\"?><feed xmlns=\"http://www.w3.org/2005/Atom\"><id>") + id +
                   "</id><title>" + title + "</title><content>Free</content></feed>";
        };
        site.WriteFile("opds/root.xml", feed("urn:s", "Static Shelf"));
        site.WriteFile("opds/two.xml", feed("urn:t", "Second Shelf"));
        site.WriteFile("cloud/bookstore/api.do", "<E><ShopId>7</ShopId><Language Name=\"US\"><Title>Cloud Shelf</Title>"
                                                 "<ImgUrl>/logo.png</ImgUrl></Language></E>");
        site.WriteFile("cloud/logo.png", "\x89PNG not really");
        site.WriteFile("lib/abc/mobile.mvc", "<token>T-abc</token>");
        site.WriteFile("guest/mobile.mvc", "<token>T-guest</token>");
        server = std::make_unique<PythonHttpServer>(site.Path());
        site.WriteFile("sites.xml", "<S><Record><ID>1</ID><Title>Alpha Cloud</Title><WebAPIURI>" + Url("/cloud/") +
                                        "</WebAPIURI></Record></S>");
        services = folder.WriteFile("Services.plist",
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>LibraryStoreHost</key><string>" +
                                        Url("/lib") + "</string><key>GuestHost</key><string>" + Url("/guest") +
                                        "</string><key>GuestUser</key><string>reader</string><key>GuestPassword</key>"
                                        "<string>reader</string><key>CloudSiteList</key><string>" +
                                        Url("/sites.xml") + "</string></dict></plist>\n");
        home = folder.Join("home");
        common = " --services '" + services + "' --home '" + home + "' --device " + device;
        ready = server->Port() > 0 &&
                RunOrviaUi(common + " --script '" + folder.WriteFile("first.script", "quit\n") + "'").status == 0;
    }
    std::string Url(const std::string& path) const { return server->Url(path); }
    // The address as typed: without its scheme.
    std::string Typed(const std::string& path) const { return Url(path).substr(std::string("http://").size()); }
};

} // namespace

// On a phone: a Cloud shop picked from the site list, an OPDS catalogue
// typed in, the rows newest first; the Cloud shop's row deleted (the right
// stored shop goes), then the Shucang row, which a later add brings back.
TEST(UiCommandTest, StoreListShopsAreAddedAndDeletedByTheirRows)
{
    ScratchFolder folder;
    const StoreShopsSite site(folder, "phone");
    ASSERT_TRUE(site.ready) << "python3 -m http.server or the first launch failed";
    const std::string& home = site.home;
    const std::string& common = site.common;
    // Phone places: the store button, the header's add button, the kind
    // rows (Cloud, OPDS), the first site, the address field, the two add
    // buttons; the second row's swipe and its delete button.
    const auto addOpds = [&](const std::string& path) {
        return "tap 288,43\ntap 160,192\ntap 160,268\ntype " + site.Typed(path) + "\nreturn\ntap 245,320\n";
    };
    const std::string deleteSecondRow = "drag 280,188 150,188\nwait 1\ntap 254,188\n";
    const std::string script = folder.WriteFile(
        "shops.script", "tap 36,42\ntap 288,43\ntap 160,104\ntap 160,268\ntap 245,364\ndump cloud\n" +
                            addOpds("/opds/root.xml") + "dump both\n" + deleteSecondRow + "dump deleted\n" +
                            deleteSecondRow + "dump noshucang\nsnapshot noshucang\n" + addOpds("/opds/two.xml") +
                            "dump back\nquit\n");
    const std::string out = folder.Join("out");
    const UiRun run = RunOrviaUi(common + " --script '" + script + "' --snapshot '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    const auto rows = [&](const std::string& name) {
        return StoreRows(ScratchFolder::ReadFile(out + "/" + name + ".txt"));
    };
    using Rows = std::vector<std::string>;
    EXPECT_EQ(rows("cloud"), (Rows{"Cloud Shelf", "Shucang", "Orvia Library"}));
    EXPECT_EQ(rows("both"), (Rows{"Static Shelf", "Cloud Shelf", "Shucang", "Orvia Library"}));
    EXPECT_EQ(rows("deleted"), (Rows{"Static Shelf", "Shucang", "Orvia Library"}));
    EXPECT_EQ(rows("noshucang"), (Rows{"Static Shelf", "Orvia Library"}));
    EXPECT_EQ(rows("back"), (Rows{"Second Shelf", "Static Shelf", "Shucang", "Orvia Library"}));
    EXPECT_EQ(ScratchFolder::ReadFile(out + "/noshucang.png").substr(0, 4), "\x89PNG");
    EXPECT_NE(ScratchFolder::ReadFile(home + "/Library/Preferences/UserDefaults.plist")
                  .find("<key>showShuCang</key>\n\t<false/>"),
              std::string::npos);
    // The Cloud shop was stored at its site's root, then deleted by its row.
    EXPECT_EQ(RunOrviaUi(" --home '" + home + "' shops", "library").out,
              "0\t2\t" + site.Url("/opds/root.xml") + "\tStatic Shelf\t\n1\t2\t" + site.Url("/opds/two.xml") +
                  "\tSecond Shelf\t\n");
}

// On a tablet: a catalogue added through the add-shop screens, then the
// built-in library store's sign-in in its form sheet, the form and title
// centred in the sheet, the box ticked: the account is saved and the
// store's tab bar pushed.
TEST(UiCommandTest, TabletAddsAShopAndSignsInThroughTheFormSheet)
{
    ScratchFolder folder;
    const StoreShopsSite site(folder, "tablet");
    ASSERT_TRUE(site.ready) << "python3 -m http.server or the first launch failed";
    const std::string& home = site.home;
    const std::string& common = site.common;
    // Tablet places: the store button, the header's add button, the OPDS
    // kind row, the address field, the add button; the library store row
    // (third row); in the sheet the three fields, the box and sign-in.
    const std::string script = folder.WriteFile(
        "tablet.script", "tap 55,50\ntap 729,50\ntap 384,232\ntap 384,308\ntype " + site.Typed("/opds/root.xml") +
                             "\nreturn\ntap 373,360\ndump added\ntap 384,300\ndump login\nsnapshot login\n"
                             "tap 339,357\ntype abc\ntap 339,401\ntype ann\ntap 339,445\ntype pw\ntap 254,495\n"
                             "tap 484,564\ndump signed\nquit\n");
    const std::string out = folder.Join("out");
    const UiRun run = RunOrviaUi(common + " --script '" + script + "' --snapshot '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(StoreRows(ScratchFolder::ReadFile(out + "/added.txt")),
              (std::vector<std::string>{"Static Shelf", "Shucang", "Orvia Library"}));
    const std::string login = ScratchFolder::ReadFile(out + "/login.txt");
    // The sheet, and in it the login screen at its size with the form and
    // the title line centred.
    EXPECT_NE(login.find("1 CView tag=0 frame=114,202,540,620"), std::string::npos) << login;
    EXPECT_NE(login.find("2 CView tag=0 frame=0,0,540,620"), std::string::npos) << login;
    EXPECT_NE(login.find("CTableView tag=0 frame=50,120,440,320"), std::string::npos) << login;
    EXPECT_NE(login.find("CLabel tag=0 frame=70,85,400,40 shown=yes alpha=1 text=\"Orvia Library\""), std::string::npos)
        << login;
    EXPECT_NE(login.find("CLabel tag=0 frame=0,0,540,58 shown=yes alpha=1 text=\"Sign in\""), std::string::npos)
        << login;
    const std::string signedIn = ScratchFolder::ReadFile(out + "/signed.txt");
    EXPECT_EQ(signedIn.find("alert title"), std::string::npos) << signedIn;
    // The store's tab bar on top of the store's stack.
    EXPECT_NE(signedIn.find("\n3 CTabBar tag=0 frame=0,975,768,49"), std::string::npos) << signedIn;
    EXPECT_EQ(ScratchFolder::ReadFile(out + "/added.txt").find("\n3 CTabBar tag=0"), std::string::npos);
    const std::string account = ScratchFolder::ReadFile(home + "/Library/UserData/Setting/orviaSetting.plist");
    EXPECT_NE(account.find("<string>abc</string>"), std::string::npos) << account;
    EXPECT_NE(account.find("<string>ann</string>"), std::string::npos) << account;
    EXPECT_NE(account.find("cHc="), std::string::npos) << "the ticked box keeps the password";
}

} // namespace ORVIA_UNITY_ID
