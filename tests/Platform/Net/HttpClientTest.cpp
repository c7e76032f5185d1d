/*
 * Runs the HTTP client against a scripted local server and checks what the server received, what
 * the delegate heard and what lies on disk. A test scripts its answers first, then Run starts a
 * request on the fixture's client and turns the main run loop until the Recorder has counted an
 * ending. The network side works on a thread of its own and posts its results, so nothing reaches
 * a delegate until that loop runs. Tests that need another configuration replace the client, and
 * the HTTPS test starts an openssl process as its peer.
 */
#include "Platform/Net/HttpClient.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/NetResult.h"
#include "support/common/ScratchFolder.h"
#include "support/common/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Test time-outs: short, so the failures come quickly.
constexpr double kShortTimeout = 0.3;

// Makes repeatable bytes with a linear congruential generator. The seed is fixed, so two calls
// with one size agree, and a shorter pattern is the beginning of a longer one. The bytes may
// include zeros and line ends, so the result has to be treated as binary data.
std::string Pattern(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 12345;
    for (char& c : s) {
        // Unsigned arithmetic wraps at 2^32 by definition. From 12345 the first step gives
        // 3554416254, whose top byte is 0xD3.
        x = x * 1103515245 + 12345;
        // The top byte is taken because the low bits of such a generator repeat after very short
        // periods.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Counts callbacks instead of judging them, so a test can also show that none came. Requests get
// it as a plain pointer, so it has to outlive the callbacks of the request it is set on.
class Recorder final : public IHttpRequestDelegate {
public:
    void RequestFinished(CHttpRequest&) override
    {
        EXPECT_TRUE(IsMainThread());
        ++finished;
    }
    void RequestFailed(CHttpRequest& request) override
    {
        EXPECT_TRUE(IsMainThread());
        ++failed;
        error = request.Error();
    }
    void RequestProgress(CHttpRequest& request, double fraction) override
    {
        ++progress;
        fractions.push_back(fraction);
        // Cancelling from inside the callback tests re-entry: the request is changed while it is
        // still reporting to this delegate.
        if (cancelOnProgress)
            request.Cancel();
    }
    // True after the first ending, good or bad. Progress does not count, so a loop waiting on this
    // goes on through a whole download.
    bool Done() const { return finished + failed > 0; }
    int finished = 0;
    int failed = 0;
    int progress = 0;
    std::vector<double> fractions;
    CHttpError error;
    bool cancelOnProgress = false;
};

// The clock is declared before the loop because the loop is constructed with it. The main run loop
// is a global setting, installed here and taken back in the destructor.
class HttpClientTest : public ::testing::Test {
protected:
    HttpClientTest() : loop(clock)
    {
        SetMainRunLoop(&loop);
        CHttpClientConfig config;
        config.loopbackOnly = true;
        config.progressInterval = 0;
        client = std::make_unique<CHttpClient>(config);
    }
    ~HttpClientTest() override
    {
        // The client goes first, while the loop it posts to is still installed and alive. The
        // server and the folder are members and go after this body has ended.
        client.reset();
        // What the guard let through: loopback only.
        SetMainRunLoop(nullptr);
    }
    // Starts one request and blocks, turning the main loop, until the recorder is done or 10 s
    // have passed. A function that returns a value cannot use ASSERT, so a wait that runs out is
    // only noted here and the tests check the counters themselves. The returned request stays
    // readable after its end.
    std::shared_ptr<CHttpRequest> Run(const std::string& url, Recorder& recorder,
                                      const std::function<void(CHttpRequest&)>& setup = {})
    {
        auto request = CHttpRequest::Create(url);
        request->SetDelegate(&recorder);
        // Below the 10 s of the wait, so a silent server ends as a reported failure and not as a
        // loop that gave up. The setup runs afterwards and may replace this value or the delegate.
        request->SetTimeout(2);
        if (setup)
            setup(*request);
        request->Start(client.get());
        EXPECT_TRUE(loop.RunUntil([&] { return recorder.Done(); }, 10));
        return request;
    }
    // Passes on an empty list too, so it says something only after a request that has really
    // connected.
    void CheckLoopbackOnly()
    {
        for (const std::string& address : client->OpenedAddresses())
            EXPECT_EQ(address, "127.0.0.1");
    }
    CSystemClock clock;
    CRunLoop loop;
    std::unique_ptr<CHttpClient> client;
    CScriptedHttpServer server;
    ScratchFolder folder;
};

// Pins the three limits as plain numbers, so a change to one of them shows here. The last check
// covers the default: a request that was not given a time-out has the store's 10 s.
TEST_F(HttpClientTest, TimeOutsOfTheSystemStayApart)
{
    EXPECT_EQ(kStoreRequestTimeout, 10);
    EXPECT_EQ(kFileDownloadTimeout, 15);
    EXPECT_EQ(kMicroblogTimeout, 180);
    EXPECT_EQ(CHttpRequest::Create("http://a/")->Timeout(), kStoreRequestTimeout);
}

TEST_F(HttpClientTest, GetSendsOrderedHeadersAndReportsTheAnswerOnTheMainThread)
{
    CScriptedAnswer answer;
    answer.headers = {{"X-One", "1"}, {"Content-Type", "text/xml"}};
    answer.body = "<ok/>";
    // The answer is registered for the bare path while the request adds a query, so the script is
    // looked up without the query.
    server.SetAnswer("/api", answer);
    Recorder recorder;
    EXPECT_EQ(CNetworkActivity::Count(), 0);
    auto request = Run(server.Url("/api?x=1"), recorder, [](CHttpRequest& r) {
        r.AddHeader("User-Agent", "Orvia/1");
        r.AddHeader("Authorization", "Basic YTpi");
    });
    EXPECT_EQ(CNetworkActivity::Count(), 0);
    ASSERT_EQ(recorder.finished, 1);
    EXPECT_EQ(request->Status(), 200);
    EXPECT_EQ(request->ResponseBody(), "<ok/>");
    // The server sent X-One; finding it as x-one shows that the lookup ignores case.
    EXPECT_EQ(request->ResponseHeader("x-one"), "1");
    EXPECT_EQ(request->OriginalUrl(), server.Url("/api?x=1"));
    EXPECT_EQ(request->Url(), server.Url("/api?x=1"));
    const std::string head = server.Heads().at(0);
    const size_t agent = head.find("User-Agent: Orvia/1\r\n");
    const size_t auth = head.find("Authorization: Basic YTpi\r\n");
    ASSERT_NE(agent, std::string::npos);
    ASSERT_NE(auth, std::string::npos);
    // Compares positions in the raw head: the header added first has to be sent first.
    EXPECT_LT(agent, auth);
    CheckLoopbackOnly();
}

TEST_F(HttpClientTest, EscapedTargetsArriveByteForByte)
{
    server.SetAnswer("/s", CScriptedAnswer{});
    // A GB 18030 character, an escape written beforehand and a space.
    const std::optional<std::string> escaped =
        AddPercentEscapes(FromUTF8("/s?key=\xE4\xB8\xAD&w=%E4%B8%AD&q=a b"), kEncodingGB18030);
    ASSERT_TRUE(escaped);
    Recorder recorder;
    Run(server.Url(*escaped), recorder);
    ASSERT_EQ(server.Targets().size(), 1u);
    // The character E4 B8 AD in UTF-8 is D6 D0 in GB 18030, hence %D6%D0. The escape written
    // beforehand is escaped once more, its percent sign becoming %25, and the space becomes %20.
    // The client must send this text without decoding or escaping it again.
    EXPECT_EQ(server.Targets()[0], "/s?key=%D6%D0&w=%25E4%25B8%25AD&q=a%20b");
}

TEST_F(HttpClientTest, FormPostCarriesTheEncodedBody)
{
    server.SetAnswer("/token", CScriptedAnswer{});
    Recorder recorder;
    Run(server.Url("/token"), recorder, [](CHttpRequest& r) {
        r.SetPostForm({{"client_id", "k"}, {"redirect_uri", "http://x/?a=b"}});
    });
    ASSERT_EQ(recorder.finished, 1);
    // A reverse search limited to position 0 can match only at the start, so this is a prefix
    // test. The same idiom is used for status lines and request lines further on.
    EXPECT_EQ(server.Heads().at(0).rfind("POST /token HTTP/1.1", 0), 0u);
    // The pairs keep the order they were given in. Within a value the colon, slash, question mark
    // and equals sign are escaped, so the equals sign of a=b cannot be read as a separator.
    EXPECT_EQ(server.Bodies().at(0), "client_id=k&redirect_uri=http%3A%2F%2Fx%2F%3Fa%3Db");
}

// The client reuses the handles of ended requests: nothing of one request
// (method, body, headers, address) may reach the next.
TEST_F(HttpClientTest, ARequestCarriesNothingOfTheOneBefore)
{
    server.SetAnswer("/token", CScriptedAnswer{});
    server.SetAnswer("/plain", CScriptedAnswer{});
    Recorder post;
    Run(server.Url("/token"), post, [](CHttpRequest& r) {
        r.AddHeader("Authorization", "Basic YTpi");
        r.SetPostForm({{"client_id", "k"}});
    });
    ASSERT_EQ(post.finished, 1);
    Recorder get;
    auto plain = Run(server.Url("/plain"), get);
    ASSERT_EQ(get.finished, 1);
    // Index 1 is the second request. The form post before it left a method, a body, a content type
    // and an authorization that would show up here if a handle kept them.
    const std::string head = server.Heads().at(1);
    EXPECT_EQ(head.rfind("GET /plain HTTP/1.1", 0), 0u) << head;
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
    EXPECT_EQ(head.find("Content-Type"), std::string::npos) << head;
    EXPECT_EQ(server.Bodies().at(1), "");
    EXPECT_EQ(plain->Url(), server.Url("/plain"));
    // A request that never reaches libcurl names its own address.
    Recorder broken;
    auto refused = Run("not a url", broken);
    ASSERT_EQ(broken.failed, 1);
    EXPECT_EQ(refused->Url(), "not a url");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyToHttpAndAtMostTen)
{
    CScriptedAnswer hop;
    hop.status = 302;
    hop.headers = {{"Location", "/final"}};
    server.SetAnswer("/start", hop);
    CScriptedAnswer final;
    final.body = "here";
    server.SetAnswer("/final", final);
    Recorder ok;
    auto request = Run(server.Url("/start"), ok);
    ASSERT_EQ(ok.finished, 1);
    EXPECT_EQ(request->ResponseBody(), "here");
    // The original address stays at the first hop while Url moves to the last one, so a caller can
    // tell that a redirect took place.
    EXPECT_EQ(request->OriginalUrl(), server.Url("/start"));
    EXPECT_EQ(request->Url(), server.Url("/final"));

    // The redirect itself is fetched over HTTP; following it would read a local file. It ends with
    // the same code as an address of a wrong scheme given directly.
    CScriptedAnswer toFile;
    toFile.status = 302;
    toFile.headers = {{"Location", "file:///etc/passwd"}};
    server.SetAnswer("/file", toFile);
    Recorder refused;
    Run(server.Url("/file"), refused);
    ASSERT_EQ(refused.failed, 1);
    EXPECT_EQ(refused.error.code, kNetBadUrl);

    CScriptedAnswer loop302;
    loop302.status = 302;
    loop302.headers = {{"Location", "/loop"}};
    server.SetAnswer("/loop", loop302);
    Recorder endless;
    Run(server.Url("/loop"), endless);
    ASSERT_EQ(endless.failed, 1);
    EXPECT_EQ(endless.error.code, kNetProtocolError);
    // The server saw /start and /final, then /file once, then /loop for the first request and its
    // ten permitted redirects: 2 + 1 + 11 = 14.
    EXPECT_EQ(server.Targets().size(), 2u + 1u + 11u);
}

// Covers two foreign schemes, an address without a host and a text that is no address. The failure
// still arrives through the delegate on the main loop, as for a request that had gone out, so
// callers need no second way of handling errors.
TEST_F(HttpClientTest, OtherSchemesAndBrokenAddressesFailWithoutTraffic)
{
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "http://", "not a url"}) {
        Recorder recorder;
        Run(url, recorder);
        EXPECT_EQ(recorder.failed, 1) << url;
        EXPECT_EQ(recorder.error.code, kNetBadUrl) << url;
        EXPECT_EQ(recorder.error.domain, "NetErrorDomain");
        EXPECT_FALSE(recorder.error.description.empty());
    }
    EXPECT_TRUE(server.Targets().empty());
}

TEST_F(HttpClientTest, SilenceLongerThanTheTimeOutFails)
{
    CScriptedAnswer slow;
    // The server stays silent for 1.5 s and the request gives up after 0.3 s. The bound of 1.2 s
    // below lies between the two, so passing it shows that the time-out ended the request and not
    // the late answer.
    slow.delay = 1.5;
    server.SetAnswer("/slow", slow);
    Recorder recorder;
    const auto start = std::chrono::steady_clock::now();
    Run(server.Url("/slow"), recorder, [](CHttpRequest& r) { r.SetTimeout(kShortTimeout); });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(recorder.failed, 1);
    EXPECT_EQ(recorder.error.code, kNetTimedOut);
    EXPECT_LT(took, 1.2);
}

TEST_F(HttpClientTest, TheGuardRefusesAnythingButLoopback)
{
    Recorder recorder;
    Run("http://10.255.255.1:9/x", recorder);
    ASSERT_EQ(recorder.failed, 1);
    EXPECT_EQ(recorder.error.code, kNetRefusedAddress);
    // The counter and the empty list tell a refusal by the guard from a network that merely cannot
    // reach the address. The connection was stopped before a socket to it was opened.
    EXPECT_EQ(client->RefusedSockets(), 1u);
    EXPECT_TRUE(client->OpenedAddresses().empty());
}

TEST_F(HttpClientTest, ConfiguredHostsReachLoopback)
{
    CHttpClientConfig config;
    config.loopbackOnly = true;
    // The form is host, port, then the address and port to connect to instead. The URL below names
    // no port, so it matches on 80, the default of http.
    config.connectTo = {"books.example:80:127.0.0.1:" + std::to_string(server.Port())};
    client = std::make_unique<CHttpClient>(config);
    CScriptedAnswer answer;
    answer.body = "mapped";
    server.SetAnswer("/feed", answer);
    Recorder recorder;
    auto request = Run("http://books.example/feed", recorder);
    ASSERT_EQ(recorder.finished, 1);
    EXPECT_EQ(request->ResponseBody(), "mapped");
    // Only the connection is redirected: the server must still see the name from the URL, without
    // the mapped address or port.
    EXPECT_NE(server.Heads().at(0).find("Host: books.example\r\n"), std::string::npos);
    CheckLoopbackOnly();
}

// Runs one download twice with the same two paths. The first run leaves its bytes in the temporary
// file, and the second asks for the rest and then moves the whole file to its destination.
TEST_F(HttpClientTest, ADownloadCutAt40PercentResumesFromItsTemporaryFile)
{
    const std::string book = Pattern(200000);
    CScriptedAnswer cut;
    cut.body = book;
    // 200000 * 4 / 10 = 80000 bytes are sent before the connection drops. The multiplication comes
    // first, so the integer division loses nothing.
    cut.dropAfter = book.size() * 4 / 10;
    server.SetAnswer("/book.epub", cut);
    const std::string dest = folder.Join("book.epub");
    const std::string temp = dest + ".temp";
    auto setup = [&](CHttpRequest& r) {
        r.SetDownloadDestination(dest, temp);
        r.SetAllowResume(true);
        r.SetTimeout(kShortTimeout);
    };
    Recorder first;
    Run(server.Url("/book.epub"), first, setup);
    ASSERT_EQ(first.failed, 1);
    EXPECT_EQ(ScratchFolder::ReadFile(temp), book.substr(0, cut.dropAfter));
    EXPECT_EQ(ScratchFolder::ReadFile(dest), "<missing>");

    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/book.epub", whole);
    Recorder second;
    Run(server.Url("/book.epub"), second, setup);
    ASSERT_EQ(second.finished, 1);
    // The offset is the size of the temporary file, so the header reads bytes=80000- and the
    // second run fetches the remaining 120000 bytes.
    EXPECT_NE(server.Heads().at(1).find("Range: bytes=" + std::to_string(cut.dropAfter) + "-\r\n"), std::string::npos);
    // Comparing inside EXPECT_TRUE keeps 200000 binary bytes out of the message when the check
    // fails.
    EXPECT_TRUE(ScratchFolder::ReadFile(dest) == book);
    EXPECT_EQ(ScratchFolder::ReadFile(temp), "<missing>");
    ASSERT_FALSE(second.fractions.empty());
    EXPECT_DOUBLE_EQ(second.fractions.back(), 1.0);
    // Progress counts the bytes already on disk: 80000 of 200000 is 0.4, and a resumed download
    // must not report less. The small tolerance allows for rounding.
    for (double f : second.fractions)
        EXPECT_GE(f, 0.4 - 1e-9);
}

TEST_F(HttpClientTest, AServerThatIgnoresTheRangeStartsTheFileAgain)
{
    const std::string book = Pattern(5000);
    CScriptedAnswer answer;
    answer.body = book;
    answer.honourRange = false;
    server.SetAnswer("/b", answer);
    const std::string dest = folder.Join("b.txt");
    // Leaves 27 bytes that do not belong to this book. The server answers with the whole file, so
    // the client has to empty the temporary file first; appending would give 5027 bytes.
    folder.WriteFile("b.txt.temp", "stale bytes of another file");
    Recorder recorder;
    Run(server.Url("/b"), recorder, [&](CHttpRequest& r) {
        r.SetDownloadDestination(dest, dest + ".temp");
        r.SetAllowResume(true);
    });
    ASSERT_EQ(recorder.finished, 1);
    EXPECT_TRUE(ScratchFolder::ReadFile(dest) == book);
}

TEST_F(HttpClientTest, APartialAnswerFromTheWrongOffsetFailsAndKeepsTheFile)
{
    const std::string book = Pattern(5000);
    CScriptedAnswer answer;
    answer.body = book;
    // The temporary file holds 1000 bytes, so the client asks for the rest from 1000, and the
    // shift makes the answer start at 900. Appending it would repeat 100 bytes inside the book, so
    // the request has to fail and leave the 1000 good bytes for another try.
    answer.rangeStartShift = -100;
    server.SetAnswer("/b", answer);
    const std::string dest = folder.Join("b.txt");
    const std::string temp = folder.WriteFile("b.txt.temp", book.substr(0, 1000));
    Recorder recorder;
    Run(server.Url("/b"), recorder, [&](CHttpRequest& r) {
        r.SetDownloadDestination(dest, temp);
        r.SetAllowResume(true);
    });
    ASSERT_EQ(recorder.failed, 1);
    EXPECT_EQ(recorder.error.code, kNetRangeMismatch);
    EXPECT_TRUE(ScratchFolder::ReadFile(temp) == book.substr(0, 1000));
    EXPECT_EQ(ScratchFolder::ReadFile(dest), "<missing>");
}

TEST_F(HttpClientTest, AnErrorStatusNeverBecomesTheBook)
{
    CScriptedAnswer denied;
    denied.status = 401;
    denied.body = "login first";
    server.SetAnswer("/b", denied);
    const std::string dest = folder.Join("b.txt");
    const std::string temp = folder.WriteFile("b.txt.temp", "half");
    Recorder recorder;
    Run(server.Url("/b"), recorder, [&](CHttpRequest& r) {
        r.SetDownloadDestination(dest, temp);
        r.SetAllowResume(true);
    });
    ASSERT_EQ(recorder.failed, 1);
    // For a refused status the error code is the HTTP status itself. The text of the answer goes
    // into neither file, so the half download can still be resumed after a login.
    EXPECT_EQ(recorder.error.code, 401);
    EXPECT_EQ(ScratchFolder::ReadFile(temp), "half");
    EXPECT_EQ(ScratchFolder::ReadFile(dest), "<missing>");
}

// The cap is inclusive: 1000 bytes pass a cap of 1000 and 1001 fail. The default is 32 * 1024 *
// 1024 = 33554432 bytes, and the error text names whole mebibytes as MiB.
TEST_F(HttpClientTest, AnAnswerHeldInMemoryStopsAtItsCap)
{
    CScriptedAnswer exact;
    exact.body = std::string(1000, 'x');
    server.SetAnswer("/exact", exact);
    CScriptedAnswer over;
    over.body = std::string(1001, 'x');
    server.SetAnswer("/over", over);
    CScriptedAnswer endless;
    endless.endless = true;
    server.SetAnswer("/endless", endless);
    EXPECT_EQ(CHttpRequest::Create("http://a/")->MaxBodySize(), 32u * 1024 * 1024);
    Recorder fits;
    auto request = Run(server.Url("/exact"), fits, [](CHttpRequest& r) { r.SetMaxBodySize(1000); });
    EXPECT_EQ(fits.finished, 1);
    EXPECT_EQ(request->ResponseBody().size(), 1000u);
    Recorder tooLarge;
    request = Run(server.Url("/over"), tooLarge, [](CHttpRequest& r) { r.SetMaxBodySize(1000); });
    ASSERT_EQ(tooLarge.failed, 1);
    EXPECT_EQ(tooLarge.error.code, kNetTooLarge);
    EXPECT_EQ(tooLarge.error.description, "The answer is larger than 1000 bytes");
    // Even a failed request must not hold more than its cap, whatever size the last piece from the
    // network had.
    EXPECT_LE(request->ResponseBody().size(), 1000u);
    // A body without end fails at the default cap, within moments.
    Recorder endlessBody;
    Run(server.Url("/endless"), endlessBody);
    ASSERT_EQ(endlessBody.failed, 1);
    EXPECT_EQ(endlessBody.error.description, "The answer is larger than 32 MiB");
}

TEST_F(HttpClientTest, NothingArrivesAfterACancelDuringProgress)
{
    CScriptedAnswer answer;
    answer.body = Pattern(4 << 20);
    // The server stops after 1 MiB of 4 and stalls for half a second, so the transfer is still
    // under way when the first progress report cancels it.
    answer.dropAfter = 1 << 20;
    answer.stallAfterDrop = 0.5;
    server.SetAnswer("/big", answer);
    Recorder recorder;
    recorder.cancelOnProgress = true;
    const std::string dest = folder.Join("big");
    auto request = CHttpRequest::Create(server.Url("/big"));
    request->SetDelegate(&recorder);
    request->SetDownloadDestination(dest, dest + ".temp");
    request->SetAllowResume(true);
    request->Start(client.get());
    // Run is of no use here: a cancelled request reports no ending, so Done would stay false and
    // the wait would fail.
    ASSERT_TRUE(loop.RunUntil([&] { return recorder.progress > 0; }, 10));
    EXPECT_EQ(request->Delegate(), nullptr);
    EXPECT_FALSE(request->IsRunning());
    EXPECT_EQ(CNetworkActivity::Count(), 0);
    // One second outlasts the stall of 0.5 s. Whatever the transfer might still post after the
    // cancel would be delivered in this time and counted below.
    loop.RunFor(1.0);
    EXPECT_EQ(recorder.progress, 1);
    EXPECT_EQ(recorder.finished + recorder.failed, 0);
}

TEST_F(HttpClientTest, AnAnswerAlreadyQueuedIsDroppedByCancel)
{
    server.SetAnswer("/q", CScriptedAnswer{});
    Recorder recorder;
    auto request = CHttpRequest::Create(server.Url("/q"));
    request->SetDelegate(&recorder);
    // The request is started without turning the loop, so its result waits in the queue. The
    // polling below gives the network thread up to 500 * 10 ms = 5 s.
    request->Start(client.get());
    // The network thread finishes and posts; the main loop has not run yet.
    for (int i = 0; i < 500 && client->RunningCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(client->RunningCount(), 0);
    request->Cancel();
    // Gives the queued answer its turn. It was posted before the cancel, so it has to be dropped
    // at delivery.
    loop.RunFor(0.2);
    EXPECT_EQ(recorder.finished + recorder.failed + recorder.progress, 0);
}

TEST_F(HttpClientTest, TheActivityIndicatorCountsRunningRequests)
{
    CScriptedAnswer slow;
    slow.delay = 0.3;
    server.SetAnswer("/a", slow);
    Recorder one;
    Recorder two;
    auto a = CHttpRequest::Create(server.Url("/a"));
    auto b = CHttpRequest::Create(server.Url("/a"));
    a->SetDelegate(&one);
    b->SetDelegate(&two);
    a->Start(client.get());
    b->Start(client.get());
    // Checked before the loop has run: Start raises the count itself, on the calling thread.
    EXPECT_EQ(CNetworkActivity::Count(), 2);
    ASSERT_TRUE(loop.RunUntil([&] { return one.Done() && two.Done(); }, 10));
    EXPECT_EQ(CNetworkActivity::Count(), 0);
    EXPECT_FALSE(CNetworkActivity::IsVisible());
}

// A TLS server of the openssl command over a certificate made for the test.
class TlsServer {
public:
    // Makes the certificate, picks a port, starts the server and waits until it accepts
    // connections. If openssl cannot make the certificate, pid stays -1, so a test has to check
    // pid before using the port.
    explicit TlsServer(const ScratchFolder& folder)
    {
        cert = folder.Join("cert.pem");
        const std::string key = folder.Join("key.pem");
        // The URL names an address, and libcurl looks for an address among the IP entries of the
        // certificate, hence IP:127.0.0.1. The certificate is signed with its own key, so the same
        // file can later serve as the trusted one.
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                                 "-addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
                                 key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return;
        // A free port: bound, read and released for the server.
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        // The port was left at 0 for the kernel to choose. This call writes the chosen one into
        // address, which the connection attempts below use again.
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        close(probe);
        // Built before the fork: the child of a process with several threads should do little more
        // than exec, and allocating memory there could block on a lock another thread held.
        const std::string accept = "127.0.0.1:" + std::to_string(port);
        pid = fork();
        if (pid == 0) {
            execlp("openssl", "openssl", "s_server", "-quiet", "-accept", accept.c_str(), "-cert", cert.c_str(), "-key",
                   key.c_str(), "-www", static_cast<char*>(nullptr));
            // Reached only when exec fails. Unlike exit, it runs no exit handlers and flushes no
            // buffers copied from the test process.
            _exit(127);
        }
        for (int i = 0; i < 100; ++i) {
            // A new socket for each try, since the state of one whose connect failed is
            // unspecified. The wait ends after 100 tries 50 ms apart, about 5 s.
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            const bool up = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(fd);
            if (up)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~TlsServer()
    {
        // The test matters because kill with -1 would signal every process this user may signal.
        // Waiting afterwards reaps the child, so no zombie remains.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string cert;
    uint16_t port = 0;
    pid_t pid = -1;
};

// Asks one server the same URL twice and changes only the trusted file in between, so the
// certificate check alone explains the different results.
TEST_F(HttpClientTest, HttpsVerifiesTheCertificate)
{
    TlsServer tls(folder);
    ASSERT_GT(tls.pid, 0);
    const std::string url = "https://127.0.0.1:" + std::to_string(tls.port) + "/";
    Recorder untrusted;
    Run(url, untrusted);
    ASSERT_EQ(untrusted.failed, 1);
    EXPECT_EQ(untrusted.error.code, kNetProtocolError);

    CHttpClientConfig config;
    config.loopbackOnly = true;
    config.caFile = tls.cert;
    client = std::make_unique<CHttpClient>(config);
    Recorder trusted;
    auto request = Run(url, trusted);
    ASSERT_EQ(trusted.finished, 1) << trusted.error.description;
    EXPECT_EQ(request->Status(), 200);
    // The status page served by the www option contains the name of the command, which shows that
    // the body came from this server.
    EXPECT_NE(request->ResponseBody().find("s_server"), std::string::npos);
}

TEST_F(HttpClientTest, ABlockingFetchWorksFromABackgroundThread)
{
    CHttpClientConfig config;
    config.loopbackOnly = true;
    // FetchBlocking takes no client, so the fixture's guard does not cover it. The loopback limit
    // has to go into the shared configuration before the first fetch.
    CHttpClient::SetSharedConfig(config);
    CScriptedAnswer logo;
    logo.body = "PNG";
    server.SetAnswer("/logo.png", logo);
    auto future = std::async(std::launch::async, [&] { return FetchBlocking(server.Url("/logo.png"), 2); });
    // Blocks the main thread without turning its loop. A fetch that needed the main loop to
    // deliver its result would hang here.
    const CHttpResponse response = future.get();
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "PNG");
    EXPECT_FALSE(response.error);
    const CHttpResponse refused = FetchBlocking("http://10.255.255.1:9/", 2);
    EXPECT_EQ(refused.error.code, kNetRefusedAddress);
}

} // namespace

} // namespace ORVIA_UNITY_ID
