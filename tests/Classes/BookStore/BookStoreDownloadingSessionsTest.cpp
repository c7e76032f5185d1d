// The download queue: its two lists by store identifier, the saved state,
// and the events of a transfer relayed to the delegate and the library.
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PlistCodec.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

struct RecordingDelegate : DRMParseDelegate {
    std::vector<std::string> events;
    void updateDownloadProgress(BookStoreDownloadSession&, float progress) override
    {
        events.push_back("progress " + std::to_string(int(progress * 100)));
    }
    void didDownloadBook(BookStoreDownloadSession&, const std::u16string&) override { events.push_back("done"); }
    void downloadError(BookStoreDownloadSession&, const std::u16string&) override { events.push_back("error"); }
    void parseError(BookStoreDownloadSession&, const std::u16string&) override { events.push_back("parse"); }
};

struct RecordingLibrary : IBookStoreLibrary {
    std::vector<std::string> calls;
    bool addDownloadBook(const std::u16string&) override
    {
        calls.push_back("model");
        return true;
    }
    void addDownloadBookToShelf(const std::u16string&) override { calls.push_back("shelf"); }
    void didSelectGroupTableViewController(int32_t id, const std::u16string& name) override
    {
        calls.push_back("group " + std::to_string(id) + " " + std::string(name.begin(), name.end()));
    }
};

class BookStoreDownloadingSessionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORGloble::setContainerHome(folder.Path());
        queue.clearAll();
        queue.setLibrary(library);
    }
    void TearDown() override
    {
        queue.clearAll();
        queue.setLibrary(nullptr);
        ORGloble::setContainerHome({});
    }
    using Ids = std::vector<std::u16string>;

    ScratchFolder folder;
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    std::shared_ptr<RecordingLibrary> library = std::make_shared<RecordingLibrary>();
};

TEST_F(BookStoreDownloadingSessionsTest, ListsByIdentifier)
{
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    const auto a = queue.addDownloadSession(u"A", 1, first);
    queue.addDownloadSession(u"B", 2, nullptr);
    EXPECT_TRUE(queue.isLoading(u"A"));
    EXPECT_FALSE(queue.isLoading(u"C"));
    EXPECT_TRUE(queue.setDelegate(u"A", second));
    EXPECT_FALSE(queue.setDelegate(u"C", second));
    queue.ReportProgress(a, 0.5f);
    EXPECT_TRUE(first->events.empty());
    EXPECT_EQ(second->events, std::vector<std::string>{"progress 50"});

    queue.removeDownLoadSession(u"A");
    EXPECT_FALSE(queue.isLoading(u"A"));
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"A"});
    queue.removeDownLoadSession(u"nothing");
    queue.startDownloadingFormFile(u"A", first);
    EXPECT_TRUE(queue.isLoading(u"A"));
    EXPECT_EQ(queue.startedIdentifiers(), (Ids{u"B", u"A"}));
    queue.removeDownLoadSession(u"B");
    queue.addDownloadSession(u"B", 2, nullptr);
    queue.deleteBooks(u"B");
    EXPECT_TRUE(queue.notStartedIdentifiers().empty());
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"A"});
    queue.deleteBooks(u"none");
    EXPECT_EQ(queue.startedIdentifiers(), Ids{u"A"});
}

TEST_F(BookStoreDownloadingSessionsTest, TransferEventsReachTheLibrary)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    const auto session = queue.addDownloadSession(u"978", 1, delegate);
    queue.ReportStarted(session, u"http://store/978", u"/c/OnlineShop/978.pdf");
    EXPECT_EQ(library->calls, std::vector<std::string>{"model"});
    queue.ReportProgress(session, 1.7f);
    queue.ReportBookDownloaded(session, u"/c/OnlineShop/978.pdf");
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"progress 100", "done"}));
    EXPECT_EQ(library->calls, (std::vector<std::string>{"model", "model", "shelf", "group 2 tempGroupParameter"}));
    EXPECT_FALSE(queue.isLoading(u"978"));
    EXPECT_EQ(pf::ReadPlistFile(BookStoreDownloadingSessions::getDownloadingStateFile()).Count(), 0u);

    // A failed transfer pauses (it can be resumed); an unusable file ends it.
    const auto failed = queue.addDownloadSession(u"F", 0, delegate);
    queue.ReportDownloadError(failed, u"F.pdf");
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"F"});
    const auto broken = queue.addDownloadSession(u"P", 0, delegate);
    queue.ReportParseError(broken, u"bad");
    EXPECT_FALSE(queue.isLoading(u"P"));
    EXPECT_EQ(delegate->events.back(), "parse");
}

TEST_F(BookStoreDownloadingSessionsTest, SavedStateIsReadBack)
{
    const auto session = queue.addDownloadSession(u"S1", 3, nullptr);
    queue.ReportStarted(session, u"http://u", u"/p/S1.epub");
    queue.addDownloadSession(u"S2", 0, nullptr);
    queue.removeDownLoadSession(u"S2");
    ASSERT_TRUE(queue.saveDownloadingStateList());
    const pf::CValue saved = pf::ReadPlistFile(BookStoreDownloadingSessions::getDownloadingStateFile());
    ASSERT_EQ(saved.Count(), 2u);
    EXPECT_EQ(saved.At(0).Get(u"strIdentifier").AsUTF8(), "S2");
    EXPECT_EQ(saved.At(1).Get(u"requestSaveUrl").AsUTF8(), "http://u");
    EXPECT_EQ(saved.At(1).Get(u"type").AsInteger(), 3);

    queue.clearAll();
    queue.readDownloadingStateList();
    EXPECT_EQ(queue.notStartedIdentifiers(), (Ids{u"S2", u"S1"}));
    EXPECT_TRUE(queue.startedIdentifiers().empty());
    // Restarting one resumes it with its path.
    queue.startDownloadingFormFile(u"S1", nullptr);
    EXPECT_TRUE(queue.isLoading(u"S1"));

    // A file without entries, or damaged, leaves the list as it is.
    pf::WritePlistFile(pf::CValue::Array(), BookStoreDownloadingSessions::getDownloadingStateFile());
    queue.readDownloadingStateList();
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"S2"});
    folder.WriteFile("Library/UserData/Outlines/downloadingsessions.plist", "<plist><array><dict>");
    queue.readDownloadingStateList();
    EXPECT_EQ(queue.notStartedIdentifiers(), Ids{u"S2"});
}

} // namespace

}  // namespace ORVIA_UNITY_ID
