// The part the two feed clients (OPDS catalogues and the Shucang site)
// share: no store script and no query of their own, every request a GET of
// a complete address (a catalogue, a feed link taken from an earlier page, a
// search template filled in, a fixed page of the site) with the system's
// User-Agent and, where the store has one, its Authorization value. The
// answers are feeds: the receiver hands each to parseBookList of the
// client's parser with the address as first requested.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"

#include <optional>
#include <string>

class BookStoreFeedProtocol : public BookStoreBaseProtocol {
public:
    static constexpr const char16_t* kUserAgent = u"Orvia Reader for iOS/1.3";
    // What a search template holds where the words go.
    static constexpr std::u16string_view kSearchTerms = u"{searchTerms}";

    // The feed at the address.
    void getBookList(const StoreText& url);
    // The template with every "{searchTerms}" replaced by the words,
    // escaped as one UTF-8 query component (so "C#", "A&B" and "a+b" reach
    // the server whole); nothing is sent for an absent or empty template.
    void searchBook(const StoreText& words, const StoreText& searchRequest);
    using BookStoreBaseProtocol::searchBook;

    // The address a search sends; none for an absent or empty template.
    static std::optional<std::u16string> searchUrl(const StoreText& words, const StoreText& searchRequest);

protected:
    // A GET of the address with the client's headers.
    void sendFeedRequest(const StoreText& url, const StoreText& authorization);
    // The Authorization value of the client's ordinary requests.
    virtual StoreText requestAuthorization() const { return std::nullopt; }
};
