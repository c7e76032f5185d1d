// The base of the store clients: one operation per kind of request, the
// store kind, and the members every client has (the receiver of its answers,
// its answer parser, its book-file download handler, the connection of its
// latest request, its address and account). A client sends requests and
// nothing else: each answer goes from the connection straight to the
// client's delegate, which hands the bytes to the parse operation of the
// request it made. The base's request operations send nothing.
//
// A client has at most one request running: setNetSession cancels the
// previous one, and a client that goes cancels its own. Main thread only.
#pragma once

#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Parsers/XMLParse.h"
#include "Classes/BookStore/Records/StoreText.h"

#include <memory>

class DRMParse;

// A client's store kind as getBookStoreType gives it.
enum : int {
    kBookStoreTypeNone = -1, // the base, and the Shucang client
    kBookStoreTypeOrvia = 0,
    kBookStoreTypeCloud = 1,
    kBookStoreTypeOPDS = 2,
};

// A shop's kind as the store list keeps it (the store screens' numbers).
enum : int {
    kStoreKindOrvia = 0,
    kStoreKindCloud = 1,
    kStoreKindOPDS = 2,
    kStoreKindShucang = 3,
};

class BookStoreBaseProtocol {
public:
    BookStoreBaseProtocol();
    virtual ~BookStoreBaseProtocol();
    BookStoreBaseProtocol(const BookStoreBaseProtocol&) = delete;
    BookStoreBaseProtocol& operator=(const BookStoreBaseProtocol&) = delete;

    // Page size of the paged requests of the library and Cloud stores.
    static int pageSize();
    // A value as one UTF-8 query component: only letters, digits and
    // "-._~" stay, so "+", "&", "=" and "#" arrive as sent. Absent is "".
    static std::u16string queryComponent(const StoreText& value);

    // Not owned; every request hands it to its connection.
    RequestSessionDelegate* delegate() const { return m_delegate; }
    void setDelegate(RequestSessionDelegate* delegate) { m_delegate = delegate; }
    XMLParse* xmlParse() const { return m_xmlParse.get(); }
    const std::shared_ptr<DRMParse>& drmParse() const { return m_drmParse; }
    NetConnection* netSession() const { return m_netSession.get(); }
    // Cancels the held connection when it is still loading, then holds this one.
    void setNetSession(std::unique_ptr<NetConnection> connection);

    const StoreText& host() const { return m_host; }
    void setHost(StoreText host) { m_host = std::move(host); }
    const StoreText& user() const { return m_user; }
    void setUser(StoreText user) { m_user = std::move(user); }
    // As the login sends it (the library store's: Base64 text).
    const StoreText& password() const { return m_password; }
    void setPassword(StoreText password) { m_password = std::move(password); }
    const StoreText& pwdoftxt() const { return m_pwdoftxt; }
    void setPwdoftxt(StoreText value) { m_pwdoftxt = std::move(value); }
    const StoreText& serverid() const { return m_serverid; }
    void setServerid(StoreText value) { m_serverid = std::move(value); }
    const StoreText& token() const { return m_token; }
    void setToken(StoreText value) { m_token = std::move(value); }

    virtual void getRecommendBookList(int /*page*/) {}
    virtual void getTopBookList(int /*page*/) {}
    virtual void getClassBookList(const StoreText& /*code*/, int /*page*/, const StoreText& /*resLibId*/) {}
    virtual void getBookClasses(const StoreText& /*resLibId*/) {}
    virtual void getBookInformation(const StoreText& /*identifier*/) {}
    virtual void login() {}
    virtual void downloadBook(const StoreText& /*bookId*/, const StoreText& /*token*/) {}
    virtual void searchBook(const StoreText& /*words*/, int /*searchType*/, int /*page*/, const StoreText& /*resLibId*/)
    {
    }
    virtual int getBookStoreType() const { return kBookStoreTypeNone; }
    virtual void getTopicList() {}
    virtual void getTopicBookList(const StoreText& /*identifier*/, int /*page*/) {}
    virtual void getSrcLibList() {}

protected:
    // The request pattern of every client: a new connection to the
    // receiver, with host, query and headers, sent as a GET and held as the
    // latest (which cancels the one before).
    NetConnection& sendRequest(StoreText host, StoreText request, StoreText userAgent = {},
                               StoreText authorization = {});
    void setXmlParse(std::unique_ptr<XMLParse> parse) { m_xmlParse = std::move(parse); }
    void setDrmParse(std::shared_ptr<DRMParse> parse) { m_drmParse = std::move(parse); }

private:
    RequestSessionDelegate* m_delegate = nullptr;
    std::unique_ptr<XMLParse> m_xmlParse;
    std::shared_ptr<DRMParse> m_drmParse;
    std::unique_ptr<NetConnection> m_netSession;
    StoreText m_host;
    StoreText m_user;
    StoreText m_password;
    StoreText m_pwdoftxt;
    StoreText m_serverid;
    StoreText m_token;
};
