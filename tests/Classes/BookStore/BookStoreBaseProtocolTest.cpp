#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Records/SearchInfo.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScriptedHttpServer.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

class Screen final : public RequestSessionDelegate {
public:
    std::vector<std::string> bodies;
    int failed = 0;
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError | kDidReveiceData; }
    void downloadDidFinish(CHttpRequest& request) override { bodies.push_back(request.ResponseBody()); }
    void didFailWithError(NetConnection&, const CHttpError&) override { ++failed; }
};

// A client of a store whose one request is a list of a given page, on the
// connection pattern of every client: the first page is slow to come.
class PageClient final : public BookStoreBaseProtocol {
public:
    PageClient(std::string slowBase, std::string fastBase)
        : m_slowBase(std::move(slowBase)), m_fastBase(std::move(fastBase))
    {
    }
    void getTopBookList(int page) override
    {
        sendRequest(FromUTF8(page == 1 ? m_slowBase : m_fastBase), u"page=" + FromUTF8(std::to_string(page)));
    }

private:
    std::string m_slowBase;
    std::string m_fastBase;
};

class BookStoreBaseProtocolTest : public ::testing::Test {
protected:
    BookStoreBaseProtocolTest() : loop(clock)
    {
        SetMainRunLoop(&loop);
        CScriptedAnswer slow;
        slow.body = "slow";
        slow.delay = 0.5;
        server.SetAnswer("/slow", slow);
        CScriptedAnswer fast;
        fast.body = "fast";
        server.SetAnswer("/fast", fast);
    }
    ~BookStoreBaseProtocolTest() override { SetMainRunLoop(nullptr); }
    // The clients run on the process's shared HTTP client: kept on loopback.
    static void SetUpTestSuite()
    {
        CHttpClientConfig config;
        config.loopbackOnly = true;
        CHttpClient::SetSharedConfig(config);
    }
    CSystemClock clock;
    CRunLoop loop;
    CScriptedHttpServer server;
};

TEST_F(BookStoreBaseProtocolTest, ALaterRequestCancelsTheRunningOne)
{
    Screen screen;
    PageClient client(server.Url("/slow?"), server.Url("/fast?"));
    client.setDelegate(&screen);
    client.getTopBookList(1);
    NetConnection* first = client.netSession();
    ASSERT_TRUE(first && first->loading());
    client.getTopBookList(2);
    EXPECT_NE(client.netSession(), first);
    ASSERT_TRUE(loop.RunUntil([&] { return !client.netSession()->loading(); }, 5));
    loop.RunFor(0.8);
    EXPECT_EQ(screen.bodies, (std::vector<std::string>{"fast"})) << "one answer, of the latest request";
    EXPECT_EQ(screen.failed, 0);
    EXPECT_EQ(server.Targets().back(), "/fast?page=2");
}

TEST_F(BookStoreBaseProtocolTest, SetNetSessionCancelsTheHeldConnectionOnlyWhileItLoads)
{
    Screen screen;
    PageClient client(server.Url("/slow?"), server.Url("/slow?"));
    client.setDelegate(&screen);
    client.getTopBookList(1);
    auto replacement = std::make_unique<NetConnection>();
    NetConnection* kept = replacement.get();
    client.setNetSession(std::move(replacement));
    EXPECT_EQ(client.netSession(), kept);
    loop.RunFor(0.8);
    EXPECT_TRUE(screen.bodies.empty());
    EXPECT_EQ(screen.failed, 0);
}

TEST_F(BookStoreBaseProtocolTest, AReleasedClientCancelsItsRequest)
{
    Screen screen;
    auto client = std::make_unique<PageClient>(server.Url("/slow?"), server.Url("/slow?"));
    client->setDelegate(&screen);
    client->getTopBookList(1);
    client.reset();
    loop.RunFor(0.8);
    EXPECT_TRUE(screen.bodies.empty());
    EXPECT_EQ(screen.failed, 0);
    EXPECT_EQ(CNetworkActivity::Count(), 0);
}

TEST_F(BookStoreBaseProtocolTest, TheBaseSendsNothingAndHasNoKind)
{
    Screen screen;
    BookStoreBaseProtocol base;
    base.setDelegate(&screen);
    EXPECT_EQ(base.getBookStoreType(), -1);
    EXPECT_EQ(base.xmlParse(), nullptr);
    EXPECT_FALSE(base.host());
    EXPECT_FALSE(base.user());
    base.getRecommendBookList(1);
    base.getTopBookList(1);
    base.getClassBookList(u"c", 1, std::nullopt);
    base.getBookClasses(std::nullopt);
    base.getBookInformation(u"id");
    base.login();
    base.downloadBook(u"b", u"t");
    base.searchBook(u"w", kSearchAll, 1, std::nullopt);
    base.getTopicList();
    base.getTopicBookList(u"t", 1);
    base.getSrcLibList();
    EXPECT_EQ(base.netSession(), nullptr);
    loop.RunFor(0.05);
    EXPECT_TRUE(server.Targets().empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
