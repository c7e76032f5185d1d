// The client of the Shucang book-sharing site: its public index page, the
// private page of the signed-in account and its feeds, every request with
// the site's HTTP Basic Authorization value (from the Shucang settings; no
// header while it is empty, before a login). The site's address is the
// configured one ("ShucangHost" of the services file).
#pragma once

#include "Classes/BookStore/Clients/BookStoreFeedProtocol.h"
#include "Classes/BookStore/Parsers/ShucangXMLParse.h"

#include <string>
#include <string_view>

class BookStoreShucangProtocol final : public BookStoreFeedProtocol {
public:
    static constexpr std::u16string_view kIndexPage = u"/s/index.php";
    static constexpr std::u16string_view kPrivatePage = u"/s/myshucang.php";
    static constexpr std::u16string_view kLogoutPage = u"/s/logout.php";

    BookStoreShucangProtocol();

    ShucangXMLParse& shucangParse() const { return static_cast<ShucangXMLParse&>(*xmlParse()); }

    // The private page with the account's authorization.
    void login() override;
    // The public index page.
    void getEntryList();
    // The private page of the signed-in account.
    void getPrivateEntryList();

    // A page of the site on its configured host, or on its "www" host.
    static std::u16string pageUrl(std::u16string_view path, bool alias = false);

protected:
    StoreText requestAuthorization() const override;
};
