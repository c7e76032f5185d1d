/*
 * Runs the HTTP server on the fixture's run loop over a small document root and talks to it
 * through libcurl, raw sockets and the curl command. The clients block, so they run through
 * OffLoop while the loop keeps turning for the server. The test handler claims a few paths and
 * records what it was asked and given, and other paths fall through to the static files. Raw
 * exchanges are used where a normal client would tidy up or refuse the request under test.
 */
#include "Platform/Net/HttpServer.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/NetResult.h"
#include "support/common/ScratchFolder.h"
#include "support/common/SocketExchange.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// The status stays 0 when no answer came at all.
struct CurlAnswer {
    long status = 0;
    std::string headers;
    std::string body;
};

// Serves for the body and the headers alike, with the target string as user data. It must return
// the full byte count: libcurl takes a different number as an error and aborts the transfer.
size_t Append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Sends a GET unless told otherwise: a post text turns it into a POST, head into a HEAD. Empty
// arguments leave their option unset, so a POST with an empty body cannot be made this way.
CurlAnswer CurlGet(const std::string& url, const std::string& range = {}, const std::string& post = {},
                   bool head = false)
{
    CurlAnswer answer;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps proxy settings of the environment from catching requests to the loopback address.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    // Without this libcurl resolves dot segments itself, and the server would not see the path as
    // written.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    if (!range.empty())
        curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
    // libcurl keeps only the pointer to this text, so the string has to live until the transfer is
    // over. Here the caller's argument does.
    if (!post.empty())
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post.c_str());
    if (head)
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(easy);
    return answer;
}

class Handler final : public IHttpHandler {
public:
    // Claims by prefix, so /files/x is taken too. The question is noted whatever the answer, which
    // lets a test see that the handler was asked.
    bool CanHandle(const std::string& method, const std::string& path) override
    {
        asked.push_back(method + " " + path);
        return path.rfind("/files", 0) == 0 || path == "/silent";
    }
    // Copies the parameters first, so they can be checked after the connection has gone. For
    // /silent it returns without responding, for GET it sends a short text, and for other methods
    // it takes the upload if wanted and redirects.
    void Handle(CHttpConnection& connection) override
    {
        parameters = connection.Parameters();
        const std::string path = connection.Request().path;
        if (path == "/silent")
            return;
        if (connection.Request().method == "GET") {
            connection.RespondText("[]");
            return;
        }
        // The upload has to be moved away here, since a file left under its temporary name is
        // removed afterwards. A rename works only within one file system; both names lie in the
        // scratch folder.
        const auto tmp = parameters.find("tmpfilename");
        if (tmp != parameters.end() && !keepUploadAs.empty())
            std::rename(tmp->second.c_str(), keepUploadAs.c_str());
        connection.RespondRedirect("/");
    }
    std::vector<std::string> asked;
    HttpParameters parameters;
    std::string keepUploadAs;
};

class HttpServerTest : public ::testing::Test {
protected:
    HttpServerTest() : loop(clock)
    {
        SetMainRunLoop(&loop);
        root = folder.Join("root");
        mkdir(root.c_str(), 0700);
        mkdir((root + "/sub").c_str(), 0700);
        folder.WriteFile("root/addbook.html", "<html>add</html>");
        folder.WriteFile("root/sub/a.txt", "0123456789");
        folder.WriteFile("root/book.epub", "PK-epub");
        folder.WriteFile("root/empty.txt", "");
        // Lies beside the root, not in it. Its text is what the tests for climbing paths look for,
        // and the link made below leads to it from inside the root.
        folder.WriteFile("secret.txt", "secret");
        [[maybe_unused]] const int linked = symlink(folder.Join("secret.txt").c_str(), (root + "/link.txt").c_str());
        mkdir(folder.Join("uploads").c_str(), 0700);
        CHttpServerConfig config;
        config.address = "127.0.0.1";
        // Port 0 lets the kernel choose a free one, so tests running side by side do not collide.
        // Url asks the started server for the real number.
        config.port = 0;
        config.documentRoot = root;
        config.defaultPage = "addbook.html";
        config.temporaryFolder = folder.Join("uploads");
        config.idleTimeout = 1;
        config.maxConnections = 4;
        server = std::make_unique<CHttpServer>(loop, config);
        handler = std::make_shared<Handler>();
        server->AddHandler(handler);
        // A constructor cannot return early, so ASSERT is not possible here.
        EXPECT_EQ(server->Start(), 0);
    }
    ~HttpServerTest() override
    {
        // The server is built on the loop and has to go before the loop does.
        server.reset();
        SetMainRunLoop(nullptr);
    }
    // Runs a blocking client off the main thread while the loop turns, and returns the client's
    // result. Called directly, the client would wait for a server whose loop stands still.
    template <class F>
    auto OffLoop(F&& f)
    {
        return RunOffLoop(loop, std::forward<F>(f));
    }
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server->Port()) + path;
    }

    CSystemClock clock;
    CRunLoop loop;
    ScratchFolder folder;
    std::string root;
    std::unique_ptr<CHttpServer> server;
    std::shared_ptr<Handler> handler;
};

// Range ends are inclusive: of ten bytes, 2-4 gives 234, 7- gives the last three and -2 the last
// two, while 20- starts behind the end and gets 416. The escape %61 is the letter a. An empty file
// and a folder are answered like a missing file.
TEST_F(HttpServerTest, StaticFilesAnswerWholeInRangesOrNotAtAll)
{
    struct Case {
        const char* path;
        const char* range;
        long status;
        const char* body;
    } cases[] = {
        {"/", "", 200, "<html>add</html>"},
        {"/sub/a.txt", "", 200, "0123456789"},
        {"/sub/a.txt", "2-4", 206, "234"},
        {"/sub/a.txt", "7-", 206, "789"},
        {"/sub/a.txt", "-2", 206, "89"},
        {"/sub/a.txt", "20-", 416, ""},
        {"/sub/%61.txt", "", 200, "0123456789"},
        {"/missing.txt", "", 404, ""},
        {"/empty.txt", "", 404, ""},
        {"/sub", "", 404, ""},
    };
    for (const Case& c : cases) {
        const CurlAnswer answer = OffLoop([&] { return CurlGet(Url(c.path), c.range); });
        EXPECT_EQ(answer.status, c.status) << c.path << " " << c.range;
        EXPECT_EQ(answer.body, c.body) << c.path << " " << c.range;
    }
    const CurlAnswer epub = OffLoop([&] { return CurlGet(Url("/book.epub")); });
    EXPECT_NE(epub.headers.find("Content-Type: application/epub+zip\r\n"), std::string::npos);
    EXPECT_NE(epub.headers.find("Accept-Ranges: bytes\r\n"), std::string::npos);
    // A HEAD request must announce the ten bytes of the file without sending them.
    const CurlAnswer head = OffLoop([&] { return CurlGet(Url("/sub/a.txt"), {}, {}, true); });
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.headers.find("Content-Length: 10\r\n"), std::string::npos);
    // The handler does not claim this path, and static files take no POST, hence 405 and not 404.
    const CurlAnswer post = OffLoop([&] { return CurlGet(Url("/sub/a.txt"), {}, "a=b"); });
    EXPECT_EQ(post.status, 405);
}

// Tries plain, escaped and mixed dot segments, an escaped slash, backslashes and a symbolic link
// that leads outside. Either 403 or 404 will do, as long as the answer gives nothing away.
TEST_F(HttpServerTest, PathsThatClimbOutOfTheRootAreRefused)
{
    for (const char* target :
         {"/../secret.txt", "/sub/../../secret.txt", "/%2e%2e/secret.txt", "/sub/%2E%2E/%2e%2e/secret.txt",
          "/..%2fsecret.txt", "/link.txt", "/sub/..\\..\\secret.txt"}) {
        const std::string answer = OffLoop([&] {
            return RawExchange(server->Port(),
                               std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        });
        EXPECT_TRUE(answer.rfind("HTTP/1.1 403 ", 0) == 0 || answer.rfind("HTTP/1.1 404 ", 0) == 0) << target << answer;
        // Looks through the whole answer, so an error page that repeats the requested path would
        // fail as well.
        EXPECT_EQ(answer.find("secret"), std::string::npos) << target;
    }
}

TEST_F(HttpServerTest, OnlyHttp11IsSpokenAndHeadsAreBounded)
{
    const std::string old = OffLoop([&] { return RawExchange(server->Port(), "GET / HTTP/1.0\r\n\r\n"); });
    EXPECT_EQ(old.rfind("HTTP/1.1 505 ", 0), 0u) << old;
    const std::string junk = OffLoop([&] { return RawExchange(server->Port(), "NONSENSE\r\n\r\n"); });
    EXPECT_EQ(junk.rfind("HTTP/1.1 400 ", 0), 0u) << junk;
    const std::string huge = OffLoop(
        [&] { return RawExchange(server->Port(), "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n"); });
    EXPECT_EQ(huge.rfind("HTTP/1.1 431 ", 0), 0u);
    // No body follows the head, so the refusal has to come from the declared length alone.
    const std::string big = OffLoop([&] {
        return RawExchange(server->Port(), "POST /files HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                           "Content-Length: 2000000\r\n\r\n");
    });
    EXPECT_EQ(big.rfind("HTTP/1.1 413 ", 0), 0u);
}

TEST_F(HttpServerTest, AHandlerThatDoesNotAnswerLeavesTheConnectionWaitingUntilIdle)
{
    const auto start = std::chrono::steady_clock::now();
    // The last argument lets the client wait 2 s. The lower bound below shows that the server did
    // not hang up at once, the upper one that the server closed and not the client.
    const std::string answer =
        OffLoop([&] { return RawExchange(server->Port(), "GET /silent HTTP/1.1\r\nHost: x\r\n\r\n", 2); });
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(answer, "");
    // The idle limit (1 s here) closes it, before the client's 2 s wait.
    EXPECT_GE(took, 0.9);
    EXPECT_LT(took, 1.9);
    // Turns the loop a little longer, so the server can finish dropping the connection before it
    // is counted.
    loop.RunFor(0.1);
    EXPECT_EQ(server->ConnectionCount(), 0u);
}

TEST_F(HttpServerTest, HandlersAreAskedFirstAndAnswerWithExactHeaders)
{
    const std::string list =
        OffLoop([&] { return RawExchange(server->Port(), "GET /files HTTP/1.1\r\nHost: x\r\n\r\n"); });
    EXPECT_EQ(handler->asked.at(0), "GET /files");
    // The headers are compared as one text, which fixes their order too. The comparison stops at
    // the date, which changes, and goes on behind it in the next check.
    EXPECT_EQ(list.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 2\r\n"
                         "Cache-Control: private, max-age=0, must-revalidate\r\nDate: ",
                         0),
              0u)
        << list;
    EXPECT_NE(list.find("\r\nAccept-Ranges: bytes\r\nConnection: close\r\n\r\n[]"), std::string::npos) << list;

    // The handler gets two of these five pairs. A=b=c and solo are not pairs of two pieces, and
    // tmpfilename sent by a client is withheld, because the handler takes that name for a stored
    // upload and would rename the file. Key arrives in lower case, its value still escaped.
    const std::string body = "_method=DELETE&A=b=c&Key=v%20x&tmpfilename=/etc/passwd&solo";
    const std::string redirect = OffLoop([&] {
        return RawExchange(server->Port(),
                           "POST /files/x HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    EXPECT_EQ(redirect.rfind("HTTP/1.1 302 Found\r\nLocation: /\r\nContent-Type: text/html; charset=utf-8\r\n", 0), 0u);
    EXPECT_NE(redirect.find("\r\n\r\n<html><body>You are being <a href=\"/\">redirected</a>.</body></html>"),
              std::string::npos);
    const HttpParameters expected = {{"_method", "DELETE"}, {"key", "v%20x"}};
    EXPECT_EQ(handler->parameters, expected);
}

TEST_F(HttpServerTest, KeptAliveConnectionsAnswerRequestsThatCameTogether)
{
    // Both requests go out in one write. The first does not ask for a close, so the server has to
    // keep the connection and find the second request in what it has already read.
    const std::string answer = OffLoop([&] {
        return RawExchange(server->Port(), "GET /sub/a.txt HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n"
                                           "GET /sub/a.txt HTTP/1.1\r\nConnection: close\r\n\r\n");
    });
    const size_t second = answer.find("HTTP/1.1 200 OK");
    EXPECT_EQ(answer.rfind("HTTP/1.1 206 Partial Content\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("Content-Range: bytes 0-1/10\r\n"), std::string::npos);
    ASSERT_NE(second, std::string::npos) << answer;
    // The two bytes before the second status line are the body of the first answer. Nothing may
    // stand between the answers, or the client would lose its place.
    EXPECT_EQ(answer.substr(second - 2, 2), "01");
    EXPECT_EQ(answer.substr(answer.size() - 10), "0123456789");
}

TEST_F(HttpServerTest, TooManyConnectionsAreTurnedAway)
{
    std::vector<int> held;
    for (int i = 0; i < 4; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        held.push_back(fd);
    }
    // The kernel completes a connect before the server has accepted it. The loop has to run until
    // the server counts four, its limit here, or the next client might still get a place.
    loop.RunUntil([&] { return server->ConnectionCount() == 4; }, 2);
    const std::string answer = OffLoop([&] { return RawExchange(server->Port(), "GET / HTTP/1.1\r\n\r\n"); });
    EXPECT_EQ(answer.rfind("HTTP/1.1 503 ", 0), 0u) << answer;
    for (int fd : held)
        close(fd);
}

TEST_F(HttpServerTest, ACurlUploadOf100MiBLandsWholeWithSmallReads)
{
    const std::string source = folder.Join("upload.bin");
    {
        std::ofstream out(source, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (int m = 0; m < 100; ++m) {
            // The bytes depend on the block number as well as the position, so blocks stored in
            // the wrong order would be noticed.
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 31 + m * 7) >> 3);
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    handler->keepUploadAs = folder.Join("kept.bin");
    uint64_t total = 0;
    uint64_t lastRead = 0;
    size_t biggestStep = 0;
    int reads = 0;
    std::string started;
    CHttpServerHooks hooks;
    // The declared length covers the whole multipart body, boundaries and part headers included,
    // so it is somewhat more than 100 MiB.
    hooks.headersComplete = [&](const CHttpRequestHead& head) { total = head.contentLength; };
    hooks.uploadStarted = [&](const std::string& name) { started = name; };
    hooks.bodyRead = [&](uint64_t read, uint64_t length) {
        EXPECT_EQ(length, total);
        // A read count of 0 marks the start of a body. Later calls report running totals, so the
        // difference to the previous one is the size of a single step.
        if (read == 0) {
            lastRead = 0;
        } else {
            biggestStep = std::max<size_t>(biggestStep, read - lastRead);
            lastRead = read;
        }
        ++reads;
    };
    server->SetHooks(hooks);
    // The quotes keep the space of the file name within one shell argument. curl prints just the
    // status code, which the pipe below collects.
    const std::string command = "curl -s -o /dev/null -w '%{http_code}' --noproxy '*' -F 'newfile=@" + source +
                                ";filename=big book.epub' " + Url("/files");
    const std::string code = OffLoop([&] {
        std::string out;
        FILE* pipe = popen(command.c_str(), "r");
        char buffer[64];
        while (pipe && fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        if (pipe)
            pclose(pipe);
        return out;
    });
    EXPECT_EQ(code, "302");
    EXPECT_EQ(started, "big book.epub");
    EXPECT_EQ(handler->parameters["newfile"], "big book.epub");
    EXPECT_EQ(handler->parameters["tmpfilename"].rfind(folder.Join("uploads") + "/", 0), 0u);
    EXPECT_LE(biggestStep, kServerReadChunk);
    EXPECT_EQ(lastRead, total);
    // 100 MiB in 12800 reads would be 8192 bytes a read, so a higher count shows that the body
    // came in small pieces and was not gathered in memory first.
    EXPECT_GT(reads, 100 * 128);
    // cmp ends with 0 only when both files match to the last byte.
    EXPECT_EQ(std::system(("cmp -s '" + source + "' '" + handler->keepUploadAs + "'").c_str()), 0);
}

TEST_F(HttpServerTest, AnUploadNobodyTakesIsRemoved)
{
    handler->keepUploadAs.clear();
    const std::string body =
        "--B\r\nContent-Disposition: form-data; name=\"newfile\"; filename=\"a.txt\"\r\n\r\nhello\r\n--B--\r\n";
    const std::string answer = OffLoop([&] {
        return RawExchange(server->Port(), "POST /files HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                                           "Content-Length: " +
                                               std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    EXPECT_EQ(answer.rfind("HTTP/1.1 302 ", 0), 0u);
    // The handler's copy still names the path after the request has ended, so the test can look
    // whether the file is gone.
    const std::string tmp = handler->parameters["tmpfilename"];
    ASSERT_FALSE(tmp.empty());
    EXPECT_EQ(ScratchFolder::ReadFile(tmp), "<missing>");
}

// Content-Length above the limit, or above what the disk can spare, is
// refused before any body byte is read; a disk that fills on the way (the
// file size limit here) and a body cut short are reported, nothing is left
// behind and the process lives on.
TEST_F(HttpServerTest, UploadsAreBoundedByTheLimitAndTheFreeSpace)
{
    std::vector<std::pair<std::string, int>> abandoned;
    CHttpServerHooks hooks;
    hooks.uploadAbandoned = [&](const std::string& name, int status) { abandoned.emplace_back(name, status); };
    server->SetHooks(hooks);
    const std::string part = "--B\r\nContent-Disposition: form-data; name=\"newfile\"; filename=\"a.txt\"\r\n\r\n";
    // The declared length is separate from the body, so a test can announce more than it sends.
    // The client waits 1 s for the answer.
    auto post = [&](CHttpServer& to, uint64_t length, const std::string& body) {
        return OffLoop([&] {
            return RawExchange(to.Port(),
                               "POST /files HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=B\r\n"
                               "Content-Length: " +
                                   std::to_string(length) + "\r\n\r\n" + body,
                               1);
        });
    };
    auto uploadsLeft = [&] {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Join("uploads")))
            ++count;
        return count;
    };

    CHttpServerConfig config = server->Config();
    // 1001 is one byte too many and is refused before the handler hears of it. The small body that
    // follows shows that the limit lets fitting uploads through.
    config.maxBody = 1000;
    CHttpServer limited(loop, config);
    limited.AddHandler(handler);
    ASSERT_EQ(limited.Start(), 0);
    EXPECT_EQ(post(limited, 1001, part).rfind("HTTP/1.1 413 ", 0), 0u);
    EXPECT_TRUE(handler->parameters.empty());
    const std::string small = part + "hello\r\n--B--\r\n";
    EXPECT_EQ(post(limited, small.size(), small).rfind("HTTP/1.1 302 ", 0), 0u);
    limited.Stop();

    // At 0 the same small body is no longer measured against a size limit. The server now demands
    // 2^62 free bytes, far beyond what the disk can offer, and answers 507.
    config.maxBody = 0;
    config.minFreeBytes = uint64_t(1) << 62;
    CHttpServer cramped(loop, config);
    cramped.AddHandler(handler);
    ASSERT_EQ(cramped.Start(), 0);
    EXPECT_EQ(post(cramped, small.size(), small).rfind("HTTP/1.1 507 ", 0), 0u);
    cramped.Stop();
    // Uploads refused by their head were not started, so none is reported as abandoned.
    EXPECT_TRUE(abandoned.empty());

    // A body cut halfway: the client goes, the part it sent goes with it.
    post(*server, 100000, part + std::string(5000, 'x'));
    // The client has gone by now; the server learns of it only when the loop turns.
    loop.RunFor(0.2);
    ASSERT_EQ(abandoned.size(), 1u);
    // Status 0 marks an upload whose client left, so no answer was due. A failed write reports the
    // status that was sent, 507 below.
    EXPECT_EQ(abandoned[0], (std::pair<std::string, int>("a.txt", 0)));
    EXPECT_EQ(uploadsLeft(), 0u);

    // The disk fills: the write fails, the answer says so.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Lowers the soft limit only, since a process may raise that again up to the unchanged hard
    // limit.
    rlimit tight = old;
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // 20000 bytes of data against a file limit of 4096, so a write fails in the middle of the
    // part. By default the signal SIGXFSZ would end the process at that point.
    const std::string big = part + std::string(20000, 'y') + "\r\n--B--\r\n";
    const std::string full = post(*server, big.size(), big);
    // Put back before the checks: the limit holds for the whole process, and a failed ASSERT would
    // leave the test with it still in force.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(full.rfind("HTTP/1.1 507 ", 0), 0u) << full;
    ASSERT_EQ(abandoned.size(), 2u);
    EXPECT_EQ(abandoned[1], (std::pair<std::string, int>("a.txt", 507)));
    EXPECT_EQ(uploadsLeft(), 0u);
}

// Building a server opens nothing, so a taken port and an unreadable address both show in the
// result of Start, each with its own code.
TEST_F(HttpServerTest, TheSecondServerOnAPortIsTold)
{
    CHttpServerConfig config;
    config.address = "127.0.0.1";
    config.port = server->Port();
    CHttpServer second(loop, config);
    EXPECT_EQ(second.Start(), kNetAddressInUse);
    config.address = "not an address";
    CHttpServer third(loop, config);
    EXPECT_EQ(third.Start(), kInvalidArgument);
}

} // namespace

} // namespace ORVIA_UNITY_ID
