/*
 * Builds the library store's queries and sends them to one script address through the base class.
 * Two helpers write the paging and library parts, so the requests that use them spell these alike.
 * Both logins build the address again from host(), and the other requests use the one stored last.
 * Book details and searches send nothing without their identifier or words, while category and
 * topic lists send an empty query.
 */
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"

#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"

namespace {

std::u16string Number(int value) { return pf::FromUTF8(std::to_string(value)); }

// On a phone, page 2 gives &page=2&pagesize=10. The text begins with an ampersand, so it has to
// follow another parameter.
std::u16string Paging(int page)
{
    return u"&page=" + Number(page) + u"&pagesize=" + Number(BookStoreBaseProtocol::pageSize());
}

std::u16string Library(const StoreText& resLibId)
{
    // An empty library that is present still sends its parameter, with no value; only an absent
    // one leaves it out.
    return resLibId ? u"&digitresgroupid=" + BookStoreBaseProtocol::queryComponent(resLibId) : std::u16string();
}

} // namespace

BookStoreOrviaProtocol::BookStoreOrviaProtocol(const StoreText& host)
{
    setHost(host);
    // No download handler is set here, so the one made by the base constructor stays in use.
    setXmlParse(std::make_unique<OrviaXMLParse>());
    m_strHost = requestBase(host);
}

std::u16string BookStoreOrviaProtocol::requestBase(const StoreText& host)
{
    std::u16string base = host.value_or(std::u16string());
    // An absent address is treated as an empty one, and both give /mobile.mvc?.
    if (base.empty() || base.back() != u'/')
        base += u'/';
    base += kScript;
    return base;
}

std::string BookStoreOrviaProtocol::clientInformation()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    return "client=os:iOS;osversion:" + device.systemVersion +
           ";reader:Orvia Reader for iOS;readerversion:" + pf::ToUTF8(pf::CBundle::Main().Version()) +
           (device.IsTablet() ? ";devicetype:pad" : ";devicetype:phone") + ";deviceversion:" + device.machine;
}

int BookStoreOrviaProtocol::storeSearchType(int searchType)
{
    static const int kStoreTypes[] = {1, 2, 3, 4, 0};
    // The search type is the index into the table, so 0 gives 1 and 4 gives 0. The range test
    // comes first, so that -1 or 5 gives 0 and does not read outside the array.
    return searchType >= 0 && searchType < 5 ? kStoreTypes[searchType] : 0;
}

std::u16string BookStoreOrviaProtocol::shopEntryBase(std::u16string_view url)
{
    // x/mobile.mvc?api=getlogo gives x/. The search runs from the end of the URL, so it relies on
    // a query without a bare slash; queryComponent keeps to this by sending a slash in a value as
    // %2F.
    const size_t slash = url.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? url : url.substr(0, slash + 1));
}

void BookStoreOrviaProtocol::send(const std::u16string& query) { sendRequest(m_strHost, query); }

void BookStoreOrviaProtocol::login()
{
    // Takes up an address set with setHost since construction; the requests after this login use
    // it too.
    m_strHost = requestBase(host());
    send(u"api=signin&uid=" + queryComponent(user()) + u"&pwd=" + queryComponent(password()) +
         std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::loginWithDeviceInfo()
{
    m_strHost = requestBase(host());
    // The client information is escaped as a whole, its own separators included, so client=os:iOS
    // leaves as client%3Dos%3AiOS and the server cannot split it at the equals sign before
    // decoding.
    send(u"api=signin&uid=" + queryComponent(user()) + std::u16string(kFixedToken) + u"&pwd=" +
         queryComponent(password()) + u"&" + queryComponent(pf::FromUTF8(clientInformation())));
}

void BookStoreOrviaProtocol::getRecommendBookList(int page)
{
    send(u"api=commendlist" + Paging(page) + std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::getTopBookList(int page)
{
    send(u"api=newlist" + Paging(page) + std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::getClassBookList(const StoreText& code, int page, const StoreText& resLibId)
{
    // A request to the bare script still goes out here, and like any other it replaces the one
    // running.
    if (!code) {
        send(std::u16string());
        return;
    }
    send(u"api=categorysearch&type=CAT_ZTF&code=" + queryComponent(code) + Paging(page) + Library(resLibId) +
         std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::getBookClasses(const StoreText& resLibId)
{
    // setNetSession would cancel the old request only after the new one has started, and only
    // while it is loading. Doing it here stops the old one first, and clearing its delegate keeps
    // a late answer from the receiver.
    if (NetConnection* held = netSession()) {
        held->cancel();
        held->setDelegate(nullptr);
    }
    send(u"api=getcategory&type=CAT_ZTF&parent=" + Library(resLibId) + std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::getBookInformation(const StoreText& identifier)
{
    if (!identifier)
        return;
    send(u"api=bookdetail&metaid=" + queryComponent(identifier) + u"&type=1" + std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::searchBook(const StoreText& words, int searchType, int page, const StoreText& resLibId)
{
    const std::u16string key = queryComponent(words);
    // Tested after escaping, so absent and empty words end here alike and leave the running
    // request alone.
    if (key.empty())
        return;
    send(u"api=metadatasearch&key=" + key + u"&order=2&ordertype=1" + Paging(page) + u"&type=" +
         Number(storeSearchType(searchType)) + std::u16string(kFixedToken) + Library(resLibId));
}

void BookStoreOrviaProtocol::getShopEntry() { send(u"api=getlogo" + std::u16string(kFixedToken)); }

void BookStoreOrviaProtocol::getTopicList() { send(u"api=getsubject" + std::u16string(kFixedToken)); }

void BookStoreOrviaProtocol::getTopicBookList(const StoreText& identifier, int page)
{
    // As with a missing category code, the bare script is requested and the running request is
    // replaced.
    if (!identifier) {
        send(std::u16string());
        return;
    }
    send(u"api=subjectlist&subjectidentifier=" + queryComponent(identifier) + Paging(page) +
         std::u16string(kFixedToken));
}

void BookStoreOrviaProtocol::getSrcLibList()
{
    const StoreText token = SettingCustomOnlineShop::getToken();
    // An empty saved token counts as none, so the parameter is never sent without a value.
    if (token && !token->empty())
        send(u"api=getdigitresgroup&token=" + queryComponent(token));
    else
        send(u"api=getdigitresgroup");
}
