// The client of the maker's library store (store kind 0): GET queries on
// the store's "mobile.mvc?" script, each answered with an XML document that
// OrviaXMLParse reads. Every query but the resource-library request carries
// the store's fixed access token; the resource-library request carries the
// sign-in token the store list saved, or none. Values (user names, Base64
// passwords, codes, identifiers, search words) travel escaped as query
// components, so "+", "&" and "#" arrive as sent. No request sends a
// User-Agent or an Authorization header.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"

#include <string>

class BookStoreOrviaProtocol final : public BookStoreBaseProtocol {
public:
    static constexpr std::u16string_view kFixedToken = u"&token=QXRT70859MW";
    static constexpr std::u16string_view kScript = u"mobile.mvc?";

    // The store's address (may be empty).
    explicit BookStoreOrviaProtocol(const StoreText& host);

    // The request base: the address, one "/" and "mobile.mvc?".
    const std::u16string& strHost() const { return m_strHost; }
    OrviaXMLParse& orviaParse() const { return static_cast<OrviaXMLParse&>(*xmlParse()); }

    int getBookStoreType() const override { return kBookStoreTypeOrvia; }
    // Sign-in with user() and password() (its Base64 text).
    void login() override;
    // The same, with the device's client information as one parameter.
    void loginWithDeviceInfo();
    void getRecommendBookList(int page) override;
    void getTopBookList(int page) override;
    void getClassBookList(const StoreText& code, int page, const StoreText& resLibId) override;
    // Cancels the held request first: its answer is no longer wanted.
    void getBookClasses(const StoreText& resLibId) override;
    // Nothing for no identifier.
    void getBookInformation(const StoreText& identifier) override;
    // Nothing for no words.
    void searchBook(const StoreText& words, int searchType, int page, const StoreText& resLibId) override;
    void getShopEntry();
    void getTopicList() override;
    void getTopicBookList(const StoreText& identifier, int page) override;
    void getSrcLibList() override;

    // The query of each request, as sent.
    static std::u16string requestBase(const StoreText& host);
    // The client information of loginWithDeviceInfo, before its escaping.
    static std::string clientInformation();
    // The store's "type" of a search type (title 1, author 2, publisher 3,
    // abstract 4, all 0; anything else 0).
    static int storeSearchType(int searchType);
    // The base address a shop entry's answer is read with: the request's
    // URL up to and including its last "/".
    static std::u16string shopEntryBase(std::u16string_view url);

private:
    void send(const std::u16string& query);

    std::u16string m_strHost;
};
