/*
 * Reads the catalogue at the address given to the constructor, without an Authorization value. A
 * login does not touch that catalogue: it requests the private page of the Shucang site instead.
 */
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/OPDSDRMParse.h"

#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/Settings/SettingBookStoreOPDS.h"

BookStoreOPDSProtocol::BookStoreOPDSProtocol(const StoreText& host)
{
    setHost(host);
    setXmlParse(std::make_unique<OPDSXMLParse>());
    setDrmParse(std::make_shared<OPDSDRMParse>());
    m_strHost = host;
    // Only the requested copy is cut, and host() keeps the address as given. One slash goes at
    // most, so x// becomes x/.
    if (m_strHost && !m_strHost->empty() && m_strHost->back() == u'/')
        m_strHost->pop_back();
}

void BookStoreOPDSProtocol::login() { getPrivateEntryList(); }

void BookStoreOPDSProtocol::getShopEntry() { sendFeedRequest(m_strHost, std::nullopt); }

void BookStoreOPDSProtocol::getEntryList() { sendFeedRequest(m_strHost, std::nullopt); }

void BookStoreOPDSProtocol::getPrivateEntryList()
{
    sendFeedRequest(BookStoreShucangProtocol::pageUrl(BookStoreShucangProtocol::kPrivatePage, true),
                    SettingBookStoreOPDS::getPrivateAuthorization());
}
