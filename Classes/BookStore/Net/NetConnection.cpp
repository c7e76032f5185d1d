/*
 * Builds an escaped address from host and request, sends it as a plain GET or a resumable file
 * download, and reports the outcome to one delegate. Each send method makes a request with
 * newRequest, adds headers and hands it to start; the request then calls RequestProgress,
 * RequestFinished or RequestFailed. An address that cannot be used fails through the same
 * delegate, but later, through failLater. The loading flag rises in start and falls before an
 * ending is reported, so a receiver that checks it sees the connection as idle.
 */
#include "Classes/BookStore/Net/NetConnection.h"

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/NetResult.h"
#include "Platform/Net/Url.h"

namespace {

// Works in one pass and never rescans what it has written: replacing "%25" by "%" turns "%2525"
// into "%25", not "%". The text searched for must not be empty, or the scan would not advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t found; (found = text.find(from, at)) != std::string::npos; at = found + from.size()) {
        out.append(text, at, found - at);
        out.append(to);
    }
    out.append(text, at, std::string::npos);
    text = std::move(out);
}

// Status 206, the answer to a resumed download, counts as success, while a redirect status such as
// 304 does not.
bool IsSuccess(int status) { return status >= 200 && status < 300; }

} // namespace

NetConnection::NetConnection() = default;

NetConnection::~NetConnection()
{
    // The requests hold this connection as their delegate: detach them all.
    if (m_request)
        m_request->Cancel();
    for (const auto& earlier : m_earlier)
        earlier->Cancel();
}

std::optional<std::string> NetConnection::buildUrl(const Text& host, const Text& request, bool removeLineFeeds)
{
    std::u16string whole = host.value_or(std::u16string());
    if (request)
        whole += *request;
    std::optional<std::string> url = pf::AddPercentEscapes(whole, pf::kEncodingGB18030);
    if (!url)
        return std::nullopt;
    // Escapes the caller wrote beforehand (search words in UTF-8) reach the
    // server as written.
    ReplaceAll(*url, "%25", "%");
    // Runs after the step above, so a "%0A" the caller wrote is removed along with real line
    // feeds.
    if (removeLineFeeds)
        ReplaceAll(*url, "%0A", "");
    return url;
}

// Keeps the parameter names and hides their values: "a?user=x&k#f" becomes "a?user=*&k". A
// parameter without "=" is kept whole, and the fragment is dropped when there is a query. An
// address without a query comes back unchanged.
std::string NetConnection::redactedUrl(const std::string& url)
{
    const size_t query = url.find('?');
    if (query == std::string::npos)
        return url;
    const size_t fragment = url.find('#', query);
    std::string out = url.substr(0, query + 1);
    const std::string_view rest(url.data() + query + 1,
                                (fragment == std::string::npos ? url.size() : fragment) - query - 1);
    size_t at = 0;
    // With "<=" an empty last parameter after a closing "&" is still visited; the step past the
    // end then stops the loop.
    while (at <= rest.size()) {
        size_t end = rest.find('&', at);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view pair = rest.substr(at, end - at);
        const size_t equals = pair.find('=');
        out.append(pair.substr(0, equals));
        if (equals != std::string_view::npos)
            out.append("=*");
        if (end < rest.size())
            out.push_back('&');
        at = end + 1;
    }
    return out;
}

std::shared_ptr<pf::CHttpRequest> NetConnection::newRequest(const std::string& url)
{
    // Finished requests are let go first. One that still runs is kept in the list when a new one
    // takes its place, so that the destructor can cancel it.
    std::erase_if(m_earlier, [](const auto& r) { return !r->IsRunning(); });
    if (m_request && m_request->IsRunning())
        m_earlier.push_back(m_request);
    // A failure still waiting from the previous address must not be reported for the new request.
    m_pendingFailure.reset();
    m_request = pf::CHttpRequest::Create(url);
    return m_request;
}

void NetConnection::addHeaders(pf::CHttpRequest& request) const
{
    if (m_strUserAgent && !m_strUserAgent->empty())
        request.AddHeader("User-Agent", pf::ToUTF8(*m_strUserAgent));
    if (m_strAuthorization && !m_strAuthorization->empty())
        request.AddHeader("Authorization", pf::ToUTF8(*m_strAuthorization));
}

void NetConnection::start(const std::shared_ptr<pf::CHttpRequest>& request, double timeout, bool escaped)
{
    request->SetDelegate(this);
    m_loading = true;
    // A positive override wins over the caller's timeout.
    request->SetTimeout(m_timeoutOverride > 0 ? m_timeoutOverride : timeout);
    if (m_maxAnswer > 0)
        request->SetMaxBodySize(m_maxAnswer);
    // The request shows the activity indicator while it runs and hides it
    // once, however it ends: the connection adds no show or hide of its own.
    if (!escaped) {
        failLater({"NetErrorDomain", pf::kNetBadUrl, "The address holds characters that cannot be escaped"});
        return;
    }
    if (!pf::CUrl::Parse(request->OriginalUrl())) {
        failLater({"NetErrorDomain", pf::kNetBadUrl,
                   "The address is not a valid http or https address: " + request->OriginalUrl()});
        return;
    }
    request->Start(m_client);
}

void NetConnection::failLater(pf::CHttpError error)
{
    // The token marks this one failure as still due. Cancelling, sending anew or destroying the
    // connection drops it, and the posted task then returns before it touches "this", which may be
    // gone. Posting also lets the sender finish its own call before the delegate hears of the
    // failure.
    m_pendingFailure = std::make_shared<int>(0);
    std::weak_ptr<int> pending = m_pendingFailure;
    pf::PostToMain([this, pending, error = std::move(error)] {
        if (pending.expired())
            return;
        m_pendingFailure.reset();
        m_loading = false;
        fail(error);
    });
}

void NetConnection::sendRequestByGET()
{
    const std::optional<std::string> url = buildUrl(m_strHost, m_strRequest, true);
    // When escaping fails the address is empty, and start reports the failure instead of sending.
    m_strUrl = url.value_or(std::string());
    auto request = newRequest(m_strUrl);
    addHeaders(*request);
    start(request, pf::kStoreRequestTimeout, url.has_value());
}

void NetConnection::downLoadFile(const std::u16string& destinationPath, const std::u16string& tempDownLoadPath)
{
    const std::optional<std::string> url = buildUrl(m_strHost, m_strRequest, false);
    m_strUrl = url.value_or(std::string());
    auto request = newRequest(m_strUrl);
    // Resuming lets the request continue from what an earlier attempt left in the temporary file.
    request->SetAllowResume(true);
    request->SetDownloadDestination(pf::ToUTF8(destinationPath), pf::ToUTF8(tempDownLoadPath));
    addHeaders(*request);
    start(request, pf::kFileDownloadTimeout, url.has_value());
}

// Sends m_strUrl as it stands instead of rebuilding it, since it is expected to be escaped
// already.
void NetConnection::sendRequestByGETFromBackUp()
{
    auto request = newRequest(m_strUrl);
    addHeaders(*request);
    start(request, pf::kFileDownloadTimeout);
}

void NetConnection::cancel()
{
    m_loading = false;
    // Also withdraws a failure that was posted but not yet delivered, so none arrives after a
    // cancel.
    m_pendingFailure.reset();
    if (m_request)
        m_request->Cancel();
}

void NetConnection::fail(const pf::CHttpError& error)
{
    // This call comes last here and in the callers, because the receiver may destroy the
    // connection while handling it.
    if (m_delegate && m_delegate->answers(RequestSessionDelegate::kDidFailWithError))
        m_delegate->didFailWithError(*this, error);
}

void NetConnection::RequestFinished(pf::CHttpRequest& request)
{
    m_loading = false;
    if (!IsSuccess(request.Status())) {
        // An error page is no answer: the receiver hears of a failure.
        fail({"HTTPStatusDomain", request.Status(),
              "The server answered with status " + std::to_string(request.Status())});
        return;
    }
    if (m_delegate && m_delegate->answers(RequestSessionDelegate::kDownloadDidFinish))
        m_delegate->downloadDidFinish(request);
}

void NetConnection::RequestFailed(pf::CHttpRequest& request)
{
    m_loading = false;
    fail(request.Error());
}

void NetConnection::RequestProgress(pf::CHttpRequest& /*request*/, double fraction)
{
    if (m_delegate && m_delegate->answers(RequestSessionDelegate::kDidReveiceData))
        m_delegate->didReveiceData(static_cast<float>(fraction));
}
