// The download queue: its two lists by identifier and the saved file after
// each change, the restore after a restart, the early library record once a
// handler knows URL and path, and the end of a session.
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookbodyDelegate.h"
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Alert.h"
#include "support/store/TestDownload.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

struct RecordingDelegate : DRMParseDelegate, BookbodyDelegate {
    std::vector<std::string> events;
    void updateDownloadProgress(DRMParse&, float progress) override
    {
        events.push_back("progress " + std::to_string(int(progress * 100)));
    }
    void didDownloadBook(DRMParse&, const std::u16string& path) override
    {
        events.push_back("done " + pf::ToUTF8(path));
    }
    void downloadError(DRMParse&, const std::u16string&) override { events.push_back("error"); }
    void parseError(DRMParse&, const std::u16string&) override { events.push_back("parse"); }
    void saveCoverImage(const std::u16string& path) override { events.push_back("cover " + pf::ToUTF8(path)); }
};

struct RecordingLibrary : IBookStoreLibrary {
    std::vector<std::string> calls;
    bool addDownloadBook(const std::u16string& path) override
    {
        calls.push_back("add " + pf::ToUTF8(path));
        return true;
    }
    void didSelectGroupTableViewController(int32_t id, const std::u16string& name) override
    {
        calls.push_back("group " + std::to_string(id) + " " + pf::ToUTF8(name));
    }
};

class BookStoreDownloadingSessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORGloble::setContainerHome(folder.Path());
        queue.clearAll();
        queue.setLibrary(library);
        pf::CUsageStatistics::Reset();
    }
    void TearDown() override
    {
        queue.clearAll();
        queue.setLibrary(nullptr);
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            alert->Dismiss(0);
        ORGloble::setContainerHome({});
    }
    using Ids = std::vector<std::u16string>;
    // The saved file as "id type downloadtype url path" lines.
    std::vector<std::string> Saved() const
    {
        std::vector<std::string> lines;
        const pf::CValue list = pf::ReadPlistFile(BookStoreDownloadingSessions::getDownloadingStateFile());
        for (size_t i = 0; i < list.Count(); ++i) {
            const pf::CValue e = list.At(i);
            EXPECT_EQ(e.Count(), 5u);
            lines.push_back(
                pf::ToUTF8(e.Get(u"strIdentifier").AsText()) + " " + std::to_string(e.Get(u"type").AsInteger()) + " " +
                std::to_string(e.Get(u"downloadtype").AsInteger()) + " " +
                pf::ToUTF8(e.Get(u"requestSaveUrl").AsText()) + " " + pf::ToUTF8(e.Get(u"filePath").AsText()));
        }
        return lines;
    }
    std::string Store(const std::string& rest) const { return ORGloble::getCachesPath() + "/OnlineShop/" + rest; }

    ScratchFolder folder;
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<RecordingLibrary> library = std::make_shared<RecordingLibrary>();
};

} // namespace

// Pause, resume and delete by identifier: both lists, isLoading:,
// setDelegate: and the file after each step (pausing does not write it).
TEST_F(BookStoreDownloadingSessionsTest, PauseResumeAndDelete)
{
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    const CTestDownload a = CTestDownload::Add(queue, u"A", 1, first);
    CTestDownload::Add(queue, u"B", 3, nullptr);
    EXPECT_TRUE(queue.isLoading(u"A"));
    EXPECT_FALSE(queue.isLoading(u"C"));
    EXPECT_TRUE(queue.setDelegate(u"A", second));
    EXPECT_FALSE(queue.setDelegate(u"C", second));
    a.Progress(0.5f);
    EXPECT_TRUE(first->events.empty());
    EXPECT_EQ(second->events, std::vector<std::string>{"progress 50"});
    ASSERT_TRUE(queue.saveDownloadingStateList());
    const std::string pathA = Store("OPDS/Books/EPUB/A.epub");
    const std::string pathB = Store("OPDS/Books/EPUB/B.epub");
    const std::string url = "http://127.0.0.1:9/book";
    EXPECT_EQ(Saved(), (std::vector<std::string>{"A 1 2 " + url + " " + pathA, "B 3 2 " + url + " " + pathB}));

    queue.removeDownLoadSession(u"A");
    EXPECT_FALSE(queue.isLoading(u"A"));
    EXPECT_FALSE(queue.setDelegate(u"A", first)) << "a paused book takes no delegate";
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"A"});
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"B"});
    EXPECT_EQ(Saved().size(), 2u);
    queue.removeDownLoadSession(u"nothing");

    // Resumed through a plain library-store client that carries the handler.
    queue.startDownloadingFormFile(u"A", first);
    EXPECT_TRUE(queue.isLoading(u"A"));
    EXPECT_EQ(queue.startedIdentifiers(), (Ids{u"B", u"A"}));
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
    ASSERT_NE(dynamic_cast<BookStoreOrviaProtocol*>(a.session->visitProtocol().get()), nullptr);
    EXPECT_TRUE(a.Handler().downloadFromBackUp());
    EXPECT_EQ(pf::ToUTF8(a.Handler().path()), pathA);
    ASSERT_NE(a.Handler().netSession(), nullptr);
    EXPECT_TRUE(a.Handler().netSession()->loading());

    // A book with one started and one not-started session loses both, and
    // the file is rewritten.
    queue.removeDownLoadSession(u"B");
    CTestDownload::Add(queue, u"B", 3, nullptr);
    queue.deleteBooks(u"B");
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"A"});
    EXPECT_EQ(Saved(), std::vector<std::string>{"A 1 2 " + url + " " + pathA});
    queue.deleteBooks(u"none");
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"A"});
}

// Two downloads running when the application ends come back not started,
// in the order of the file, and resume from their temporary files; a
// session that never learnt its URL is saved empty and, resumed, ends with
// a failure and leaves the file.
TEST_F(BookStoreDownloadingSessionsTest, RestoreAfterARestart)
{
    CTestDownload::Add(queue, u"one", 3, nullptr);
    CTestDownload::Add(queue, u"two", 1, nullptr);
    queue.addDownloadSession(u"new", 2, 2, std::make_shared<BookStoreBaseProtocol>(), nullptr);
    ASSERT_TRUE(queue.saveDownloadingStateList());
    EXPECT_EQ(Saved().back(), "new 2 2  ");
    queue.clearAll();

    queue.readDownloadingStateList();
    EXPECT_EQ(queue.notStartedIdentifiers(), (Ids{u"one", u"two", u"new"}));
    EXPECT_TRUE(queue.startedIdentifiers().empty());
    EXPECT_FALSE(queue.isLoading(u"one"));
    const auto restored = queue.arrayNoStartSessions();
    EXPECT_EQ(restored[1]->type, 1);
    EXPECT_EQ(restored[1]->downloadType, 0) << "the download type is written, not read";
    EXPECT_EQ(restored[0]->visitProtocol(), nullptr);

    queue.startDownloadingFormFile(u"two", nullptr);
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"two"});
    EXPECT_EQ(restored[1]->visitProtocol()->drmParse()->netSession()->strUrl(), "http://127.0.0.1:9/book");

    auto shown = std::make_shared<RecordingDelegate>();
    queue.startDownloadingFormFile(u"new", shown);
    EXPECT_EQ(shown->events, std::vector<std::string>{"parse"});
    EXPECT_FALSE(queue.isLoading(u"new"));
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"one"});
    for (const std::string& line : Saved())
        EXPECT_EQ(line.rfind("new ", 0), std::string::npos) << line;

    // An empty file leaves an empty not-started list, as a missing one does.
    ASSERT_TRUE(pf::CFileManager::Remove(BookStoreDownloadingSessions::getDownloadingStateFile()) == 0);
    ASSERT_EQ(pf::WriteFileAtomically(BookStoreDownloadingSessions::getDownloadingStateFile(), ""), 0);
    queue.readDownloadingStateList();
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
    queue.removeDownLoadSession(u"two");
    pf::CFileManager::Remove(BookStoreDownloadingSessions::getDownloadingStateFile());
    queue.readDownloadingStateList();
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
}

// The handler's URL and path reach the session of the same identifier in
// either form (a store identifier holding "/" and ":"): saved, the book
// recorded at once, its cover written, the downloaded group shown. An
// unknown identifier changes nothing.
TEST_F(BookStoreDownloadingSessionsTest, URLAndPathRecordTheBookEarly)
{
    auto shown = std::make_shared<RecordingDelegate>();
    const CTestDownload d = CTestDownload::Add(queue, u"urn:isbn/9:7?", 3, shown);
    EXPECT_EQ(d.session->strIdentifier, u"urn:isbn_9:7?");
    EXPECT_EQ(d.Handler().strIdentifier(), std::u16string(u"urn:isbn/9:7?"));
    queue.CompleMissinfo(u"unknown", u"http://x/1", u"/p/1.epub");
    EXPECT_TRUE(library->calls.empty());
    queue.CompleMissinfo(u"urn:isbn/9:7?", u"http://x/9", u"/p/9.epub");
    EXPECT_EQ(library->calls, (std::vector<std::string>{"add /p/9.epub", "group 2 tempGroupParameter"}));
    EXPECT_EQ(shown->events, std::vector<std::string>{"cover /p/9.epub"});
    EXPECT_EQ(Saved(), std::vector<std::string>{"urn:isbn_9:7? 3 2 http://x/9 /p/9.epub"});
}

// The end of a session by each road: completion (usage event by store kind,
// the delegate, the library, "finishDownLoadBook" once), a transfer failure
// (the session stays), an unusable download and a failed request of the
// client (the session ends).
TEST_F(BookStoreDownloadingSessionsTest, SessionEnds)
{
    std::vector<std::string> posted;
    const pf::CObserverToken token = pf::CNotificationCenter::Default().Observe(
        DownloadSession::kFinishDownLoadBook, nullptr,
        [&](const pf::CNotification& n) { posted.push_back(pf::ToUTF8(n.object.AsText())); });
    auto shown = std::make_shared<RecordingDelegate>();
    for (const int32_t type : {0, 1, 2, 3}) {
        const std::u16string id = u"b" + pf::FromUTF8(std::to_string(type));
        const CTestDownload d = CTestDownload::Add(queue, id, type, shown);
        d.Failed(u"/p/b.epub");
        EXPECT_TRUE(queue.isLoading(id)) << "a failed transfer waits for its resume";
        d.Finished(u"/p/b.epub");
        EXPECT_FALSE(queue.isLoading(id));
    }
    EXPECT_EQ(posted, (std::vector<std::string>{"b0", "b1", "b2", "b3"}));
    EXPECT_EQ(pf::CUsageStatistics::Events().size(), 2u) << "library-store and Shucang books only";
    EXPECT_EQ(library->calls.size(), 4u);
    EXPECT_EQ(shown->events.front(), "error");
    EXPECT_EQ(shown->events[1], "done /p/b.epub");
    EXPECT_TRUE(Saved().empty());

    const CTestDownload unusable = CTestDownload::Add(queue, u"u", 3, shown);
    unusable.Unusable(u"bad");
    EXPECT_FALSE(queue.isLoading(u"u"));
    EXPECT_EQ(shown->events.back(), "parse");
    EXPECT_EQ(posted.size(), 4u);

    const CTestDownload refused = CTestDownload::Add(queue, u"r", 2, shown);
    NetConnection connection;
    refused.session->didFailWithError(connection, pf::CHttpError{"HTTPStatusDomain", 500, "Server error"});
    EXPECT_FALSE(queue.isLoading(u"r"));
    EXPECT_EQ(pf::CAlertView::VisibleAlerts().size(), 1u);
}

} // namespace ORVIA_UNITY_ID
