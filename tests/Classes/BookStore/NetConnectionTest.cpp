/*
 * These tests drive a NetConnection against a scripted HTTP server on the loopback address and
 * check what goes over the wire and what its delegate hears. The fixture owns the run loop, the
 * server and the client; a test builds a connection, sends, and then turns the loop until the
 * receiver has been called. Callbacks arrive only while that loop runs, which lets a test look at
 * the state between a send and its answer, or cancel before delivery. The cases cover the encoding
 * of addresses, headers, time-outs, cancelling, failures and resumed downloads.
 */
#include "Classes/BookStore/Net/NetConnection.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/NetResult.h"
#include "support/common/ScratchFolder.h"
#include "support/common/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Every callback counted, whether it was answered or not: a call to one the
// receiver does not answer is a fault.
class Receiver final : public RequestSessionDelegate {
public:
    // The mask tells the connection which callbacks this receiver takes. It starts with all three
    // bits set; a test that wants silence sets it to 0 before sending.
    uint32_t answered = kDownloadDidFinish | kDidFailWithError | kDidReveiceData;
    int finished = 0;
    int failed = 0;
    std::vector<float> fractions;
    std::string body;
    std::string originalUrl;
    CHttpError error;
    std::function<void()> onFinish;

    uint32_t answeredCallbacks() const override { return answered; }
    void downloadDidFinish(CHttpRequest& request) override
    {
        EXPECT_TRUE(IsMainThread());
        ++finished;
        // Kept as copies, so that a test can check them after the callback has returned.
        body = request.ResponseBody();
        originalUrl = request.OriginalUrl();
        if (onFinish)
            onFinish();
    }
    void didFailWithError(NetConnection&, const CHttpError& e) override
    {
        EXPECT_TRUE(IsMainThread());
        ++failed;
        error = e;
    }
    void didReveiceData(float fraction) override { fractions.push_back(fraction); }
    // Progress is left out on purpose: a call counts only when it ends the request, and one send
    // should bring this to exactly 1.
    int Calls() const { return finished + failed; }
};

class NetConnectionTest : public ::testing::Test {
protected:
    // The loop takes the clock, so the clock must stay declared before it. The server is a member
    // as well and is therefore already listening when the body asks for its port.
    NetConnectionTest() : loop(clock)
    {
        // libcurl reads proxy settings from environment variables such as these. Left set on a
        // developer's machine, they could send the requests to a proxy instead of the scripted
        // server.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        SetMainRunLoop(&loop);
        CHttpClientConfig config;
        config.loopbackOnly = true;
        config.progressInterval = 0;
        config.connectTo = {"store.orvia.invalid:80:127.0.0.1:" + std::to_string(server.Port())};
        client = std::make_unique<CHttpClient>(config);
    }
    ~NetConnectionTest() override
    {
        // The client goes first, while the loop is still registered as the main one, so that
        // nothing it does while ending meets a missing loop.
        client.reset();
        SetMainRunLoop(nullptr);
    }
    // Client and receiver are handed over as raw pointers. The receiver must therefore live for as
    // long as the connection may still call it, which is why tests let a connection finish, or
    // cancel it, before its receiver leaves scope.
    std::unique_ptr<NetConnection> Connection(Receiver& receiver, const std::u16string& host,
                                              NetConnection::Text request)
    {
        auto connection = std::make_unique<NetConnection>();
        connection->setClient(client.get());
        connection->setDelegate(&receiver);
        connection->setStrHost(host);
        connection->setStrRequest(std::move(request));
        return connection;
    }
    // Returns at the first finish or failure. A second, unwanted report would come later, so tests
    // that rule one out run the loop a little longer afterwards. Running out of time marks the
    // test as failed but does not stop it.
    void Wait(const Receiver& receiver, double timeout = 10)
    {
        EXPECT_TRUE(loop.RunUntil([&] { return receiver.Calls() > 0; }, timeout));
    }
    std::u16string Host(const std::string& path) const { return FromUTF8(server.Url(path)); }

    CSystemClock clock;
    CRunLoop loop;
    CScriptedHttpServer server;
    std::unique_ptr<CHttpClient> client;
    ScratchFolder folder;
};

// The request is appended to the host as it is given; the target is the path and query that the
// server must then see.
struct TargetCase {
    const char* name;
    std::u16string request;
    bool download;
    std::string target;
};

TEST_F(NetConnectionTest, TargetsArriveByteForByte)
{
    server.SetAnswer("/q", CScriptedAnswer{});
    // Text outside ASCII is escaped as its GB18030 bytes, so U+4E2D becomes %D6%D0. In the
    // four-byte case the second and fourth bytes are 39 and 36, the codes of the digits 9 and 6,
    // and they are escaped all the same. An existing % is left alone, which keeps %25 from growing
    // into %2525. Line feeds vanish from a GET but become %0A in a download.
    const TargetCase cases[] = {
        {"space", u"a=x y", false, "/q?a=x%20y"},
        {"line feed in a GET", u"a=x\ny\n", false, "/q?a=xy"},
        {"line feed in a download", u"a=x\ny", true, "/q?a=x%0Ay"},
        {"CJK in GB18030", u"k=\u4e2d\u6587", false, "/q?k=%D6%D0%CE%C4"},
        {"four-byte GB18030", u"k=\U0001F600", false, "/q?k=%94%39%FC%36"},
        {"words escaped beforehand in UTF-8", u"w=%E4%B8%AD&t=1", false, "/q?w=%E4%B8%AD&t=1"},
        {"an escaped percent sign", u"p=100%25", false, "/q?p=100%25"},
        {"reserved characters stay", u"a=1&b=/:@!$'()*+,;", false, "/q?a=1&b=/:@!$'()*+,;"},
        {"an empty request", u"", false, "/q?"},
    };
    for (const TargetCase& c : cases) {
        Receiver receiver;
        auto connection = Connection(receiver, Host("/q?"), c.request);
        if (c.download)
            connection->downLoadFile(FromUTF8(folder.Join("f")), FromUTF8(folder.Join("f.temp")));
        else
            connection->sendRequestByGET();
        // Read before the loop turns: the address is complete as soon as the send returns.
        EXPECT_EQ(connection->strUrl(), server.Url(c.target)) << c.name;
        Wait(receiver);
        // Stops the test here if nothing arrived, because back() on an empty list is undefined.
        ASSERT_FALSE(server.Targets().empty()) << c.name;
        EXPECT_EQ(server.Targets().back(), c.target) << c.name;
        EXPECT_EQ(receiver.finished, 1) << c.name << ": " << receiver.error.description;
    }
    // An absent request: the host alone.
    Receiver receiver;
    // The host has no question mark this time, so a target of plain /q shows that an absent
    // request adds nothing, not even a separator.
    auto connection = Connection(receiver, Host("/q"), std::nullopt);
    connection->sendRequestByGET();
    Wait(receiver);
    EXPECT_EQ(server.Targets().back(), "/q");
    EXPECT_EQ(receiver.originalUrl, server.Url("/q"));
}

TEST_F(NetConnectionTest, HeadersAreSentOnlyWhenNotEmpty)
{
    server.SetAnswer("/h", CScriptedAnswer{});
    // An empty value and an absent one must act alike: the header is left out and not sent blank.
    // The two headers are decided independently, as the last two rows show.
    struct {
        NetConnection::Text agent;
        NetConnection::Text authorization;
        bool agentSent;
        bool authorizationSent;
    } const cases[] = {
        {u"Orvia Reader for iOS/1.3", u"Basic dTpw", true, true},
        {u"", u"", false, false},
        {std::nullopt, u"Basic dTpw", false, true},
        {u"UA", std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        Receiver receiver;
        auto connection = Connection(receiver, Host("/h"), u"");
        connection->setStrUserAgent(c.agent);
        connection->setStrAuthorization(c.authorization);
        connection->sendRequestByGET();
        Wait(receiver);
        const std::string head = server.Heads().back();
        // The line breaks on both sides make this match one whole header line. For an unset agent
        // the text sought is a blank User-Agent header, which must not be there either.
        EXPECT_EQ(head.find("\r\nUser-Agent: " + ToUTF8(c.agent.value_or(u"")) + "\r\n") != std::string::npos,
                  c.agentSent)
            << head;
        EXPECT_EQ(head.find("\r\nAuthorization: " + ToUTF8(c.authorization.value_or(u"")) + "\r\n") !=
                      std::string::npos,
                  c.authorizationSent)
            << head;
        // libcurl adds no header of its own either.
        if (!c.agentSent) {
            EXPECT_EQ(head.find("User-Agent"), std::string::npos) << head;
        }
        if (!c.authorizationSent) {
            EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
        }
    }
}

TEST_F(NetConnectionTest, EachSendHasItsTimeOutAndAnInjectedOneEndsASilentServer)
{
    CScriptedAnswer slow;
    // Two seconds lies well above the injected 0.3 and also above the 1.5 allowed below, so an
    // early end can only come from the time-out.
    slow.delay = 2;
    server.SetAnswer("/slow", slow);
    Receiver receiver;
    auto connection = Connection(receiver, Host("/slow"), u"");
    connection->sendRequestByGET();
    // The three sends follow one another on one connection without the loop being run, and after
    // each the request must carry the limit of the latest send. The backup GET has the longer
    // limit of the file download, not that of a plain GET.
    EXPECT_EQ(connection->request()->Timeout(), kStoreRequestTimeout);
    EXPECT_EQ(kStoreRequestTimeout, 10);
    connection->downLoadFile(FromUTF8(folder.Join("b")), FromUTF8(folder.Join("b.temp")));
    EXPECT_EQ(connection->request()->Timeout(), kFileDownloadTimeout);
    EXPECT_EQ(kFileDownloadTimeout, 15);
    connection->sendRequestByGETFromBackUp();
    EXPECT_EQ(connection->request()->Timeout(), kFileDownloadTimeout);
    connection.reset();

    Receiver timed;
    connection = Connection(timed, Host("/slow"), u"");
    // Has to be set before the send it is meant for.
    connection->setTimeoutOverride(0.3);
    const auto start = std::chrono::steady_clock::now();
    connection->sendRequestByGET();
    Wait(timed);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(timed.failed, 1);
    EXPECT_EQ(timed.error.code, kNetTimedOut);
    EXPECT_LT(took, 1.5);
    EXPECT_FALSE(connection->loading());
}

TEST_F(NetConnectionTest, NothingArrivesAfterCancelEvenWithTheAnswerQueued)
{
    CScriptedAnswer answer;
    answer.body = "<ok/>";
    server.SetAnswer("/a", answer);
    Receiver receiver;
    auto connection = Connection(receiver, Host("/a"), u"");
    connection->sendRequestByGET();
    EXPECT_TRUE(connection->loading());
    // The main loop is not run while the answer comes in: it lies queued.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Sleeping here rather than running the loop is the point: the exchange ends on the network
    // thread while its answer cannot yet be delivered. The limit of five seconds keeps a stuck
    // request from hanging the test.
    while (client->RunningCount() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(client->RunningCount(), 0);
    // The network thread counts the exchange done just before it posts the answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    connection->cancel();
    EXPECT_FALSE(connection->loading());
    // Gives the queued answer its chance to be delivered; without these turns the count of 0 below
    // would prove nothing.
    loop.RunFor(0.3);
    EXPECT_EQ(receiver.Calls(), 0);
    // Cancelling must also give back the activity count, although no callback ran that could have
    // done it.
    EXPECT_EQ(CNetworkActivity::Count(), 0);
}

TEST_F(NetConnectionTest, AReceiverAnsweringNothingHearsNothing)
{
    CScriptedAnswer answer;
    // A body of some size, so that a download has progress to report and the empty list of
    // fractions means something.
    answer.body = std::string(10000, 'b');
    server.SetAnswer("/f", answer);
    CScriptedAnswer bad;
    bad.status = 500;
    server.SetAnswer("/bad", bad);
    for (const char* path : {"/f", "/bad"}) {
        for (bool download : {false, true}) {
            Receiver receiver;
            receiver.answered = 0;
            auto connection = Connection(receiver, Host(path), u"");
            if (download)
                connection->downLoadFile(FromUTF8(folder.Join("n")), FromUTF8(folder.Join("n.temp")));
            else
                connection->sendRequestByGET();
            // Waits on the connection's own state, because a receiver that is never called would
            // keep Wait busy until its limit.
            EXPECT_TRUE(loop.RunUntil([&] { return !connection->loading(); }, 10)) << path;
            loop.RunFor(0.05);
            EXPECT_EQ(receiver.Calls(), 0) << path;
            EXPECT_TRUE(receiver.fractions.empty()) << path;
        }
    }
}

TEST_F(NetConnectionTest, AStatusOutsideTwoHundredIsAFailureNamingIt)
{
    // 304 is among them: it is no success either, although it is not an error status. A download
    // has to refuse it in the same way as a plain GET.
    for (int status : {401, 404, 500, 304}) {
        CScriptedAnswer page;
        page.status = status;
        page.body = "<html><body>error page</body></html>";
        server.SetAnswer("/s", page);
        for (bool download : {false, true}) {
            Receiver receiver;
            auto connection = Connection(receiver, Host("/s"), u"");
            if (download)
                connection->downLoadFile(FromUTF8(folder.Join("s")), FromUTF8(folder.Join("s.temp")));
            else
                connection->sendRequestByGET();
            Wait(receiver);
            // Extra turns in which a second report for the same request would show up.
            loop.RunFor(0.05);
            EXPECT_EQ(receiver.finished, 0) << status;
            ASSERT_EQ(receiver.failed, 1) << status;
            EXPECT_EQ(receiver.error.code, status);
            EXPECT_NE(receiver.error.description.find(std::to_string(status)), std::string::npos)
                << receiver.error.description;
        }
    }
}

TEST_F(NetConnectionTest, AnUnusableAddressFailsOnTheNextTurnUnlessCancelled)
{
    // The last: a lone surrogate, which has no GB18030 form at all.
    const std::u16string hosts[] = {u"ftp://127.0.0.1/book", u"file:///etc/passwd", u"http://", u"\\\\share",
                                    std::u16string(u"http://127.0.0.1/") + char16_t(0xD800)};
    for (const std::u16string& host : hosts) {
        Receiver receiver;
        auto connection = Connection(receiver, host, u"");
        connection->sendRequestByGET();
        // A bad address is noticed during the send but reported from the loop. Callers thus never
        // get a callback from inside their own send, and the connection counts as loading until
        // then.
        EXPECT_EQ(receiver.Calls(), 0) << "reported before the loop turned";
        EXPECT_TRUE(connection->loading());
        Wait(receiver, 2);
        EXPECT_EQ(receiver.failed, 1);
        EXPECT_EQ(receiver.error.code, kNetBadUrl);
        EXPECT_FALSE(connection->loading());

        // The same failure, cancelled while it is still waiting in the loop, must be dropped just
        // as a queued answer is.
        Receiver cancelled;
        connection = Connection(cancelled, host, u"");
        connection->sendRequestByGET();
        connection->cancel();
        loop.RunFor(0.1);
        EXPECT_EQ(cancelled.Calls(), 0);
    }
    EXPECT_TRUE(server.Targets().empty());
}

TEST_F(NetConnectionTest, ADownloadCutShortResumesFromItsTemporaryFile)
{
    std::string book(200000, '\0');
    // Since 7 is odd, the pattern repeats only every 256 bytes. Byte 80000 is 80000 * 7 mod 256 =
    // 128 while byte 0 is 0, so a resumed part joined at the wrong place does not match the book.
    for (size_t i = 0; i < book.size(); ++i)
        book[i] = static_cast<char>(i * 7);
    CScriptedAnswer cut;
    cut.body = book;
    cut.dropAfter = 80000;
    server.SetAnswer("/book.epub", cut);
    const std::u16string destination = FromUTF8(folder.Join("book.epub"));
    const std::u16string temporary = destination + u".temp";
    Receiver first;
    auto connection = Connection(first, Host("/book.epub"), u"");
    connection->downLoadFile(destination, temporary);
    Wait(first);
    ASSERT_EQ(first.failed, 1);
    // The partial file must outlive the failure, as its size is what the next attempt starts from.
    std::ifstream kept(folder.Join("book.epub.temp"), std::ios::binary);
    ASSERT_TRUE(kept.good());

    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/book.epub", whole);
    Receiver second;
    connection = Connection(second, Host("/book.epub"), u"");
    connection->downLoadFile(destination, temporary);
    Wait(second);
    ASSERT_EQ(second.finished, 1) << second.error.description;
    // Of the 200000 bytes 80000 came through, and the second request asks for the rest from
    // exactly that offset.
    EXPECT_NE(server.Heads().back().find("Range: bytes=80000-"), std::string::npos);
    std::ifstream file(folder.Join("book.epub"), std::ios::binary);
    std::stringstream read;
    read << file.rdbuf();
    // Compared inside EXPECT_TRUE so that a mismatch does not print 200000 binary bytes.
    EXPECT_TRUE(read.str() == book);
    ASSERT_FALSE(second.fractions.empty());
    EXPECT_EQ(second.fractions.back(), 1.0f);
}

// Hostile servers: each ends in one failure with a clear description,
// within the time-outs, with the memory held bounded.
TEST_F(NetConnectionTest, HostileServersEndInOneFailure)
{
    CScriptedAnswer endless;
    endless.endless = true;
    server.SetAnswer("/endless", endless);
    CScriptedAnswer stall;
    stall.body = "<List><Record><Title>half";
    stall.body += std::string(4000, ' ');
    // The tags and "half" make 25 bytes, so 30 are sent with five blanks and then the server falls
    // silent. It stays so for 3 seconds, far beyond the 0.5 set for the request.
    stall.dropAfter = 30;
    stall.stallAfterDrop = 3;
    server.SetAnswer("/stall", stall);
    CScriptedAnswer toFile;
    toFile.status = 302;
    toFile.headers = {{"Location", "file:///etc/passwd"}};
    server.SetAnswer("/to-file", toFile);
    CScriptedAnswer toFtp;
    toFtp.status = 301;
    toFtp.headers = {{"Location", "ftp://127.0.0.1/book"}};
    server.SetAnswer("/to-ftp", toFtp);
    // This address redirects to itself, so the request ends only if the client limits the number
    // of redirects it follows.
    CScriptedAnswer hop;
    hop.status = 302;
    hop.headers = {{"Location", "/hop"}};
    server.SetAnswer("/hop", hop);
    // A redirect to file: or ftp: gets the same code as such an address given directly, so a
    // server cannot lead the client to a scheme that callers may not use.
    struct {
        const char* path;
        int code;
        const char* words;
    } const cases[] = {
        {"/endless", kNetTooLarge, "larger than 32 MiB"},
        {"/to-file", kNetBadUrl, "address"},
        {"/to-ftp", kNetBadUrl, "address"},
        {"/hop", kNetProtocolError, "failed"},
        // Last: the scripted server holds the stalled connection open.
        {"/stall", kNetTimedOut, "timed out"},
    };
    for (const auto& c : cases) {
        Receiver receiver;
        auto connection = Connection(receiver, Host(c.path), u"");
        connection->setTimeoutOverride(0.5);
        const auto start = std::chrono::steady_clock::now();
        connection->sendRequestByGET();
        Wait(receiver, 20);
        loop.RunFor(0.05);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(receiver.finished, 0) << c.path;
        EXPECT_EQ(receiver.failed, 1) << c.path;
        EXPECT_EQ(receiver.error.code, c.code) << c.path << ": " << receiver.error.description;
        EXPECT_NE(receiver.error.description.find(c.words), std::string::npos) << receiver.error.description;
        EXPECT_LT(took, 10) << c.path;
    }
    // The endless body was cut at the cap, not held past it.
    EXPECT_LE(kMaxAnswerInMemory, 32u * 1024 * 1024);
}

TEST_F(NetConnectionTest, ConfiguredHostsReachTheLocalServer)
{
    CScriptedAnswer answer;
    answer.body = "mapped";
    server.SetAnswer("/mobile.mvc", answer);
    Receiver receiver;
    // Names under .invalid are reserved and never resolve, so this request can reach the server
    // only through the mapping set up in the fixture.
    auto connection = Connection(receiver, u"http://store.orvia.invalid/mobile.mvc?", u"api=getlogo");
    connection->sendRequestByGET();
    Wait(receiver);
    ASSERT_EQ(receiver.finished, 1) << receiver.error.description;
    EXPECT_EQ(receiver.body, "mapped");
    EXPECT_EQ(server.Targets().back(), "/mobile.mvc?api=getlogo");
    for (const std::string& address : client->OpenedAddresses())
        EXPECT_EQ(address, "127.0.0.1");
}

TEST_F(NetConnectionTest, RedactedUrlsKeepNamesAndHideValues)
{
    // Each value becomes a star while its name stays. A name without "=" has no value to hide and
    // is kept, and the fragment is dropped as a whole.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/mobile.mvc?api=login&user=a&pwd=c2VjcmV0", "http://h/mobile.mvc?api=*&user=*&pwd=*"},
        {"http://h/feed", "http://h/feed"},
        {"http://h/s?flag&token=T#frag", "http://h/s?flag&token=*"},
        {"http://h/s?", "http://h/s?"},
    };
    for (const auto& [url, expected] : cases)
        EXPECT_EQ(NetConnection::redactedUrl(url), expected);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
