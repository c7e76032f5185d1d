#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"
#include "support/store/StoreSite.h"

#include <gtest/gtest.h>

#include <functional>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

class CloudScreen final : public RequestSessionDelegate {
public:
    int answers = 0;
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError; }
    void downloadDidFinish(CHttpRequest&) override { ++answers; }
    void didFailWithError(NetConnection&, const CHttpError&) override { ++answers; }
};

class BookStoreCloudProtocolTest : public ::testing::Test {
protected:
    BookStoreCloudProtocolTest() : loop(clock), site((SetMainRunLoop(&loop), loop)) {}
    ~BookStoreCloudProtocolTest() override
    {
        BookStoreLoadedUserInfo& account = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
        account.setToken(u"");
        account.setUserName(u"");
        account.setBase64EnCodePwd(u"");
        ORServices::setServicesFile({});
        SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone));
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
        site.SetPage("/cloud/bookstore/api.do", "<List/>");
        site.SetPage("/resources/sites.xml", "<S/>");
    }
    std::string Sent(BookStoreCloudProtocol& client, const std::function<void()>& request)
    {
        site.ClearRequests();
        CloudScreen screen;
        client.setDelegate(&screen);
        const NetConnection* before = client.netSession();
        request();
        if (client.netSession() == before)
            return "";
        EXPECT_TRUE(loop.RunUntil([&] { return screen.answers > 0; }, 10));
        client.setDelegate(nullptr);
        if (site.Requests().size() != 1u)
            return "<" + std::to_string(site.Requests().size()) + " requests>";
        EXPECT_FALSE(site.Requests()[0].HasHeader("User-Agent"));
        EXPECT_FALSE(site.Requests()[0].HasHeader("Authorization"));
        return site.Requests()[0].target;
    }

    CSystemClock clock;
    CRunLoop loop;
    StoreSite site;
    ScratchFolder folder;
};

} // namespace

// Every request on both device kinds, before and after the sign-in, with
// its paging words as the store spells them, compared with its bytes.
TEST_F(BookStoreCloudProtocolTest, EveryQueryAsSent)
{
    const std::string plist = "<plist version=\"1.0\"><dict><key>CloudSiteList</key><string>" +
                              site.Url("/resources/sites.xml") + "</string></dict></plist>";
    ASSERT_TRUE(ORServices::setServicesFile(folder.WriteFile("Services.plist", plist)));
    BookStoreLoadedUserInfo& account = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    account.setUserName(u"r&d+1");
    account.setBase64EnCodePwd(u"cA+/=");
    for (const EDeviceProfile profile : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        SetCurrentDevice(DeviceProfile(profile));
        const std::string N = profile == EDeviceProfile::kTablet ? "18" : "10";
        for (const bool signedIn : {false, true}) {
            account.setToken(signedIn ? u"T+1/=" : u"");
            const std::string t = signedIn ? "&token=T%2B1%2F%3D" : "";
            BookStoreCloudProtocol client(FromUTF8(site.Url("/cloud")));
            const std::string B = "/cloud/bookstore/api.do?";
            const struct {
                const char* name;
                std::function<void()> request;
                std::string target;
            } cases[] = {
                {"login", [&] { client.login(); }, B + "api=signin&username=r%26d%2B1&password=cA%2B%2F%3D"},
                {"shop entry", [&] { client.getShopEntry(); }, B + "api=getlogo"},
                {"newest", [&] { client.getRecommendBookList(2); },
                 B + "api=search&orderBy=CREATED&order=DESC&pageNo=2&pageSize=" + N + t},
                {"best-selling", [&] { client.getTopBookList(1); },
                 B + "api=search&orderBy=BUY_COUNT&order=DESC&pageNo=1&pageSize=" + N + t},
                {"a category's books", [&] { client.getClassBookList(u"K 1", 3, u"lib"); },
                 B + "api=search&s_kfmpColumnCode=K%201&pageno=3&pageSize=" + N + t},
                {"no category", [&] { client.getClassBookList(std::nullopt, 1, std::nullopt); }, ""},
                {"categories", [&] { client.getBookClasses(std::nullopt); },
                 B + "api=getcategory&type=CAT_ZTF&parent="},
                {"a library's categories", [&] { client.getBookClasses(u"g1"); },
                 B + "api=getcategory&type=CAT_ZTF&parent=&digitresgroupid=g1"},
                {"a title search", [&] { client.searchBook(u"C#", 0, 1, u"lib"); },
                 B + "api=search&s_title=C%23&orderBy=title&page=1&pagesize=" + N + t},
                {"an author search", [&] { client.searchBook(u"A&B", 1, 1, std::nullopt); },
                 B + "api=search&s_author=A%26B&orderBy=title&page=1&pagesize=" + N + t},
                {"a publisher search", [&] { client.searchBook(u"p", 2, 1, std::nullopt); },
                 B + "api=search&s_publisher=p&orderBy=title&page=1&pagesize=" + N + t},
                {"an abstract search", [&] { client.searchBook(u"p", 3, 2, std::nullopt); },
                 B + "api=search&s_abstract=p&orderBy=title&page=2&pagesize=" + N + t},
                {"an all-fields search", [&] { client.searchBook(u"a+b", 4, 1, std::nullopt); },
                 B + "api=search&s_all=a%2Bb&orderBy=title&page=1&pagesize=" + N + t},
                {"an unknown search type", [&] { client.searchBook(u"x", -1, 1, std::nullopt); },
                 B + "api=search&s_title=x&orderBy=title&page=1&pagesize=" + N + t},
                {"no words", [&] { client.searchBook(std::nullopt, 0, 1, std::nullopt); }, ""},
                {"an order", [&] { client.orderBook(u"m1", u"T+1/="); },
                 B + "api=orderbook&metaId=m1&token=T%2B1%2F%3D"},
                {"a download", [&] { client.downloadBook(u"u9", u""); }, B + "api=download&userBookId=u9&token="},
                {"no download", [&] { client.downloadBook(std::nullopt, u"t"); }, ""},
                {"a detail", [&] { client.getBookInformation(u"m1"); }, B + "api=bookdetail&metaId=m1&type=0"},
                {"no detail", [&] { client.getBookInformation(std::nullopt); }, ""},
                {"the user's books", [&] { client.getUserOrder(1); },
                 B + "api=userbooks&pageNumber=1&pageSize=" + N + "&token=" + (signedIn ? "T%2B1%2F%3D" : "")},
                {"the sites", [&] { client.listSites(); }, "/resources/sites.xml"},
            };
            for (const auto& c : cases)
                EXPECT_EQ(Sent(client, c.request), c.target)
                    << c.name << " " << N << (signedIn ? " signed in" : " before the sign-in");
        }
    }
}

TEST_F(BookStoreCloudProtocolTest, RequestBaseAndShopBase)
{
    EXPECT_EQ(BookStoreCloudProtocol(u"http://c.test/s").strHost(), u"http://c.test/s/bookstore/api.do?");
    EXPECT_EQ(BookStoreCloudProtocol(u"http://c.test/s/").strHost(), u"http://c.test/s/bookstore/api.do?");
    EXPECT_FALSE(BookStoreCloudProtocol(std::nullopt).strHost());
    EXPECT_EQ(BookStoreCloudProtocol(std::nullopt).getBookStoreType(), 1);
    EXPECT_EQ(BookStoreCloudProtocol::shopEntryBase(u"http://c.test/s/bookstore/api.do?api=getlogo"),
              u"http://c.test/s/");
}

} // namespace ORVIA_UNITY_ID
