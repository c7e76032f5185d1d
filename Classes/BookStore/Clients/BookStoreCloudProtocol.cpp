/*
 * Turns each store operation into one query on the site's script and sends it as a GET through the
 * base class. Lists and searches read the token from the shared login record when they are sent,
 * while orders and downloads use the token the caller passes. An operation that lacks a required
 * code, identifier or search word returns before sending, so a request already running goes on.
 * The constructor and login set the script address that send uses.
 */
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/CloudDRMParse.h"

#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Platform/Foundation/Text.h"

namespace {

std::u16string Decimal(int value) { return pf::FromUTF8(std::to_string(value)); }

// "&token=" and the login token, once there is one.
std::u16string LoginToken()
{
    // Read again for each request, so a new login counts from the next list or search without a
    // new client.
    const StoreText& token = BookStoreLoadedUserInfo::getCurrentLoadUserInfo().token();
    return token && !token->empty() ? u"&token=" + BookStoreBaseProtocol::queryComponent(token) : std::u16string();
}

} // namespace

BookStoreCloudProtocol::BookStoreCloudProtocol(const StoreText& host)
{
    setHost(host);
    // cloudParse casts the parser to this type without a check, so a parser of another type must
    // not be put here.
    setXmlParse(std::make_unique<CloudXMLParse>());
    setDrmParse(std::make_shared<CloudDRMParse>());
    // Without an address m_strHost stays absent; listSites still works, as it does not use it.
    if (host)
        m_strHost = requestBase(*host);
}

std::u16string BookStoreCloudProtocol::requestBase(const std::u16string& host)
{
    std::u16string base = host;
    // The slash is added only where the address does not end in one: x and x/ both give
    // x/bookstore/api.do?, and an empty address gives /bookstore/api.do?.
    if (base.empty() || base.back() != u'/')
        base += u'/';
    base += kScript;
    return base;
}

std::u16string BookStoreCloudProtocol::searchField(int searchType)
{
    switch (searchType) {
    case 1:
        return u"&s_author=";
    case 2:
        return u"&s_publisher=";
    case 3:
        return u"&s_abstract=";
    case 4:
        return u"&s_all=";
    // Title serves type 0 and also any number outside 1 to 4.
    default:
        return u"&s_title=";
    }
}

std::u16string BookStoreCloudProtocol::shopEntryBase(std::u16string_view url)
{
    // x/bookstore/api.do?api=getlogo gives x/, and a URL without the script comes back whole.
    const size_t script = url.find(u"bookstore/api.do");
    return std::u16string(script == std::u16string_view::npos ? url : url.substr(0, script));
}

void BookStoreCloudProtocol::send(const std::u16string& query) { sendRequest(m_strHost, query); }

void BookStoreCloudProtocol::login()
{
    // Built again from host(), so an address set after construction takes effect here; until then
    // requests go to the earlier one.
    m_strHost = requestBase(host().value_or(std::u16string()));
    const BookStoreLoadedUserInfo& account = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    send(u"api=signin&username=" + queryComponent(account.userName()) + u"&password=" +
         queryComponent(account.base64EnCodePwd()));
}

void BookStoreCloudProtocol::getShopEntry() { send(u"api=getlogo"); }

void BookStoreCloudProtocol::getRecommendBookList(int page)
{
    send(u"api=search&orderBy=CREATED&order=DESC&pageNo=" + Decimal(page) + u"&pageSize=" + Decimal(pageSize()) +
         LoginToken());
}

void BookStoreCloudProtocol::getTopBookList(int page)
{
    send(u"api=search&orderBy=BUY_COUNT&order=DESC&pageNo=" + Decimal(page) + u"&pageSize=" + Decimal(pageSize()) +
         LoginToken());
}

void BookStoreCloudProtocol::getClassBookList(const StoreText& code, int page, const StoreText& /*resLibId*/)
{
    if (!code)
        return;
    send(u"api=search&s_kfmpColumnCode=" + queryComponent(code) + u"&pageno=" + Decimal(page) + u"&pageSize=" +
         Decimal(pageSize()) + LoginToken());
}

void BookStoreCloudProtocol::getBookClasses(const StoreText& resLibId)
{
    // Only an absent library leaves its parameter out; a present but empty one is sent with no
    // value.
    send(u"api=getcategory&type=CAT_ZTF&parent=" +
         (resLibId ? u"&digitresgroupid=" + queryComponent(resLibId) : std::u16string()));
}

void BookStoreCloudProtocol::searchBook(const StoreText& words, int searchType, int page, const StoreText& /*resLibId*/)
{
    const std::u16string escaped = queryComponent(words);
    // One test covers absent and empty words, since queryComponent turns both into an empty text.
    if (escaped.empty())
        return;
    send(u"api=search" + searchField(searchType) + escaped + u"&orderBy=title&page=" + Decimal(page) + u"&pagesize=" +
         Decimal(pageSize()) + LoginToken());
}

void BookStoreCloudProtocol::orderBook(const StoreText& identifier, const StoreText& token)
{
    if (!identifier)
        return;
    send(u"api=orderbook&metaId=" + queryComponent(identifier) + u"&token=" + queryComponent(token));
}

void BookStoreCloudProtocol::downloadBook(const StoreText& bookId, const StoreText& token)
{
    // Returning first also leaves the download handler untouched when there is no book to fetch.
    if (!bookId)
        return;
    // The book's address comes with the answer: until then its store values
    // belong to this download alone.
    if (drmParse())
        drmParse()->keepBookTemporaryInfo();
    send(u"api=download&userBookId=" + queryComponent(bookId) + u"&token=" + queryComponent(token));
}

void BookStoreCloudProtocol::getBookInformation(const StoreText& identifier)
{
    if (!identifier)
        return;
    send(u"api=bookdetail&metaId=" + queryComponent(identifier) + u"&type=0");
}

void BookStoreCloudProtocol::getUserOrder(int page)
{
    // LoginToken is not used here, because it would drop the whole parameter when there is no
    // token.
    send(u"api=userbooks&pageNumber=" + Decimal(page) + u"&pageSize=" + Decimal(pageSize()) + u"&token=" +
         queryComponent(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().token()));
}

void BookStoreCloudProtocol::listSites()
{
    // Bypasses send, because the list has its own configured address and does not depend on this
    // site's script.
    sendRequest(ORServices::value(ORServices::kCloudSiteList), std::u16string());
}
