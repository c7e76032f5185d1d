// The wifi transfer screens with their server on 127.0.0.1 in a scratch
// container: uploads taken into the folder (and only the screen's types),
// the rows and the bar, the library told, deletions, the list's rule of
// sizes, hostile requests over real sockets, the state without a network,
// and closing.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/JsonCodec.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Window.h"
#include "support/common/ScratchFolder.h"
#include "support/common/SocketExchange.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// The expected texts come from the bundle the screens use, so the checks hold whatever the wording
// or the language.
std::u16string Key(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

// One object serves as the delegate of both screens. The calls tell them apart: closing the books
// screen gives recover and closed, while the fonts screen gives refresh and recover.
struct CLibrary : WifiTransferBooksDoneDelegate, WifiTransferFontsDelegate {
    std::vector<std::string> calls;
    void recoverGroupIDWifiClosed() override { calls.push_back("recover"); }
    void setWifiOpening(bool on) override { calls.push_back(on ? "opening" : "closed"); }
    void refreshFontList() override { calls.push_back("refresh"); }
};

// Gives each test a scratch container, a loop and loopback listening, and records five kinds of
// notification in events. A test makes a screen with Open, sends it raw requests with Ask, and
// then compares the files on disk, the rows on the screen and the events.
class WifiTransferScreenTest : public ::testing::Test {
protected:
    WifiTransferScreenTest() : loop(clock)
    {
        pf::SetMainRunLoop(&loop);
        // Has to come before a screen is opened, so that its Documents and tmp folders are the
        // scratch ones.
        ORGloble::setContainerHome(home.Path());
        // mkdir makes one level at a time, so the parents come first.
        mkdir(home.Join("Documents").c_str(), 0700);
        mkdir(home.Join("Documents/Resources").c_str(), 0700);
        mkdir(home.Join("Documents/Resources/Fonts").c_str(), 0700);
        mkdir(home.Join("tmp").c_str(), 0700);
        home.WriteFile("canary.txt", "canary");
        WifiTransferListening listening;
        listening.address = "127.0.0.1";
        listening.port = 0;
        WifiTransferViewController::setListening(listening);
        // FileLength and UploadingProgress are left out, so the expected event lists below do not
        // hold them.
        for (const char16_t* name :
             {u"UploadingStarted", u"UploadingFinished", u"AddBook", u"DeleteBook", u"FileDeleted"}) {
            observers.push_back(
                pf::CNotificationCenter::Default().Observe(name, nullptr, [this](const pf::CNotification& note) {
                    // The name and the object make one line, such as "AddBook Report.PDF", so a
                    // whole sequence can be compared at once.
                    events.push_back(pf::ToUTF8(note.name) + " " + note.object.AsUTF8());
                }));
        }
    }
    ~WifiTransferScreenTest() override
    {
        // The callbacks write into events through this, so they are dropped before anything else
        // is taken down.
        observers.clear();
        WifiTransferViewController::setListening({});
        ORGloble::setContainerHome({});
        pf::SetMainRunLoop(nullptr);
    }
    template <class T>
    std::shared_ptr<T> Open()
    {
        auto screen = T::initWithNibName();
        screen->setDelegate(library);
        // Asks for the view at once, so that it is loaded before a test looks at the labels or the
        // server.
        screen->View();
        return screen;
    }
    // The answer, then what the exchange posted to the main loop: the
    // screen hears of an upload after the browser has its answer.
    std::string Ask(const WifiTransferViewController& screen, const std::string& request)
    {
        // The port is read here, on the loop's side, so the work that runs off the loop does not
        // touch the screen.
        const uint16_t port = screen.httpServer()->Port();
        std::string answer = RunOffLoop(loop, [&] { return RawExchange(port, request, 1); });
        loop.RunOnce();
        return answer;
    }
    static std::string Upload(const std::string& name, const std::string& bytes, const std::string& extra = {})
    {
        // extra stands right after a delimiter line, so it starts with the headers of a second
        // part and brings its own closing "--XB" line. When it is empty, the end mark follows the
        // first part's delimiter directly.
        const std::string body = "--XB\r\nContent-Disposition: form-data; name=\"newfile\"; filename=\"" + name +
                                 "\"\r\n\r\n" + bytes + "\r\n--XB\r\n" + extra + "--XB--\r\n";
        return "POST /files HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }
    static std::string Status(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
    // Asks over the socket, as a browser would, and gives one text per file, such as "Report.PDF
    // 1.00KB".
    std::vector<std::string> Listed(WifiTransferViewController& screen)
    {
        const std::string answer = Ask(screen, "GET /files HTTP/1.1\r\n\r\n");
        pf::CValue list;
        EXPECT_EQ(pf::ReadJson(answer.substr(answer.find("\r\n\r\n") + 4), list), 0) << answer;
        std::vector<std::string> names;
        for (size_t i = 0; i < list.Count(); ++i)
            names.push_back(list.At(i).Get(u"name").AsUTF8() + " " + list.At(i).Get(u"size").AsUTF8());
        return names;
    }
    size_t TemporaryFiles() const
    {
        // Counts the entries in tmp except the one called Web, which is not an upload. The
        // comparison adds 1 or 0 for each entry.
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home.Join("tmp")))
            count += entry.path().filename() != "Web";
        return count;
    }

    pf::CSystemClock clock;
    pf::CRunLoop loop;
    ScratchFolder home;
    std::shared_ptr<CLibrary> library = std::make_shared<CLibrary>();
    std::vector<pf::CObserverToken> observers;
    std::vector<std::string> events;
};

} // namespace

TEST(WifiTransferViewController, SizesKeepTheirStrictThresholds)
{
    // A unit changes above its limit and not at it: 1024 stays "1024Byte", while 1025 divided by
    // 1024 gives "1.00KB". The last row is 5 times 4 GB, so "20.00GB". The shifts work on uint64_t
    // because 5 shifted by 32 does not fit in 32 bits.
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0Byte"},
                 {1024, "1024Byte"},
                 {1025, "1.00KB"},
                 {1048576, "1024.00KB"},
                 {1048577, "1.00MB"},
                 {uint64_t(1) << 30, "1024.00MB"},
                 {(uint64_t(1) << 30) + 1, "1.00GB"},
                 {uint64_t(5) << 32, "20.00GB"}};
    for (const auto& c : cases)
        EXPECT_EQ(WifiTransferViewController::sizeText(c.bytes), c.text) << c.bytes;
}

TEST_F(WifiTransferScreenTest, AnUploadLandsInTheFolderAndTheLibraryIsTold)
{
    auto screen = Open<WifiTransferBooksViewController>();
    ASSERT_TRUE(screen->initSuccess());
    // The listening asked for port 0, so the address shown has to carry the port the server really
    // got.
    EXPECT_EQ(screen->serverURL(), "http://127.0.0.1:" + std::to_string(screen->httpServer()->Port()));
    EXPECT_EQ(pf::ToUTF8(screen->urlLabel()->Text()), screen->serverURL());
    EXPECT_EQ(screen->statusLabel()->Text(), Key(u"STRING_WIFITRANSFER_ENABLED"));
    // The idle timer belongs to the whole application. It is off while a screen is open, and the
    // last test checks that it comes back on.
    EXPECT_TRUE(pf::CApplication::Shared().IsIdleTimerDisabled());
    const std::string progress = Ask(*screen, "GET /progress HTTP/1.1\r\n\r\n");
    EXPECT_NE(progress.find("\r\n\r\n{\"fileName\":\"(null)\",\"size\":\"(null)\",\"progress\":0.000000}"),
              std::string::npos);

    // 1025 bytes is the smallest size that is shown in KB. The capitals in ".PDF" check that the
    // type is matched without regard to case.
    const std::string bytes(1025, 'p');
    EXPECT_EQ(Status(Ask(*screen, Upload("Report.PDF", bytes))), "HTTP/1.1 302 Found");
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/Report.PDF")), bytes);
    EXPECT_EQ(events, (std::vector<std::string>{"UploadingStarted Report.PDF", "UploadingFinished Report.PDF",
                                                "AddBook Report.PDF"}));
    EXPECT_EQ(Listed(*screen), (std::vector<std::string>{"Report.PDF 1.00KB"}));
    ASSERT_EQ(screen->rowNum(), 1);
    EXPECT_EQ(screen->statusTexts().back(), Key(u"STRING_WIFITRANSFER_UPLOADED"));
    // regex_match has to cover the whole text: the time, two spaces, the name and one space at the
    // end. An upload's row has no date, unlike the row of a deletion.
    EXPECT_TRUE(std::regex_match(pf::ToUTF8(screen->infoTexts().back()), std::regex("\\d\\d:\\d\\d  Report\\.PDF ")));
    EXPECT_TRUE(screen->progressView()->IsHidden());
    // 19 is the length of a full date and time such as "2026-12-17 10:11:12". The value depends on
    // the clock, so only its length is compared.
    EXPECT_EQ(screen->fileList().front()->strModification.size(), 19u);

    // The same name again replaces the file.
    events.clear();
    EXPECT_EQ(Status(Ask(*screen, Upload("Report.PDF", "short"))), "HTTP/1.1 302 Found");
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/Report.PDF")), "short");
    // Five bytes, where there were 1025, show that nothing of the longer file is left behind the
    // new one.
    EXPECT_EQ(Listed(*screen), (std::vector<std::string>{"Report.PDF 5Byte"}));
    EXPECT_EQ(TemporaryFiles(), 0u);

    // Two file parts: only the first is taken.
    EXPECT_EQ(Status(Ask(*screen, Upload("one.txt", "1",
                                         "Content-Disposition: form-data; name=\"newfile\"; filename=\"two.txt\"\r\n"
                                         "\r\n2\r\n--XB\r\n"))),
              "HTTP/1.1 302 Found");
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/one.txt")), "1");
    // ReadFile gives "<missing>" for a file that does not exist, so this tells an absent file from
    // an empty one.
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/two.txt")), "<missing>");
}

TEST_F(WifiTransferScreenTest, TheServersEventsMoveTheRowsAndTheBar)
{
    auto screen = Open<WifiTransferBooksViewController>();
    // The notifications are posted by hand, so every step of an upload can be looked at without
    // sending one.
    auto& center = pf::CNotificationCenter::Default();
    auto post = [&center](const char16_t* name, pf::CValue object) {
        center.Post({name, nullptr, std::move(object), pf::CValue()});
    };
    auto cellAt = [&screen](int row) {
        // The table is loaded again first, so the cell shows the row as it is now. The lambda
        // returns a value and so cannot use a fatal assertion; the callers check for null
        // themselves.
        screen->bottomTableView()->ReloadData();
        auto* cell = dynamic_cast<StatusCell*>(screen->bottomTableView()->CellForRow({0, row}));
        EXPECT_NE(cell, nullptr);
        return cell;
    };
    // The length arrives before the name. The screen has to keep it until UploadingStarted, where
    // 2048 becomes the "2.00KB" checked below.
    post(u"FileLength", pf::CValue::Integer(2048));
    post(u"UploadingStarted", pf::CValue::Text(u"big.epub"));
    EXPECT_EQ(screen->rowNum(), 1);
    EXPECT_FALSE(screen->progressView()->IsHidden());
    StatusCell* uploading = cellAt(0);
    ASSERT_NE(uploading, nullptr);
    EXPECT_EQ(uploading->statusText().Text(), Key(u"STRING_WIFITRANSFER_UPLOADEDING"));
    // A row under way has its own pair of colours; once it is done, the text turns to a middle
    // grey, as checked further down.
    EXPECT_EQ(uploading->infoText().Style().color, pf::MakeColor255(70, 70, 70));
    EXPECT_EQ(uploading->statusText().Style().color, pf::MakeColor255(185, 72, 12));
    const WebFileInfoPtr current = screen->getCurUploadFileInfo();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->strFileName, "big.epub");
    EXPECT_EQ(current->strFileSize, "2.00KB");

    // The bar only moves forward, by more than a thousandth.
    const struct {
        // 0.5 is taken. 0.5005 is only 0.0005 further and is passed over, 0.4 would go back and is
        // passed over too, and 0.75 is taken.
        double fraction;
        float shown;
    } steps[] = {{0.5, 0.5f}, {0.5005, 0.5f}, {0.4, 0.5f}, {0.75, 0.75f}};
    for (const auto& step : steps) {
        post(u"UploadingProgress", pf::CValue::Real(step.fraction));
        EXPECT_FLOAT_EQ(screen->progressView()->Progress(), step.shown) << step.fraction;
        // getProgressFloat is what a progress request reports, so the browser and the bar must
        // show the same value.
        EXPECT_FLOAT_EQ(screen->getProgressFloat(), step.shown) << step.fraction;
    }

    events.clear();
    post(u"UploadingFinished", pf::CValue::Text(u"big.epub"));
    // The test posted only UploadingFinished; the AddBook after it comes from the screen, with the
    // same name.
    EXPECT_EQ(events, (std::vector<std::string>{"UploadingFinished big.epub", "AddBook big.epub"}));
    EXPECT_TRUE(screen->progressView()->IsHidden());
    // The bar has to go back to 0, because it only moves forward: left at 0.75, it would ignore
    // the first three quarters of the next upload.
    EXPECT_FLOAT_EQ(screen->progressView()->Progress(), 0);
    EXPECT_EQ(screen->getCurUploadFileInfo(), nullptr);
    StatusCell* done = cellAt(0);
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->statusText().Text(), Key(u"STRING_WIFITRANSFER_UPLOADED"));
    EXPECT_EQ(done->infoText().Style().color, pf::MakeColor(0.5, 0.5, 0.5));

    // The newest row stays in view as the list grows past the table.
    for (int i = 0; i < 12; ++i)
        post(u"FileDeleted", pf::CValue::Text(u"old.txt"));
    // One upload and twelve deletions make 13 rows, the last of them at index 12.
    EXPECT_EQ(screen->rowNum(), 13);
    EXPECT_NE(screen->bottomTableView()->CellForRow({0, 12}), nullptr);

    // The fonts screen has no upload under way for a book's name.
    screen->doingDone();
    auto fonts = Open<WifiTransferFontsViewController>();
    post(u"UploadingStarted", pf::CValue::Text(u"novel.pdf"));
    // A pdf is not a font, so no file is described as being uploaded, although its name is kept in
    // curUploadFilename.
    EXPECT_EQ(fonts->getCurUploadFileInfo(), nullptr);
    EXPECT_EQ(fonts->curUploadFilename(), "novel.pdf");
    EXPECT_EQ(fonts->View()->BackgroundColor(), pf::MakeColor255(235, 230, 226));
}

TEST_F(WifiTransferScreenTest, OnlyTheScreensTypesAreTaken)
{
    auto books = Open<WifiTransferBooksViewController>();
    // An unknown type, a document type the screen does not take, a type that belongs to the fonts
    // screen, and a name with no extension at all.
    const struct {
        const char* name;
    } refused[] = {{"archive.zip"}, {"letter.doc"}, {"font.ttf"}, {"noextension"}};
    for (const auto& c : refused) {
        events.clear();
        const std::string answer = Ask(*books, Upload(c.name, "data"));
        EXPECT_EQ(Status(answer), "HTTP/1.1 415 Unsupported Media Type") << c.name;
        EXPECT_EQ(ScratchFolder::ReadFile(home.Join(std::string("Documents/") + c.name)), "<missing>");
        // UploadingStarted comes before the refusal, so a row is already there and has to be
        // turned to failed. Neither UploadingFinished nor AddBook may follow.
        EXPECT_EQ(events, (std::vector<std::string>{std::string("UploadingStarted ") + c.name})) << c.name;
        EXPECT_EQ(books->statusTexts().back(), Key(u"STRING_WIFITRANSFER_UPLOADFAILED"));
        EXPECT_TRUE(books->progressView()->IsHidden());
    }
    EXPECT_EQ(TemporaryFiles(), 0u);
    books->doingDone();

    auto fonts = Open<WifiTransferFontsViewController>();
    EXPECT_EQ(fonts->strServerfile(), "addfont.html");
    // An epub is a book, but this screen takes fonts: each screen has its own list of types.
    EXPECT_EQ(Status(Ask(*fonts, Upload("book.epub", "x"))), "HTTP/1.1 415 Unsupported Media Type");
    events.clear();
    EXPECT_EQ(Status(Ask(*fonts, Upload("Serif.TTF", "font"))), "HTTP/1.1 302 Found");
    // The fonts screen stores into its own folder below Documents, and the capitals in ".TTF" do
    // not matter here either.
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/Resources/Fonts/Serif.TTF")), "font");
    EXPECT_EQ(events, (std::vector<std::string>{"UploadingStarted Serif.TTF", "UploadingFinished Serif.TTF",
                                                "AddBook Serif.TTF"}));
    EXPECT_EQ(Listed(*fonts), (std::vector<std::string>{"Serif.TTF 4Byte"}));
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(WifiTransferScreenTest, TheListHoldsTheFoldersOwnFilesOfItsTypes)
{
    // b.epub is written before a.txt, yet the list is expected with a.txt first. c.zip is of no
    // book type, and f.ttf lies in a folder below, so neither belongs in the list.
    home.WriteFile("Documents/b.epub", "e");
    home.WriteFile("Documents/a.txt", "t");
    home.WriteFile("Documents/c.zip", "z");
    home.WriteFile("Documents/Resources/Fonts/f.ttf", "f");
    // A folder and a link that both carry a book's extension, so looking at the name alone would
    // list them.
    mkdir(home.Join("Documents/folder.pdf").c_str(), 0700);
    [[maybe_unused]] const int linked =
        symlink(home.Join("canary.txt").c_str(), home.Join("Documents/link.txt").c_str());
    auto screen = Open<WifiTransferBooksViewController>();
    EXPECT_EQ(Listed(*screen), (std::vector<std::string>{"a.txt 1Byte", "b.epub 1Byte"}));
    // A link to a file outside is neither served nor deleted; an upload of
    // its name leaves it and the file it points to alone.
    EXPECT_EQ(Status(Ask(*screen, "GET /files/link.txt HTTP/1.1\r\n\r\n")), "HTTP/1.1 404 Not Found");
    // The answer is 400 and not the 415 of a wrong type, because txt is taken. It is refused for
    // what already lies at that name.
    EXPECT_EQ(Status(Ask(*screen, Upload("link.txt", "evil"))), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(Status(Ask(*screen, Upload("folder.pdf", "evil"))), "HTTP/1.1 400 Bad Request");
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("canary.txt")), "canary");
    bool isFolder = false;
    EXPECT_TRUE(std::filesystem::is_directory(home.Join("Documents/folder.pdf")));
    (void)isFolder;
    // The bytes of the two refused uploads have to be gone from the temporary folder as well.
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(WifiTransferScreenTest, ADeletionThroughTheBrowserIsShownAndTold)
{
    // The device is set here because the point of the row's text below is that it has the full
    // date even on a phone.
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    home.WriteFile("Documents/gone.epub", "e");
    auto screen = Open<WifiTransferBooksViewController>();
    const std::string form = "_method=delete";
    const std::string answer =
        Ask(*screen, "POST /files/gone.epub HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                     "Content-Length: " +
                         std::to_string(form.size()) + "\r\n\r\n" + form);
    EXPECT_EQ(Status(answer), "HTTP/1.1 302 Found");
    EXPECT_FALSE(std::filesystem::exists(home.Join("Documents/gone.epub")));
    // FileDeleted tells of the file, and DeleteBook then tells the library, in the same way that
    // AddBook follows UploadingFinished.
    EXPECT_EQ(events, (std::vector<std::string>{"FileDeleted gone.epub", "DeleteBook gone.epub"}));
    // A deletion adds a row of its own, although nothing was uploaded in this test.
    ASSERT_EQ(screen->rowNum(), 1);
    // Dated in full even on a phone.
    EXPECT_TRUE(std::regex_match(pf::ToUTF8(screen->infoTexts().back()),
                                 std::regex("\\d{4}/\\d\\d/\\d\\d  \\d\\d:\\d\\d gone\\.epub ")));
    EXPECT_EQ(screen->statusTexts().back(), Key(u"STRING_WIFITRANSFER_DELETED"));
    EXPECT_TRUE(Listed(*screen).empty());
}

TEST_F(WifiTransferScreenTest, HostileRequestsTouchNothingOutside)
{
    auto screen = Open<WifiTransferBooksViewController>();
    const uint16_t port = screen->httpServer()->Port();
    // Paths that climb out through the files route get 404, and a path outside that route gets
    // 403. The 413 is decided from the stated length of 5000000000 alone, as no body is sent; that
    // number is also too big for 32 bits. A multipart type without a boundary cannot be split and
    // gives 400, and a chunked body has no stated length and gives 411.
    const struct {
        std::string request;
        std::string status;
    } cases[] = {
        {"GET /files/..%2F..%2Fcanary.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /files/%2e%2e%2fcanary.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /files/..%2F..%2FLibrary%2FUserData%2Fx HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /files/%00 HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /../canary.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {Upload("../../canary.txt", "evil"), "HTTP/1.1 400 Bad Request"},
        {Upload("..\\canary.txt", "evil"), "HTTP/1.1 400 Bad Request"},
        {"POST /files HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 52\r\n\r\n"
         "newfile=canary.txt&tmpfilename=/etc/hostname&x=yyyyy",
         "HTTP/1.1 400 Bad Request"},
        {"POST /files HTTP/1.1\r\nContent-Type: multipart/form-data\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 400 Bad Request"},
        {"POST /files HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XB\r\nContent-Length: 5000000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large"},
        {"GET /files HTTP/1.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported"},
        {"POST /files HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         "HTTP/1.1 411 Length Required"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Status(Ask(*screen, c.request)), c.status) << c.request;

    // A body cut halfway: the row fails, nothing stays.
    const std::string whole = Upload("cut.pdf", std::string(100000, 'c'));
    RunOffLoop(loop, [&] { return RawExchange(port, whole.substr(0, whole.size() / 2), 0.2); });
    // Gives the server time on the loop to notice that the connection ended early, and the screen
    // time to hear of it.
    loop.RunFor(0.2);
    EXPECT_EQ(screen->statusTexts().back(), Key(u"STRING_WIFITRANSFER_UPLOADFAILED"));
    EXPECT_TRUE(screen->progressView()->IsHidden());
    EXPECT_FALSE(std::filesystem::exists(home.Join("Documents/cut.pdf")));

    // Forty connections at once: the server turns the extra ones away and
    // still answers afterwards.
    std::vector<int> held;
    for (int i = 0; i < 40; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port and the address have to be in network byte order.
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // connect can succeed before the server has accepted, since the system queues connections
        // by itself. Success here therefore does not mean that the server kept the connection; the
        // count below tells that.
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            held.push_back(fd);
        else
            close(fd);
    }
    // The server accepts connections and turns them away on the loop, so the loop has to run
    // before the count means anything.
    loop.RunFor(0.3);
    EXPECT_LE(screen->httpServer()->ConnectionCount(), 32u);
    for (int fd : held)
        close(fd);
    // The loop runs again so that the server sees the closed connections and frees their places
    // before the next request.
    loop.RunFor(0.3);
    EXPECT_EQ(Status(Ask(*screen, "GET /files HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");

    // Two uploads at once both land whole.
    const std::string first = Upload("first.txt", std::string(300000, '1'));
    const std::string second = Upload("second.txt", std::string(300000, '2'));
    const auto answers = RunOffLoop(loop, [&] {
        // The async policy gives each exchange its own thread. Without it the library may put the
        // work off until get(), and the two would run one after the other.
        auto a = std::async(std::launch::async, [&] { return RawExchange(port, first, 2); });
        auto b = std::async(std::launch::async, [&] { return RawExchange(port, second, 2); });
        return std::make_pair(a.get(), b.get());
    });
    EXPECT_EQ(Status(answers.first), "HTTP/1.1 302 Found");
    EXPECT_EQ(Status(answers.second), "HTTP/1.1 302 Found");
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/first.txt")), std::string(300000, '1'));
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/second.txt")), std::string(300000, '2'));

    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("canary.txt")), "canary");
    // The refused names must not be cut down to their last part and stored, so no canary.txt may
    // turn up in Documents.
    EXPECT_EQ(ScratchFolder::ReadFile(home.Join("Documents/canary.txt")), "<missing>");
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(WifiTransferScreenTest, WithoutAnAddressNothingListens)
{
    WifiTransferListening listening;
    listening.interfaces = {"wlan*", "wlp*", "eth*"};
    // Neither lo nor en0 matches a pattern in the list, so no address is left to listen on,
    // although the machine has two.
    listening.provider = [] { return pf::InterfaceAddressList{{"lo", "127.0.0.1"}, {"en0", "10.0.0.2"}}; };
    WifiTransferViewController::setListening(listening);
    auto screen = Open<WifiTransferBooksViewController>();
    EXPECT_FALSE(screen->initSuccess());
    // No server is made at all, as opposed to one that is stopped, so callers have to check
    // initSuccess() or the pointer before asking for a port.
    EXPECT_EQ(screen->httpServer(), nullptr);
    EXPECT_EQ(screen->statusLabel()->Text(), Key(u"STRING_WIFITRANSFER_CREATEFAILED"));
    EXPECT_EQ(screen->tipLabel(0)->Text(), Key(u"STRING_WIFITRANSFER_TIP_CHECKWIFI"));
    EXPECT_EQ(screen->tipLabel(1)->Text(), Key(u"STRING_WIFITRANSFER_TIP_TRYLATER"));
    EXPECT_TRUE(screen->serverURL().empty());

    // The first interface of the list that has an address is the one used.
    listening.provider = [] {
        return pf::InterfaceAddressList{{"lo", "127.0.0.1"}, {"eth0", "127.0.0.1"}, {"wlp2s0", "127.0.0.2"}};
    };
    listening.port = 0;
    WifiTransferViewController::setListening(listening);
    auto second = Open<WifiTransferBooksViewController>();
    ASSERT_TRUE(second->initSuccess());
    EXPECT_EQ(second->serverURL().rfind("http://127.0.0.2:", 0), 0u);
    EXPECT_EQ(second->httpServer()->Config().address, "127.0.0.2");
}

TEST_F(WifiTransferScreenTest, ClosingStopsTheServerAndOnlyTheNewScreenListens)
{
    auto presenter = std::make_shared<pf::CViewController>();
    auto window = pf::CWindow::Create(pf::MakeRect(0, 0, 320, 480));
    window->SetRootViewController(presenter);
    auto first = Open<WifiTransferBooksViewController>();
    auto navigation = pf::CNavigationController::Create(first);
    presenter->PresentViewController(navigation, false);
    // Read while the server still runs, because the port is needed after closing to show that
    // nobody answers there.
    const uint16_t port = first->httpServer()->Port();
    first->doingDone();
    first->doingDone();
    EXPECT_EQ(presenter->PresentedViewController(), nullptr);
    EXPECT_EQ(library->calls, (std::vector<std::string>{"recover", "closed"}));
    // The screen keeps its server object after closing, so it can still be asked and must say that
    // it has stopped.
    EXPECT_FALSE(first->httpServer()->IsRunning());
    EXPECT_EQ(RunOffLoop(loop, [&] { return RawExchange(port, "GET /files HTTP/1.1\r\n\r\n", 0.5); }),
              "<no connection>");

    auto second = Open<WifiTransferBooksViewController>();
    EXPECT_EQ(Status(Ask(*second, Upload("new.txt", "n"))), "HTTP/1.1 302 Found");
    // The notification center is shared and the first screen is still held here, so a closed
    // screen has to stop listening to it. Otherwise the new upload would add a row to both.
    EXPECT_EQ(first->rowNum(), 0);
    EXPECT_EQ(second->rowNum(), 1);

    // The fonts screen asks its font list to read the folder again when it goes.
    library->calls.clear();
    auto fonts = Open<WifiTransferFontsViewController>();
    // The fonts screen was not presented in this test, so the call that its disappearing would
    // bring is made by hand.
    fonts->ViewDidDisappear(false);
    fonts->doingDone();
    EXPECT_EQ(library->calls, (std::vector<std::string>{"refresh", "recover"}));
    // The last two screens are let go here. The first one is still held but has been closed, so
    // the idle timer must be back on.
    fonts.reset();
    second.reset();
    EXPECT_FALSE(pf::CApplication::Shared().IsIdleTimerDisabled());
}

} // namespace ORVIA_UNITY_ID
