/*
 * Fetches the site's index and private pages as feeds, with the account's authorization. There is
 * no separate sign-in exchange: a login is a request for the private page with the saved value.
 */
#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/ShucangDRMParse.h"

#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/Settings/SettingBookStoreShucang.h"

BookStoreShucangProtocol::BookStoreShucangProtocol()
{
    setXmlParse(std::make_unique<ShucangXMLParse>());
    setDrmParse(std::make_shared<ShucangDRMParse>());
}

std::u16string BookStoreShucangProtocol::pageUrl(std::u16string_view path, bool alias)
{
    std::u16string url = ORServices::value(alias ? ORServices::kShucangAlias : ORServices::kShucangHost);
    // The page paths begin with a slash, so all slashes at the end of the root are cut: x// with
    // /s/index.php gives x/s/index.php.
    while (!url.empty() && url.back() == u'/')
        url.pop_back();
    url += path;
    return url;
}

StoreText BookStoreShucangProtocol::requestAuthorization() const
{
    // Asked for at each request, so the client keeps no copy that could go stale.
    return SettingBookStoreShucang::getPrivateAuthorization();
}

void BookStoreShucangProtocol::login() { getPrivateEntryList(); }

void BookStoreShucangProtocol::getEntryList() { sendFeedRequest(pageUrl(kIndexPage), requestAuthorization()); }

void BookStoreShucangProtocol::getPrivateEntryList() { sendFeedRequest(pageUrl(kPrivatePage), requestAuthorization()); }
