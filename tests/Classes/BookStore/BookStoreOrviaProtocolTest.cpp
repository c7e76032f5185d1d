/*
 * Runs a store client against a local page server and compares the request targets it sends, byte
 * for byte, with written-out expectations. The fixture owns the run loop and the site; its helper
 * clears the site's log, fires one request, spins the loop until the delegate has an answer and
 * hands back the raw target. The large test walks a table of requests for each device kind, signed
 * out and signed in, and the last one checks how the base address is built and taken apart. The
 * loop has to be the main run loop before the site is created.
 */
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "support/store/StoreSite.h"
#include "support/views/SettingsFixture.h"

#include <functional>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Counts success and failure alike: the tests look at what was sent, so the wait only has to know
// that the exchange is over.
class Screen final : public RequestSessionDelegate {
public:
    int answers = 0;
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(CHttpRequest&) override { ++answers; }
    void didFailWithError(NetConnection&, const CHttpError&) override { ++answers; }
};

class BookStoreOrviaProtocolTest : public SettingsFixture {
protected:
    // Members are built in declaration order: clock, loop, site. The comma expression installs the
    // loop as the main one once it exists and before the site receives it, so declaring the site
    // above the loop would break this.
    BookStoreOrviaProtocolTest() : loop(clock), site((SetMainRunLoop(&loop), loop)) {}
    ~BookStoreOrviaProtocolTest() override { SetMainRunLoop(nullptr); }
    static void SetUpTestSuite()
    {
        CHttpClientConfig config;
        config.loopbackOnly = true;
        CHttpClient::SetSharedConfig(config);
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Released after the base set-up here and before the base tear-down below, so that a
        // settings object is not carried from one test into the next.
        SettingCustomOnlineShop::releaseSharedInstance();
        // A fatal failure in set-up makes GoogleTest skip the test body, so no request is tried
        // against a site that did not start.
        ASSERT_TRUE(site.Started());
        site.SetPage("/store/mobile.mvc", "<List/>");
    }
    void TearDown() override
    {
        SettingCustomOnlineShop::releaseSharedInstance();
        SettingsFixture::TearDown();
    }
    // The raw target of what the request sent; "" when it sent nothing.
    std::string Sent(BookStoreOrviaProtocol& client, const std::function<void()>& request)
    {
        site.ClearRequests();
        Screen screen;
        client.setDelegate(&screen);
        const NetConnection* before = client.netSession();
        request();
        // An unchanged session means that the request started nothing, so there is no answer to
        // wait for. The cases "no detail" and "no words" leave here.
        if (client.netSession() == before)
            return "";
        EXPECT_TRUE(loop.RunUntil([&] { return screen.answers > 0; }, 10));
        client.setDelegate(nullptr);
        // The log was cleared above, so a count of one also rules out a repeated or additional
        // request.
        EXPECT_EQ(site.Requests().size(), 1u);
        if (site.Requests().empty())
            return "";
        const StoreSite::Request& sent = site.Requests()[0];
        EXPECT_FALSE(sent.HasHeader("User-Agent"));
        EXPECT_FALSE(sent.HasHeader("Authorization"));
        return sent.target;
    }

    CSystemClock clock;
    CRunLoop loop;
    StoreSite site;
};

} // namespace

// Every request on both device kinds, before and after a sign-in token is
// saved, compared with its expected bytes.
TEST_F(BookStoreOrviaProtocolTest, EveryQueryAsSent)
{
    // The same token is expected before and after sign-in. Of the requests below, only
    // getdigitresgroup carries the saved token, and it has no token field at all while signed out.
    const std::string T = "&token=QXRT70859MW";
    for (const EDeviceProfile profile : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        CDeviceFacts facts = DeviceProfile(profile);
        // Both kinds get the same machine, so the phone passes expect devicetype phone next to
        // deviceversion iPad3,1: the type must not be derived from the machine name.
        facts.machine = "iPad3,1";
        facts.systemVersion = "6.1";
        SetCurrentDevice(facts);
        const std::string N = profile == EDeviceProfile::kTablet ? "18" : "10";
        const std::string kind = profile == EDeviceProfile::kTablet ? "pad" : "phone";
        for (const bool signedIn : {false, true}) {
            // The passes run phone signed out, phone signed in, tablet signed out, tablet signed
            // in. The third expects no saved token, so the one stored by the second must be gone
            // by then.
            SettingCustomOnlineShop::releaseSharedInstance();
            if (signedIn)
                SettingCustomOnlineShop::saveToken(u"tok+en/=&1");
            BookStoreOrviaProtocol client(FromUTF8(site.Url("/store")));
            // Sent raw, these characters would split or change the query: + becomes %2B, & becomes
            // %26, # becomes %23 and the space %20, while the accented letter becomes its two
            // UTF-8 bytes, %C3%A9.
            client.setUser(u"a+b&c#d \u00E9");
            client.setPassword(u"cCs/PQ==");
            const std::string version = ToUTF8(CBundle::Main().Version());
            // Field order is part of the expectation: digitresgroupid comes before the token in
            // category requests but after it in a search. Search types 0 to 3 are sent as 1 to 4,
            // while 4 and the unknown 9 are sent as 0. A missing category still sends the bare
            // base, whereas a missing detail identifier or empty search words send nothing. The
            // device block of the second login is escaped as a whole, its own = and ; included.
            const struct {
                const char* name;
                std::function<void()> request;
                std::string target;
            } cases[] = {
                {"login", [&] { client.login(); },
                 "/store/mobile.mvc?api=signin&uid=a%2Bb%26c%23d%20%C3%A9&pwd=cCs%2FPQ%3D%3D" + T},
                {"login with the device", [&] { client.loginWithDeviceInfo(); },
                 "/store/mobile.mvc?api=signin&uid=a%2Bb%26c%23d%20%C3%A9" + T +
                     "&pwd=cCs%2FPQ%3D%3D&client%3Dos%3AiOS%3Bosversion%3A6.1%3Breader%3AOrvia%20Reader%20for%20iOS"
                     "%3Breaderversion%3A" +
                     version + "%3Bdevicetype%3A" + kind + "%3Bdeviceversion%3AiPad3%2C1"},
                {"recommended", [&] { client.getRecommendBookList(2); },
                 "/store/mobile.mvc?api=commendlist&page=2&pagesize=" + N + T},
                {"newest", [&] { client.getTopBookList(1); }, "/store/mobile.mvc?api=newlist&page=1&pagesize=" + N + T},
                {"a category's books", [&] { client.getClassBookList(u"TP3", 3, std::nullopt); },
                 "/store/mobile.mvc?api=categorysearch&type=CAT_ZTF&code=TP3&page=3&pagesize=" + N + T},
                {"a category's books in a library", [&] { client.getClassBookList(u"I/2", 1, u"g 1"); },
                 "/store/mobile.mvc?api=categorysearch&type=CAT_ZTF&code=I%2F2&page=1&pagesize=" + N +
                     "&digitresgroupid=g%201" + T},
                {"no category", [&] { client.getClassBookList(std::nullopt, 1, std::nullopt); }, "/store/mobile.mvc?"},
                {"categories", [&] { client.getBookClasses(std::nullopt); },
                 "/store/mobile.mvc?api=getcategory&type=CAT_ZTF&parent=" + T},
                {"a library's categories", [&] { client.getBookClasses(u"g1"); },
                 "/store/mobile.mvc?api=getcategory&type=CAT_ZTF&parent=&digitresgroupid=g1" + T},
                {"a detail", [&] { client.getBookInformation(u"m:1&2"); },
                 "/store/mobile.mvc?api=bookdetail&metaid=m%3A1%262&type=1" + T},
                {"no detail", [&] { client.getBookInformation(std::nullopt); }, ""},
                {"a title search", [&] { client.searchBook(u"C#", 0, 1, std::nullopt); },
                 "/store/mobile.mvc?api=metadatasearch&key=C%23&order=2&ordertype=1&page=1&pagesize=" + N + "&type=1" +
                     T},
                {"an author search", [&] { client.searchBook(u"A&B", 1, 2, std::nullopt); },
                 "/store/mobile.mvc?api=metadatasearch&key=A%26B&order=2&ordertype=1&page=2&pagesize=" + N + "&type=2" +
                     T},
                {"a publisher search", [&] { client.searchBook(u"x", 2, 1, std::nullopt); },
                 "/store/mobile.mvc?api=metadatasearch&key=x&order=2&ordertype=1&page=1&pagesize=" + N + "&type=3" + T},
                {"an abstract search", [&] { client.searchBook(u"x", 3, 1, std::nullopt); },
                 "/store/mobile.mvc?api=metadatasearch&key=x&order=2&ordertype=1&page=1&pagesize=" + N + "&type=4" + T},
                {"an all-fields search in a library", [&] { client.searchBook(u"a+b", 4, 1, u"g1"); },
                 "/store/mobile.mvc?api=metadatasearch&key=a%2Bb&order=2&ordertype=1&page=1&pagesize=" + N + "&type=0" +
                     T + "&digitresgroupid=g1"},
                {"an unknown search type", [&] { client.searchBook(u"\u4E2D", 9, 1, std::nullopt); },
                 "/store/mobile.mvc?api=metadatasearch&key=%E4%B8%AD&order=2&ordertype=1&page=1&pagesize=" + N +
                     "&type=0" + T},
                {"no words", [&] { client.searchBook(u"", 0, 1, std::nullopt); }, ""},
                {"the shop entry", [&] { client.getShopEntry(); }, "/store/mobile.mvc?api=getlogo" + T},
                {"topics", [&] { client.getTopicList(); }, "/store/mobile.mvc?api=getsubject" + T},
                {"a topic's books", [&] { client.getTopicBookList(u"s1", 4); },
                 "/store/mobile.mvc?api=subjectlist&subjectidentifier=s1&page=4&pagesize=" + N + T},
                {"resource libraries", [&] { client.getSrcLibList(); },
                 signedIn ? "/store/mobile.mvc?api=getdigitresgroup&token=tok%2Ben%2F%3D%261"
                          : "/store/mobile.mvc?api=getdigitresgroup"},
            };
            // One client serves the whole table in order, so a case also shows that earlier
            // requests leave nothing behind in its query.
            for (const auto& c : cases)
                EXPECT_EQ(Sent(client, c.request), c.target) << c.name << " " << kind << (signedIn ? " signed in" : "");
        }
    }
    // The current device outlives the test, so the phone profile is put back for whatever runs
    // next.
    SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
}

// The request base: the address, one "/" and the script, whether or not
// the address ends in "/"; no address gives "/mobile.mvc?".
TEST_F(BookStoreOrviaProtocolTest, RequestBase)
{
    EXPECT_EQ(BookStoreOrviaProtocol(u"http://h/lib").strHost(), u"http://h/lib/mobile.mvc?");
    EXPECT_EQ(BookStoreOrviaProtocol(u"http://h/lib/").strHost(), u"http://h/lib/mobile.mvc?");
    EXPECT_EQ(BookStoreOrviaProtocol(u"").strHost(), u"/mobile.mvc?");
    EXPECT_EQ(BookStoreOrviaProtocol(std::nullopt).strHost(), u"/mobile.mvc?");
    EXPECT_EQ(BookStoreOrviaProtocol(u"x").getBookStoreType(), 0);
    // Everything from the script name on is cut off and the slash before it stays.
    EXPECT_EQ(BookStoreOrviaProtocol::shopEntryBase(u"http://h/lib/mobile.mvc?api=getlogo&token=Q"), u"http://h/lib/");
    // A login takes a changed address.
    BookStoreOrviaProtocol client(u"http://old.test");
    client.setHost(FromUTF8(site.Url("/store")));
    // Only the start is compared, so the token's value is left open here. No user or password was
    // set, hence the empty uid and pwd.
    EXPECT_EQ(Sent(client, [&] { client.login(); }).rfind("/store/mobile.mvc?api=signin&uid=&pwd=&token=", 0), 0u);
}

} // namespace ORVIA_UNITY_ID
