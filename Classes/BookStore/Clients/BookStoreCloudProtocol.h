// The client of the Cloud store (store kind 1): GET queries on the site's
// "bookstore/api.do?" script, each answered with an XML document that
// CloudXMLParse reads, and the fixed list of Cloud sites (the services
// file's "CloudSiteList"). The account is the current store login
// (BookStoreLoadedUserInfo): its user name and Base64 password sign in, its
// token goes with the lists and searches once it is not empty. Values
// travel escaped as query components. No request sends a User-Agent or an
// Authorization header.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Parsers/CloudXMLParse.h"

#include <string>

class BookStoreCloudProtocol final : public BookStoreBaseProtocol {
public:
    static constexpr std::u16string_view kScript = u"bookstore/api.do?";

    // The site's address; absent for a client that only lists the sites.
    explicit BookStoreCloudProtocol(const StoreText& host);

    // The request base: the address, one "/" and "bookstore/api.do?".
    const StoreText& strHost() const { return m_strHost; }
    CloudXMLParse& cloudParse() const { return static_cast<CloudXMLParse&>(*xmlParse()); }

    int getBookStoreType() const override { return kBookStoreTypeCloud; }
    void login() override;
    void getShopEntry();
    void getRecommendBookList(int page) override;
    void getTopBookList(int page) override;
    // The library is not sent; nothing without a category code.
    void getClassBookList(const StoreText& code, int page, const StoreText& resLibId) override;
    void getBookClasses(const StoreText& resLibId) override;
    // Nothing for no words; the library is not sent.
    void searchBook(const StoreText& words, int searchType, int page, const StoreText& resLibId) override;
    // Nothing for no identifier.
    void orderBook(const StoreText& identifier, const StoreText& token);
    void downloadBook(const StoreText& bookId, const StoreText& token) override;
    void getBookInformation(const StoreText& identifier) override;
    // The user's own books; always ends in "&token=" and the login token.
    void getUserOrder(int page);
    void listSites();

    static std::u16string requestBase(const std::u16string& host);
    // The field parameter of a search type.
    static std::u16string searchField(int searchType);
    // The shop's base address of a request URL: up to and including the "/"
    // before "bookstore/api.do".
    static std::u16string shopEntryBase(std::u16string_view url);

private:
    void send(const std::u16string& query);

    StoreText m_strHost;
};
