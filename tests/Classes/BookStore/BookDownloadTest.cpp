// Book downloads end to end against a server on 127.0.0.1 that cuts the
// transfer at 40%: the queue saved, the process's queue dropped as at its
// end, read back at the next start and resumed from the temporary file. The
// file must equal the served bytes, the library hear of it early and at the
// end, and "finishDownLoadBook" come once. The same for a Cloud book through
// its download answer, and the transfers the platform refuses.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "support/common/ScratchFolder.h"
#include "support/common/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Fills a book with repeatable pseudo-random bytes: x steps through a wrapping 32-bit sequence and
// its top byte is taken. Neighbouring bytes differ, so a resume joined at the wrong offset shows
// up in a comparison, which a constant fill would hide. The start value is fixed, so a shorter
// book equals the beginning of a longer one.
std::string BookBytes(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 977;
    for (char& c : s) {
        x = x * 1664525 + 1013904223;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Records what the delegate hears, in order. Progress is kept apart from events because Ended()
// means that some final call came, a failure as well as a success. A test that reuses the object
// for a second run must clear events first, or its wait returns at once.
struct Shown : DRMParseDelegate {
    std::vector<std::string> events;
    float progress = 0;
    void updateDownloadProgress(DRMParse&, float p) override { progress = p; }
    void didDownloadBook(DRMParse&, const std::u16string& path) override { events.push_back("done " + ToUTF8(path)); }
    void downloadError(DRMParse&, const std::u16string&) override { events.push_back("error"); }
    void parseError(DRMParse&, const std::u16string&) override { events.push_back("parse"); }
    bool Ended() const { return !events.empty(); }
};

// Stands in for the library and logs its calls as text, so that a test can compare order and
// arguments in one go.
struct Shelf : IBookStoreLibrary {
    std::vector<std::string> calls;
    // The store title each record took, as the library takes it.
    std::vector<std::string> titles;
    bool addDownloadBook(const std::u16string& path) override
    {
        calls.push_back("add " + ToUTF8(path));
        // The title is taken while the record is being added, which ties it to this path; a record
        // without one is logged as "-".
        const StoreText title = BookStoreBookTemporaryInfo::getBookTemporaryInfo().takeAll().title;
        titles.push_back(ToUTF8(path) + " " + (title ? ToUTF8(*title) : "-"));
        return true;
    }
    void didSelectGroupTableViewController(int32_t id, const std::u16string&) override
    {
        calls.push_back("group " + std::to_string(id));
    }
};

class BookDownloadTest : public ::testing::Test {
protected:
    BookDownloadTest() : loop(clock) { SetMainRunLoop(&loop); }
    ~BookDownloadTest() override { SetMainRunLoop(nullptr); }
    static void SetUpTestSuite()
    {
        CHttpClientConfig config;
        config.loopbackOnly = true;
        CHttpClient::SetSharedConfig(config);
    }
    void SetUp() override
    {
        // The cache paths are built from the container home, so it is pointed at the scratch
        // folder before the queue does anything. The queue is one object for the whole process,
        // hence the clearing here and again in TearDown.
        ORGloble::setContainerHome(folder.Path());
        queue.clearAll();
        queue.setLibrary(shelf);
        finished = CNotificationCenter::Default().Observe(
            DownloadSession::kFinishDownLoadBook, nullptr,
            [this](const CNotification& n) { posted.push_back(ToUTF8(n.object.AsText())); });
    }
    void TearDown() override
    {
        queue.clearAll();
        queue.setLibrary(nullptr);
        for (const auto& alert : CAlertView::VisibleAlerts())
            alert->Dismiss(0);
        ORGloble::setContainerHome({});
    }
    // The end of the process and the next start: the sessions go (their
    // transfers with them), the saved queue is read back.
    void Restart()
    {
        // Drops the sessions held in memory but not the saved list: the tests expect the cut book
        // to come back from the read that follows.
        queue.clearAll();
        queue.readDownloadingStateList();
    }
    // Gives the transfer up to 20 seconds to report an end of either kind. Callers assert the
    // result, so a hung transfer fails the test instead of blocking it.
    bool RunUntilEnded(const Shown& shown)
    {
        return loop.RunUntil([&] { return shown.Ended(); }, 20);
    }

    // Real time, since the bytes travel over actual sockets and cannot be stepped by a virtual
    // clock.
    CSystemClock clock;
    CRunLoop loop;
    ScratchFolder folder;
    CScriptedHttpServer server;
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<Shelf> shelf = std::make_shared<Shelf>();
    std::vector<std::string> posted;
    // Declared last and so destroyed first, ahead of posted, which its callback writes to.
    CObserverToken finished;
};

} // namespace

TEST_F(BookDownloadTest, AnOPDSBookCutAt40PercentResumesAfterARestart)
{
    const std::string book = BookBytes(300000);
    CScriptedAnswer cut;
    cut.body = book;
    // Multiplying before dividing keeps this in whole numbers: 300000 * 4 / 10 = 120000 bytes are
    // sent before the connection drops.
    cut.dropAfter = book.size() * 4 / 10;
    server.SetAnswer("/books/a.epub", cut);

    auto client = std::make_shared<BookStoreOPDSProtocol>(FromUTF8(server.Url("/catalog")));
    auto shown = std::make_shared<Shown>();
    // The slash in the identifier cannot stand in a file name. The queue turns "urn:a/1" into
    // "urn:a_1", and every later lookup, the path and the notification use that form.
    queue.addDownloadSession(u"urn:a/1", 3, 2, client, shown);
    // Set before the trigger, because the path depends on it: 5 leads to the EPUB folder and
    // extension here, 4 to the PDF ones in the refused transfers below.
    client->drmParse()->setFiletype(5);
    ASSERT_TRUE(client->drmParse()->HandleTriggerAgentFromString(FromUTF8(server.Url("/books/a.epub"))));
    const std::string path = ORGloble::getCachesPath() + "/OnlineShop/OPDS/Books/EPUB/urn:a_1.epub";
    // The loop has not run yet, so both calls were made inside the trigger itself. The 2 is the
    // last number given to addDownloadSession.
    EXPECT_EQ(shelf->calls, (std::vector<std::string>{"add " + path, "group 2"})) << "recorded before the transfer";
    ASSERT_TRUE(RunUntilEnded(*shown));
    EXPECT_EQ(shown->events, std::vector<std::string>{"error"});
    // The 120000 bytes that arrived stay under the .temp name, and the session stays queued; the
    // resume needs both.
    EXPECT_EQ(ScratchFolder::ReadFile(path + ".temp"), book.substr(0, cut.dropAfter));
    EXPECT_EQ(ScratchFolder::ReadFile(path), "<missing>");
    EXPECT_TRUE(queue.isLoading(u"urn:a_1"));

    Restart();
    // With the first client gone, the resume has to work from what the saved queue holds.
    client.reset();
    EXPECT_EQ(queue.notStartedIdentifiers(), std::vector<std::u16string>{u"urn:a_1"});
    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/books/a.epub", whole);
    shelf->calls.clear();
    shown->events.clear();
    queue.startDownloadingFormFile(u"urn:a_1", shown);
    ASSERT_TRUE(RunUntilEnded(*shown));
    EXPECT_EQ(shown->events, std::vector<std::string>{"done " + path});
    // The temporary file's length becomes the start of the request, "bytes=120000-", so the first
    // part is not fetched again.
    EXPECT_NE(server.Heads().back().find("Range: bytes=" + std::to_string(cut.dropAfter) + "-"), std::string::npos);
    // Compared inside EXPECT_TRUE so that a mismatch does not print 300000 bytes.
    EXPECT_TRUE(ScratchFolder::ReadFile(path) == book);
    EXPECT_EQ(ScratchFolder::ReadFile(path + ".temp"), "<missing>");
    EXPECT_FLOAT_EQ(shown->progress, 1.0f);
    // The log was cleared before the resume, so this is the record made at the end; the group is
    // not selected a second time.
    EXPECT_EQ(shelf->calls, std::vector<std::string>{"add " + path});
    // Covers both runs: the cut transfer posted nothing, the completed one posted once.
    EXPECT_EQ(posted, std::vector<std::string>{"urn:a_1"});
    EXPECT_FALSE(queue.isLoading(u"urn:a_1"));
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
}

TEST_F(BookDownloadTest, ACloudBookFollowsItsDownloadAnswer)
{
    const std::string book = BookBytes(120000);
    CScriptedAnswer answer;
    answer.headers = {{"Content-Type", "text/xml"}};
    answer.body = "<D><Return Code=\"0\"/><DownloadUrl>files/9.pdf</DownloadUrl><FileType>PDF</FileType></D>";
    server.SetAnswer("/site/bookstore/api.do", answer);
    CScriptedAnswer cut;
    cut.body = book;
    cut.dropAfter = book.size() * 4 / 10;
    // The answer's relative "files/9.pdf" is resolved against the client's base address, which
    // gives /site/files/9.pdf.
    server.SetAnswer("/site/files/9.pdf", cut);

    auto client = std::make_shared<BookStoreCloudProtocol>(FromUTF8(server.Url("/site")));
    auto shown = std::make_shared<Shown>();
    queue.addDownloadSession(u"u9", 2, 2, client, shown);
    client->downloadBook(u"u9", u"tok");
    ASSERT_TRUE(RunUntilEnded(*shown));
    EXPECT_EQ(shown->events, std::vector<std::string>{"error"});
    const std::string path = ORGloble::getCachesPath() + "/OnlineShop/Cloud/Books/PDF/u9.pdf";
    EXPECT_EQ(server.Targets().front(), "/site/bookstore/api.do?api=download&userBookId=u9&token=tok");

    Restart();
    client.reset();
    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/site/files/9.pdf", whole);
    shown->events.clear();
    queue.startDownloadingFormFile(u"u9", shown);
    ASSERT_TRUE(RunUntilEnded(*shown));
    EXPECT_EQ(shown->events, std::vector<std::string>{"done " + path});
    EXPECT_TRUE(ScratchFolder::ReadFile(path) == book);
    EXPECT_EQ(posted, std::vector<std::string>{"u9"});

    // A refused download answer ends its session without a transfer.
    answer.body = "<D><Return Code=\"7\">not bought</Return></D>";
    server.SetAnswer("/site/bookstore/api.do", answer);
    auto again = std::make_shared<BookStoreCloudProtocol>(FromUTF8(server.Url("/site")));
    queue.addDownloadSession(u"u10", 2, 2, again, shown);
    again->downloadBook(u"u10", u"tok");
    // Waits on the queue, not on shown, whose events still hold the "done" of the first book and
    // would end the wait at once. Unlike a broken transfer, a refused answer takes its session out
    // of the queue.
    EXPECT_TRUE(loop.RunUntil([&] { return !queue.isLoading(u"u10"); }, 20));
}

// Two Cloud books asked for one after the other, their answers arriving
// later: each library record takes its own book's store title.
TEST_F(BookDownloadTest, EachCloudBookKeepsItsOwnTitle)
{
    CScriptedAnswer first;
    // No FileType is given here, yet the expected paths are PDF ones, in line with the .pdf ending
    // of the address.
    first.body = "<D><DownloadUrl>files/a.pdf</DownloadUrl></D>";
    server.SetAnswer("/a/bookstore/api.do", first);
    CScriptedAnswer second;
    second.body = "<D><DownloadUrl>files/b.pdf</DownloadUrl></D>";
    server.SetAnswer("/b/bookstore/api.do", second);
    CScriptedAnswer file;
    file.body = "%PDF-1.4 small";
    server.SetAnswer("/a/files/a.pdf", file);
    server.SetAnswer("/b/files/b.pdf", file);
    BookStoreBookTemporaryInfo& info = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
    auto shownA = std::make_shared<Shown>();
    auto shownB = std::make_shared<Shown>();
    auto a = std::make_shared<BookStoreCloudProtocol>(FromUTF8(server.Url("/a")));
    queue.addDownloadSession(u"A", 2, 2, a, shownA);
    info.setTitle(u"Title A");
    a->downloadBook(u"A", u"t");
    auto b = std::make_shared<BookStoreCloudProtocol>(FromUTF8(server.Url("/b")));
    queue.addDownloadSession(u"B", 2, 2, b, shownB);
    // The title holder is shared by the whole process, and the loop has not run since A was asked
    // for. This overwrites "Title A" before A's answer can arrive, so by now A's request must have
    // its own title.
    info.setTitle(u"Title B");
    b->downloadBook(u"B", u"t");
    ASSERT_TRUE(loop.RunUntil([&] { return shownA->Ended() && shownB->Ended(); }, 20));
    const std::string pathA = ORGloble::getCachesPath() + "/OnlineShop/Cloud/Books/PDF/A.pdf";
    const std::string pathB = ORGloble::getCachesPath() + "/OnlineShop/Cloud/Books/PDF/B.pdf";
    // The first record of each book is the early one, made from its title;
    // both were asked for before either answer came.
    ASSERT_EQ(shelf->titles.size(), 4u);
    for (const auto& [path, title] : {std::pair{pathA, "Title A"}, std::pair{pathB, "Title B"}}) {
        const auto first = std::find_if(shelf->titles.begin(), shelf->titles.end(),
                                        [&](const std::string& t) { return t.rfind(path, 0) == 0; });
        ASSERT_NE(first, shelf->titles.end());
        EXPECT_EQ(*first, path + " " + title);
    }
}

// What the platform refuses never becomes a book: an error page, a body
// shorter than its length, a 206 from the wrong offset. The delegate hears
// the failure, nothing reaches the destination, the session waits for its
// resume.
TEST_F(BookDownloadTest, RefusedTransfersNeverBecomeBooks)
{
    const std::string book = BookBytes(50000);
    CScriptedAnswer errorPage;
    errorPage.status = 404;
    errorPage.body = "<html>gone</html>";
    CScriptedAnswer shortBody;
    shortBody.body = book;
    shortBody.dropAfter = book.size() / 2;
    CScriptedAnswer wrongOffset;
    wrongOffset.body = book;
    // Matters only when a range is asked for, so this case needs a partial file. With its 10 bytes
    // the client asks from 10 and gets an answer whose start is off by 7.
    wrongOffset.rangeStartShift = 7;
    const struct {
        const char* name;
        CScriptedAnswer answer;
        std::string partial;
    } cases[] = {
        {"an error page", errorPage, ""},
        {"a short body", shortBody, ""},
        {"a 206 from the wrong offset", wrongOffset, "0123456789"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh identifier for each case, because failed sessions stay in the queue.
        const std::string id = "r" + std::to_string(n++);
        server.SetAnswer("/" + id + ".pdf", c.answer);
        auto client = std::make_shared<BookStoreOPDSProtocol>(FromUTF8(server.Url("/catalog")));
        auto shown = std::make_shared<Shown>();
        queue.addDownloadSession(FromUTF8(id), 3, 2, client, shown);
        client->drmParse()->setFiletype(4);
        const std::string path = ToUTF8(client->drmParse()->ContentFileName().value_or(u""));
        ASSERT_EQ(path, ORGloble::getCachesPath() + "/OnlineShop/OPDS/Books/PDF/" + id + ".pdf");
        // Must be in place before the trigger, which then starts as a resume.
        if (!c.partial.empty())
            folder.WriteFile("Library/Caches/OnlineShop/OPDS/Books/PDF/" + id + ".pdf.temp", c.partial);
        ASSERT_TRUE(client->drmParse()->HandleTriggerAgentFromString(FromUTF8(server.Url("/" + id + ".pdf"))));
        ASSERT_TRUE(RunUntilEnded(*shown)) << c.name;
        EXPECT_EQ(shown->events, std::vector<std::string>{"error"}) << c.name;
        EXPECT_EQ(ScratchFolder::ReadFile(path), "<missing>") << c.name;
        EXPECT_TRUE(queue.isLoading(FromUTF8(id))) << c.name;
        // The ten bytes are unchanged: nothing from the wrong offset was appended.
        if (!c.partial.empty()) {
            EXPECT_EQ(ScratchFolder::ReadFile(path + ".temp"), c.partial) << c.name;
        }
    }
    EXPECT_TRUE(posted.empty());
}

// A server that answers a resume's Range with the whole book (200) starts
// the file again and the book lands whole; one that answers the resume with
// a 404 leaves the temporary file for a later try; a disk that takes no
// more bytes (the file size limit) fails the transfer without a book.
TEST_F(BookDownloadTest, HostileServersAndAFullDisk)
{
    const std::string book = BookBytes(80000);
    // Runs one download to its end and returns its destination and events. A partial file, if
    // given, is written first to force a resume. The checks inside are EXPECTs because ASSERT
    // cannot be used in a function that returns a value.
    auto start = [&](const std::string& id, const CScriptedAnswer& answer, const std::string& partial) {
        server.SetAnswer("/" + id + ".epub", answer);
        auto client = std::make_shared<BookStoreOPDSProtocol>(FromUTF8(server.Url("/catalog")));
        auto shown = std::make_shared<Shown>();
        queue.addDownloadSession(FromUTF8(id), 3, 2, client, shown);
        client->drmParse()->setFiletype(5);
        const std::string path = ToUTF8(client->drmParse()->ContentFileName().value_or(u""));
        if (!partial.empty())
            folder.WriteFile("Library/Caches/OnlineShop/OPDS/Books/EPUB/" + id + ".epub.temp", partial);
        EXPECT_TRUE(client->drmParse()->HandleTriggerAgentFromString(FromUTF8(server.Url("/" + id + ".epub"))));
        EXPECT_TRUE(RunUntilEnded(*shown)) << id;
        return std::make_pair(path, shown->events);
    };
    CScriptedAnswer ignoresRange;
    ignoresRange.body = book;
    ignoresRange.honourRange = false;
    // The 11 stale bytes must be thrown away; appending to them would give 80011 bytes instead of
    // 80000.
    const auto [restarted, restartEvents] = start("whole", ignoresRange, "stale bytes");
    EXPECT_EQ(restartEvents, std::vector<std::string>{"done " + restarted});
    EXPECT_TRUE(ScratchFolder::ReadFile(restarted) == book);

    CScriptedAnswer gone;
    gone.status = 404;
    const auto [missing, missingEvents] = start("gone", gone, book.substr(0, 32000));
    EXPECT_EQ(missingEvents, std::vector<std::string>{"error"});
    EXPECT_EQ(ScratchFolder::ReadFile(missing), "<missing>");
    EXPECT_EQ(ScratchFolder::ReadFile(missing + ".temp"), book.substr(0, 32000));

    CScriptedAnswer large;
    large.body = book;
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with an error that the transfer can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 20000 bytes is a quarter of the book, so the limit is hit mid-transfer. Only the soft limit
    // is lowered, as an unprivileged process could not raise the hard one again.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto [full, fullEvents] = start("full", large, "");
    // The limit holds for every file the process writes, so it is lifted before the results are
    // checked.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(fullEvents, std::vector<std::string>{"error"});
    EXPECT_EQ(ScratchFolder::ReadFile(full), "<missing>");
    // One notification for the three downloads: neither the 404 nor the full disk counts as
    // finished.
    EXPECT_EQ(posted, std::vector<std::string>{"whole"});
}

} // namespace ORVIA_UNITY_ID
