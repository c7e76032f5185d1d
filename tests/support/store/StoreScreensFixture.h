// The store screens' tests: a container in a scratch folder, the main run
// loop on the system clock, a StoreSite on 127.0.0.1 named by a services
// file as the library store's base, the guest host and the Cloud site
// list, and the alerts that were shown.
#pragma once

#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"
#include "support/store/StoreSite.h"
#include "support/views/SettingsFixture.h"

#include <string>
#include <vector>

class StoreScreensFixture : public SettingsFixture {
protected:
    StoreScreensFixture() : loop(clock), site((pf::SetMainRunLoop(&loop), loop)) {}
    ~StoreScreensFixture() override { pf::SetMainRunLoop(nullptr); }
    static void SetUpTestSuite()
    {
        pf::CHttpClientConfig config;
        config.loopbackOnly = true;
        pf::CHttpClient::SetSharedConfig(config);
    }
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SettingCustomOnlineShop::releaseSharedInstance();
        ASSERT_TRUE(site.Started());
        const std::string services = folder.Path() + "/Services.plist";
        const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>LibraryStoreHost</key><string>" +
                                  site.Url("/lib") + "</string><key>GuestHost</key><string>" + site.Url("/guest") +
                                  "</string><key>GuestUser</key><string>reader</string>"
                                  "<key>GuestPassword</key><string>reader</string>"
                                  "<key>CloudSiteList</key><string>" +
                                  site.Url("/sites.xml") + "</string></dict></plist>\n";
        ASSERT_EQ(pf::WriteFileAtomically(services, plist), 0);
        ASSERT_TRUE(ORServices::setServicesFile(services));
        ClearLogin();
        DismissAlerts();
    }
    void TearDown() override
    {
        DismissAlerts();
        ORServices::setServicesFile({});
        SettingCustomOnlineShop::releaseSharedInstance();
        SettingsFixture::TearDown();
    }

    static void ClearLogin()
    {
        BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
        login.setHost(u"");
        login.setUserName(u"");
        login.setUserPwd(u"");
        login.setToken(u"");
        login.setBase64EnCodePwd(u"");
    }
    static std::string Localized(std::u16string_view key)
    {
        return pf::ToUTF8(pf::CBundle::Main().LocalizedString(key));
    }
    // "title|message" of every alert up, oldest first.
    static std::vector<std::string> Alerts()
    {
        std::vector<std::string> shown;
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            shown.push_back(pf::ToUTF8(alert->Title()) + "|" + pf::ToUTF8(alert->Message()));
        return shown;
    }
    static void DismissAlerts()
    {
        for (const auto& alert : pf::CAlertView::VisibleAlerts())
            alert->Dismiss(0);
    }
    // A stored shop of the kind at the address.
    static void StoreShop(int type, const std::u16string& url, const std::u16string& title,
                          const std::u16string& user = u"", const std::u16string& password = u"")
    {
        SettingCustomOnlineShop::addShop(
            SettingCustomOnlineShop::makeShop(type, url, u"srv", user, password, title, pf::CData{}, title));
    }
    // Runs the loop until the condition holds (at most ten seconds).
    bool RunUntil(const std::function<bool()>& done) { return loop.RunUntil(done, 10); }
    // Runs the loop a little longer, for what must not happen.
    void Settle()
    {
        loop.RunUntil([] { return false; }, 0.5);
    }

    pf::CSystemClock clock;
    pf::CRunLoop loop;
    StoreSite site;
};
