/*
 * Drives one store download from sign-in to finished book. The client's request answers arrive in
 * downloadDidFinish and go to the client's parser, whose results return through the two relays to
 * didLogin, didParseDownloadBook or parseDownloadBookFailed. Those ask for the book or hand its
 * URL to the download handler, whose events come back here and are passed to the shown delegate.
 * Each ending runs through End, which takes the session off its queue. A shared_ptr must own the
 * session, and type must be set before setVisitProtocol, which wires the parser by it.
 */
#include "Classes/BookStore/DownloadSession.h"

#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/CloudDRMParse.h"
#include "Classes/BookStore/DRMParse.h"
#include "Classes/BookStore/Parsers/CloudXMLParse.h"
#include "Classes/BookStore/Parsers/OrviaXMLParse.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Text.h"

namespace {

// The usage events of finished downloads by store kind.
constexpr int kOrviaDownloadEvent = 1;
constexpr int kShucangDownloadEvent = 2;

} // namespace

// Receives the parser's callbacks on the session's behalf and names only the sign-in as answered,
// so the parser can treat its other callbacks as not taken. The session owns the relay, so the
// reference stays valid for the relay's whole life.
class DownloadSession::OrviaRelay final : public OrviaXMLParseDelegate {
public:
    explicit OrviaRelay(DownloadSession& session) : m_session(session) {}
    uint32_t answeredCallbacks() const override { return kDidLogin; }
    void didLogin(XMLParseElement&, const StoreText& token) override { m_session.didLogin(token); }

private:
    DownloadSession& m_session;
};

// Does the same for the Cloud parser, and also takes the outcome of the download answer. The
// reader is passed on only for a failure, because the session forwards that one to its own
// delegate.
class DownloadSession::CloudRelay final : public CloudXMLParseDelegate {
public:
    explicit CloudRelay(DownloadSession& session) : m_session(session) {}
    uint32_t answeredCallbacks() const override { return kDidLogin | kParseDownloadBookFailed | kDidParseDownloadBook; }
    void didLogin(XMLParseElement&, const StoreText& token) override { m_session.didLogin(token); }
    void parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message) override
    {
        m_session.parseDownloadBookFailed(reader, message);
    }
    void didParseDownloadBook(XMLParseElement&, const StoreText& url, const StoreText& format) override
    {
        m_session.didParseDownloadBook(url, format);
    }

private:
    DownloadSession& m_session;
};

DownloadSession::DownloadSession()
    : m_orviaRelay(std::make_unique<OrviaRelay>(*this)), m_cloudRelay(std::make_unique<CloudRelay>(*this))
{
}

DownloadSession::~DownloadSession()
{
    // The client is shared and may outlive the session, so its plain pointer back here has to be
    // cleared.
    if (m_visitProtocol)
        m_visitProtocol->setDelegate(nullptr);
}

void DownloadSession::setVisitProtocol(std::shared_ptr<BookStoreBaseProtocol> client)
{
    // A replaced client must stop reporting here, while setting the same client again leaves it
    // connected.
    if (m_visitProtocol && m_visitProtocol != client)
        m_visitProtocol->setDelegate(nullptr);
    m_visitProtocol = std::move(client);
    if (!m_visitProtocol)
        return;
    m_visitProtocol->setDelegate(this);
    if (type >= kTypeOrvia && type <= kTypeOPDS) {
        // The parser's actual class picks the relay; a parser of another class gets none.
        if (auto* orvia = dynamic_cast<OrviaXMLParse*>(m_visitProtocol->xmlParse()))
            orvia->setDelegate(m_orviaRelay.get());
        else if (auto* cloud = dynamic_cast<CloudXMLParse*>(m_visitProtocol->xmlParse()))
            cloud->setDelegate(m_cloudRelay.get());
    }
    // The handler keeps only a weak reference to the session. The session owns the client and,
    // through it, the handler, so a strong one would form a cycle and keep them all alive.
    if (const std::shared_ptr<DRMParse>& handler = m_visitProtocol->drmParse())
        handler->setDelegate(std::static_pointer_cast<DRMParseDelegate>(shared_from_this()));
}

// Without a queue this does nothing. The queue may hold the last reference to the session, so one
// is kept here until the removal returns.
void DownloadSession::End()
{
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    if (m_delegateSessions)
        m_delegateSessions->RemoveFinishSession(self);
}

void DownloadSession::downloadDidFinish(pf::CHttpRequest& request)
{
    if (!m_visitProtocol)
        return;
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    // An Orvia answer is read as a sign-in only while downloadType says so; didLogin then switches
    // to kDownloadDirect, so a later answer is not parsed as a sign-in again. Answers of the other
    // kinds, apart from Cloud, need no step here.
    if (type == kTypeOrvia && downloadType == kDownloadAfterLogin) {
        if (XMLParse* parse = m_visitProtocol->xmlParse())
            parse->parseLogin(XMLAnswer(request));
    } else if (type == kTypeCloud) {
        if (auto* cloud = dynamic_cast<CloudXMLParse*>(m_visitProtocol->xmlParse()))
            cloud->parseDownloadBook(XMLAnswer(request));
    }
}

void DownloadSession::didFailWithError(NetConnection& connection, const pf::CHttpError& error)
{
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    AlertStoreFailure(u"STRING_BOOKSTORE_DOWNLOADERROR", pf::FromUTF8(error.description));
    // The shown delegate is a DRMParseDelegate and need not take request failures, so it is asked
    // at run time whether it also has that interface and answers this callback.
    if (auto* receiver = dynamic_cast<RequestSessionDelegate*>(delegate().get());
        receiver && receiver->answers(kDidFailWithError))
        receiver->didFailWithError(connection, error);
    End();
}

void DownloadSession::didLogin(const StoreText& token)
{
    if (!m_visitProtocol)
        return;
    downloadType = kDownloadDirect;
    strToken = token;
    const std::shared_ptr<DRMParse>& handler = m_visitProtocol->drmParse();
    // Uses the handler's identifier, which is as the store gave it, rather than the session's own,
    // in which "/" has become "_".
    m_visitProtocol->downloadBook(handler ? handler->strIdentifier() : StoreText(), token);
}

void DownloadSession::parseDownloadBookFailed(XMLParseElement& reader, const StoreText& message)
{
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    if (auto* receiver = dynamic_cast<CloudXMLParseDelegate*>(delegate().get());
        receiver && receiver->answers(CloudXMLParseDelegate::kParseDownloadBookFailed))
        receiver->parseDownloadBookFailed(reader, message);
    End();
}

void DownloadSession::didParseDownloadBook(const StoreText& url, const StoreText& format)
{
    if (!m_visitProtocol || !m_visitProtocol->drmParse())
        return;
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    // Copied rather than held by reference, because a failure reported inside the call below can
    // end the session and release the client that owns the handler.
    const std::shared_ptr<DRMParse> handler = m_visitProtocol->drmParse();
    // Must come before the start, since the handler picks its folder and extension by filetype:
    // "EPUB" gives 5 and a path under Books/EPUB ending in ".epub".
    handler->setFiletype(CloudDRMParse::filetypeOfFormat(format));
    // A handler without a destination reports its failure, which ends the
    // session.
    handler->HandleTriggerAgentFromString(url);
}

void DownloadSession::updateDownloadProgress(DRMParse& handler, float progress)
{
    if (const auto shown = delegate())
        shown->updateDownloadProgress(handler, progress);
}

void DownloadSession::didDownloadBook(DRMParse& handler, const std::u16string& path)
{
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    // Cloud and OPDS downloads record no usage event.
    if (type == kTypeOrvia)
        ORStatistics::event(kOrviaDownloadEvent);
    else if (type == kTypeShucang)
        ORStatistics::event(kShucangDownloadEvent);
    if (const auto shown = delegate())
        shown->didDownloadBook(handler, path);
    // The book is added to the library before the notification goes out, so observers can already
    // find it there. End comes last because it takes the session off the queue.
    if (const auto library = BookStoreDownloadingSessions::getCurrentDownloadSessions().library())
        library->addDownloadBook(path);
    pf::CNotificationCenter::Default().Post(
        pf::CNotification{kFinishDownLoadBook, nullptr, pf::CValue::Text(strIdentifier), pf::CValue()});
    End();
}

// Does not call End, unlike parseError: the session stays in the queue, and the temporary file
// lets the transfer be resumed. A handler that was not fetching is ignored.
void DownloadSession::downloadError(DRMParse& handler, const std::u16string& path)
{
    if (handler.drmStatus() != DRMParse::kFetching)
        return;
    if (const auto shown = delegate())
        shown->downloadError(handler, path);
}

// The download cannot run at all, so the session is finished once the delegate has heard the
// message.
void DownloadSession::parseError(DRMParse& handler, const std::u16string& message)
{
    const std::shared_ptr<DownloadSession> self = shared_from_this();
    if (const auto shown = delegate())
        shown->parseError(handler, message);
    End();
}
