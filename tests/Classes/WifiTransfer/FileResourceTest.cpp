// The wifi transfer's web interface over a real socket, with a stand-in
// screen: which paths it takes, what each request gets (exact bytes), the
// list and progress as JSON whatever the names hold, and what happens
// without a screen.
#include "Classes/WifiTransfer/FileResource.h"
#include "Platform/Foundation/JsonCodec.h"
#include "Platform/Foundation/RunLoop.h"
#include "support/common/ScratchFolder.h"
#include "support/common/SocketExchange.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Stands in for the screen behind the handler. A test sets files, folder, progress, current and
// result, and the handler reads them through the overrides when a request comes in. The two
// overrides that change something, newFileDidUpload and fileShouldDelete, note themselves in
// calls, so an empty calls after a request means that the request was turned away before it
// reached the screen.
struct CScreen : WebFileResourceDelegate {
    std::vector<WebFileInfoPtr> files;
    std::string folder;
    float progress = 0;
    // Null until a test sets it; a progress request then answers with "(null)" for both the name
    // and the size.
    WebFileInfoPtr current;
    std::vector<std::string> calls;
    EWebUploadResult result = EWebUploadResult::kTaken;

    int numberOfFiles() override { return static_cast<int>(files.size()); }
    // The checked at() throws on an index outside the list, so a handler that counts past
    // numberOfFiles() fails the test instead of reading stray memory.
    WebFileInfoPtr fileNameAtIndex(int i) override { return files.at(static_cast<size_t>(i)); }
    // Joins the name without looking at it, so a name such as ".." or "a/b" has to be stopped by
    // the handler before it asks for a path.
    std::string filePathForFileName(const std::string& name) override { return folder + "/" + name; }
    float getProgressFloat() override { return progress; }
    WebFileInfoPtr getCurUploadFileInfo() override { return current; }
    EWebUploadResult newFileDidUpload(const std::string& name, const std::string& temporary) override
    {
        // Notes that a temporary path was given but not the path itself, which lies in the scratch
        // folder. An upload of new.pdf reads "upload new.pdf +tmp".
        calls.push_back("upload " + name + (temporary.empty() ? "" : " +tmp"));
        return result;
    }
    void fileShouldDelete(const std::string& name) override { calls.push_back("delete " + name); }
};

class FileResourceTest : public ::testing::Test {
protected:
    FileResourceTest() : loop(clock)
    {
        // The loop is made the main one before the server and the handler exist, and is taken back
        // in the destructor once the server is gone.
        pf::SetMainRunLoop(&loop);
        mkdir(folder.Join("books").c_str(), 0700);
        folder.WriteFile("books/a.epub", "EPUB-BYTES");
        // A file of no bytes, which the handler is expected to answer with 404, just as it does a
        // missing one.
        folder.WriteFile("books/empty.txt", "");
        // Lies beside books, not in it. Reading "canary" back at the end of a test shows that no
        // request changed it.
        folder.WriteFile("outside.txt", "canary");
        // A folder with a book's extension: the name passes as a plain one, so what lies on disk
        // has to be looked at as well.
        mkdir(folder.Join("books/sub.pdf").c_str(), 0700);
        // The result is taken into a variable because C libraries may mark it as one that must be
        // used; maybe_unused then keeps the variable from raising a warning of its own.
        [[maybe_unused]] const int linked =
            symlink(folder.Join("outside.txt").c_str(), folder.Join("books/link.txt").c_str());
        mkdir(folder.Join("tmp").c_str(), 0700);
        screen = std::make_shared<CScreen>();
        screen->folder = folder.Join("books");
        pf::CHttpServerConfig config;
        config.address = "127.0.0.1";
        // Port 0 lets the system choose a free port, so tests can run side by side. Ask reads the
        // real number from server->Port().
        config.port = 0;
        config.temporaryFolder = folder.Join("tmp");
        server = std::make_unique<pf::CHttpServer>(loop, config);
        handler = std::make_shared<FileResourceHandler>(screen);
        server->AddHandler(handler);
        // A fatal assertion cannot be used in a constructor, so a failed start is recorded here
        // and the test body still runs.
        EXPECT_EQ(server->Start(), 0);
    }
    ~FileResourceTest() override
    {
        // The server works on the loop, so it goes first, while the loop is alive and still the
        // main one.
        server.reset();
        pf::SetMainRunLoop(nullptr);
    }
    std::string Ask(const std::string& request)
    {
        // The exchange blocks until its answer is in, and the server needs the loop to produce
        // that answer, so the exchange is handed to RunOffLoop instead of being called directly.
        return RunOffLoop(loop, [&] { return RawExchange(server->Port(), request, 1); });
    }
    static std::string Post(const std::string& path, const std::string& form)
    {
        return "POST " + path + " HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
               std::to_string(form.size()) + "\r\n\r\n" + form;
    }
    static std::string Upload(const std::string& path, const std::string& name, const std::string& bytes)
    {
        // With the boundary XB, a part opens with "--XB" and the body ends with "--XB--". The line
        // break before a delimiter belongs to the delimiter, so the file holds exactly bytes, with
        // no line break added.
        const std::string body = "--XB\r\nContent-Disposition: form-data; name=\"newfile\"; filename=\"" + name +
                                 "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n--XB--\r\n";
        return "POST " + path + " HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    // If there is no line break, find gives npos and the whole answer comes back, so a failed
    // exchange shows its full text in the test's message.
    static std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
    static std::string Body(const std::string& answer)
    {
        // The body starts four characters on, after the blank line. An answer without a blank line
        // counts as having an empty body.
        const size_t end = answer.find("\r\n\r\n");
        return end == std::string::npos ? std::string() : answer.substr(end + 4);
    }

    // The members are built in this order and destroyed in reverse. The constructor hands clock to
    // loop, so clock has to stand above it.
    pf::CSystemClock clock;
    pf::CRunLoop loop;
    ScratchFolder folder;
    std::shared_ptr<CScreen> screen;
    std::unique_ptr<pf::CHttpServer> server;
    std::shared_ptr<FileResourceHandler> handler;
};

} // namespace

TEST(FileResource, CanHandleTheSecondPieceBeforeItsDot)
{
    // What counts is the text between the first slash and the next slash or dot, in any case:
    // "/Progress.x/y" gives "Progress" and is taken. "/filesx" is a different word, "//files" has
    // an empty piece there, and "files" has no slash before it.
    const struct {
        const char* path;
        bool handled;
    } cases[] = {{"/files", true},        {"/progress", true}, {"/FILES/a.pdf", true}, {"/files.json", true},
                 {"/Progress.x/y", true}, {"/", false},        {"/index.html", false}, {"/addbook.html", false},
                 {"files", false},        {"/filesx", false},  {"//files", false},     {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(FileResource::canHandle(c.path), c.handled) << c.path;
}

TEST(FileResource, PlainNamesOnly)
{
    // Dots count only when they are the whole name, so "..a.txt" is allowed. Quotes and angle
    // brackets are allowed too; the list escapes them when it is written as JSON.
    for (const char* name : {"a.pdf", "..a.txt", "a b'c\".epub", "<img src=x onerror=alert(1)>.txt"})
        EXPECT_TRUE(FileResource::IsPlainName(name)) << name;
    // The length 7 keeps the bytes after the zero byte. Without it the string would end at "a",
    // and the case would no longer test a zero inside a name.
    for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("a/b.pdf"),
                                    std::string("a\\b.pdf"), std::string("a\0b.pdf", 7), std::string("/")})
        EXPECT_FALSE(FileResource::IsPlainName(name)) << name;
}

TEST_F(FileResourceTest, EachRequestGetsItsAnswer)
{
    // The list is built from these texts and not from the disk, so the expected bodies below
    // repeat them letter for letter, and the id is the place in this list.
    screen->files = {std::make_shared<WebFileInfo>("a.epub", "2026-12-17 10:11:12", "10Byte")};
    // Some pairs belong together. "/files.json" passes canHandle and still gets 404, since the
    // whole path names nothing. DELETE as a method is refused with 405, while a POST whose form
    // says _method=delete, in either case, is a deletion. That deletion needs a name in the path,
    // so "/files" alone gives 404. A form without a file is a 400.
    const struct {
        std::string request;
        std::string status;
        std::string body;
        std::vector<std::string> calls;
    } cases[] = {
        {"GET /files HTTP/1.1\r\n\r\n",
         "HTTP/1.1 200 OK",
         "[{\"name\":\"a.epub\", \"modification\":\"2026-12-17 10:11:12\", \"size\":\"10Byte\", \"id\":0}]",
         {}},
        {"GET /FILES HTTP/1.1\r\n\r\n",
         "HTTP/1.1 200 OK",
         "[{\"name\":\"a.epub\", \"modification\":\"2026-12-17 10:11:12\", \"size\":\"10Byte\", \"id\":0}]",
         {}},
        {"GET /progress HTTP/1.1\r\n\r\n",
         "HTTP/1.1 200 OK",
         "{\"fileName\":\"(null)\",\"size\":\"(null)\",\"progress\":0.000000}",
         {}},
        {"GET /files/a.epub HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "EPUB-BYTES", {}},
        {"GET /files/%61%2Eepub HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK", "EPUB-BYTES", {}},
        {"GET /files/missing.epub HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "", {}},
        {"GET /files/empty.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "", {}},
        {"GET /files.json HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "", {}},
        {"GET /files/ HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", "", {}},
        {"HEAD /files HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "", {}},
        {"PUT /files/a.epub HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "", {}},
        {"DELETE /files/a.epub HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", "", {}},
        {Post("/files/a.epub", "_method=DELETE"),
         "HTTP/1.1 302 Found",
         "<html><body>You are being <a href=\"/\">redirected</a>.</body></html>",
         {"delete a.epub"}},
        {Post("/files", "_method=delete"), "HTTP/1.1 404 Not Found", "", {}},
        {Upload("/files", "new.pdf", "%PDF-1.4"),
         "HTTP/1.1 302 Found",
         "<html><body>You are being <a href=\"/\">redirected</a>.</body></html>",
         {"upload new.pdf +tmp"}},
        {Post("/files", "a=b"), "HTTP/1.1 400 Bad Request", "no file was sent", {}},
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that the calls compared below come from this request alone.
        screen->calls.clear();
        const std::string answer = Ask(c.request);
        EXPECT_EQ(Status(answer), c.status) << c.request;
        EXPECT_EQ(Body(answer), c.body) << c.request;
        EXPECT_EQ(screen->calls, c.calls) << c.request;
        // Every answer closes its connection.
        EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.request;
    }
    const std::string list = Ask("GET /files HTTP/1.1\r\n\r\n");
    // Searching backwards from position 0 can match only at the very start, so this fixes the
    // order of the headers up to Date, whose value changes from run to run. The length 82 is the
    // size of the one-file list expected above.
    EXPECT_EQ(list.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 82\r\n"
                         "Cache-Control: private, max-age=0, must-revalidate\r\nDate: ",
                         0),
              0u)
        << list;
    EXPECT_NE(list.find("\r\nAccept-Ranges: bytes\r\n"), std::string::npos);
    const std::string epub = Ask("GET /files/a.epub HTTP/1.1\r\n\r\n");
    EXPECT_NE(epub.find("\r\nContent-Type: application/epub+zip\r\n"), std::string::npos) << epub;
    // A 405 also names the methods that would work; HEAD is not among them, in line with its row
    // above.
    const std::string allow = Ask("PUT /files HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
    EXPECT_NE(allow.find("\r\nAllow: GET, POST\r\n"), std::string::npos) << allow;
}

TEST_F(FileResourceTest, ListAndProgressAreJsonWhateverTheNamesHold)
{
    // Each name holds something that JSON must escape or carry through unchanged: quotes, a
    // backslash, a tab, the control byte 1 and letters beyond ASCII in UTF-8. The escape \x01
    // stops at the dot, which is not a hex digit.
    const std::vector<std::string> names = {"it's.txt",
                                            "say \"hi\".pdf",
                                            "back\\slash.epub",
                                            "<img src=x onerror=alert(1)>.txt",
                                            std::string("tab\there\x01.txt"),
                                            "\xe4\xb8\xad\xe6\x96\x87.velm"};
    for (const std::string& name : names)
        screen->files.push_back(std::make_shared<WebFileInfo>(name, "", "1Byte"));
    const std::string body = Body(Ask("GET /files HTTP/1.1\r\n\r\n"));
    // No bare angle bracket may appear, yet the fourth name has to come back whole from ReadJson
    // below, so the bracket has to travel as a JSON escape.
    EXPECT_EQ(body.find('<'), std::string::npos) << body;
    pf::CValue list;
    ASSERT_EQ(pf::ReadJson(body, list), 0) << body;
    ASSERT_EQ(list.Count(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(list.At(i).Get(u"name").AsUTF8(), names[i]);
        // The files were made with an empty modification text, and the list gives that as the text
        // "(null)", not as an empty string.
        EXPECT_EQ(list.At(i).Get(u"modification").AsUTF8(), "(null)");
        EXPECT_EQ(list.At(i).Get(u"id").AsInteger(), static_cast<int64_t>(i));
    }
    screen->files.clear();
    // A screen with no files still answers with a valid list; the 404 is kept for having no
    // screen.
    EXPECT_EQ(Body(Ask("GET /files HTTP/1.1\r\n\r\n")), "[]");

    screen->current = std::make_shared<WebFileInfo>("it's \"x\".pdf", "", "2.00MB");
    // 0.4375 is seven sixteenths, which a float holds exactly, so the six decimals come out as
    // 0.437500 with no rounding to allow for.
    screen->progress = 0.4375f;
    const std::string progress = Body(Ask("GET /progress HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(progress, "{\"fileName\":\"it's \\\"x\\\".pdf\",\"size\":\"2.00MB\",\"progress\":0.437500}");
    pf::CValue parsed;
    EXPECT_EQ(pf::ReadJson(progress, parsed), 0);
}

TEST_F(FileResourceTest, NamesLeadNowhereButToTheFoldersOwnFiles)
{
    // The codes %2F, %5C and %00 stand for a slash, a backslash and a zero byte, so these names
    // turn bad only once they are decoded. Checking the path as it arrives would let them through.
    // link.txt and sub.pdf are plain names, refused because one is a link and the other a folder.
    const char* const names[] = {
        "..%2Foutside.txt", "%2e%2e%2foutside.txt", "..", "%2E%2E", ".", "link.txt", "sub.pdf", "a%2Fb", "a%5Cb", "%00",
        "a.epub%00.txt",    "..%5Coutside.txt"};
    for (const char* name : names) {
        screen->calls.clear();
        EXPECT_EQ(Status(Ask("GET /files/" + std::string(name) + " HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found")
            << name;
        // Deleting follows the same rule as reading, and the empty calls below shows that the
        // screen was not asked to delete.
        EXPECT_EQ(Status(Ask(Post("/files/" + std::string(name), "_method=delete"))), "HTTP/1.1 404 Not Found") << name;
        EXPECT_TRUE(screen->calls.empty()) << name;
    }
    EXPECT_EQ(Status(Ask("GET /files/../outside.txt HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
    // A bad name in an upload gets 400, not the 404 of a bad name in the path. The name comes from
    // the part's header, where it is not percent-coded.
    for (const char* name : {"../x.pdf", "..\\x.pdf", "..", "a/b.pdf"}) {
        screen->calls.clear();
        const std::string answer = Ask(Upload("/files", name, "bytes"));
        EXPECT_EQ(Status(answer), "HTTP/1.1 400 Bad Request") << name;
        EXPECT_TRUE(screen->calls.empty()) << name;
    }
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("outside.txt")), "canary");
    // The uploads refused left nothing in the temporary folder.
    EXPECT_EQ(rmdir(folder.Join("tmp").c_str()), 0);
}

TEST_F(FileResourceTest, WithoutAScreenReadsAre404AndChanges503)
{
    // The server keeps running with the handler in place; only the screen behind it is gone.
    handler->setDelegate({});
    // A read finds nothing and says 404. A change cannot be carried out by anyone at the moment,
    // which is what 503 says.
    const struct {
        std::string request;
        std::string status;
    } cases[] = {
        {"GET /files HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /progress HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /files/a.epub HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {Post("/files/a.epub", "_method=delete"), "HTTP/1.1 503 Service Unavailable"},
        {Upload("/files", "new.pdf", "x"), "HTTP/1.1 503 Service Unavailable"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Status(Ask(c.request)), c.status) << c.request;
    // The deletion must not be done behind the absent screen's back, so the file still has its
    // bytes.
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("books/a.epub")), "EPUB-BYTES");
}

TEST_F(FileResourceTest, RefusedUploadsAreAnsweredWithTheReason)
{
    const struct {
        EWebUploadResult result;
        std::string status;
    } cases[] = {
        {EWebUploadResult::kNotAccepted, "HTTP/1.1 415 Unsupported Media Type"},
        {EWebUploadResult::kBadName, "HTTP/1.1 400 Bad Request"},
        {EWebUploadResult::kNotMoved, "HTTP/1.1 500 Internal Server Error"},
        {EWebUploadResult::kIgnored, "HTTP/1.1 302 Found"},
    };
    for (const auto& c : cases) {
        screen->result = c.result;
        const std::string answer = Ask(Upload("/files", "book.zip", "PK"));
        EXPECT_EQ(Status(answer), c.status);
        EXPECT_FALSE(Body(answer).empty());
    }
    // A forged temporary path in a form body never reaches the screen.
    screen->calls.clear();
    EXPECT_EQ(Status(Ask(Post("/files", "newfile=x.pdf&tmpfilename=" + folder.Join("outside.txt")))),
              "HTTP/1.1 400 Bad Request");
    EXPECT_TRUE(screen->calls.empty());
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("outside.txt")), "canary");
}

} // namespace ORVIA_UNITY_ID
