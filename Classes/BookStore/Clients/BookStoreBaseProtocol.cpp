/*
 * Holds what the store clients share: the escaping of query values, the sending of a GET and the
 * latest connection. A derived client composes its query and calls sendRequest, which starts a new
 * connection and gives it to setNetSession to replace the one before.
 */
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/DRMParse.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/Url.h"

namespace {

constexpr int kTabletPageSize = 18;
constexpr int kPhonePageSize = 10;

} // namespace

// Every client carries a download handler; a store's client puts its own
// in place of the base's.
BookStoreBaseProtocol::BookStoreBaseProtocol() : m_drmParse(std::make_shared<DRMParse>()) {}

BookStoreBaseProtocol::~BookStoreBaseProtocol()
{
    if (m_netSession && m_netSession->loading()) {
        m_netSession->cancel();
        // The receiver is not owned here, so the link to it is cut before the connection goes.
        m_netSession->setDelegate(nullptr);
    }
}

int BookStoreBaseProtocol::pageSize() { return ORGloble::isTablet() ? kTabletPageSize : kPhonePageSize; }

// Escaping works on the UTF-8 bytes, so é leaves as %C3%A9.
std::u16string BookStoreBaseProtocol::queryComponent(const StoreText& value)
{
    return pf::FromUTF8(pf::EscapeQueryComponent(pf::ToUTF8(value.value_or(std::u16string()))));
}

void BookStoreBaseProtocol::setNetSession(std::unique_ptr<NetConnection> connection)
{
    // Only a loading connection needs the cancel; the move below destroys the old one either way,
    // which ends any reference to it.
    if (m_netSession && m_netSession->loading())
        m_netSession->cancel();
    m_netSession = std::move(connection);
}

NetConnection& BookStoreBaseProtocol::sendRequest(StoreText host, StoreText request, StoreText userAgent,
                                                  StoreText authorization)
{
    auto connection = std::make_unique<NetConnection>();
    connection->setDelegate(m_delegate);
    connection->setStrHost(std::move(host));
    connection->setStrRequest(std::move(request));
    connection->setStrUserAgent(std::move(userAgent));
    connection->setStrAuthorization(std::move(authorization));
    connection->sendRequestByGET();
    // Taken before the move, which changes the owner but not the object; it stays good until the
    // next request replaces the connection.
    NetConnection& sent = *connection;
    setNetSession(std::move(connection));
    return sent;
}
