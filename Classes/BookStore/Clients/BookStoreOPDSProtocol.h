// The client of an OPDS catalogue that the user added by its address (store
// kind 2). Catalogues are read without an account.
#pragma once

#include "Classes/BookStore/Clients/BookStoreFeedProtocol.h"
#include "Classes/BookStore/Parsers/OPDSXMLParse.h"

class BookStoreOPDSProtocol final : public BookStoreFeedProtocol {
public:
    // The catalogue's address (may be absent); one trailing "/" is cut.
    explicit BookStoreOPDSProtocol(const StoreText& host);

    // The address requested for the catalogue.
    const StoreText& strHost() const { return m_strHost; }
    OPDSXMLParse& opdsParse() const { return static_cast<OPDSXMLParse&>(*xmlParse()); }

    int getBookStoreType() const override { return kBookStoreTypeOPDS; }
    // The private list, as getPrivateEntryList.
    void login() override;
    // The catalogue's feed, for its description (parseShopEntry).
    void getShopEntry();
    // The catalogue's feed.
    void getEntryList();
    // The Shucang site's private page on its "www" host, with the OPDS
    // settings' Authorization value (nothing sets one, so it goes without).
    void getPrivateEntryList();

private:
    StoreText m_strHost;
};
