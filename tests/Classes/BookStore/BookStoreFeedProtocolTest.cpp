#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/Settings/SettingBookStoreOPDS.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/Url.h"
#include "support/common/ScratchFolder.h"
#include "support/store/FeedRecorder.h"
#include "support/store/StoreSite.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

constexpr const char* kUserAgent = "Orvia Reader for iOS/1.3";

// The screen of a feed store: it hands every finished answer to the
// client's parser, with the address it asked for.
class FeedScreen final : public RequestSessionDelegate {
public:
    XMLParse* parse = nullptr;
    int finished = 0;
    std::vector<int> failures; // HTTP status, or the network code
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(CHttpRequest& request) override
    {
        ++finished;
        if (parse)
            parse->parseBookList(XMLAnswer(request));
    }
    void didFailWithError(NetConnection&, const CHttpError& error) override { failures.push_back(error.code); }
    int Answers() const { return finished + int(failures.size()); }
};

class BookStoreFeedProtocolTest : public ::testing::Test {
protected:
    BookStoreFeedProtocolTest() : loop(clock), site((SetMainRunLoop(&loop), loop)) {}
    ~BookStoreFeedProtocolTest() override
    {
        ORServices::setServicesFile({});
        SettingBookStoreShucang::setPrivateAuthorization(u"");
        SettingBookStoreOPDS::releaseAllRecords();
        SetMainRunLoop(nullptr);
    }
    static void SetUpTestSuite()
    {
        CHttpClientConfig config;
        config.loopbackOnly = true;
        CHttpClient::SetSharedConfig(config);
    }
    void SetUp() override
    {
        ASSERT_TRUE(site.Started());
        ASSERT_TRUE(site.WriteServicesFile(folder.Join("Services.plist")));
        ASSERT_TRUE(ORServices::setServicesFile(folder.Join("Services.plist")));
        SettingBookStoreShucang::setPrivateAuthorization(u"");
    }
    // Runs the loop until the screen has as many answers as asked.
    void Await(const FeedScreen& screen, int answers)
    {
        ASSERT_TRUE(loop.RunUntil([&] { return screen.Answers() >= answers; }, 10)) << "no answer";
    }
    std::u16string Url(const std::string& path) const { return FromUTF8(site.Url(path)); }

    CSystemClock clock;
    CRunLoop loop;
    StoreSite site;
    ScratchFolder folder;
};

} // namespace

// Every request of the OPDS client as the catalogue's server sees it: the
// catalogue without one trailing "/", the system's User-Agent, no
// Authorization while the OPDS settings hold none.
TEST_F(BookStoreFeedProtocolTest, OPDSRequestsAsSent)
{
    site.SetPage("/opds", "<feed/>");
    const struct {
        const char* name;
        std::string catalogue;
        void (*send)(BookStoreOPDSProtocol&);
        std::string target;
    } cases[] = {
        {"shop entry", "/opds/", [](BookStoreOPDSProtocol& c) { c.getShopEntry(); }, "/opds"},
        {"entry list", "/opds/", [](BookStoreOPDSProtocol& c) { c.getEntryList(); }, "/opds"},
        {"entry list without a slash", "/opds", [](BookStoreOPDSProtocol& c) { c.getEntryList(); }, "/opds"},
        {"two slashes keep one", "/opds//", [](BookStoreOPDSProtocol& c) { c.getEntryList(); }, "/opds/"},
        {"a feed link", "/opds",
         [](BookStoreOPDSProtocol& c) { c.getBookList(c.strHost().value() + u"/new.xml?page=2&n=%E4%B8%AD"); },
         "/opds/new.xml?page=2&n=%E4%B8%AD"},
        {"the private list on the Shucang site", "/opds", [](BookStoreOPDSProtocol& c) { c.getPrivateEntryList(); },
         "/s/myshucang.php"},
        {"login", "/opds", [](BookStoreOPDSProtocol& c) { c.login(); }, "/s/myshucang.php"},
    };
    for (const auto& c : cases) {
        site.ClearRequests();
        FeedScreen screen;
        BookStoreOPDSProtocol client(Url(c.catalogue));
        client.setDelegate(&screen);
        c.send(client);
        Await(screen, 1);
        ASSERT_EQ(site.Requests().size(), 1u) << c.name;
        const StoreSite::Request& request = site.Requests()[0];
        EXPECT_EQ(request.method, "GET") << c.name;
        EXPECT_EQ(request.target, c.target) << c.name;
        EXPECT_EQ(request.Header("User-Agent"), kUserAgent) << c.name;
        EXPECT_FALSE(request.HasHeader("Authorization")) << c.name;
    }
    BookStoreOPDSProtocol client(Url("/opds"));
    EXPECT_EQ(client.getBookStoreType(), 2);
    EXPECT_EQ(client.host(), Url("/opds")) << "the address as given";
    EXPECT_EQ(BookStoreOPDSProtocol(std::nullopt).strHost(), std::nullopt);

    SettingBookStoreOPDS::setPrivateAuthorization(u"Basic b3Bkczp4");
    site.ClearRequests();
    FeedScreen screen;
    client.setDelegate(&screen);
    client.getPrivateEntryList();
    Await(screen, 1);
    EXPECT_EQ(site.Requests().at(0).Header("Authorization"), "Basic b3Bkczp4");
}

// Search words fill every "{searchTerms}" of the template as one escaped
// UTF-8 query component: the server reads them back whole and finds no
// parameter of their making.
TEST_F(BookStoreFeedProtocolTest, SearchWordsReachTheServerWhole)
{
    const struct {
        std::u16string words;
        std::string escaped;
    } cases[] = {
        {u"C#", "C%23"},
        {u"A&B", "A%26B"},
        {u"x=y", "x%3Dy"},
        {u"a+b", "a%2Bb"},
        {u"two words", "two%20words"},
        {u"100%", "100%25"},
        {u"\u4E2D\u6587", "%E4%B8%AD%E6%96%87"},
        {u"a/b?c", "a%2Fb%3Fc"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        site.ClearRequests();
        FeedScreen screen;
        BookStoreOPDSProtocol client(Url("/opds"));
        client.setDelegate(&screen);
        client.searchBook(c.words, Url("/opds/search?q={searchTerms}&lang=en"));
        Await(screen, 1);
        ASSERT_EQ(site.Requests().size(), 1u);
        const std::string& target = site.Requests()[0].target;
        EXPECT_EQ(target, "/opds/search?q=" + c.escaped + "&lang=en") << ToUTF8(c.words);
        const UrlParameters parameters = ParseQuery(target.substr(target.find('?') + 1), true);
        ASSERT_EQ(parameters.size(), 2u) << target;
        EXPECT_EQ(parameters[0], (std::pair<std::string, std::string>("q", ToUTF8(c.words))));
    }
    EXPECT_EQ(BookStoreFeedProtocol::searchUrl(u"x y", u"http://h/{searchTerms}/s?q={searchTerms}"),
              u"http://h/x%20y/s?q=x%20y");
    EXPECT_EQ(BookStoreFeedProtocol::searchUrl(u"x", u"http://h/all.xml"), u"http://h/all.xml");
    EXPECT_EQ(BookStoreFeedProtocol::searchUrl(u"x", u"http://h/{searchTerm}"), u"http://h/{searchTerm}");

    // No template, or an empty one: nothing is sent.
    FeedScreen screen;
    BookStoreShucangProtocol shucang;
    BookStoreOPDSProtocol opds(Url("/opds"));
    shucang.setDelegate(&screen);
    opds.setDelegate(&screen);
    site.ClearRequests();
    for (const StoreText& none : {StoreText(), StoreText(u"")}) {
        shucang.searchBook(u"x", none);
        opds.searchBook(u"x", none);
    }
    EXPECT_EQ(shucang.netSession(), nullptr);
    EXPECT_EQ(opds.netSession(), nullptr);
    loop.RunFor(0.1);
    EXPECT_TRUE(site.Requests().empty());
}

// The Shucang client's requests: the site's fixed pages on the configured
// host, the User-Agent on every one, no Authorization before the login and
// the Basic value of the account after it (a password outside ASCII
// included); the private page opens only with the right value.
TEST_F(BookStoreFeedProtocolTest, ShucangRequestsAndBasicAuthorization)
{
    const std::u16string user = u"r\u00E9ader";
    const std::u16string password = u"p\u00E4ss w\u00F6rd:\u4E66";
    site.SetShucang(ToUTF8(user), ToUTF8(password), "<feed><title>public</title></feed>",
                    "<feed><title>private</title></feed>");
    site.SetPage("/s/list.php", "<feed/>");
    EXPECT_EQ(site.ExpectedAuthorization(), "Basic csOpYWRlcjpww6RzcyB3w7ZyZDrkuaY=");
    BookStoreShucangProtocol client;
    EXPECT_EQ(client.getBookStoreType(), -1);
    EXPECT_EQ(BookStoreShucangProtocol::pageUrl(BookStoreShucangProtocol::kLogoutPage), Url("/s/logout.php"));

    FeedScreen screen;
    client.setDelegate(&screen);
    client.getEntryList();
    Await(screen, 1);
    client.login();
    Await(screen, 2);
    EXPECT_EQ(screen.finished, 1);
    EXPECT_EQ(screen.failures, std::vector<int>{401}) << "the private page refuses a request without the account";
    for (const StoreSite::Request& request : site.Requests()) {
        EXPECT_FALSE(request.HasHeader("Authorization")) << request.target;
        EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
    }

    SettingBookStoreShucang::setPrivateAuthorization(SettingBookStoreShucang::basicAuthorization(user, u"wrong"));
    client.getPrivateEntryList();
    Await(screen, 3);
    EXPECT_EQ(screen.failures, (std::vector<int>{401, 401}));

    SettingBookStoreShucang::setPrivateAuthorization(SettingBookStoreShucang::basicAuthorization(user, password));
    site.ClearRequests();
    client.login();
    Await(screen, 4);
    client.getPrivateEntryList();
    Await(screen, 5);
    client.getBookList(Url("/s/list.php?id=7"));
    Await(screen, 6);
    client.searchBook(u"a&b", Url("/s/list.php?q={searchTerms}"));
    Await(screen, 7);
    client.getEntryList();
    Await(screen, 8);
    EXPECT_EQ(screen.finished, 6);
    EXPECT_EQ(site.Targets(), (std::vector<std::string>{"/s/myshucang.php", "/s/myshucang.php", "/s/list.php?id=7",
                                                        "/s/list.php?q=a%26b", "/s/index.php"}));
    for (const StoreSite::Request& request : site.Requests()) {
        EXPECT_EQ(request.Header("Authorization"), site.ExpectedAuthorization()) << request.target;
        EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
    }
}

// An answer goes from the connection to the screen, which hands it to the
// client's parser: the entries' links resolve against the page as asked.
TEST_F(BookStoreFeedProtocolTest, AFetchedPageIsReadAgainstItsAddress)
{
    site.SetPage("/opds/books/new.xml",
                 "<feed xmlns=\"http://www.w3.org/2005/Atom\"><link rel=\"next\" href=\"new.xml?p=2\"/>"
                 "<entry><id>urn:b:1</id><title>One</title><link type=\"application/epub+zip\" href=\"../f/1.epub\"/>"
                 "</entry></feed>");
    BookStoreOPDSProtocol client(Url("/opds"));
    OPDSRecorder recorder;
    client.opdsParse().setDelegate(&recorder);
    FeedScreen screen;
    screen.parse = client.xmlParse();
    client.setDelegate(&screen);
    client.getBookList(Url("/opds/books/new.xml"));
    Await(screen, 1);
    EXPECT_EQ(recorder.log,
              (std::vector<std::string>{"next " + site.Url("/opds/books/new.xml?p=2"), "isBookList",
                                        "entry 5 urn.b.1 One [] " + site.Url("/opds/f/1.epub"), "end 0"}));
}

} // namespace ORVIA_UNITY_ID
