/*
 * Sends requests whose address is already complete, so the query part stays empty. Lists and
 * searches both ask requestAuthorization for the header value, which a derived client can
 * override.
 */
#include "Classes/BookStore/Clients/BookStoreFeedProtocol.h"

#include "Platform/Foundation/Text.h"
#include "Platform/Net/Url.h"

void BookStoreFeedProtocol::sendFeedRequest(const StoreText& url, const StoreText& authorization)
{
    sendRequest(url, std::u16string(), std::u16string(kUserAgent), authorization);
}

void BookStoreFeedProtocol::getBookList(const StoreText& url) { sendFeedRequest(url, requestAuthorization()); }

std::optional<std::u16string> BookStoreFeedProtocol::searchUrl(const StoreText& words, const StoreText& searchRequest)
{
    if (!searchRequest || searchRequest->empty())
        return std::nullopt;
    // Absent words count as empty, so a usable template is still sent.
    const std::u16string escaped = pf::FromUTF8(pf::EscapeQueryComponent(pf::ToUTF8(words.value_or(u""))));
    std::u16string url;
    std::u16string_view rest = *searchRequest;
    // Each pass copies the text before a placeholder, adds the escaped words and moves past both:
    // q={searchTerms}&p=1 with C# gives q=C%23&p=1. A template without a placeholder comes out
    // unchanged.
    for (size_t at = rest.find(kSearchTerms); at != std::u16string_view::npos; at = rest.find(kSearchTerms)) {
        url += rest.substr(0, at);
        url += escaped;
        rest.remove_prefix(at + kSearchTerms.size());
    }
    url += rest;
    return url;
}

void BookStoreFeedProtocol::searchBook(const StoreText& words, const StoreText& searchRequest)
{
    if (const std::optional<std::u16string> url = searchUrl(words, searchRequest))
        sendFeedRequest(*url, requestAuthorization());
}
